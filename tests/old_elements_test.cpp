// Element sets older than two weeks at the instant they predict from (the
// clock at start-up, the start of the pass list's period) are named on
// standard error with their ages; many of them in one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace {

using vistrak_test::Outcome;
using vistrak_test::TempFolder;

const std::string station = "52.2053 -0.1218 24 CAMBRIDGE 0\n";
const char* const drift = "; predictions from old elements drift by minutes a day.\n";

// A set of epoch 2026 day `day` (day 355.5 is 2026-12-21 12:00 UTC).
std::string set_line(const std::string& name, const std::string& day) {
    return name + " 126 " + day + " 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 1 0\n";
}

Outcome run(const std::string& file, const char* clock, const std::vector<std::string>& args) {
    TempFolder folder;
    folder.write("vistrak.dat", file);
    vistrak_test::Child child = vistrak_test::fixed_clock_child(clock);
    child.folder = folder.path();
    child.input = "\n";
    return vistrak_test::run_child(vistrak_test::vistrak_binary, args, child);
}

TEST(OldElements, EachOldSetIsNamedWithItsAgeAtStartUp) {
    const struct {
        const char* clock;
        std::vector<std::string> sets;  // name and epoch day
        std::vector<std::string> lines;
    } cases[] = {
        // 2027-01-10 12:00 is 20 days after 2026-12-21 12:00.
        {"2027-01-10 12:00:00",
         {"ISS", "355.5"},
         {"vistrak: the elements of ISS are 20.0 days old on 2027-01-10 12:00:00 UTC"}},
        {"2027-01-04 12:00:00", {"ISS", "355.5"}, {}},  // 14.0 days: not older than two weeks
        {"2027-01-05 00:00:00",
         {"ISS", "355.5"},
         {"vistrak: the elements of ISS are 14.5 days old on 2027-01-05 00:00:00 UTC"}},
        {"2026-12-01 00:00:00", {"ISS", "355.5"}, {}},  // an epoch still to come
        {"2027-01-10 12:00:00",
         {"ISS", "355.5", "NEW", "364.5", "AO-7", "345.5"},
         {"vistrak: the elements of ISS are 20.0 days old on 2027-01-10 12:00:00 UTC",
          "vistrak: the elements of AO-7 are 30.0 days old on 2027-01-10 12:00:00 UTC"}},
    };
    for (const auto& c : cases) {
        std::string file = station;
        for (std::size_t i = 0; i < c.sets.size(); i += 2)
            file += set_line(c.sets[i], c.sets[i + 1]);
        SCOPED_TRACE(std::string(c.clock) + " " + file);
        for (const char* mode : {"0", "1"}) {
            const Outcome r = run(file, c.clock, {"--interval", "0", mode});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(vistrak_test::count_of(r.err, " old on "), static_cast<int>(c.lines.size()))
                << r.err;
            for (const std::string& line : c.lines)
                EXPECT_NE(r.err.find(line + drift), std::string::npos) << line << "\n" << r.err;
            EXPECT_EQ(r.out.find(" old on "), std::string::npos);
        }
    }
}

TEST(OldElements, ManyOldSetsTakeOneLine) {
    std::string file = station;
    const char* days[] = {"350.5", "345.5", "340.5", "335.5", "364.5"};
    int k = 0;
    for (const char* day : days) file += set_line("SAT" + std::to_string(++k), day);
    const Outcome r = run(file, "2027-01-10 12:00:00", {"--interval", "0", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Four of five are older than two weeks, SAT4 (epoch day 335.5) most.
    EXPECT_NE(r.err.find("vistrak: 4 of the 5 element sets are older than 14 days on 2027-01-10 "
                         "12:00:00 UTC, the oldest SAT4 at 40.0 days" +
                         std::string(drift)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(vistrak_test::count_of(r.err, "older than 14 days"), 1);
    EXPECT_EQ(vistrak_test::count_of(r.err, " old on "), 0);
}

TEST(OldElements, ThePassListTakesTheStartOfItsPeriod) {
    const std::string file = station + set_line("ISS", "355.5");
    const struct {
        const char* from;  // empty: the clock
        const char* line;  // nullptr: none
    } cases[] = {
        {"", nullptr},  // the clock, 2026-12-22 06:00, is 0.75 days after the epoch
        {"2027-01-15 00:00",
         "vistrak: the elements of ISS are 24.5 days old on 2027-01-15 00:00:00 UTC"},
        {"2026-12-30 00:00", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        std::vector<std::string> args = {"--passes", "--hours", "1"};
        if (*c.from) args.insert(args.end(), {"--from", c.from});
        const Outcome r = run(file, "2026-12-22 06:00:00", args);
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.line == nullptr) {
            EXPECT_EQ(r.err.find(" old on "), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(c.line + std::string(drift)), std::string::npos) << r.err;
            EXPECT_EQ(vistrak_test::count_of(r.err, " old on "), 1) << r.err;
        }
        EXPECT_EQ(r.out.find(" old on "), std::string::npos);
    }
}

}  // namespace
