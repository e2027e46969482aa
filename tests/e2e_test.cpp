// End-to-end runs of the built program: a temporary folder with a small
// vistrak.dat, answers on standard input from a file, the computer's clock
// fixed by VISTRAK_CLOCK and TZ=UTC; standard output, standard error and
// the exit status are checked apart.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "golden.h"

namespace {

using vistrak_test::Child;
using vistrak_test::count_of;
using vistrak_test::ends_with;
using vistrak_test::Outcome;
using vistrak_test::run_vistrak;
using vistrak_test::same_lines;
using vistrak_test::TempFolder;

// ---------------------------------------------------------------------------
// Fixtures. tests/reference/core_reference.py holds the same stations and sets.

// Station A, 1988 epochs: the sidereal table's years.
const std::string fixture_a =
    "| Vistrak test station A\n"
    "; name yy day incl raan ecc argp M n decay orbit beacon\n"
    "51.5 0.12 45.0 G4TST 0\n"
    "AO-10 88 30.5 26.0 200.0 0.6 190.0 40.0 2.058 1.0e-06 3500 145.81\n"
    "| between the sets\n"
    "UO-11 88 31.2 98.0 80.0 0.0012 100.0 260.0 14.62 1.5e-05 20000 145.826\n";

// Station B, south and east, epochs in 2026 and late 2025.
const std::string fixture_b =
    "-33.9 -18.4 10.0 ZS1TST 0\n"
    "ISS 126 60.25 51.64 120.0 0.0005 60.0 300.0 15.5 5.0e-05 55000 145.8\n"
    "NOAA-19 125 350.75 99.1 30.0 0.0014 150.0 210.0 14.13 2.0e-06 98000 137.1\n";

const std::string banner = "\nVistrak  version 1.0\n\n";
const std::string startup_out_a = banner + " Vistrak test station A\n between the sets\n\n";
const std::string startup_err_a =
    "Earth location data entered for 'G4TST'.\n\n"
    "Data for  1 satellite  read.\r"
    "Data for  2 satellites read.\r";
const std::string startup_out_b = banner + "\n";

const std::string page_prompt = "\n-- [ENTER] to continue, M for menu -- ";
const std::string closing_text = "\n\nVisTrak: done.\n\n";

std::string header_a(const std::string& date) {
    return "\nFor    G4TST, at  51.500 Latitude,   0.120 Longitude,   45.00 M Altitude"
           "\nSatellite   Az  El RngKm AltKm   Lat  Long  Orbit   Ph  Beacon " +
           date + "\n";
}

std::string header_b(const std::string& date) {
    return "\nFor   ZS1TST, at -33.900 Latitude, -18.400 Longitude,   10.00 M Altitude"
           "\nSatellite   Az  El RngKm AltKm   Lat  Long  Orbit   Ph  Beacon " +
           date + "\n";
}

// ---------------------------------------------------------------------------
// Expected rows: the golden files, written and checked by the reference
// model tests/reference/core_reference.py, which evaluates the orbit model
// independently in Python.

// realtime, fixture A, 1988-02-01 12:00:00
const std::string realtime_a = vistrak_test::golden("realtime_a.rows");

// realtime, fixture B, 2026-03-05 06:00:00
const std::string realtime_b = vistrak_test::golden("realtime_b.rows");

// prediction, fixture A, 01-Feb-88 20:00 step 60, 16 passes
const std::vector<std::string> prediction_a =
    vistrak_test::lines_of(vistrak_test::golden("prediction_a.rows"));

// prediction, fixture B, 05-Mar-126 06:30 step 10, 4 passes
const std::string prediction_b = vistrak_test::golden("prediction_b.rows");

std::string rows(const std::vector<std::string>& all, size_t first, size_t end) {
    std::string text;
    for (size_t i = first; i < end; ++i) text += all[i];
    return text;
}

std::string repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Answers from the first page prompt: open the menu, switch to prediction
// with start 01-Feb-88 20:00 and 60 minutes a step, then continuous output.
const std::string to_prediction_a = "1\n1/2/88\n20:00\n60\n5\n";

// The menu screen with the settings a run starts with.
const std::string first_menu_screen =
    "\n\n\t\t\t Current selections:\n"
    "\nMode is...realtime          Print...all calculations  Select..all satelites   \n"
    "Output is.paged           \n"
    "\n\n\t\t\tVistrak menu -\n\n"
    "\t\t1   - Mode to prediction\n"
    "\t\t2   - Print when in view\n"
    "\t\t3   - Select satelite of interest\n"
    "\t\t4   - Print current element data for satelites\n"
    "\t\t5   - Change output mode to continuous\n"
    "\n\t\t0 - Quit.\n\n"
    "Enter number for desired function ([ENTER] to continue) : ";

// ---------------------------------------------------------------------------
// Start-up and the failures of the element file.

TEST(StartUp, CountZeroShowsBannerCommentsAndClosingNewlineThenEnds) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    for (const char* zero : {"0", "-0"}) {
        SCOPED_TRACE(zero);
        Outcome run = run_vistrak(folder, {zero}, "m\n0\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, startup_out_a);
        EXPECT_EQ(run.err, startup_err_a);
    }
}

// A file of more sets than the table holds: the table and every other text
// as with the first twenty alone, and one line on standard error that says
// how many were left out.
TEST(StartUp, SetsPastTheTablesTwentyAreSaidOnceAtStartUp) {
    struct Case {
        int extra;         // sets after the twenty
        const char* line;  // the start-up line, empty: none
    };
    const Case cases[] = {
        {0, ""},
        {1,
         "vistrak: the table loads the first 20 element sets of vistrak.dat and leaves out the "
         "other 1; vistrak --passes reads them all.\n"},
        {65,
         "vistrak: the table loads the first 20 element sets of vistrak.dat and leaves out the "
         "other 65; vistrak --passes reads them all.\n"},
    };
    std::string twenty = "-33.9 -18.4 10.0 ZS1TST 0\n";
    for (int i = 1; i <= 20; ++i)
        twenty += "S" + std::to_string(i) + " 126 60.25 51.64 120.0 0.0005 60.0 300.0 15.5 " +
                  "5.0e-05 55000 145.8\n";
    TempFolder alone;
    alone.write("vistrak.dat", twenty);
    vistrak_test::Child child = vistrak_test::fixed_clock_child("2026-03-05 06:00:00");
    const Outcome reference = run_vistrak(alone, {"2"}, "", child);
    ASSERT_EQ(reference.status, 0) << reference.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        std::string text = twenty;
        for (int i = 1; i <= c.extra; ++i)
            text += "X" + std::to_string(i) + " 126 60.25 51.64 120.0 0.0005 60.0 300.0 15.5 " +
                    "5.0e-05 55000 145.8\n";
        TempFolder folder;
        folder.write("vistrak.dat", text);
        const Outcome run = run_vistrak(folder, {"2"}, "", child);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, reference.out);
        // Right after the loading's progress lines.
        std::string expected = reference.err;
        const std::string last_progress = "Data for 20 satellites read.\r";
        const std::size_t at = expected.find(last_progress);
        ASSERT_NE(at, std::string::npos);
        expected.insert(at + last_progress.size(), c.line);
        EXPECT_EQ(run.err, expected);
        EXPECT_EQ(count_of(run.out, "X1 "), 0);
    }
}

TEST(StartUp, FailuresOfTheElementFileEndWithStatusOne) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no vistrak.dat at all
        const char* clock;
        std::string out;        // standard output exactly
        std::string err_start;  // standard error begins so
    };
    const Case cases[] = {
        {"missing file", nullptr, vistrak_test::default_clock, banner,
         "\nFile vistrak.dat missing!\n\n"},
        {"bad station line", "| shown first\n51.5 0.12 45.0\n", vistrak_test::default_clock,
         banner + " shown first\n",
         "\nError reading file vistrak.dat for earth station information!\n\n"
         "Should be latitude longitude height station ID and UTC correction\n"},
        {"blank line for the station", "\n51.5 0.12 45.0 G4TST 0\n", vistrak_test::default_clock,
         banner, "\nError reading file vistrak.dat for earth station information!\n\n"},
        // Epoch year 88 is two years before the clock's 1990.
        {"stale elements", fixture_a.c_str(), "1990-06-01 00:00:00",
         banner + " Vistrak test station A\n",
         "Earth location data entered for 'G4TST'.\n\nData for  1 satellite  read.\r"
         "\nThe elements for satellite #1 (AO-10) is not from the\n"
         " current or preceding year.  The current date is 01-Jun-90. Set the\n"
         " system date or update the satellite orbital elements.\n"},
        {"no element set", "51.5 0.12 45.0 G4TST 0\n; nothing more\n", vistrak_test::default_clock,
         banner, "Earth location data entered for 'G4TST'.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.file != nullptr) folder.write("vistrak.dat", c.file);
        Child launch = vistrak_test::fixed_clock_child();
        launch.clock = c.clock;
        Outcome run = run_vistrak(folder, {}, "\n\n", launch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
        EXPECT_EQ(count_of(run.err, page_prompt), 0);
    }
}

// ---------------------------------------------------------------------------
// The command line.

TEST(CommandLine, HelpAndVersionEndBeforeAnythingIsRead) {
    TempFolder folder;  // no vistrak.dat: reading it would fail with status 1
    Outcome help = run_vistrak(folder, {"-h"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: vistrak", 0), 0u) << help.out;
    for (const char* topic : {"passes", "vistrak.dat", "menu", "key", "VISTRAK_CLOCK"}) {
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
    }
    Outcome long_help = run_vistrak(folder, {"--help"}, "");
    EXPECT_EQ(long_help.status, 0);
    EXPECT_EQ(long_help.out, help.out);

    Outcome version = run_vistrak(folder, {"--version"}, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vistrak 1.0\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, AnArgumentWithoutLeadingNumberIsRefusedBeforeTheBanner) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    for (const char* arg : {"abc", "", "x5", "--verbose", "-", "+ 5"}) {
        SCOPED_TRACE(arg);
        Outcome run = run_vistrak(folder, {arg}, "\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("\"") + arg + "\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: vistrak"), std::string::npos) << run.err;
    }
}

TEST(CommandLine, BadClockVariableIsRefusedBeforeTheBanner) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    for (const char* value : {"1988-13-01 12:00:00", "1987-02-29 12:00:00", "1988-02-01 24:00:00",
                              "1988-02-01", "now", "1988-02-01 12:00:00 UTC"}) {
        SCOPED_TRACE(value);
        Child launch = vistrak_test::fixed_clock_child();
        launch.clock = value;
        Outcome run = run_vistrak(folder, {"1"}, "\n", launch);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("VISTRAK_CLOCK"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(value), std::string::npos) << run.err;
    }
}

// A counted run ends after its passes with status 0 and without the menu's
// closing text; two satellites give two rows a pass, all on the first page.
TEST(CommandLine, CountedRunsRunTheirPassesAndEnd) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    struct Case {
        const char* arg;
        int passes;
    };
    for (const Case& c : {Case{"3", 3}, Case{"1", 1}, Case{"5x", 5}, Case{"+5", 5}, Case{" \t5", 5},
                          Case{"10 passes", 10}}) {
        SCOPED_TRACE(c.arg);
        Outcome run = run_vistrak(folder, {c.arg}, "\n\n\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(same_lines(
            run.out, startup_out_a + header_a("01-Feb-88") + repeat(realtime_a, c.passes)));
        EXPECT_EQ(run.err, startup_err_a + page_prompt);
    }
}

// Both streams of a counted run, whole, against the transcripts that the
// reference model writes (tests/golden/counted_run_a.out and .err).
TEST(Transcript, CountedRunMatchesTheReferenceModel) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Outcome run = run_vistrak(folder, {"3"}, "\n\n\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(same_lines(run.out, vistrak_test::golden("counted_run_a.out")));
    EXPECT_TRUE(same_lines(run.err, vistrak_test::golden("counted_run_a.err")));
}

// Options stand anywhere and leave the count to the word that remains; a
// refused option ends before the banner with a pointer at --help.
TEST(CommandLine, OptionsAnywhereLeaveThePassCountToTheRest) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    const std::string three = startup_out_a + header_a("01-Feb-88") + repeat(realtime_a, 3);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--interval", "0", "3"},
                                                 {"3", "--model", "secular"},
                                                 {"--model=secular", "3", "--interval=0"}}) {
        Outcome run = run_vistrak(folder, args, "\n\n\n");
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_TRUE(same_lines(run.out, three)) << args[0];
        EXPECT_EQ(run.err, startup_err_a + page_prompt) << args[0];
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--interval"},
                                                 {"3", "--interval", "soon"},
                                                 {"--json", "3"},
                                                 {"--model", "kepler", "3"}}) {
        Outcome run = run_vistrak(folder, args, "\n");
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err.rfind("vistrak: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("\nusage: vistrak"), std::string::npos) << run.err;
        EXPECT_TRUE(ends_with(run.err, "\nSee vistrak --help for every option.\n")) << run.err;
    }
}

// Endless runs go on page after page until the end of input at a page
// prompt (which ends like quit) or the menu's quit. A 16-bit pass count
// would make 65537 a run of one pass.
TEST(CommandLine, EndlessRunsEndOnlyByQuitOrEndOfInput) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    const std::string page = header_a("01-Feb-88") + repeat(realtime_a, 10);
    const std::vector<std::vector<std::string>> endless = {
        {}, {"-1"}, {"-32768"}, {"3", "4"}, {"65537"}};
    for (const auto& args : endless) {
        SCOPED_TRACE(args.empty() ? std::string("no argument") : args[0]);
        Outcome run = run_vistrak(folder, args, "\n\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(same_lines(run.out, startup_out_a + page + page));
        EXPECT_EQ(count_of(run.err, page_prompt), 3);
        EXPECT_TRUE(ends_with(run.err, closing_text)) << run.err;

        Outcome quit = run_vistrak(folder, args, "\nm\n0\n");
        EXPECT_EQ(quit.status, 0);
        EXPECT_TRUE(same_lines(quit.out, startup_out_a + page));
        EXPECT_TRUE(ends_with(quit.err, first_menu_screen + closing_text)) << quit.err;
    }
}

// ---------------------------------------------------------------------------
// The page prompt and the menu.

TEST(PagePrompt, AnswerMOpensTheMenuAndQuitEndsWithStatusZero) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Outcome run = run_vistrak(folder, {}, "M\n0\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, startup_out_a);  // the menu's visit prints neither header nor row
    EXPECT_EQ(run.err, startup_err_a + page_prompt + first_menu_screen + closing_text);
}

TEST(PagePrompt, EndOfInputAtTheFirstPromptEndsLikeQuit) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Outcome run = run_vistrak(folder, {}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, startup_out_a);
    EXPECT_EQ(run.err.substr(0, startup_err_a.size() + page_prompt.size()),
              startup_err_a + page_prompt);
    EXPECT_TRUE(ends_with(run.err, closing_text)) << run.err;
}

// Realtime rows carry the clock reading plus the station's UTC correction.
TEST(Realtime, RowsCarryTheFixedClockPlusTheUtcCorrection) {
    TempFolder folder;
    std::string shifted = fixture_a;
    shifted.replace(shifted.find("G4TST 0"), 7, "G4TST 5");
    folder.write("vistrak.dat", shifted);
    Child launch = vistrak_test::fixed_clock_child();
    launch.clock = "1988-02-01 22:30:15";
    Outcome run = run_vistrak(folder, {"1"}, "\n", launch);
    EXPECT_EQ(run.status, 0);
    ASSERT_NE(run.out.find(header_a("02-Feb-88")), std::string::npos) << run.out;
    EXPECT_EQ(count_of(run.out, "  03:30:15\n"), 2) << run.out;
}

// Standard input a file: the pause between realtime passes is a plain
// sleep of the interval, and the rows stay what they are. Prediction mode
// never waits: five passes 30 s apart would outlast the time limit.
TEST(Realtime, PassesKeepTheirIntervalAndPredictionNeverWaits) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Child paced = vistrak_test::fixed_clock_child();
    paced.realtime_pause = true;
    const auto start = std::chrono::steady_clock::now();
    Outcome run = run_vistrak(folder, {"--interval", "0.4", "4"}, "\n", paced);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0);
    EXPECT_GE(wall.count(), 1.2);  // three pauses of 0.4 s
    EXPECT_EQ(run.out, startup_out_a + header_a("01-Feb-88") + repeat(realtime_a, 4));

    Child predicting = paced;
    predicting.time_limit = std::chrono::seconds(20);
    // From the first page prompt: prediction from 1 Feb 1988 20:00, 60
    // minutes a pass, continuous output.
    Outcome fast = run_vistrak(folder, {"--interval", "30", "5"}, "m\n1\n1/2/88\n20:00\n60\n5\n\n",
                               predicting);
    EXPECT_FALSE(fast.timed_out);
    EXPECT_EQ(fast.status, 0);
    // The first pass's menu took AO-10's turn; four more passes print both.
    EXPECT_EQ(count_of(fast.out, "\nUO-11 "), 5) << fast.out;
    EXPECT_EQ(count_of(fast.out, "\nAO-10 "), 4) << fast.out;
}

// With the correction auto the fixed local clock goes through the zone of
// TZ: every row equals the row of a station with correction 0 at the UTC
// worked out by hand, and start-up names the zone in one more line.
TEST(Realtime, AutoTakesUtcThroughTheTimeZone) {
    struct Case {
        const char* tz;
        const char* local;  // VISTRAK_CLOCK
        const char* utc;    // the same instant in UTC
        const char* zone;   // as the start-up line names it
        // The note on a station west of Greenwich (0.12 W) under a zone
        // far to the east; nullptr where there is none.
        const char* note = nullptr;
    };
    const char* const india =
        "vistrak: note: longitude 0.12 reads as 0.12 W (longitudes are positive to the west), "
        "but the computer's time zone is UTC+05:30, east of Greenwich: for 0.12 E write -0.12\n";
    const char* const nepal =
        "vistrak: note: longitude 0.12 reads as 0.12 W (longitudes are positive to the west), "
        "but the computer's time zone is UTC+05:45, east of Greenwich: for 0.12 E write -0.12\n";
    const Case cases[] = {
        {"UTC", "1988-02-01 22:30:15", "1988-02-01 22:30:15", "UTC (now UTC, UTC+00:00)"},
        {"IST-5:30", "1988-02-01 06:00:00", "1988-02-01 00:30:00", "IST-5:30 (now IST, UTC+05:30)",
         india},
        // Back over midnight and the end of January.
        {"IST-5:30", "1988-02-01 03:10:20", "1988-01-31 21:40:20", "IST-5:30 (now IST, UTC+05:30)",
         india},
        {"NPT-5:45", "1988-03-01 00:00:00", "1988-02-29 18:15:00", "NPT-5:45 (now NPT, UTC+05:45)",
         nepal},
        {"EST5EDT,M3.2.0,M11.1.0", "1988-02-01 22:30:15", "1988-02-02 03:30:15",
         "EST5EDT,M3.2.0,M11.1.0 (now EST, UTC-05:00)"},
        // Summer time: four hours, not five.
        {"EST5EDT,M3.2.0,M11.1.0", "1988-07-01 22:30:15", "1988-07-02 02:30:15",
         "EST5EDT,M3.2.0,M11.1.0 (now EDT, UTC-04:00)"},
        // 02:30 on 13 March 1988 is skipped by the clocks: read as 02:30 EST.
        {"EST5EDT,M3.2.0,M11.1.0", "1988-03-13 02:30:00", "1988-03-13 07:30:00",
         "EST5EDT,M3.2.0,M11.1.0 (now EDT, UTC-04:00)"},
        // 01:30 on 6 November 1988 comes twice: the first, in summer time.
        {"EST5EDT,M3.2.0,M11.1.0", "1988-11-06 01:30:00", "1988-11-06 05:30:00",
         "EST5EDT,M3.2.0,M11.1.0 (now EDT, UTC-04:00)"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "1989-01-01 00:20:00", "1988-12-31 23:20:00",
         "CET-1CEST,M3.5.0,M10.5.0/3 (now CET, UTC+01:00)"},
    };
    std::string automatic = fixture_a;
    automatic.replace(automatic.find("G4TST 0"), 7, "G4TST auto");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.local);
        TempFolder zoned;
        zoned.write("vistrak.dat", automatic);
        Child local = vistrak_test::fixed_clock_child(c.local);
        local.env = {std::string("TZ=") + c.tz};
        Outcome run = run_vistrak(zoned, {"--interval", "0", "2"}, "\n\n", local);

        TempFolder plain;
        plain.write("vistrak.dat", fixture_a);
        Child utc = vistrak_test::fixed_clock_child(c.utc);
        Outcome expected = run_vistrak(plain, {"--interval", "0", "2"}, "\n\n", utc);

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(expected.status, 0);
        EXPECT_EQ(count_of(run.out, "\nUO-11 "), 2) << run.out;
        EXPECT_EQ(run.out, expected.out);
        const std::string confirmed = "Earth location data entered for 'G4TST'.\n\n";
        EXPECT_EQ(run.err.substr(0, confirmed.size()), confirmed) << run.err;
        EXPECT_EQ(run.err.substr(confirmed.size()),
                  "UTC comes from the computer's time zone, " + std::string(c.zone) + ".\n\n" +
                      (c.note ? c.note : "") + expected.err.substr(confirmed.size()));
    }
}

// A UTC correction is a whole number of hours or the word auto; a fraction
// is refused in the reader's voice, and the word stands alone.
TEST(StartUp, TheUtcCorrectionIsWholeHoursOrAuto) {
    struct Case {
        const char* correction;
        int status;
        std::string err_part;
    };
    const std::string refusal =
        "it must be a whole number of hours, or auto to take UTC from "
        "the computer's time zone.\n\n";
    const Case cases[] = {
        {"5.5", 1, "has a UTC correction of 5.5;\n " + refusal},
        {"-5.5", 1, "has a UTC correction of -5.5;\n " + refusal},
        {"+0.5", 1, "has a UTC correction of +0.5;\n " + refusal},
        {"5.0", 1, "has a UTC correction of 5.0;\n " + refusal},
        {"5.0x", 1, "has a UTC correction of 5.0x;\n " + refusal},
        {"automatic", 1, "Error reading file vistrak.dat for earth station information!"},
        {"auto5", 1, "Error reading file vistrak.dat for earth station information!"},
        {"AUTO", 0, "UTC comes from the computer's time zone, UTC (now UTC, UTC+00:00).\n\n"},
        {"auto ; a comment after the fields", 0, "UTC comes from the computer's time zone"},
        // 5 hours added to a clock that runs on UTC: the note says so.
        {"5x", 0,
         "Earth location data entered for 'G4TST'.\n\nvistrak: note: the UTC correction 5 makes "
         "the local clock UTC-05:00, but the computer's time zone is UTC+00:00: for it write 0, "
         "or auto\nData for  1 satellite  read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.correction);
        std::string file = fixture_a;
        file.replace(file.find("G4TST 0"), 7, std::string("G4TST ") + c.correction);
        TempFolder folder;
        folder.write("vistrak.dat", file);
        Outcome run = run_vistrak(folder, {"0"}, "");
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
        if (c.status == 1) {
            EXPECT_EQ(run.out, banner + " Vistrak test station A\n");
            EXPECT_EQ(run.err.find("Earth location data entered"), std::string::npos);
        }
    }
}

// ---------------------------------------------------------------------------
// Prediction mode, paging, the filter and the choice of satellites.

// The prompt's menu opens the page without a header, so the run's first
// row (slot 2: slot 1's turn went to the prompt) stands headerless; the
// change of day opens a page at 00:00, and twenty rows later another.
TEST(Prediction, RowsAndHeadersEveryTwentyRowsAndAtAChangeOfDay1988) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Outcome run = run_vistrak(folder, {"16"}, "m\n" + to_prediction_a + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(same_lines(run.out, startup_out_a + rows(prediction_a, 0, 7) +
                                        header_a("02-Feb-88") + rows(prediction_a, 7, 27) +
                                        header_a("02-Feb-88") + rows(prediction_a, 27, 31)));
    EXPECT_EQ(count_of(run.err, page_prompt), 1);  // continuous from then on
    EXPECT_EQ(count_of(run.err, closing_text), 0);
}

TEST(Prediction, RowsOfAnEpochIn2026AndOneInThePrecedingYear) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_b);
    Child launch = vistrak_test::fixed_clock_child();
    launch.clock = "2026-03-05 06:00:00";
    Outcome realtime = run_vistrak(folder, {"1"}, "\n", launch);
    EXPECT_EQ(realtime.status, 0);
    EXPECT_TRUE(same_lines(realtime.out, startup_out_b + header_b("05-Mar-126") + realtime_b));

    Outcome run = run_vistrak(folder, {"4"}, "m\n1\n5/3/126\n06:30\n10\n5\n\n", launch);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(same_lines(run.out, startup_out_b + prediction_b));
}

// Only rows at or above the horizon are printed and counted; the first one
// shown is on the next day and so opens a page.
TEST(Prediction, OnlyInViewPrintsRowsAtOrAboveTheHorizon) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Outcome run = run_vistrak(folder, {"16"}, "m\n2\n" + to_prediction_a + "\n");
    EXPECT_EQ(run.status, 0);
    // The filter keeps nine AO-10 rows and one UO-11 row of these passes.
    EXPECT_TRUE(same_lines(run.out, startup_out_a + header_a("02-Feb-88") +
                                        rows(prediction_a, 7, 8) + rows(prediction_a, 9, 10) +
                                        rows(prediction_a, 11, 12) + rows(prediction_a, 13, 14) +
                                        rows(prediction_a, 15, 16) + rows(prediction_a, 17, 18) +
                                        rows(prediction_a, 19, 20) + rows(prediction_a, 21, 22) +
                                        rows(prediction_a, 23, 24) + rows(prediction_a, 28, 29)));
    EXPECT_NE(run.err.find("\nNOTE: There will be NOTHING displayed when none are in view!\n"),
              std::string::npos);
}

// A satellite chosen in the menu during a pass over all of them takes
// effect with the next pass: the current pass still prints slot 2.
TEST(Prediction, OneSatelliteChosenDuringAPassOverAllTakesEffectNextPass) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Outcome run = run_vistrak(folder, {"4"}, "m\n3\n1\n" + to_prediction_a + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(same_lines(run.out, startup_out_a + prediction_a[0] + prediction_a[1] +
                                        prediction_a[3] + prediction_a[5]));
}

// ---------------------------------------------------------------------------
// Standard output that cannot be written.

TEST(Output, AFailedWriteOfStandardOutputEndsWithStatusThree) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Child launch = vistrak_test::fixed_clock_child();
    launch.stdout_file = "/dev/full";
    const std::vector<std::vector<std::string>> runs = {{"--version"}, {"0"}, {"2"}, {}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args.empty() ? std::string("no argument") : args[0]);
        Outcome run = run_vistrak(folder, args, "\n\n\n", launch);
        EXPECT_EQ(run.status, 3);
        EXPECT_TRUE(
            ends_with(run.err, "vistrak: error writing standard output: No space left on device\n"))
            << run.err;
    }
}

// With nobody reading standard output (vistrak | head, once head has
// ended), an endless run ends at its first page, quietly (the
// reader that left has met no error worth a message) and with status 3
// rather than by SIGPIPE.
TEST(Output, AClosedPipeOnStandardOutputEndsAnEndlessRunWithStatusThree) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture_a);
    Child launch = vistrak_test::fixed_clock_child();
    launch.stdout_closed_pipe = true;
    Outcome run = run_vistrak(folder, {}, "m\n5\n\n", launch);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err.find("error writing standard output"), std::string::npos) << run.err;
    // The pipe is found closed before the first page prompt, which is not shown.
    EXPECT_TRUE(ends_with(run.err, "Data for  2 satellites read.\r")) << run.err;
}

}  // namespace
