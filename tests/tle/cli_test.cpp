// The vistrak-tle program run as a user runs it, in a temporary folder with a
// fixed conversion date: outputs, messages and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "published_sets.h"

namespace vistrak::tle {
namespace {

using vistrak_test::Outcome;
using vistrak_test::TempFolder;

// Runs the converter as a child process and compares its exit status, standard output and standard
// error with texts written out by hand. Tests make a temporary folder, put input files in it or
// pass text on standard input, and go through one helper that starts the program there. The
// expected lines are put together from shared pieces: name and elements, then the beacon, then the
// drag term where the source has one. A fixed --now keeps age warnings and year refusals the same
// on whatever day the suite runs. Status 0 means the sets were written, 1 that something was
// refused, and 2 that the command line was not accepted.
const char* const sat5_tle =
    "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753\n"
    "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667\n";

// Element lines by hand from the source columns (see tle_text_test.cpp).
const std::string iss_line =
    "ISS 108 264.51782528 51.6416 247.4627 0.0006703 130.5360 325.0288 15.72125391 "
    "-0.00002182 56353";
// The set has no name line, so its name is the catalogue number without leading zeros: 00005
// becomes 5. The epoch 00179.78495062 splits into the year counted from 1900 (2000 gives 100) and
// the day. 1859667 gets its implied decimal point, 0.1859667, and the tail 10.82419157413667 is
// mean motion 10.82419157, orbit 41366 and checksum 7.
const std::string sat5_line =
    "5 100 179.78495062 34.2682 348.7242 0.1859667 331.7664 19.3264 10.82419157 0.00000023 "
    "41366";
// The drag term (B*) that ends a line made from a two-line set, from the
// set's columns 54-61.
const std::string iss_drag = " -0.11606e-4";  // "-11606-4"
// The five digits are a fraction and the last two characters a power of ten, so 28098-4 reads
// 0.28098e-4. The leading space lets a test append this straight after the beacon field.
const std::string sat5_drag = " 0.28098e-4";  // " 28098-4"
// Starts at the epoch year (107 is 2007) and leaves the name out, because the tests expect these
// elements under two names: GOES9 when --name sets it, and GOES-9 when the program makes it from
// the source name.
const std::string goes_line =
    "107 64.44075725 3.0539 81.7939 0.0005013 249.2363 150.1602 1.00273272 -0.00000113 4316";

// Runs the converter to its end in the test's folder, so that plain file names in the arguments,
// and in the expected messages, are relative to it. The text for standard input is empty unless
// given; tests that name no input file pass their sets there.
Outcome tle(const TempFolder& dir, const std::vector<std::string>& args,
            const std::string& in = "") {
    return vistrak_test::run_child(VISTRAK_TLE_BINARY, args, vistrak_test::in_folder(dir, in));
}

// With no input file named, the set comes from standard input. The 0 between the elements and the
// drag term is the beacon field of a set for which no --beacon was given. The epoch is under five
// days before the date, so standard error must stay empty.
TEST(Cli, StandardInputToStandardOutput) {
    TempFolder dir;
    Outcome o = tle(dir, {"--now", "2008-09-25"}, iss_3le);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, iss_line + " 0" + iss_drag + "\n");
    EXPECT_EQ(o.err, "");
}

// Three files in different formats go through one run, with keys of different kinds. The sets come
// out in the order of the --select keys and not of the files: GOES9 is first although goes.kvn is
// the last argument, and the messages follow the same order.
TEST(Cli, MixedFormatsSelectionNamesAndBeacons) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    dir.write("old.tle", sat5_tle);
    dir.write("goes.kvn", goes_kvn);
    // The key 00005 must find the set whose number is written as 5, so leading zeros do not matter
    // in a key. 145.800 must reach the output with its trailing zeros, as it was typed.
    Outcome o = tle(dir, {"--now", "2008-09-25", "--select", "23581,ISS (ZARYA),00005", "--name",
                          "23581=GOES9", "--beacon", "25544=145.800", "--beacon", "GOES9=1694.5",
                          "iss.txt", "old.tle", "goes.kvn"});
    // 00005's elements are from 2000, which vistrak refuses in 2008: refused,
    // and the other sets are still written.
    EXPECT_EQ(o.status, 1);
    // Keys match a catalogue number, a source name or the name made from it;
    // GOES9, a name given by --name, is none of them and is reported.
    EXPECT_EQ(o.out, "GOES9 " + goes_line + " 0\n" + iss_line + " 145.800" + iss_drag + "\n");
    // Age by hand: 2008-09-25 is day 244 + 25 = 269 of 2008. GOES 9:
    // 365 - 64.44075725 + 269 = 569.559 days.
    EXPECT_EQ(o.err,
              "goes.kvn:1: warning: the elements of GOES9 (catalogue 23581) are 569.6 days old "
              "on 2008-09-25; predictions from old elements drift by minutes a day\n"
              "old.tle:1: error: the elements of 5 (catalogue 5) are from 2000; vistrak loads "
              "only elements from the year of its clock or the year before (2008 or 2007 on "
              "2008-09-25)\n"
              "vistrak-tle: warning: --beacon GOES9 matches no set written\n");
}

// One file holds a good set followed by one with a wrong checksum. The good one must still be
// written, while the status becomes 1 because of the other.
TEST(Cli, ARefusedSetIsReportedLikeACompilerAndTheOthersAreWritten) {
    TempFolder dir;
    std::string bad = std::string(sat5_tle) + iss_3le;
    bad.replace(bad.find("2927"), 4, "2928");
    dir.write("two.tle", bad);
    // The date lies in 2000 so that satellite 5 passes the year rule. The ISS set, from 2008, is
    // already refused for its checksum and gets no second message about its year.
    Outcome o = tle(dir, {"--now", "2000-07-20", "two.tle"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, sat5_line + " 0" + sat5_drag + "\n");
    EXPECT_EQ(o.err,
              "two.tle:4:69: error: line 1: checksum is 7, but column 69 holds 8 (columns 1-68 "
              "sum to 157)\n"
              "    1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2928\n"
              "    " +
                  std::string(68, ' ') +
                  "^\n"
                  // 2000-07-20 is day 182 + 20 = 202 of a leap year: 202 - 179.78495062.
                  "two.tle:1: warning: the elements of 5 (catalogue 5) are 22.2 days old on "
                  "2000-07-20; predictions from old elements drift by minutes a day\n");
}

// Giving --station turns the bare element lines into a whole file: a heading that names the
// sources, comments on the station and on each set, the station line, then the elements. The exact
// comparison pins that order. The beacon key here is the name ISS, where other tests use the
// catalogue number.
TEST(Cli, WholeVistrakDatWithStationAndComments) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    Outcome o = tle(dir, {"--now", "2008-09-25", "--station", "52.2 -0.1 40 CAMBRIDGE 0",
                          "--beacon", "ISS=145.800", "iss.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out,
              "| Elements converted 2008-09-25 by vistrak-tle from iss.txt\n"
              "; station: latitude (north) longitude (west) height (m) ID UTC-correction (h)\n"
              "; ISS: ISS (ZARYA), catalogue 25544, epoch 2008 day 264.51782528, from iss.txt:1\n"
              "52.2 -0.1 40 CAMBRIDGE 0\n" +
                  iss_line + " 145.800" + iss_drag + "\n");
    EXPECT_EQ(o.err, "");
}

// The word auto must pass through to the station line unchanged instead of being turned into a
// number of hours.
TEST(Cli, StationUtcCorrectionMayBeAuto) {
    TempFolder dir;
    Outcome o =
        tle(dir, {"--now", "2008-09-25", "--station", "28.6 -77.2 216 DELHI auto"}, iss_3le);
    EXPECT_EQ(o.status, 0);
    // A search is enough because the heading and comments are pinned by another test. The newline
    // at the front and the element line at the end still prove that the station has a line of its
    // own, directly followed by the elements.
    EXPECT_NE(o.out.find("\n28.6 -77.2 216 DELHI auto\n" + iss_line + " 0" + iss_drag + "\n"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(o.err, "");
}

// The three runs share one folder and depend on their order: the first makes vistrak.dat, the
// second must leave it as it was, and the third may replace it.
TEST(Cli, OutputFileIsReplacedOnlyWithForceAndLeavesNoTemporaryFile) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    dir.write("old.tle", sat5_tle);
    Outcome first = tle(dir, {"--now", "2008-09-25", "-o", "vistrak.dat", "iss.txt"});
    EXPECT_EQ(first.status, 0);
    // With -o the elements go to the file and standard output stays empty.
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(dir.read("vistrak.dat"), iss_line + " 0" + iss_drag + "\n");

    // Satellite 5's elements are from 2000 and would be refused with status 1 on this date. Status
    // 2 and the single message about the existing file show that the output is checked before the
    // sets are judged.
    Outcome refused = tle(dir, {"--now", "2008-09-25", "-o", "vistrak.dat", "old.tle"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "vistrak-tle: vistrak.dat exists; use --force to replace it\n");
    EXPECT_EQ(dir.read("vistrak.dat"), iss_line + " 0" + iss_drag + "\n");

    // The date moves to 2000 so that satellite 5 can be loaded. Its epoch, day 179.78, is 27 June
    // of that leap year, less than a day before.
    Outcome forced = tle(dir, {"--now", "2000-06-28", "-o", "vistrak.dat", "--force", "old.tle"});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(dir.read("vistrak.dat"), sat5_line + " 0" + sat5_drag + "\n");

    // names() gives no particular order, so the list is sorted before it is compared. A temporary
    // file left behind by one of the three runs would show up as an extra name.
    auto names = dir.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"iss.txt", "old.tle", "vistrak.dat"}));
}

// The command line is well formed and the set is good, so a failure to write ends with status 1
// and not with the usage status 2. The message shows that the output is first made as a temporary
// file in the target's own folder, which is why a missing folder stops it at that step.
TEST(Cli, AnOutputFileThatCannotBeMadeIsARefusal) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    Outcome o = tle(dir, {"--now", "2008-09-25", "-o", "no/such/folder/vistrak.dat", "iss.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "vistrak-tle: error: cannot write no/such/folder/vistrak.dat: cannot make a "
              "temporary file beside it: No such file or directory\n");
}

TEST(Cli, NothingIsWrittenWhenEverySetIsRefused) {
    TempFolder dir;
    dir.write("bad.tle", std::string(iss_3le).substr(0, 40));
    // The second file does not exist. Both files must be reported, which shows that a bad input
    // does not stop the reading of the next one.
    Outcome o = tle(dir, {"--now", "2008-09-25", "-o", "vistrak.dat", "bad.tle", "missing.tle"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "bad.tle:2:1: error: line 1 without a line 2 after it\n"
              "    1 25544U 98067A   08264.5178\n"
              "    ^\n"
              "missing.tle: error: cannot read: No such file or directory\n"
              "vistrak-tle: error: no element set to write\n");
    // The folder must hold just the input: neither vistrak.dat nor a temporary file may appear
    // when there is no set to write.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"bad.tle"});
}

// Twenty-one sets are one more than vistrak's table shows. They differ in catalogue number, 44001
// to 44021, and share name, epoch and elements, so the clash of names, the shared orbit and the
// count are all reported in one run.
TEST(Cli, MoreThanTwentySetsAndRepeatedNamesAreReported) {
    TempFolder dir;
    std::string json = "[";
    for (int i = 1; i <= 21; ++i) {
        json +=
            std::string(i > 1 ? "," : "") +
            "{\"OBJECT_NAME\":\"COSMOS 2251 DEB\",\"NORAD_CAT_ID\":" + std::to_string(44000 + i) +
            ",\"EPOCH\":\"2026-12-20T00:00:00\",\"MEAN_MOTION\":15.06,\"ECCENTRICITY\":0.0001,"
            "\"INCLINATION\":53.05,\"RA_OF_ASC_NODE\":1,\"ARG_OF_PERICENTER\":2,"
            "\"MEAN_ANOMALY\":3,\"REV_AT_EPOCH\":4,\"MEAN_MOTION_DOT\":1e-5}";
    }
    dir.write("gp.json", json + "]");
    Outcome o = tle(dir, {"--now", "2026-12-22", "gp.json"});
    // The messages of this run are notes, and notes leave the status at 0.
    EXPECT_EQ(o.status, 0);
    // Pieces of debris of one name all become C2251-DEB: the first keeps
    // it, the others are written under their catalogue numbers, and (their
    // elements being the same) each is said to share the first one's orbit.
    EXPECT_NE(o.err.find("gp.json:1: note: name C2251-DEB is also the name of the set from "
                         "gp.json:1; this one is written as 44002, its catalogue number\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("gp.json:1: note: 44021 (catalogue 44021) has the orbit of C2251-DEB "
                         "(catalogue 44001) from gp.json:1, the same epoch and elements: vistrak "
                         "lists their passes as one, under C2251-DEB\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("vistrak-tle: note: 21 element sets written; vistrak's table shows the "
                         "first 20, vistrak --passes reads them all\n"),
              std::string::npos);
    // Without --station there are no comment lines, so the number of newlines is the number of
    // sets written.
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 21);
    // 20 December 2026 at 0h is day 334 + 20 = 354.0, and the year is 126. The line ends at the
    // beacon 0 because these sets have no BSTAR key and so no drag term.
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
              "C2251-DEB 126 354.0 53.05 1 0.0001 2 3 15.06 1e-5 4 0");
    EXPECT_NE(o.out.find("\n44002 126 354.0 53.05 1 0.0001 2 3 15.06 1e-5 4 0\n"),
              std::string::npos)
        << o.out;
}

// Checks the limit from both sides with epochs one second apart, and then with an epoch later than
// the date, whose age is negative.
TEST(Cli, AgeWarningStartsAfterFourteenDays) {
    // --now 2026-12-22 is 0h UTC of that day: an epoch of 2026-12-08 0h is 14 days
    // old and passes; one second earlier is more than 14 days and is reported.
    const struct {
        const char* epoch;
        bool warned;
    } cases[] = {{"2026-12-08T00:00:00", false},
                 {"2026-12-07T23:59:59", true},
                 {"2026-12-30T00:00:00", false}};  // epochs after the date: no warning
    for (const auto& c : cases) {
        TempFolder dir;
        Outcome o =
            tle(dir, {"--now", "2026-12-22"},
                std::string(R"({"OBJECT_NAME":"SAT","NORAD_CAT_ID":1,"EPOCH":")") + c.epoch +
                    R"(","MEAN_MOTION":15,"ECCENTRICITY":0,"INCLINATION":1,)"
                    R"("RA_OF_ASC_NODE":1,"ARG_OF_PERICENTER":1,"MEAN_ANOMALY":1,)"
                    R"("REV_AT_EPOCH":1,"MEAN_MOTION_DOT":0})");
        EXPECT_EQ(o.status, 0) << c.epoch;
        EXPECT_EQ(o.err.empty(), !c.warned) << c.epoch << ": " << o.err;
        if (c.warned) {
            // One second over the limit is about 0.00001 of a day, so the printed age rounds to
            // 14.0 although the comparison is made on the unrounded value.
            EXPECT_EQ(o.err,
                      "<stdin>:1: warning: the elements of SAT (catalogue 1) are 14.0 days old "
                      "on 2026-12-22; predictions from old elements drift by minutes a day\n");
        }
    }
}

// The same limit as for JSON, for an epoch that arrives as a year and a day with a fraction. The
// third case, 265 - 237.51782528 = 27.5 days, is well past it.
TEST(Cli, AgeWarningOfTwoLineSetsStartsAfterFourteenDays) {
    // 2008-09-21 is day 265 of its leap year (31+29+31+30+31+30+31+31 = 244
    // days before September): an epoch day of 251.0 is 14 days before its
    // 0h and passes, one of 250.99999999 is reported (checksums summed apart).
    const struct {
        const char* line1;
        bool warned;
    } cases[] = {{"1 25544U 98067A   08251.00000000 -.00002182  00000-0 -11606-4 0  2925", false},
                 {"1 25544U 98067A   08250.99999999 -.00002182  00000-0 -11606-4 0  2926", true},
                 {"1 25544U 98067A   08237.51782528 -.00002182  00000-0 -11606-4 0  2927", true}};
    for (const auto& c : cases) {
        TempFolder dir;
        const std::string in = std::string(c.line1) + "\n" +
                               "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 "
                               "15.72125391563537\n";
        Outcome o = tle(dir, {"--now", "2008-09-21"}, in);
        EXPECT_EQ(o.status, 0) << c.line1 << ": " << o.err;
        // Looks for the words of the warning and not for the whole text, because the printed age
        // differs between the cases.
        EXPECT_EQ(o.err.find("days old") != std::string::npos, c.warned)
            << c.line1 << ": " << o.err;
    }
}

// The cases stand one second apart around the start of 2025, the earliest moment accepted when the
// date is in 2026.
TEST(Cli, ElementsFromBeforeTheYearBeforeAreRefused) {
    // vistrak loads sets from its clock's year and the year before; on the
    // first and the last day of 2026 that is 2026 and 2025, whatever the hour.
    const struct {
        const char* now;
        const char* epoch;
        bool refused;
    } cases[] = {
        {"2026-01-01", "2025-01-01T00:00:00", false}, {"2026-01-01", "2024-12-31T23:59:59", true},
        {"2026-12-31", "2025-01-01T00:00:00", false}, {"2026-12-31", "2024-12-31T23:59:59", true},
        {"2026-01-01", "2027-06-01T00:00:00", false},  // later than the date: not this rule
    };
    for (const auto& c : cases) {
        TempFolder dir;
        Outcome o =
            tle(dir, {"--now", c.now},
                std::string(R"({"OBJECT_NAME":"SAT","NORAD_CAT_ID":1,"EPOCH":")") + c.epoch +
                    R"(","MEAN_MOTION":15,"ECCENTRICITY":0,"INCLINATION":1,)"
                    R"("RA_OF_ASC_NODE":1,"ARG_OF_PERICENTER":1,"MEAN_ANOMALY":1,)"
                    R"("REV_AT_EPOCH":1,"MEAN_MOTION_DOT":0})");
        std::string at = std::string(c.now) + " " + c.epoch;
        EXPECT_EQ(o.status, c.refused ? 1 : 0) << at;
        EXPECT_EQ(o.out.empty(), c.refused) << at;
        // The text is compared for refused sets alone: an accepted one may still bring an age
        // warning, as the epoch of 2025-01-01 does on 2026-12-31, when it is 729 days old.
        if (c.refused) {
            // Both refused epochs lie in 2024 and both dates in 2026, so one text serves for them
            // with the date filled in. The second message follows because the refused set was the
            // only one.
            EXPECT_EQ(o.err,
                      "<stdin>:1: error: the elements of SAT (catalogue 1) are from 2024; "
                      "vistrak loads only elements from the year of its clock or the year "
                      "before (2026 or 2025 on " +
                          std::string(c.now) +
                          ")\n"
                          "vistrak-tle: error: no element set to write\n")
                << at;
        }
    }
}

// Each case must fail on its options. The file iss.txt exists and holds a good set, so the status
// cannot come from the input.
TEST(Cli, UsageErrorsEndWithStatus2) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    const struct {
        // The cases include values that are well formed but impossible, such as 30 February, and
        // 1e999, which is too large for a double. A fraction of an hour gets the advice to write
        // auto, while 25 and AUTO do not; AUTO also shows that the word must be in small letters.
        // One case uses the --station=VALUE form.
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"--bogus"}, "vistrak-tle: unknown option '--bogus'"},
        {{"--now", "2008-02-30", "iss.txt"},
         "vistrak-tle: --now needs a date YYYY-MM-DD, got '2008-02-30'"},
        {{"--now"}, "vistrak-tle: option --now needs a value"},
        {{"--name", "25544=SPACESTATION", "iss.txt"},
         "vistrak-tle: --name: 'SPACESTATION' must be one word of 1 to 9 characters not starting "
         "with ';' or '|'"},
        {{"--beacon", "25544", "iss.txt"}, "vistrak-tle: --beacon needs KEY=VALUE, got '25544'"},
        {{"--beacon", "25544=145,8", "iss.txt"}, "vistrak-tle: --beacon: '145,8' is not a number"},
        {{"--station", "52.2 -0.1 40 CAMBRIDGE", "iss.txt"},
         "vistrak-tle: --station needs \"LAT LON HEIGHT ID UTC\", five fields"},
        {{"--station=52.2 -0.1 40 CAMBRIDGE 1.5", "iss.txt"},
         "vistrak-tle: --station needs \"LAT LON HEIGHT ID UTC\": the UTC correction '1.5' is "
         "not a whole number of hours from -24 to 24; for a zone with a part of an hour, write "
         "auto (UTC from the computer's time zone)"},
        {{"--station", "28.6 -77.2 216 DELHI -5.5", "iss.txt"},
         "vistrak-tle: --station needs \"LAT LON HEIGHT ID UTC\": the UTC correction '-5.5' is "
         "not a whole number of hours from -24 to 24; for a zone with a part of an hour, write "
         "auto (UTC from the computer's time zone)"},
        {{"--station", "52.2 -0.1 40 CAMBRIDGE 25", "iss.txt"},
         "vistrak-tle: --station needs \"LAT LON HEIGHT ID UTC\": the UTC correction '25' is "
         "not a whole number of hours from -24 to 24"},
        {{"--station", "52.2 -0.1 40 CAMBRIDGE AUTO", "iss.txt"},
         "vistrak-tle: --station needs \"LAT LON HEIGHT ID UTC\": the UTC correction 'AUTO' is "
         "not a whole number of hours from -24 to 24"},
        {{"--station", "90.5 -0.1 40 NORTH 0", "iss.txt"},
         "vistrak-tle: --station needs \"LAT LON HEIGHT ID UTC\": the latitude '90.5' is not "
         "from -90 to 90 degrees"},
        {{"--beacon", "25544=1e999", "iss.txt"}, "vistrak-tle: --beacon: '1e999' is not a number"},
        {{"--select", "25544,,5", "iss.txt"},
         "vistrak-tle: --select has an empty KEY in '25544,,5'"},
    };
    for (const auto& c : cases) {
        Outcome o = tle(dir, c.args);
        EXPECT_EQ(o.status, 2) << c.first_line;
        // Standard error must hold the message and the pointer to --help and nothing else, and no
        // set may have been written by then.
        EXPECT_EQ(o.err, std::string(c.first_line) + "\nTry 'vistrak-tle --help'.\n");
        EXPECT_EQ(o.out, "");
    }
    Outcome help = tle(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    // The first 19 characters are the word Usage, the program's name and the spaces after both.
    EXPECT_EQ(help.out.substr(0, 19), "Usage: vistrak-tle ");
    // The usage lines, before the text that says what the program does,
    // name every option.
    const std::string usage = help.out.substr(0, help.out.find("\nConverts"));
    for (const char* option :
         {"-o FILE", "--force", "--station", "--name KEY=NAME", "--beacon KEY=FREQUENCY",
          "--select KEY", "--satellites FILE|URL", "--now YYYY-MM-DD", "--url URL",
          "--timeout SECONDS", "--max-size BYTES", "--update VISTRAK.DAT", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option << " not in\n" << usage;
    // Walks through the help line by line. The newline is not counted, so a line may fill a
    // terminal of 80 columns exactly.
    for (std::string::size_type start = 0, end; start < help.out.size(); start = end + 1) {
        end = help.out.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
    }
    Outcome version = tle(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vistrak-tle 1.0\n");
    EXPECT_EQ(version.err, "");
}

// The typing errors are of several kinds: a letter missing (--satelites, --updte), a letter
// doubled wrongly (--sattelites), two swapped (--nmae, --verison) and a word cut short (--stat).
// For --bogus and -x no name is near enough, and the message ends without a suggestion.
TEST(Cli, AMistypedOptionGetsTheNearestOnes) {
    TempFolder dir;
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"--satelites", "unknown option '--satelites'; did you mean --satellites?"},
        {"--sattelites=x", "unknown option '--sattelites=x'; did you mean --satellites?"},
        {"--stat", "unknown option '--stat'; did you mean --station?"},
        {"--updte", "unknown option '--updte'; did you mean --update?"},
        {"--nmae", "unknown option '--nmae'; did you mean --name?"},
        {"--verison", "unknown option '--verison'; did you mean --version?"},
        {"--bogus", "unknown option '--bogus'"},
        {"-x", "unknown option '-x'"},
    };
    for (const auto& c : cases) {
        Outcome o = tle(dir, {c.typed});
        EXPECT_EQ(o.status, 2) << c.typed;
        EXPECT_EQ(o.err,
                  std::string("vistrak-tle: ") + c.message + "\nTry 'vistrak-tle --help'.\n");
    }
}

// A key that matches nothing is an error with status 1, but the set that the other key found is
// still written. This differs from a --beacon key without a match, which is a warning.
TEST(Cli, SelectingASetThatIsNotThereIsARefusal) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    Outcome o = tle(dir, {"--now", "2008-09-25", "--select", "25544,A0000", "iss.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, iss_line + " 0" + iss_drag + "\n");
    EXPECT_EQ(o.err, "vistrak-tle: error: --select A0000 matches no element set\n");
}

TEST(Cli, TheReadmeExamplesGiveWhatTheReadmeShows) {
    // The shipped example files, converted as the README shows; the lines by
    // hand from the columns of iss.3le and the keys of goes9.kvn.
    TempFolder dir;
    // The folders must exist before the copies, because copy_file does not make them. The same
    // relative paths as in the README then work from the test's folder and appear unchanged in the
    // comments of the output.
    std::filesystem::create_directories(dir.file("examples/tle"));
    for (const char* name : {"iss.3le", "iss.json", "goes9.kvn"})
        std::filesystem::copy_file(std::string(VISTRAK_TLE_EXAMPLES) + "/" + name,
                                   dir.file(std::string("examples/tle/") + name));
    Outcome one = tle(dir, {"--now", "2008-09-25", "examples/tle/iss.3le"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, iss_line + " 0" + iss_drag + "\n");
    Outcome json = tle(dir, {"--now", "2008-09-25", "examples/tle/iss.json"});
    EXPECT_EQ(json.status, 0);
    // The values equal those of the two-line set, but their text follows the JSON numbers: 130.536
    // for 130.5360, -2.182e-5 for -0.00002182, and the drag term -1.1606e-5 for -0.11606e-4.
    EXPECT_EQ(json.out,
              "ISS 108 264.51782528 51.6416 247.4627 0.0006703 130.536 325.0288 15.72125391 "
              "-2.182e-5 56353 0 -1.1606e-5\n");
    Outcome whole =
        tle(dir, {"--now", "2008-09-25", "--station", "52.21 -0.09 20 CAMBRIDGE 0", "--beacon",
                  "25544=145.800", "examples/tle/iss.3le", "examples/tle/goes9.kvn"});
    EXPECT_EQ(whole.status, 0);
    // Without --name the source name GOES 9 becomes GOES-9, since a name must be one word. This
    // example gives a drag term, 0.0001, so the line has one more field than the GOES line of the
    // mixed formats test.
    EXPECT_EQ(whole.out,
              "| Elements converted 2008-09-25 by vistrak-tle from examples/tle/iss.3le, "
              "examples/tle/goes9.kvn\n"
              "; station: latitude (north) longitude (west) height (m) ID UTC-correction (h)\n"
              "; ISS: ISS (ZARYA), catalogue 25544, epoch 2008 day 264.51782528, from "
              "examples/tle/iss.3le:1\n"
              "; GOES-9: GOES 9, catalogue 23581, epoch 2007 day 64.44075725, from "
              "examples/tle/goes9.kvn:1\n"
              "52.21 -0.09 20 CAMBRIDGE 0\n" +
                  iss_line + " 145.800" + iss_drag + "\nGOES-9 " + goes_line + " 0 0.0001\n");
}

// The vehicles docked at two stations, each with its station's elements:
// the converter says which sets share an orbit, and where a vehicle would
// take its station's name (the ISS's NAUKA module is named ISS by the
// naming rules too) writes it under its catalogue number, so that every
// name of the file is one set's.
TEST(Cli, SetsOfOneOrbitAreSaidAndTheirNamesStayUnique) {
    // Builds one JSON object; the flag picks which of the two stations' epoch and elements it
    // gets. The orbit number is taken from the catalogue number (25544 gives 544, 60000 gives 0),
    // so vehicles of one station differ in it and must still be reported as sharing an orbit.
    const auto set = [](const char* name, int catalogue, bool chinese) {
        return std::string("{\"OBJECT_NAME\":\"") + name +
               "\",\"NORAD_CAT_ID\":" + std::to_string(catalogue) +
               (chinese ? ",\"EPOCH\":\"2026-12-20T06:00:00\",\"MEAN_MOTION\":15.6,"
                          "\"ECCENTRICITY\":0.0004,\"INCLINATION\":41.47,\"RA_OF_ASC_NODE\":300,"
                          "\"ARG_OF_PERICENTER\":20,\"MEAN_ANOMALY\":150,"
                        : ",\"EPOCH\":\"2026-12-20T12:00:00\",\"MEAN_MOTION\":15.5,"
                          "\"ECCENTRICITY\":0.0005,\"INCLINATION\":51.64,\"RA_OF_ASC_NODE\":120.3,"
                          "\"ARG_OF_PERICENTER\":80,\"MEAN_ANOMALY\":10,") +
               "\"REV_AT_EPOCH\":" + std::to_string(catalogue % 1000) +
               ",\"MEAN_MOTION_DOT\":1e-4,\"BSTAR\":3.1e-4}";
    };
    TempFolder dir;
    // The order matters to the checks below: positions 0 and 2 are the first sets of their orbits,
    // and position 3 is the module whose name clashes with that of position 0.
    dir.write("gp.json",
              "[" + set("ISS (ZARYA)", 25544, false) + "," + set("PROGRESS-MS 29", 60000, false) +
                  "," + set("CSS (TIANHE)", 48274, true) + "," + set("ISS (NAUKA)", 49044, false) +
                  "," + set("SHENZHOU-21", 60002, true) + "]");
    const Outcome o =
        tle(dir, {"--now", "2026-12-22", "--station", "52.2 -0.1 40 CAMBRIDGE 0", "gp.json"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The names written, each once.
    std::vector<std::string> names;
    std::size_t at = 0;
    for (std::size_t end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1) {
        // Takes the first word of each element line. Blank lines, comments and the station line,
        // known by its latitude, are skipped, so the list holds the names in the order written.
        const std::string line = o.out.substr(at, end - at);
        if (line.empty() || line[0] == ';' || line[0] == '|' || line.rfind("52.2 ", 0) == 0)
            continue;
        names.push_back(line.substr(0, line.find(' ')));
    }
    // Stops the test here if the number is wrong, because the checks below read the list by
    // position.
    ASSERT_EQ(names.size(), 5u) << o.out;
    EXPECT_EQ(names[0], "ISS");
    EXPECT_EQ(names[3], "49044");
    // Sorting a copy brings equal names side by side for adjacent_find, while the original keeps
    // the file's order.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << o.out;
    // Its comment gives vistrak the catalogue number under the new name.
    EXPECT_NE(o.out.find("; 49044: ISS (NAUKA), catalogue 49044, "), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("gp.json:1: note: name ISS is also the name of the set from gp.json:1; "
                         "this one is written as 49044, its catalogue number\n"),
              std::string::npos)
        << o.err;
    // Three sets share an earlier one's orbit, each said once.
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t p = o.err.find(text); p != std::string::npos; p = o.err.find(text, p + 1))
            ++n;
        return n;
    };
    // Five sets on two orbits leave three that repeat an earlier one: PROGRESS-MS 29 and NAUKA
    // repeat the ISS, and SHENZHOU-21 repeats TIANHE.
    EXPECT_EQ(count("the same epoch and elements: vistrak lists their passes as one"), 3u) << o.err;
    EXPECT_EQ(count("has the orbit of ISS (catalogue 25544) from gp.json:1"), 2u) << o.err;
    // The name is taken from the output and not spelled out, so this checks that the note and the
    // element line agree on what the first set of the orbit is called.
    EXPECT_NE(o.err.find("(catalogue 60002) has the orbit of " + names[2] +
                         " (catalogue 48274) from gp.json:1, the same epoch and elements: "
                         "vistrak lists their passes as one, under " +
                         names[2] + "\n"),
              std::string::npos)
        << o.err;
}

}  // namespace
}  // namespace vistrak::tle
