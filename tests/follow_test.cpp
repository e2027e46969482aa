// The live view's plain lines at a fixed clock in a rehearsal: one line a
// second of the follow clock, each agreeing at that second with a look
// computed without vistrak's code (tests/reference/follow_look_angles.py:
// the reference model's secular orbit, or python3-sgp4 with its own look
// angles; the range rate as a difference of ranges), the beacon's
// Doppler-corrected downlink worked from that range rate, the countdown to
// the rise and the set of the pass list's pass, the end with --once; and
// the command lines that the view refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "follow_support.h"

namespace {

using namespace vistrak_test;

// The example's ISS pass of 2026-12-22: rises 06:48:07 at azimuth 292,
// sets 06:57:50 (the README's pass list).
const char* const kClock = "2026-12-22 06:46:30";

constexpr const char* kPython = "/usr/bin/python3";

struct ModelCase {
    const char* what;
    std::vector<std::string> model_args;
    const char* reference;  // the reference's model for the look
};

TEST(FollowView, PlainLinesAgreeWithAnIndependentLookSecondBySecond) {
    const bool have_sgp4 = vistrak_test::run_child(kPython, {"-c", "import sgp4.api"}).status == 0;
    // Every set of the example carries its drag term, so the view without
    // --model follows SGP4, the model that published sets are made for.
    const ModelCase models[] = {{"secular", {"--model", "secular"}, "secular"},
                                {"sgp4", {"--model", "sgp4"}, "sgp4"},
                                {"sgp4 by default", {}, "sgp4"}};
    for (const ModelCase& m : models) {
        SCOPED_TRACE(m.what);
        if (std::string(m.reference) == "sgp4" && !have_sgp4) {
            std::printf("SGP4 case left out: python3-sgp4 is not installed for %s\n", kPython);
            continue;
        }
        TempFolder folder;
        folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
        Child child = fixed_clock_child(kClock);
        child.env = {"TZ=UTC"};
        std::vector<std::string> args = {"--follow", "ISS", "--speed", "600", "--once"};
        args.insert(args.end(), m.model_args.begin(), m.model_args.end());
        const Outcome view = run_vistrak(folder, args, "", child);
        ASSERT_EQ(view.status, 0) << view.err;

        std::vector<std::string> list_args = {
            "--passes", "--json", "--track",     "1",  "--from", "2026-12-22 06:46:30",
            "--hours",  "1",      "--satellite", "ISS"};
        list_args.insert(list_args.end(), m.model_args.begin(), m.model_args.end());
        const Outcome list = run_vistrak(folder, list_args, "", child);
        ASSERT_EQ(list.status, 0) << list.err;
        const std::vector<ListedPass> passes = listed_passes(nlohmann::json::parse(list.out));
        ASSERT_FALSE(passes.empty());
        const ListedPass& pass = passes[0];
        const long aos = iso_seconds(pass.aos), los = iso_seconds(pass.los);

        const std::vector<FollowLine> lines = follow_lines(view.out);
        ASSERT_FALSE(lines.empty());
        const long start = iso_seconds("2026-12-22T06:46:30Z");
        const std::map<long, TrackPoint> looks =
            example_iss_reference_looks(m.reference, start, static_cast<int>(lines.size()));
        ASSERT_EQ(looks.size(), lines.size());
        int compared = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const FollowLine& f = lines[k];
            SCOPED_TRACE(f.text);
            ASSERT_FALSE(f.time.empty());
            const long t = iso_seconds(f.time);
            EXPECT_EQ(t, start + static_cast<long>(k));  // every second, none left out
            EXPECT_EQ(f.local, f.time.substr(11, 8));    // TZ=UTC, station "auto"
            EXPECT_EQ(f.name, "ISS");
            // The list gives rise and set to the nearest second; in the
            // second they were rounded to either word is right.
            if (t < aos || (t == aos && f.event == "rise-in")) {
                EXPECT_EQ(f.event, "rise-in");
                EXPECT_EQ(span_seconds(f.event_time), aos - t);
            } else if (t < los || (t == los && f.event == "set-in")) {
                EXPECT_EQ(f.event, "set-in");
                EXPECT_EQ(span_seconds(f.event_time), los - t);
            } else {
                EXPECT_EQ(k + 1, lines.size());  // the line of the set ends the run
            }
            const auto at = looks.find(t);
            ASSERT_NE(at, looks.end());
            const TrackPoint& p = at->second;
            // The line's decimals, and the reference's own: 0.01 degree and
            // 0.1 km as the SGP4 comparison holds them, the rate to 0.0005
            // km/s (0.25 Hz at 145.8 MHz).
            EXPECT_NEAR(f.az, p.az, 0.011);
            EXPECT_NEAR(f.el, p.el, 0.011);
            EXPECT_NEAR(f.range, p.range, 0.11);
            EXPECT_NEAR(f.rate, p.rate, 0.0005);
            // The beacon of vistrak.dat, 145.800 MHz, heard at f (1 - rr/c).
            ASSERT_EQ(f.tx.size(), 1u);
            EXPECT_NEAR(std::stod(f.tx[0].first) * 1e6, 145.8e6 * (1.0 - p.rate / 299792.458), 1.0);
            EXPECT_EQ(f.tx[0].second, "-");
            ++compared;
        }
        EXPECT_EQ(compared, static_cast<int>(lines.size()));
        // With once the run ends at the set: the last line is the first
        // second past it.
        EXPECT_GE(iso_seconds(lines.back().time), los);
        EXPECT_LE(iso_seconds(lines.back().time), los + 1);
    }
}

// Without the drag term (the thirteenth field) SGP4 has nothing to take
// the drag from: the view then follows the secular model, as --model
// secular does, and says once on standard error which sets lack it.
TEST(FollowView, SetsWithoutDragTermsAreFollowedWithTheSecularModel) {
    std::istringstream file(source_file("examples/vistrak.dat"));
    std::string without_drag, line;
    bool station_seen = false;
    int cut = 0;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] != ';' && line[0] != '|' && station_seen) {
            std::vector<std::string> fields = words_of(line);
            ASSERT_EQ(fields.size(), 13u) << line;
            fields.pop_back();
            line.clear();
            for (const std::string& f : fields) line += (line.empty() ? "" : " ") + f;
            ++cut;
        } else if (!line.empty() && line[0] != ';' && line[0] != '|') {
            station_seen = true;
        }
        without_drag += line + "\n";
    }
    ASSERT_GE(cut, 2);
    TempFolder folder;
    folder.write("vistrak.dat", without_drag);
    Child child = fixed_clock_child(kClock);
    child.env = {"TZ=UTC"};
    const std::vector<std::string> view = {"--follow", "ISS", "--speed", "600", "--once"};
    std::vector<std::string> secular = view;
    secular.insert(secular.end(), {"--model", "secular"});
    const Outcome by_default = run_vistrak(folder, view, "", child);
    const Outcome asked = run_vistrak(folder, secular, "", child);
    ASSERT_EQ(by_default.status, 0) << by_default.err;
    ASSERT_EQ(asked.status, 0) << asked.err;
    EXPECT_FALSE(by_default.out.empty());
    EXPECT_EQ(by_default.out, asked.out);
    EXPECT_EQ(count_of(by_default.err, "no drag term"), 1) << by_default.err;
    EXPECT_NE(by_default.err.find("AO-7"), std::string::npos) << by_default.err;
    EXPECT_EQ(count_of(asked.err, "no drag term"), 0) << asked.err;
}

// A geostationary satellite over the station's meridian (sub-satellite
// point near 72.6 W for the station at 72.7 W, 41.7 N: up at about 42
// degrees, as atan((cos 41.7 - 0.151) / sin 41.7) gives) never sets, and
// one over the far side never rises: --once says at start what it does
// with each.
TEST(FollowView, OnceSaysWhatItDoesWithASatelliteThatNeverSetsOrNeverRises) {
    const std::string file = source_file("examples/vistrak.dat");
    const std::size_t station = file.find("  41.7147   72.7272");
    ASSERT_NE(station, std::string::npos);
    const std::string head = file.substr(0, file.find('\n', station) + 1);
    TempFolder folder;
    folder.write("vistrak.dat",
                 head +
                     "GEOHERE   126 354.00000000  0.0500    90.0000   0.0002000 10.0000   "
                     "276.0000  1.00270000  0.00000000   3000     0  0\n"
                     "GEOAWAY   126 354.00000000  0.0500    90.0000   0.0002000 10.0000   "
                     "100.0000  1.00270000  0.00000000   3000     0  0\n");
    struct Case {
        const char* name;
        const char* input;  // q ends the run that would go on for days
        const char* says;
    };
    const Case cases[] = {
        {"GEOHERE", "q",
         "vistrak: --once: GEOHERE does not set in the 3 days searched; the run follows it to "
         "the end of the search, 2026-12-25T06:46:30Z, and ends there\n"},
        {"GEOAWAY", "", "vistrak: --once: GEOAWAY has no pass in the next 3 days\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child child = fixed_clock_child(kClock);
        child.env = {"TZ=UTC"};
        const Outcome r =
            run_vistrak(folder, {"--follow", c.name, "--speed", "3600", "--once"}, c.input, child);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count_of(r.err, c.says), 1) << r.err;
        // The lines of the view, after the file's own shown lines.
        std::vector<FollowLine> lines = follow_lines(r.out);
        std::erase_if(lines, [](const FollowLine& f) { return f.event.empty(); });
        ASSERT_FALSE(lines.empty()) << r.out;
        EXPECT_EQ(lines.front().event, std::string(c.name) == "GEOHERE" ? "set-in" : "no-pass");
    }
}

TEST(FollowView, TheCommandLinesItRefuses) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--speed", "60"}, 2, "--speed belongs to the live view"},
        {{"--radio", "localhost"}, 2, "--radio belongs to the live view"},
        {{"--follow", "ISS", "--passes"}, 2, "--passes and --follow do not go together"},
        {{"--follow", "ISS", "--speed", "0"}, 2, "is not a speed above 0"},
        {{"--follow", "ISS", "--speed", "fast"}, 2, "is not a number"},
        {{"--follow", "ISS", "--speed", "1e-300"}, 2, "is below the least speed of 0.01"},
        {{"--follow", "ISS", "--speed", "3601"}, 2, "is outside 0.01 to 3600"},
        {{"--follow", "ISS", "--rotator", "localhost", "--rotator-limits", "0,360,90", "--park",
          "400,95"},
         2,
         "--park 400,95 is outside the rotator's range, --rotator-limits 0,360,90"},
        {{"--follow", "ISS", "--rotator", "localhost", "--park", "90,120"},
         2,
         "--park 90,120 is outside the rotator's range, --rotator-limits 0,360,90"},
        {{"--follow", "ISS", "--rotator", "localhost", "--rotator-limits", "-180,180,180", "--park",
          "-181,0"},
         2,
         "--park -181,0 is outside the rotator's range, --rotator-limits -180,180,180 "
         "(azimuth -180 to 180, elevation 0 to 180 degrees)"},
        {{"--follow", "ISS", "--radio", "localhost:0"}, 2, "--radio"},
        {{"--follow", "ISS", "--radio-step", "0.5"}, 2, "least step of 1 Hz"},
        {{"--follow", "0"}, 2, "is not a satellite number"},
        {{"--follow", "21"}, 2, "no satellite of that number"},
        {{"--follow", "12"}, 2, "no satellite of that number"},
        {{"--follow", "NOSUCH"}, 2, "no satellite of that name"},
        {{"--follow", "ISS", "--transmitter", "3"}, 2, "there is no transmitter 3"},
        {{"--follow", "ISS", "--transmitter", "SSTV"}, 2, "no transmitter's description"},
        {{"--follow", "ISS", "--local"}, 2, "--local belongs to the pass list"},
    };
    TempFolder folder;
    folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Child child = fixed_clock_child(kClock);
        child.env = {"TZ=UTC"};
        child.time_limit = std::chrono::milliseconds(10000);
        const Outcome r = run_vistrak(folder, c.args, "", child);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(FollowView, QuitsOnQAndAtTheEndOfInputWithoutOnce) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> extra;
        bool ends_early;  // before the pass
    };
    const Case cases[] = {
        {"end of input", "", {}, true},
        {"q", "q", {}, true},
        {"q under once", "xq\n", {"--once"}, true},
        {"end of input under once goes on to the set", "", {"--once"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
        Child child = fixed_clock_child(kClock);
        child.env = {"TZ=UTC"};
        // The secular model: the set time below is its own.
        std::vector<std::string> args = {"--follow", "ISS", "--speed", "600", "--model", "secular"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome r = run_vistrak(folder, args, c.input, child);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<FollowLine> lines = follow_lines(r.out);
        if (c.ends_early) {
            // The first line is drawn, then the input is read at the first wait.
            EXPECT_GE(lines.size(), 1u);
            EXPECT_LE(lines.size(), 20u);
        } else {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back().time, "2026-12-22T06:57:50Z");
        }
    }
}

TEST(FollowView, TransmittersOfTheFileAndTheirDoppler) {
    // Two transmitters from vistrak.trx for SO-50 replace its beacon: an FM
    // repeater (downlink and uplink) and a linear transponder worked at the
    // middle of its passband. Each line's frequencies follow from its own
    // range rate: f (1 - rr/c) down, f / (1 - rr/c) up.
    TempFolder folder;
    folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
    folder.write("vistrak.trx",
                 "; test transmitters\n"
                 "SO-50 436.795 145.850 FM FM - alive FM repeater\n"
                 "SO-50 435.610-435.670 145.935-145.995 USB LSB inverting alive Transponder\n"
                 "SO-50 436.79q 145.850 FM FM - alive broken\n");
    Child child = fixed_clock_child(kClock);
    child.env = {"TZ=UTC"};
    const Outcome r =
        run_vistrak(folder, {"--follow", "SO-50", "--speed", "600", "--once"}, "", child);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("vistrak.trx:4: the downlink \"436.79q\""), std::string::npos) << r.err;
    const std::vector<FollowLine> lines = follow_lines(r.out);
    ASSERT_FALSE(lines.empty());
    for (const FollowLine& f : lines) {
        SCOPED_TRACE(f.text);
        ASSERT_EQ(f.tx.size(), 2u);
        const double k = 1.0 - f.rate / 299792.458;
        // The rate has four decimals: 0.00005 km/s is 0.07 Hz at 436 MHz.
        EXPECT_NEAR(std::stod(f.tx[0].first) * 1e6, 436.795e6 * k, 1.0);
        EXPECT_NEAR(std::stod(f.tx[0].second) * 1e6, 145.850e6 / k, 1.0);
        EXPECT_NEAR(std::stod(f.tx[1].first) * 1e6, 435.640e6 * k, 1.0);
        EXPECT_NEAR(std::stod(f.tx[1].second) * 1e6, 145.965e6 / k, 1.0);
    }
}

}  // namespace

namespace {

TEST(FollowView, ANameFromTheFileIsShownHarmless) {
    // A name that holds an escape sequence (it would clear a terminal) is
    // shown with its control byte as "?", on the plain line and in messages.
    TempFolder folder;
    folder.write("vistrak.dat",
                 "41.7147 72.7272 50 W1AW 0\n"
                 "IS\x1b[2JS 126 348.60000000 51.6400 75.3000 0.0005000 30.7000 329.4000 "
                 "15.50110000 0.00008000 158500 145.800 2.70e-4\n");
    Child child = fixed_clock_child("2026-12-22 06:57:48");
    child.env = {"TZ=UTC"};
    const Outcome r = run_vistrak(folder, {"--follow", "1", "--speed", "600", "--once"}, "", child);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    const std::vector<FollowLine> lines = follow_lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].name, "IS?[2JS");
    const Outcome missing = run_vistrak(folder, {"--follow", "NOSUCH"}, "", child);
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("1 IS?[2JS"), std::string::npos) << missing.err;
}

}  // namespace
