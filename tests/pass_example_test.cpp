// The worked example of the pass list in docs/pass-list.md: the shipped
// examples at a fixed clock and time zone. The output is kept in a golden
// file, the page shows that file, and its every line is checked against a
// dense sampling of the model, so that neither the file nor the page can drift from
// what the program and its orbit model say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_test_support.h"
#include "dense_passes.h"
#include "files.h"
#include "golden.h"
#include "test_orbits.h"

namespace {

using vistrak_test::TempFolder;

const std::string source_root = test_support::source_root();

std::string read_file(const std::string& path) { return test_support::whole_file(path); }

// The command of the README, run in examples/: 01:00 in New York is 06:00 UTC.
const char* const kLocalClock = "2026-12-22 01:00:00";
// The secular model of the table, which the dense sampling below holds every
// line to, and every column.
const std::vector<std::string> kArgs = {"--passes", "--hours", "6",       "--min-elevation",
                                        "10",       "--model", "secular", "--wide"};
const char* const kGolden = "pass_list_example.txt";

TEST(PassListExample, TheReadmeShowsWhatTheProgramPrints) {
    TempFolder folder;
    folder.write("vistrak.dat", read_file(source_root + "/examples/vistrak.dat"));
    vistrak_test::Child child = vistrak_test::fixed_clock_child(kLocalClock);
    child.env = {"TZ=America/New_York"};
    const vistrak_test::Outcome r = vistrak_test::run_vistrak(folder, kArgs, "", child);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = vistrak_test::golden(kGolden);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(vistrak_test::same_lines(r.out, expected));

    // The page holds the golden text as a code block, every line indented
    // by four blanks (blank lines left empty).
    std::string block;
    for (const std::string& line : vistrak_test::lines_of(expected))
        block += line == "\n" ? line : "    " + line;
    EXPECT_NE(read_file(source_root + "/docs/pass-list.md").find(block), std::string::npos)
        << "docs/pass-list.md does not show tests/golden/" << kGolden << " as a code block";
}

// The element sets of examples/vistrak.dat, read here by their twelve fields.
std::vector<vistrak::ElementSet> example_sets() {
    std::istringstream lines(read_file(source_root + "/examples/vistrak.dat"));
    std::string line;
    std::vector<vistrak::ElementSet> sets;
    bool station_seen = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '|') continue;
        if (!station_seen) {
            station_seen = true;
            continue;
        }
        vistrak::ElementSet s;
        int year = 0;
        char name[32];
        if (std::sscanf(line.c_str(), "%31s %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", name,
                        &year, &s.epoch_day, &s.inclination, &s.raan, &s.eccentricity,
                        &s.arg_perigee, &s.mean_anomaly, &s.mean_motion, &s.decay, &s.epoch_orbit,
                        &s.beacon) != 12)
            continue;
        std::string(name).copy(s.name, sizeof s.name - 1);
        s.epoch_year = static_cast<std::int16_t>(year);
        sets.push_back(s);
    }
    return sets;
}

double shown_utc(const std::string& date, const std::string& time) {
    coretest::Civil c{};
    std::sscanf(date.c_str(), "%d-%d-%d", &c.year, &c.month, &c.day);
    std::sscanf(time.c_str(), "%d:%d:%d", &c.hour, &c.minute, &c.second);
    return static_cast<double>(coretest::utc_seconds(c));
}

TEST(PassListExample, EveryLineAgreesWithADenseSamplingOfTheModel) {
    const std::vector<vistrak::ElementSet> sets = example_sets();
    ASSERT_EQ(sets.size(), 8u);
    const vistrak::Station w1aw = test_orbits::station_at({"W1AW", 41.7147, 72.7272, 50.0});
    const double from = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 6, 0, 0}));
    const double to = from + 6.0 * 3600.0;

    struct Expected {
        std::string name;
        dense::ReferencePass pass;
    };
    std::vector<Expected> expected;
    for (const vistrak::ElementSet& set : sets) {
        const vistrak::SecularPropagator model(set);
        const vistrak::SkyTrack track(model, w1aw);
        for (const dense::ReferencePass& p : dense::dense_passes(track, from, to, 0.0))
            if (p.max_elevation >= 10.0) expected.push_back({set.name, p});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        return a.pass.rise < b.pass.rise;
    });

    std::istringstream lines(vistrak_test::golden(kGolden));
    std::string line;
    std::size_t row = 0;
    bool in_table = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Satellite ", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table || line.empty() || line[0] == '*') continue;
        char name[16], date[16], rise[16], rise_word[8], top[16], set[16];
        double rise_az = 0, elevation = 0, top_az = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%15s %15s %15s %lf %7s %15s %lf %lf %15s", name, date,
                              rise, &rise_az, rise_word, top, &elevation, &top_az, set),
                  9)
            << line;
        ASSERT_LT(row, expected.size()) << line;
        const Expected& e = expected[row];
        EXPECT_EQ(e.name, name) << line;
        // Times to the second, the elevation to one decimal.
        EXPECT_NEAR(shown_utc(date, rise), e.pass.rise, 1.0) << line;
        EXPECT_NEAR(shown_utc(date, set), e.pass.set, 1.0) << line;
        EXPECT_NEAR(shown_utc(date, top), e.pass.culmination, 2.0) << line;
        EXPECT_NEAR(elevation, e.pass.max_elevation, 0.051) << line;
        ++row;
    }
    EXPECT_EQ(row, expected.size());
}

}  // namespace

namespace {

// The example's ISS climbs to 77.7 degrees at 10:07:21 on 22 December (the
// pass listed whole, 09:06:39 to 11:06:39). A period that starts 42 s
// before that culmination, or ends 20 s after it, cuts the pass but not
// its culmination: each list shows the pass as high as the whole one, and
// keeps it under a least elevation of 60 degrees.
TEST(PassListExample, APassCutByThePeriodKeepsTheCulminationInsideIt) {
    TempFolder folder;
    folder.write("vistrak.dat", read_file(source_root + "/examples/vistrak.dat"));
    const struct {
        const char* what;
        std::vector<std::string> period;
        const char* row;  // rise, culmination and set of the ISS's row
    } cases[] = {
        {"whole",
         {"--from", "2026-12-22 09:06:39", "--hours", "2"},
         "10:01:56 305  10:07:21 77.7  10:12:46"},
        {"cut at the start",
         {"--from", "2026-12-22 10:06:39", "--hours", "1"},
         "10:06:39* 320  10:07:21 77.7  10:12:46"},
        {"cut at the start, 60 degrees",
         {"--from", "2026-12-22 10:06:39", "--hours", "1", "--min-elevation", "60"},
         "10:06:39* 320  10:07:21 77.7  10:12:46"},
        {"cut at the end",
         {"--from", "2026-12-22 09:07:41", "--hours", "1"},
         "10:01:56 305  10:07:21 77.7  10:07:41*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--passes", "--satellite", "ISS"};
        args.insert(args.end(), c.period.begin(), c.period.end());
        vistrak_test::Child child = vistrak_test::fixed_clock_child("2026-12-22 00:00:00");
        child.env = {"TZ=UTC"};
        const vistrak_test::Outcome r = vistrak_test::run_vistrak(folder, args, "", child);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("ISS        ") + c.row), std::string::npos) << r.out;
    }
}

}  // namespace
