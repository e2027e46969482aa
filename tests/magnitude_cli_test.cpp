// --magnitudes and --brighter on the command line: the converter's file of
// the ISS set of 2008 over Cambridge, its JSON magnitudes against
// python3-ephem's (tests/reference/magnitude_reference.py), where to look
// against the track, the passes a least brightness keeps, and the files and
// lines that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"

namespace {

using json = nlohmann::json;

// A full path, because access() below tests this exact file and does not search PATH.
constexpr const char* kPython = "/usr/bin/python3";

// What vistrak-tle writes for the ISS set (its comment gives the
// catalogue number the standard magnitudes are found by).
const std::string cambridge_dat =
    "| Elements converted 2008-09-25 by vistrak-tle from iss.3le\n"
    "; station: latitude (north) longitude (west) height (m) ID UTC-correction (h)\n"
    "; ISS: ISS (ZARYA), catalogue 25544, epoch 2008 day 264.51782528, from iss.3le:1\n"
    "52.21 -0.09 20 CAMBRIDGE auto\n"
    "ISS 108 264.51782528 51.6416 247.4627 0.0006703 130.5360 325.0288 15.72125391 -0.00002182 "
    "56353 145.800 -0.11606e-4\n";

// Runs the binary inside the folder, so vistrak.dat must already be written there and file names
// in args can be bare. args is a copy, so putting the common options in front leaves the caller's
// vector as it was.
vistrak_test::Outcome passes(const vistrak_test::TempFolder& folder,
                             std::vector<std::string> args) {
    vistrak_test::Child child = vistrak_test::in_folder(folder);
    // A fixed clock keeps the expected passes the same whatever day the tests run.
    child.clock = "2008-09-25 17:00:00";
    args.insert(args.begin(), {"--passes", "--hours", "7"});
    return vistrak_test::run_child(vistrak_test::vistrak_binary, args, child);
}

// 2008-09-25 (a date of the set's) as the JSON writes it, to UNIX seconds.
long long unix_of(const std::string& iso) {
    // Zeroed first, since get_time sets only the fields its format names.
    std::tm t{};
    std::istringstream in(iso);
    in >> std::get_time(&t, "%Y-%m-%dT%H:%M:%SZ");
    // timegm reads the fields as UTC, where mktime would apply the machine's time zone:
    // 2008-09-25T18:53:31Z gives 1222368811.
    return static_cast<long long>(timegm(&t));
}

TEST(MagnitudeCommandLine, TheJsonMagnitudesAgreeWithEphemAndSayWhereToLook) {
    vistrak_test::TempFolder folder;
    folder.write("vistrak.dat", cambridge_dat);
    folder.write("mags.txt", "# catalogue, standard magnitude\n25544, -1.8\n");
    const vistrak_test::Outcome run =
        passes(folder, {"--visible", "--magnitudes", "mags.txt", "--json", "--track", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json doc = json::parse(run.out);
    // ASSERT, because elements 0 and 1 are taken below and a const json does not check an array
    // index.
    ASSERT_EQ(doc["passes"].size(), 2u) << run.out;  // 18:53 and 20:28, both visible
    for (const json& p : doc["passes"]) {
        SCOPED_TRACE(p["aos"].get<std::string>());
        ASSERT_TRUE(p["magnitude"].is_number());
        // Where to look: the track's points at the first and last visible
        // seconds, within the second's motion (under 1 degree).
        const long long from = unix_of(p["visible_from"]), to = unix_of(p["visible_to"]);
        for (const json& point : p["track"]) {
            const long long t = unix_of(point["time"]);
            // The JSON's times are whole seconds, so the true start may lie between two track
            // points; both neighbours are held to the tolerance. The end is treated likewise with
            // the second before it.
            if (t == from || t == from + 1) {
                EXPECT_NEAR(point["azimuth"].get<double>(), p["visible_from_azimuth"], 1.0);
                EXPECT_NEAR(point["elevation"].get<double>(), p["visible_from_elevation"], 1.0);
            }
            if (t == to || t == to - 1) {
                EXPECT_NEAR(point["azimuth"].get<double>(), p["visible_to_azimuth"], 1.0);
                EXPECT_NEAR(point["elevation"].get<double>(), p["visible_to_elevation"], 1.0);
            }
        }
    }
    // The evening pass is sunlit at its culmination, the night one is not.
    const json& evening = doc["passes"][0];
    const json& night = doc["passes"][1];
    ASSERT_TRUE(evening["magnitude_tca"].is_number());
    // Null only at the culmination: the loop above has already required a magnitude for this pass,
    // which comes from its visible part.
    EXPECT_TRUE(night["magnitude_tca"].is_null());
    // Smaller is brighter, so the pass's best magnitude can equal the one at its culmination but
    // not exceed it.
    EXPECT_LE(evening["magnitude"].get<double>(), evening["magnitude_tca"].get<double>());

    // Placed after the checks that need no ephem, so those still run and count on a machine
    // without it.
    if (access(kPython, X_OK) != 0 ||
        vistrak_test::run_child(kPython, {"-c", "import ephem"}).status != 0)
        GTEST_SKIP() << "python3-ephem is not installed for " << kPython
                     << " (apt-get install python3-ephem)";
    const std::string tca = std::to_string(unix_of(evening["tca"]));
    // The same elements as cambridge_dat in two-line form: -11606-4 is the drag term -0.11606e-4,
    // and 15.72125391563537 is the mean motion 15.72125391, the orbit number 56353 and a check
    // digit 7. The longitude changes sign, as the station line counts west positive.
    const vistrak_test::Outcome reference = vistrak_test::run_child(
        kPython, {std::string(VISTRAK_TEST_REFERENCE) + "/magnitude_reference.py",
                  "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                  "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", "52.21",
                  "0.09", "20", "-1.8", tca});
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::istringstream fields(reference.out);
    double t = 0.0, m = 0.0;
    fields >> t >> m;
    // Without two leading numbers, m would be compared as 0.
    ASSERT_FALSE(fields.fail()) << reference.out;
    // The culmination's second against the JSON's two decimals (the
    // magnitude changes by some 0.01 a second at the top).
    EXPECT_NEAR(evening["magnitude_tca"].get<double>(), m, 0.03);
}

TEST(MagnitudeCommandLine, ALeastBrightnessKeepsThePassesThatReachIt) {
    vistrak_test::TempFolder folder;
    folder.write("vistrak.dat", cambridge_dat);
    folder.write("mags.txt", "25544 -1.8\n");
    const vistrak_test::Outcome all = passes(folder, {"--magnitudes", "mags.txt", "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    std::vector<double> brightest;
    const json all_doc = json::parse(all.out);
    // Passes with a null magnitude are skipped; three of the five are such, as the counts in the
    // last message of this test show.
    for (const json& p : all_doc["passes"])
        if (p["magnitude"].is_number()) brightest.push_back(p["magnitude"]);
    ASSERT_EQ(brightest.size(), 2u);
    const double bright = std::fmin(brightest[0], brightest[1]);
    const double faint = std::fmax(brightest[0], brightest[1]);
    struct Case {
        double least;
        std::size_t kept;
    };
    // The limits are taken from the magnitudes just read, 0.05 to either side, which is wider than
    // the rounding to two decimals. The limit of 30 still keeps two: a pass without a magnitude
    // does not get in however faint the limit.
    for (const Case& c :
         {Case{bright - 0.05, 0}, Case{bright + 0.05, 1}, Case{faint + 0.05, 2}, Case{30.0, 2}}) {
        char least[32];
        std::snprintf(least, sizeof least, "%.2f", c.least);
        const vistrak_test::Outcome run =
            passes(folder, {"--magnitudes", "mags.txt", "--brighter", least, "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const json doc = json::parse(run.out);
        EXPECT_EQ(doc["passes"].size(), c.kept) << least;
        // get<double>() throws on null, so this also requires a number for each pass kept.
        for (const json& p : doc["passes"]) EXPECT_LE(p["magnitude"].get<double>(), c.least);
    }
    // Without the satellite's standard magnitude: unknown, and never bright
    // enough.
    folder.write("other.txt", "20580 2.0\n");
    const vistrak_test::Outcome unknown =
        passes(folder, {"--visible", "--magnitudes", "other.txt"});
    ASSERT_EQ(unknown.status, 0) << unknown.err;
    EXPECT_NE(unknown.out.find("; magnitude unknown"), std::string::npos) << unknown.out;
    // The two passes kept at 30 above now fall out, because the file lacks 25544. An empty list is
    // still a successful run, with status 0.
    const vistrak_test::Outcome none =
        passes(folder, {"--magnitudes", "other.txt", "--brighter", "30"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("ISS        no visible passes: 3 not sunlit in a dark sky; 2 fainter "
                            "than magnitude 30.0 or of no known magnitude"),
              std::string::npos)
        << none.out;
}

TEST(MagnitudeCommandLine, ABadFileOrAMissingOneIsAUsageError) {
    vistrak_test::TempFolder folder;
    folder.write("vistrak.dat", cambridge_dat);
    folder.write("bad.txt", "25544 -1.8\n25545\nISS 2\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : {
             Case{{"--magnitudes", "bad.txt"},
                  "vistrak: --magnitudes bad.txt:2: not a catalogue number and a standard "
                  "magnitude"},
             Case{{"--magnitudes", "bad.txt"}, "vistrak: --magnitudes bad.txt:3: catalogue number"},
             Case{{"--magnitudes", "none.txt"}, "vistrak: --magnitudes none.txt cannot be opened"},
             Case{{"--brighter", "2"}, "vistrak: --brighter needs the standard magnitudes"},
             Case{{"--magnitudes", "bad.txt", "--brighter", "31"}, "--brighter"},
         }) {
        const vistrak_test::Outcome run = passes(folder, c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        // Nothing may reach standard output, so a refused run cannot pass for a list.
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
