// Bad input from outside, against the built programs: the element file,
// the answers on standard input and the command line of vistrak, and the
// input files of vistrak-tle. Every case runs the program in a fresh
// temporary folder with a fixed clock and a time limit, and checks the exit
// status and a distinctive part of the message, and that the program
// neither crashed, hung nor raised a sanitizer report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

using vistrak_test::Child;
using vistrak_test::Outcome;
using vistrak_test::TempFolder;

// The clock every run of vistrak sees: element sets of epoch years 126 and
// 125 are current.
constexpr const char* fixed_clock = "2026-12-22 12:00:00";

// Exit statuses of vistrak.
constexpr int status_normal_end = 0;
constexpr int status_file_failure = 1;
constexpr int status_usage = 2;
constexpr int status_output_failure = 3;

// Set while a test runs the program as the unprivileged user nobody, for
// the rows that root would read anyway.
bool run_as_nobody = false;

// Set while a test runs the program with some of descriptors 0, 1 and 2
// closed, as "vistrak <&-" does.
std::array<bool, 3> close_in_child = {false, false, false};

// Runs program with args in the folder, input as standard input, standard
// output to stdout_path (captured when empty) and VISTRAK_CLOCK set to clock.
Outcome run_program(const TempFolder& folder, const std::string& program,
                    const std::vector<std::string>& args, const std::string& input,
                    const std::string& stdout_path = "", const std::string& clock = fixed_clock) {
    Child child;
    child.folder = folder.path();
    child.input = input;
    child.clock = clock;
    child.stdout_file = stdout_path;
    child.as_nobody = run_as_nobody;
    child.closed_descriptors = close_in_child;
    return vistrak_test::run_child(program, args, child);
}

// No crash, no hang, no sanitizer report, and the expected status.
void expect_clean_end(const Outcome& run, int status) {
    EXPECT_FALSE(run.timed_out) << "hung: killed after the time limit";
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error:"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, status) << "standard error:\n" << run.err;
}

void expect_contains(const std::string& text, const std::string& part, const char* stream) {
    EXPECT_NE(text.find(part), std::string::npos)
        << stream << " lacks \"" << part << "\"; it holds:\n"
        << text.substr(0, 4000);
}

const std::string& vistrak = vistrak_test::vistrak_binary;
const std::string& vistrak_tle = vistrak_test::vistrak_tle_binary;

// Cases that run vistrak.
class Vistrak : public ::testing::Test {
  protected:
    void SetUp() override {
        if (vistrak.empty()) GTEST_SKIP() << "the vistrak program is not part of this build";
    }
};

class BadElementFile : public Vistrak {};
class BadAnswers : public Vistrak {};
class BadCommandLine : public Vistrak {};

// ---------------------------------------------------------------------------
// Building element files.

const std::string station_line = "51.5 0.12 45.0 LONDON 0\n";

// One element line with the given name, epoch year and chosen fields as
// text, the others those of a low near-circular orbit.
std::string element_line(const std::string& name = "ISS", const std::string& epoch_year = "126",
                         const std::string& eccentricity = "0.0005",
                         const std::string& mean_motion = "15.5",
                         const std::string& inclination = "51.64") {
    return name + " " + epoch_year + " 350.5 " + inclination + " 200.1 " + eccentricity +
           " 100.0 260.0 " + mean_motion + " 0.0001 50000 145.800\n";
}

// a, one NUL byte, b.
std::string with_nul(const std::string& a, const std::string& b) { return a + '\0' + b; }

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

const std::string good_file =
    station_line + element_line() + element_line("MOLNIYA", "126", "0.72", "2.006", "63.4");

const std::string bad_station_message =
    "\nError reading file vistrak.dat for earth station information!\n\n"
    "Should be latitude longitude height station ID and UTC correction\n";

// ---------------------------------------------------------------------------
// The element file.

struct FileCase {
    const char* label;
    std::string contents;
    int status;
    std::string message;  // on standard error
};

std::vector<FileCase> file_cases() {
    std::string binary;
    for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 167 + 13) % 256);
    return {
        {"empty", "", status_file_failure, bad_station_message},
        {"only comments", "; silent\n|shown\n;another\n", status_file_failure, bad_station_message},
        {"binary bytes", binary, status_file_failure, bad_station_message},
        {"NUL bytes in the station line",
         with_nul("51.5", " 0.12 45.0 LONDON 0\n") + element_line(), status_file_failure,
         bad_station_message},
        {"NUL bytes cut the only element line short",
         station_line + with_nul("ISS", " 126 350.5 51.64 200.1 0.0005 100 260 15.5 0 1 2\n"),
         status_file_failure,
         "\nNo element sets loaded from vistrak.dat: line 2 is not an element line!\n"},
        {"a line of NUL bytes after the sets ends loading",
         good_file + std::string(40, '\0') + "\n" + element_line("LATE"), status_normal_end,
         "Data for  2 satellites read.\r"},
        {"a station line of 10,000 characters", std::string(10000, 'x') + "\n" + good_file,
         status_file_failure, bad_station_message},
        {"a shown comment of 10,000 characters", std::string(10000, '|') + "\n" + good_file,
         status_normal_end, "Earth location data entered for 'LONDON'.\n\n"},
        {"an element line padded to 10,000 characters",
         station_line + element_line().substr(0, element_line().size() - 1) +
             std::string(10000 - element_line().size(), ' ') + "\n",
         status_normal_end, "Data for  1 satellite  read.\r"},
        {"100,000 element lines", station_line + repeated(element_line(), 100000),
         status_normal_end, "Data for 20 satellites read.\r"},
        // A line is read in pieces of 131 characters: the word fills the first
        // piece, so the line lacks its later fields.
        {"a station ID of 200 characters",
         "51.5 0.12 45.0 " + std::string(200, 'S') + " 0\n" + element_line(), status_file_failure,
         bad_station_message + "51.500000 0.120000 45.000000 SSSSSSSSS 0\n"},
        {"a satellite name of 200 characters", station_line + element_line(std::string(200, 'N')),
         status_file_failure,
         "\nNo element sets loaded from vistrak.dat: line 2 is not an element line!\n"},
        {"a latitude of nan", "nan 0.12 45.0 LONDON 0\n" + element_line(), status_file_failure,
         "\nThe earth station 'LONDON' on line 1 of vistrak.dat has a latitude of nan;\n"
         " it must be a finite number.\n"},
        {"an inclination of inf",
         station_line + element_line("ISS", "126", "0.0005", "15.5", "inf"), status_file_failure,
         "\nThe elements for satellite #1 (ISS) on line 2 of vistrak.dat have an inclination of "
         "inf;\n it must be a finite number.\n"},
        {"a latitude of 400 digits",
         std::string(400, '7') + " 0.12 45.0 LONDON 0\n" + element_line(), status_file_failure,
         bad_station_message},
        {"an epoch year of 400 digits", station_line + element_line("ISS", std::string(400, '9')),
         status_file_failure,
         "\nNo element sets loaded from vistrak.dat: line 2 is not an element line!\n"},
        {"an epoch year beyond 16 bits", station_line + element_line("ISS", "99999"),
         status_file_failure,
         "have an epoch year of 99999;\n it must be a whole number from -32768 to 32767.\n"},
        {"a mean motion beyond the range of a double",
         station_line + element_line("ISS", "126", "0.0005", "1e999"), status_file_failure,
         "have a mean motion of 1e999;\n it must lie between -1.79e308 and 1.79e308.\n"},
        {"an eccentricity of 1", station_line + element_line("ISS", "126", "1"),
         status_file_failure,
         "\nThe elements for satellite #1 (ISS) on line 2 of vistrak.dat have an eccentricity of "
         "1;\n it must be at least 0 and below 1.\n"},
        {"an eccentricity of -0.1", station_line + element_line("ISS", "126", "-0.1"),
         status_file_failure,
         "have an eccentricity of -0.1;\n it must be at least 0 and below 1.\n"},
        {"a mean motion of 0", station_line + element_line("ISS", "126", "0.0005", "0"),
         status_file_failure,
         "have a mean motion of 0;\n it must be above 0 revolutions per day.\n"},
        {"a latitude of 200", "200 0.12 45.0 LONDON 0\n" + element_line(), status_file_failure,
         "\nThe earth station 'LONDON' on line 1 of vistrak.dat has a latitude of 200;\n"
         " it must be from -90 to 90 degrees.\n"},
        {"a stale epoch year", station_line + element_line("OLD", "124"), status_file_failure,
         "\nThe elements for satellite #1 (OLD) is not from the\n"},
        // Values that loaded once and then printed rows of -nan and inf.
        {"a mean motion of 1e300", station_line + element_line("ISS", "126", "0.0005", "1e300"),
         status_file_failure,
         "have a mean motion of 1e300;\n it must be from 0.01 to 20 revolutions per day.\n"},
        {"a decay rate of 1e300",
         station_line + "ISS 126 350.5 51.64 200.1 0.0005 100 260 15.5 1e300 50000 145.8\n",
         status_file_failure,
         "have a decay rate of 1e300;\n it must be from -1 to 1 revolutions per day squared.\n"},
        {"an epoch day of 1e300",
         station_line + "ISS 126 1e300 51.64 200.1 0.0005 100 260 15.5 0.0001 50000 145.8\n",
         status_file_failure, "have an epoch day of 1e300;\n it must be from 1 to 367 days.\n"},
        {"a station height of 1e308", "52 0 1e308 X 0\n" + element_line(), status_file_failure,
         "has a height of 1e308;\n it must be from -11000 to 384400000 metres.\n"},
    };
}

TEST_F(BadElementFile, EachCaseEndsWithItsStatusAndMessage) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("vistrak.dat", c.contents);
        Outcome run = run_program(folder, vistrak, {}, "");
        expect_clean_end(run, c.status);
        expect_contains(run.err, c.message, "standard error");
    }
}

TEST_F(BadElementFile, MissingFile) {
    TempFolder folder;
    Outcome run = run_program(folder, vistrak, {}, "");
    expect_clean_end(run, status_file_failure);
    EXPECT_EQ(run.err, "\nFile vistrak.dat missing!\n\nIt is read from the current folder, " +
                           fs::canonical(folder.path()).string() +
                           ": copy examples/vistrak.dat there and put your station in it, or make "
                           "one with vistrak-tle --station \"LAT LON HEIGHT ID auto\" -o "
                           "vistrak.dat FILE.\n\n");
}

TEST_F(BadElementFile, FolderOfThatName) {
    TempFolder folder;
    fs::create_directory(folder.file("vistrak.dat"));
    Outcome run = run_program(folder, vistrak, {}, "");
    expect_clean_end(run, status_file_failure);
    EXPECT_EQ(run.err,
              "\nFile vistrak.dat missing!\n\n"
              "(vistrak.dat is there but cannot be opened: Is a directory)\n\n");
}

TEST_F(BadElementFile, UnreadableFile) {
    TempFolder folder;
    folder.write("vistrak.dat", good_file);
    fs::permissions(folder.file("vistrak.dat"), fs::perms::none);
    // Root reads a file of mode 000: run the program as nobody then.
    run_as_nobody = geteuid() == 0;
    Outcome run = run_program(folder, vistrak, {}, "");
    run_as_nobody = false;
    expect_clean_end(run, status_file_failure);
    EXPECT_EQ(run.err,
              "\nFile vistrak.dat missing!\n\n"
              "(vistrak.dat is there but cannot be opened: Permission denied)\n\n");
}

// vistrak.dat must be a regular file, or a symlink to one: a FIFO without
// a writer once blocked the open for ever, and a device was read as one.
TEST_F(BadElementFile, AnythingButARegularFileIsRefused) {
    struct Case {
        const char* label;
        void (*make)(const fs::path& name);
        const char* kind;
    };
    const Case cases[] = {
        {"a FIFO without a writer", [](const fs::path& name) { mkfifo(name.c_str(), 0644); },
         "a FIFO"},
        {"a symlink to /dev/null",
         [](const fs::path& name) { fs::create_symlink("/dev/null", name); }, "a device"},
        {"a symlink to a FIFO",
         [](const fs::path& name) {
             mkfifo((name.string() + ".fifo").c_str(), 0644);
             fs::create_symlink(name.filename().string() + ".fifo", name);
         },
         "a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        c.make(fs::path(folder.file("vistrak.dat")));
        Outcome run = run_program(folder, vistrak, {}, "");
        expect_clean_end(run, status_file_failure);
        EXPECT_EQ(run.err,
                  std::string("\nFile vistrak.dat missing!\n\n(vistrak.dat is there but is ") +
                      c.kind + ", not a file to read)\n\n");
    }
}

TEST_F(BadElementFile, SymlinkToARegularFileIsRead) {
    TempFolder folder;
    folder.write("elements.txt", good_file);
    fs::create_symlink("elements.txt", fs::path(folder.file("vistrak.dat")));
    Outcome run = run_program(folder, vistrak, {"0"}, "");
    expect_clean_end(run, status_normal_end);
    expect_contains(run.err, "Data for  2 satellites read.\r", "standard error");
}

// A name that fits in one piece of the line but not in the record is cut
// to its first 9 characters in the table rows.
TEST_F(BadElementFile, LongNameIsCutToNineCharacters) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + element_line(std::string(60, 'N')));
    Outcome run = run_program(folder, vistrak, {}, "\n");  // one page, then the end of input
    expect_clean_end(run, status_normal_end);
    expect_contains(run.out, "\nNNNNNNNNN  ", "standard output");
    EXPECT_EQ(run.out.find("NNNNNNNNNN"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The answers on standard input, with the good file of two satellites.

const std::string closing_text = "\n\nVisTrak: done.\n\n";
const std::string page_prompt = "\n-- [ENTER] to continue, M for menu -- ";
const std::string menu_question = "Enter number for desired function ([ENTER] to continue) : ";
const std::string month_refused = "Months run from 1 to 12.\n";

// Answers that switch to prediction mode from the given date, time and
// step (each one answer line), then leave the menu.
std::string prediction_from(const std::string& date, const std::string& time,
                            const std::string& step) {
    return "m\n1\n" + date + "\n" + time + "\n" + step + "\n\n";
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Closed standard descriptors are opened on /dev/null before vistrak.dat
// is. With standard input closed, vistrak.dat once became descriptor 0 and
// its bytes past the first 4 KB were read as answers: here m, 4 and 0 would
// print the element listing and quit.
TEST_F(BadElementFile, ClosedStandardDescriptorsNeverBecomeTheFile) {
    std::string padding;
    while (padding.size() < 8192) padding += "; padding past the first buffer of the file\n";
    const std::string file = good_file + "x\n" + padding + "m\n4\n0\n";
    struct Case {
        const char* label;
        int closed;
        std::vector<std::string> args;
        int status;
        std::string err;  // all of standard error; unchecked where it is the one closed
    };
    const Case cases[] = {
        // Reading a closed standard input is its end: the page prompt ends the run.
        {"standard input", 0, {}, status_normal_end, ""},
        {"standard output",
         1,
         {"1"},
         status_output_failure,
         "vistrak: error writing standard output: Bad file descriptor\n"},
        {"standard error", 2, {"1"}, status_normal_end, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("vistrak.dat", file);
        close_in_child[c.closed] = true;
        Outcome run = run_program(folder, vistrak, c.args, "");
        close_in_child[c.closed] = false;
        expect_clean_end(run, c.status);
        EXPECT_EQ(run.out.find("Epoch orbit         :"), std::string::npos) << "the listing";
        if (c.closed == 0) {
            EXPECT_TRUE(ends_with(run.err, page_prompt + closing_text)) << run.err;
        }
        if (!c.err.empty()) expect_contains(run.err, c.err, "standard error");
    }
}

// The end of standard input at any question ends the program with the
// closing text and status 0, right after that question.
TEST_F(BadAnswers, EndOfInputAtEachQuestion) {
    struct Case {
        const char* label;
        std::string answers;
        std::string last_question;
    };
    const Case cases[] = {
        {"page prompt", "", page_prompt},
        {"menu", "m\n", menu_question},
        {"start date", "m\n1\n", "(dd/mm/yy) : "},
        {"start hour and minute", "m\n1\n\n", "(hh:mm) : "},
        {"step", "m\n1\n\n\n", "[ENTER =  10 ]         : "},
        {"satellite of interest", "m\n3\n", "Select satelite by number [ENTER = 0] : "},
        {"element listing choice", "m\n4\n", "Select satelite by number [ENTER = 0] : "},
        {"after the element listing", "m\n4\n0\n", "\n\n\tHit [ENTER] to continue : "},
        {"page prompt after the menu and one page", "m\n\n\n", page_prompt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("vistrak.dat", good_file);
        Outcome run = run_program(folder, vistrak, {}, c.answers);
        expect_clean_end(run, status_normal_end);
        EXPECT_TRUE(ends_with(run.err, c.last_question + closing_text))
            << "standard error ends:\n"
            << run.err.substr(run.err.size() > 300 ? run.err.size() - 300 : 0);
    }
}

// Answers that no field can take. Each run is endless and ends at the end
// of standard input with status 0; part names a text the run must show.
TEST_F(BadAnswers, EachCaseEndsCleanlyAtTheEndOfInput) {
    struct Case {
        const char* label;
        std::string answers;
        std::string err_part;  // on standard error
        std::string out_part;  // on standard output
    };
    const Case cases[] = {
        {"10,000 characters at the page prompt", std::string(10000, 'x') + "\n", page_prompt,
         "ISS "},
        {"10,000 M at the page prompt", std::string(10000, 'm') + "\n", menu_question, ""},
        {"10,000 digits as the menu command", "m\n" + std::string(10000, '1') + "\n",
         "Enter start day, month & year", ""},
        {"10,000 digits as the start date", prediction_from(std::string(10000, '7'), "", ""),
         "(dd/mm/yy) : ", ""},
        // 99999 fits no 16-bit field: day and hour keep their values, the
        // step is refused and asked again, the ENTER after keeps it, so the
        // second pass is 10 minutes after 12:00.
        {"numbers too large for their fields",
         prediction_from("99999/12/2026", "99999:99999", "99999\n"),
         "Steps run from -32768 to 32767 minutes.\n", "  12:10:00\n"},
        {"a step of 99999999999 minutes", prediction_from("22/12/2026", "12:00", "99999999999\n"),
         "Steps run from -32768 to 32767 minutes.\n", "  12:10:00\n"},
        // A negative day and hour are asked again; a negative step is taken
        // and moves the next pass back from 12:00.
        {"negative date, time and step", "m\n1\n-5/1/2026\n22/12/2026\n-3:-30\n12:00\n-10\n\n",
         "Days of Jan 2026 run from 1 to 31.\n", "  11:50:00\n"},
        {"a negative satellite of interest is asked again", "m\n3\n-1\n1\n\n",
         "Select satelite by number [ENTER = -1] : ", ""},
        {"a satellite of interest beyond the loaded ones", "m\n3\n3\n2\n\n",
         "Select satelite by number [ENTER = 3] : ", ""},
        {"month 13 is refused", prediction_from("1/13/2026", "", ""), month_refused, ""},
        {"month 0 is refused", prediction_from("1/0/2026", "", ""), month_refused, ""},
        {"bytes that are not ASCII", "\xff\xfe\xc3\xa9\nm\n\xc3\xa9\x80\n", menu_question, "ISS "},
        {"bytes that are not ASCII as numbers",
         prediction_from("\xff/\xfe/\x80", "\xc3\xa9", "\x9f"), "[ENTER =  10 ]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("vistrak.dat", good_file);
        Outcome run = run_program(folder, vistrak, {}, c.answers);
        expect_clean_end(run, status_normal_end);
        expect_contains(run.err, c.err_part, "standard error");
        expect_contains(run.out, c.out_part, "standard output");
        EXPECT_TRUE(ends_with(run.err, closing_text));
    }
}

// The clock's years end at 9999 (and, stepping backwards, begin at 1900):
// the run ends with a message and status 0 where the next step would leave
// them, before any row shows a five-digit year or a wrapped 16-bit one
// (steps of 32767 minutes once gave dates such as 02-Jul--21800).
TEST_F(BadAnswers, TheRunEndsAtTheEdgeOfTheClocksYears) {
    const std::string past_9999 =
        "\nvistrak: the next step would take the clock past the end of year 9999; the run ends "
        "here.\n";
    const std::string before_1900 =
        "\nvistrak: the next step would take the clock back before the start of year 1900; the "
        "run ends here.\n";
    struct Case {
        const char* label;
        std::string answers;
        std::string last_row_time;  // the time of the last row printed
        std::string message;
    };
    const Case cases[] = {
        {"forwards into year 10000", prediction_from("31/12/9999", "23:30", "10") + "\n",
         "23:50:00", past_9999},
        {"backwards into 1899", prediction_from("01/01/1900", "00:20", "-10") + "\n", "00:00:00",
         before_1900},
        // Continuous output: some 128,000 passes of 32767 minutes from 2026.
        {"steps of 32767 minutes", "m\n5\n1\n22/12/2026\n12:00\n32767\n\n", "", past_9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("vistrak.dat", good_file);
        Outcome run = run_program(folder, vistrak, {}, c.answers);
        expect_clean_end(run, status_normal_end);
        EXPECT_TRUE(ends_with(run.err, c.message)) << run.err.substr(run.err.size() - 300);
        const std::size_t last_row = run.out.rfind("\nMOLNIYA ");
        ASSERT_NE(last_row, std::string::npos);
        if (!c.last_row_time.empty()) {
            EXPECT_EQ(run.out.substr(run.out.find('\n', last_row + 1) - 8, 8), c.last_row_time);
        }
        EXPECT_TRUE(ends_with(run.out, "\n"));
        // The header dates run from 1900 to 9999: two or three digits after the month.
        EXPECT_EQ(run.out.find("--"), std::string::npos);
        EXPECT_EQ(run.out.find("-8100"), std::string::npos);
        EXPECT_NE(run.out.find(c.label[0] == 'b' ? "-Jan-00" : "-Dec-8099"), std::string::npos);
    }
}

// e = 0.999 just before perigee: Newton's method from the usual starting
// value needs 283 steps here, and the row must hold its own answer (AltKm
// -4647, tests/reference/core_reference.py with the iteration unbounded),
// not the bisection's, which rounds to -4646.
TEST_F(BadAnswers, EccentricOrbitNearPerigeeKeepsNewtonsAnswer) {
    TempFolder folder;
    folder.write("vistrak.dat",
                 "51.5 0.12 45 G4TST 0\n"
                 "HE07 126 152.5 63.4 100.0 0.999 270.0 359.536794 2.0 0 1000 145.000\n");
    Outcome run = run_program(folder, vistrak, {"3"}, prediction_from("01/06/2026", "12:00", "0"),
                              "", "2026-06-01 06:00:00");
    expect_clean_end(run, status_normal_end);
    expect_contains(run.out,
                    "\nHE07        16 -74  5872 -4647  60.2 210.9   1000  255 145.000  12:00:00\n",
                    "standard output");
}

// ---------------------------------------------------------------------------
// The command line.

// Counts the table rows of the two satellites of good_file.
int count_rows(const std::string& out) {
    int rows = 0;
    for (const char* name : {"\nISS ", "\nMOLNIYA "}) {
        for (std::size_t at = out.find(name); at != std::string::npos;
             at = out.find(name, at + 1)) {
            ++rows;
        }
    }
    return rows;
}

TEST_F(BadCommandLine, EachArgumentGivesItsStatusAndRun) {
    // The answers M and 5 switch to continuous output at the first row,
    // which the menu visit takes (it prints no row); a counted run of n
    // passes over the 2 satellites then prints 2 n - 1 rows and ends.
    const std::string continuous = "m\n5\n\n";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string answers;
        int status;
        std::string err_part;
        int rows;  // -1: not counted
    };
    const Case cases[] = {
        {"+5 is 5 passes",
         {"+5"},
         continuous,
         status_normal_end,
         "Output mode changed to continuous",
         9},
        {"5x is 5 passes",
         {"5x"},
         continuous,
         status_normal_end,
         "Output mode changed to continuous",
         9},
        {"-0 is no pass", {"-0"}, "", status_normal_end, "Data for  2 satellites read.", 0},
        {"99999999999 runs until the end of input",
         {"99999999999"},
         "",
         status_normal_end,
         page_prompt + closing_text,
         0},
        {"a negative count is endless",
         {"-3"},
         "",
         status_normal_end,
         page_prompt + closing_text,
         0},
        {"two arguments are endless",
         {"3", "4"},
         "",
         status_normal_end,
         page_prompt + closing_text,
         0},
        {"abc is no pass count",
         {"abc"},
         "",
         status_usage,
         "vistrak: \"abc\" is not a pass count (a whole number of passes, such as 3)\n"
         "usage: vistrak [--interval SECONDS] [--model MODEL] [passes]\n",
         0},
        {"an unknown option", {"-x"}, "", status_usage, "vistrak: \"-x\" is not a pass count", 0},
        {"an unknown long option",
         {"--pases=3"},
         "",
         status_usage,
         "vistrak: \"--pases\" is not an option of vistrak",
         0},
        {"a value on a switch",
         {"--passes=3"},
         "",
         status_usage,
         "vistrak: --passes takes no value",
         0},
        {"an empty argument", {""}, "", status_usage, "vistrak: \"\" is not a pass count", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("vistrak.dat", good_file);
        Outcome run = run_program(folder, vistrak, c.args, c.answers);
        expect_clean_end(run, c.status);
        expect_contains(run.err, c.err_part, "standard error");
        if (c.rows >= 0) {
            EXPECT_EQ(count_rows(run.out), c.rows);
        }
    }
}

TEST_F(BadCommandLine, BadClockVariableIsAUsageError) {
    for (const char* clock : {"2026-13-01 00:00:00", "2026-02-29 12:00:00", "yesterday", ""}) {
        SCOPED_TRACE(clock);
        TempFolder folder;
        folder.write("vistrak.dat", good_file);
        Outcome run = run_program(folder, vistrak, {}, "", "", clock);
        expect_clean_end(run, status_usage);
        expect_contains(
            run.err,
            std::string("vistrak: VISTRAK_CLOCK=\"") + clock + "\" is not a local date and time",
            "standard error");
    }
}

// A standard output that takes no byte: status 3 and a message, not a crash.
TEST_F(BadCommandLine, FullStandardOutput) {
    TempFolder folder;
    folder.write("vistrak.dat", good_file);
    Outcome run = run_program(folder, vistrak, {"3"}, "m\n5\n\n", "/dev/full");
    expect_clean_end(run, status_output_failure);
    expect_contains(run.err, "vistrak: error writing standard output: ", "standard error");
}

// ---------------------------------------------------------------------------
// The converter's input files.

// Cases that run vistrak-tle.
class BadConverterInput : public ::testing::Test {
  protected:
    void SetUp() override {
        if (vistrak_tle.empty())
            GTEST_SKIP() << "the vistrak-tle program is not part of this build";
    }
};

// The published ISS set of 2008 day 264 (a common worked example of the
// format); its element line follows from the columns by hand: epoch year
// 2008 - 1900, the eccentricity's implied point, the derivative ".00002182"
// with its sign, revolution number 56353, beacon 0, and the drag term of
// columns 54-61, "-11606-4".
const std::string iss_name = "ISS (ZARYA)";
const std::string iss_line1 =
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const std::string iss_line2 =
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
const std::string iss_element_line =
    "ISS 108 264.51782528 51.6416 247.4627 0.0006703 130.5360 325.0288 15.72125391 -0.00002182 "
    "56353 0 -0.11606e-4\n";
const std::string iss_3le = iss_name + "\n" + iss_line1 + "\n" + iss_line2 + "\n";

// A TLE line from its first 68 columns and the modulo-10 checksum of the
// format: each digit counts its value, each minus sign 1, all else 0.
std::string with_checksum(const std::string& first68) {
    int sum = 0;
    for (char c : first68) sum += (c >= '0' && c <= '9') ? c - '0' : (c == '-' ? 1 : 0);
    return first68 + static_cast<char>('0' + sum % 10);
}

// line with the text at 1-based column first, the checksum made anew.
std::string patched(const std::string& line, int first, const std::string& text) {
    std::string first68 = line.substr(0, 68);
    first68.replace(first - 1, text.size(), text);
    return with_checksum(first68);
}

// A bad set named BAD before the good ISS set: the good set is still written.
std::string bad_then_iss(const std::string& line1, const std::string& line2) {
    return "BAD\n" + line1 + "\n" + line2 + "\n" + iss_3le;
}

// One OMM record as JSON with the given EPOCH, MEAN_MOTION, ECCENTRICITY and
// MEAN_ANOMALY texts (JSON values, quoted where they are strings).
std::string omm_json(const std::string& epoch, const std::string& mean_motion,
                     const std::string& eccentricity, const std::string& mean_anomaly = "1") {
    return R"({"OBJECT_NAME":"X","NORAD_CAT_ID":5,"EPOCH":")" + epoch + R"(","MEAN_MOTION":)" +
           mean_motion + R"(,"ECCENTRICITY":)" + eccentricity +
           R"(,"INCLINATION":1,"RA_OF_ASC_NODE":1,"ARG_OF_PERICENTER":1,"MEAN_ANOMALY":)" +
           mean_anomaly + R"(,"MEAN_MOTION_DOT":0,"REV_AT_EPOCH":0})";
}

// The record of omm_json with an epoch of 2008-09-20T12:00:00, a mean motion
// of 10 and an eccentricity of 0.1, and one member's text (key and value, as
// written there) replaced.
std::string omm_json_with(const std::string& member, const std::string& replacement) {
    std::string record = omm_json("2008-09-20T12:00:00", "10", "0.1");
    record.replace(record.find(member), member.size(), replacement);
    return record;
}

const std::string omm_csv_header =
    "NORAD_CAT_ID,OBJECT_NAME,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
    "ARG_OF_PERICENTER,MEAN_ANOMALY\n";

// One OMM record as XML with the given text of MEAN_MOTION, and the
// document type declaration before it (for entities).
std::string omm_xml(const std::string& mean_motion, const std::string& doctype = "") {
    return "<?xml version=\"1.0\"?>\n" + doctype +
           "<ndm><omm><body><segment><metadata><OBJECT_NAME>X</OBJECT_NAME>"
           "<NORAD_CAT_ID>5</NORAD_CAT_ID></metadata><data><meanElements>"
           "<EPOCH>2008-09-20T12:00:00</EPOCH><MEAN_MOTION>" +
           mean_motion +
           "</MEAN_MOTION><ECCENTRICITY>0.1</ECCENTRICITY><INCLINATION>1</INCLINATION>"
           "<RA_OF_ASC_NODE>1</RA_OF_ASC_NODE><ARG_OF_PERICENTER>1</ARG_OF_PERICENTER>"
           "<MEAN_ANOMALY>1</MEAN_ANOMALY></meanElements><tleParameters>"
           "<MEAN_MOTION_DOT>0</MEAN_MOTION_DOT><REV_AT_EPOCH>0</REV_AT_EPOCH>"
           "</tleParameters></data></segment></body></omm></ndm>\n";
}

struct ConverterCase {
    const char* label;
    std::string contents;
    int status;            // 0 every set converted, 1 a set or the file refused
    std::string err_part;  // on standard error
    std::string out_part;  // on standard output
};

std::vector<ConverterCase> converter_cases() {
    const int refused = 1;
    const std::string good = iss_element_line;
    return {
        // Two- and three-line sets, one class of fault each.
        {"line 1 too short", bad_then_iss(iss_line1.substr(0, 60), iss_line2), refused,
         ":2:61: error: line 1 is 60 columns long, it needs 69 (the last one is the checksum)",
         good},
        {"line 1 runs past column 69", bad_then_iss(iss_line1 + "0", iss_line2), refused,
         ":2:70: error: line 1 runs on past column 69 without a blank", good},
        {"checksum not a digit", bad_then_iss(iss_line1.substr(0, 68) + "X", iss_line2), refused,
         ":2:69: error: line 1: checksum column 69 holds 'X', not a digit", good},
        {"wrong checksum", bad_then_iss(iss_line1.substr(0, 68) + "8", iss_line2), refused,
         ":2:69: error: line 1: checksum is 7, but column 69 holds 8", good},
        {"a column that must be blank", bad_then_iss(iss_line1, patched(iss_line2, 8, "X")),
         refused, ":3:8: error: line 2: column 8 should be blank, found 'X'", good},
        {"catalogue number neither digits nor Alpha-5",
         bad_then_iss(patched(iss_line1, 3, "2554I"), patched(iss_line2, 3, "2554I")), refused,
         "line 1: catalogue number '2554I' in columns 3-7 is neither five digits nor Alpha-5",
         good},
        {"catalogue numbers of the two lines differ",
         bad_then_iss(iss_line1, patched(iss_line2, 3, "25545")), refused,
         ":3:3: error: catalogue number 25545 on line 2 differs from 25544 on line 1 (line 2)",
         good},
        {"epoch year not digits", bad_then_iss(patched(iss_line1, 19, "0x"), iss_line2), refused,
         "epoch year '0x' in columns 19-20 does not parse", good},
        {"epoch day past the year's end", bad_then_iss(patched(iss_line1, 21, "367"), iss_line2),
         refused, "epoch day 367.51782528 is not a day of 2008", good},
        {"mean motion derivative not a number",
         bad_then_iss(patched(iss_line1, 34, "-.0000x182"), iss_line2), refused,
         "mean motion derivative '-.0000x182' in columns 34-43 does not parse", good},
        {"inclination not a number", bad_then_iss(iss_line1, patched(iss_line2, 9, " 51.6a16")),
         refused, "inclination ' 51.6a16' in columns 9-16 does not parse", good},
        {"eccentricity not digits", bad_then_iss(iss_line1, patched(iss_line2, 27, "000670x")),
         refused, "eccentricity '000670x' in columns 27-33 does not parse", good},
        {"mean motion 0", bad_then_iss(iss_line1, patched(iss_line2, 53, " 0.00000000")), refused,
         "mean motion 0.00000000 is not above 0", good},
        {"revolution number not digits", bad_then_iss(iss_line1, patched(iss_line2, 64, "5x353")),
         refused, "revolution number '5x353' in columns 64-68 does not parse", good},
        {"a name line without its set", iss_3le + "LONELY\n", refused,
         ":4:1: error: name line without an element set after it", good},
        {"line 2 without its line 1", iss_line2 + "\n" + iss_3le, refused,
         ":1:1: error: line 2 without a line 1 before it", good},
        {"the two lines swapped", iss_line2 + "\n" + iss_line1 + "\n" + iss_3le, refused,
         ":1:1: error: line 2 comes before its line 1 (the two lines are swapped)", good},
        {"a file that ends in the middle of a set", iss_3le + iss_name + "\n" + iss_line1 + "\n",
         refused, ":5:1: error: line 1 without a line 2 after it", good},
        {"a CRLF file", "ISS (ZARYA)\r\n" + iss_line1 + "\r\n" + iss_line2 + "\r\n", 0, "", good},
        // Comment lines, as the published SGP4 verification file has them,
        // once read as names such as #-MOLNIYA.
        {"# comment lines", "# MOLNIYA 2-14   mod 12\n#   with its comment\n" + iss_3le + "#end\n",
         0, "", good},
        {"UTF-16 text is said once, for the whole file",
         [] {
             std::string wide = "\xFF\xFE";
             for (char c : iss_3le) wide += std::string{c, '\0'};
             return wide;
         }(),
         refused,
         "sets.txt: error: the file is UTF-16 text (it begins with the bytes FF FE), an encoding "
         "vistrak-tle does not read: convert it to ASCII or UTF-8 first (iconv -f UTF-16 -t "
         "UTF-8)\n",
         ""},
        // Any other line is taken as the name of a set to follow.
        {"NUL and other bytes that are not text", std::string("\0\x01\xff\xfe", 4) + "\n", refused,
         ":1:1: error: name line without an element set after it", ""},
        {"an empty file", "", refused, "error: no element set found (read as TLE)", ""},
        // OMM, one class of fault each.
        {"OMM without its required keys", R"([{"NORAD_CAT_ID":1}])", refused,
         "OMM record 1: has no EPOCH, MEAN_MOTION, ECCENTRICITY, INCLINATION, RA_OF_ASC_NODE, "
         "ARG_OF_PERICENTER, MEAN_ANOMALY",
         ""},
        {"OMM catalogue number not a number",
         omm_json_with("\"NORAD_CAT_ID\":5", "\"NORAD_CAT_ID\":\"abc\""), refused,
         "OMM record 1 (X): NORAD_CAT_ID 'abc' is not a whole number of 1 to 9 digits", ""},
        {"OMM epoch in no known form", omm_json("yesterday", "10", "0.1"), refused,
         "EPOCH 'yesterday' is not YYYY-MM-DDThh:mm:ss or YYYY-DDDThh:mm:ss", ""},
        {"OMM epoch month 13", omm_json("2008-13-20T12:00:00", "10", "0.1"), refused,
         "EPOCH '2008-13-20T12:00:00' names no day of the calendar", ""},
        {"OMM epoch day 400", omm_json("2008-400T12:00:00", "10", "0.1"), refused,
         "EPOCH '2008-400T12:00:00' names no day of the year", ""},
        {"OMM epoch hour 25", omm_json("2008-09-20T25:00:00", "10", "0.1"), refused,
         "EPOCH '2008-09-20T25:00:00' has no such time of day", ""},
        {"OMM epoch before 1900", omm_json("1899-09-20T12:00:00", "10", "0.1"), refused,
         "EPOCH year 1899 lies before 1900", ""},
        {"OMM number that is not a number", omm_json("2008-09-20T12:00:00", "\"fast\"", "0.1"),
         refused, "MEAN_MOTION 'fast' is not a number", ""},
        {"OMM mean motion 0", omm_json("2008-09-20T12:00:00", "0", "0.1"), refused,
         "MEAN_MOTION 0 is not above 0", ""},
        {"OMM eccentricity 1", omm_json("2008-09-20T12:00:00", "10", "1"), refused,
         "ECCENTRICITY 1 is not between 0 and 1", ""},
        // Found by the fuzz target of the XML reader (RA_OF_ASC_NODE 81e7939):
        // the line was written, and vistrak refused it.
        {"OMM number beyond the range of a double",
         omm_json_with("\"RA_OF_ASC_NODE\":1", "\"RA_OF_ASC_NODE\":\"81e7939\""), refused,
         "RA_OF_ASC_NODE '81e7939' is too large", ""},
        // Values that vistrak refuses (they once converted with status 0,
        // and vistrak printed rows of -nan): refused by the same bounds.
        {"OMM mean motion 1e300", omm_json("2008-09-20T12:00:00", "1e300", "0.1"), refused,
         ":1: error: the elements of X (catalogue 5) have a mean motion of 1e300; vistrak "
         "refuses it: it must be from 0.01 to 20 revolutions per day\n",
         ""},
        {"OMM mean motion derivative 1e300",
         omm_json_with("\"MEAN_MOTION_DOT\":0", "\"MEAN_MOTION_DOT\":1e300"), refused,
         "have a decay rate of ", ""},
        {"OMM inclination 200", omm_json_with("\"INCLINATION\":1", "\"INCLINATION\":200"), refused,
         "have an inclination of 200; vistrak refuses it: it must be from 0 to 180 degrees", ""},
        {"TLE mean motion of 25", bad_then_iss(iss_line1, patched(iss_line2, 53, "25.00000000")),
         refused, "have a mean motion of 25.00000000; vistrak refuses it", good},
        // At the edges of the bounds, where a field's whole part no longer
        // settles the check and its exact value must.
        {"TLE inclination just past 180",
         bad_then_iss(iss_line1, patched(iss_line2, 9, "180.0001")), refused,
         "have an inclination of 180.0001; vistrak refuses it", good},
        {"TLE inclination of 180", bad_then_iss(iss_line1, patched(iss_line2, 9, "180.0000")), 0,
         "", "BAD 108 264.51782528 180.0000 247.4627 "},
        {"TLE node just past 360", bad_then_iss(iss_line1, patched(iss_line2, 18, "360.0001")),
         refused, "have a right ascension of node of 360.0001; vistrak refuses it", good},
        {"TLE mean motion just past 20",
         bad_then_iss(iss_line1, patched(iss_line2, 53, "20.00000001")), refused,
         "have a mean motion of 20.00000001; vistrak refuses it", good},
        {"TLE mean motion just below 0.01",
         bad_then_iss(iss_line1, patched(iss_line2, 53, " 0.00999999")), refused,
         "have a mean motion of 0.00999999; vistrak refuses it", good},
        {"TLE decay of 123456789 written without its point",
         bad_then_iss(patched(iss_line1, 34, " 123456789"), iss_line2), refused,
         "have a decay rate of 123456789; vistrak refuses it", good},
        {"OMM element line longer than vistrak reads",
         omm_json("2008-09-20T12:00:00", "10", "0.1", "\"325." + std::string(100, '0') + "\""),
         refused, "error: the element line of X would be ", ""},
        {"OMM JSON that ends in the middle of a set",
         omm_json("2008-09-20T12:00:00", "10", "0.1").substr(0, 60), refused,
         "error: JSON does not parse: ", ""},
        {"OMM CSV row short of fields", omm_csv_header + "5,X,2008-09-20T12:00:00,10,0.1,1,1,1\n",
         refused, ":2: error: OMM record 1 (X): row has 8 fields, the header row has 9", ""},
        {"OMM CSV that ends inside a quoted field",
         omm_csv_header + "5,\"X,2008-09-20T12:00:00,10,0.1,1,1,1,1\n", refused,
         "a quoted field is not closed before the end of the file", ""},
        {"OMM CSV header in lower case",
         "norad_cat_id,object_name,epoch,mean_motion,eccentricity,inclination,ra_of_asc_node,"
         "arg_of_pericenter,mean_anomaly,mean_motion_dot,rev_at_epoch\n"
         "5,X,2008-09-20T12:00:00,10,0.1,1,1,1,1,0,0\n",
         0, "", "X 108 264.5 1 1 0.1 1 1 10 0 0 0\n"},
        {"OMM CSV separated by semicolons",
         "NORAD_CAT_ID;OBJECT_NAME;EPOCH;MEAN_MOTION\n5;X;2008-09-20T12:00:00;10\n", refused,
         "sets.txt:1: error: the header row of this OMM CSV is separated by semicolons (;); OMM "
         "CSV is read with commas between the fields\n",
         ""},
        {"OMM CSV separated by tabs",
         "norad_cat_id\tobject_name\tepoch\tmean_motion\n5\tX\t2008-09-20T12:00:00\t10\n", refused,
         "is separated by tabs; OMM CSV is read with commas", ""},
        {"OMM CSV with CRLF line ends",
         "NORAD_CAT_ID,OBJECT_NAME,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
         "ARG_OF_PERICENTER,MEAN_ANOMALY,MEAN_MOTION_DOT,REV_AT_EPOCH\r\n"
         "5,X,2008-09-20T12:00:00,10,0.1,1,1,1,1,0,0\r\n",
         0, "", "X 108 264.5 1 1 0.1 1 1 10 0 0 0\n"},
        {"OMM XML that ends in the middle of a set",
         "<?xml version=\"1.0\"?>\n<ndm><omm><body><segment><data><meanElements>"
         "<EPOCH>2008-09-20T12:00:00</EPOCH>\n",
         refused, "error: XML does not parse: no element found (inside OMM record 1)", ""},
        // The text of an element arrives in pieces, split at entity and
        // character references and at line ends; past 4096 bytes the pieces
        // were once dropped (mean motion 15, or the key said missing).
        {"OMM XML text after an entity of 4094 blanks",
         omm_xml("&sp;15&#46;49333088",
                 "<!DOCTYPE ndm [<!ENTITY sp \"" + std::string(4094, ' ') + "\">]>\n"),
         0, "", "X 108 264.5 1 1 0.1 1 1 15.49333088 0 0 0\n"},
        {"OMM XML text after 5000 line ends", omm_xml(std::string(5000, '\n') + "15.49333088"), 0,
         "", "X 108 264.5 1 1 0.1 1 1 15.49333088 0 0 0\n"},
        {"OMM XML text longer than 1 MiB", omm_xml(std::string((1 << 20) + 1, ' ') + "15.5"),
         refused,
         "error: OMM record 1 (X): the text of MEAN_MOTION is longer than 1 MiB, too long for the "
         "value of a field",
         ""},
        {"OMM KVN line that is no KEY = value", "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = X\nnot kvn\n",
         refused, "OMM record 1 (X): line 3 is neither KEY = value nor COMMENT", ""},
        {"OMM KVN that ends in the middle of a set",
         "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = X\nNORAD_CAT_ID = 5\nEPOCH = 2008-09-20T12:00:00\n"
         "MEAN_MOTION = 10\n",
         refused,
         "OMM record 1 (X): has no ECCENTRICITY, INCLINATION, RA_OF_ASC_NODE, ARG_OF_PERICENTER, "
         "MEAN_ANOMALY",
         ""},
    };
}

TEST_F(BadConverterInput, EachCaseGivesItsStatusAndMessage) {
    for (const ConverterCase& c : converter_cases()) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("sets.txt", c.contents);
        Outcome run = run_program(folder, vistrak_tle, {"--now", "2008-09-21", "sets.txt"}, "");
        expect_clean_end(run, c.status);
        expect_contains(run.err, c.err_part, "standard error");
        expect_contains(run.out, c.out_part, "standard output");
        if (c.status == 0) {
            EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
        } else {
            // One message for each fault: the first line of the file says it.
            EXPECT_EQ(vistrak_test::count_of(run.err, c.err_part), 1) << run.err;
        }
    }
}

// Inputs past the cap of 256 MiB, and inputs without an end, are refused
// with the file's name and the cap, once the cap is passed: /dev/zero once
// took 8.4 GB in 20 s. The large regular file is sparse and never read.
TEST_F(BadConverterInput, InputsBeyondTheCapAreRefused) {
    TempFolder folder;
    {
        std::ofstream big(folder.file("big.tle"), std::ios::binary);
        big.seekp((std::streamoff{256} << 20));  // one byte past 256 MiB
        big.put('\n');
    }
    for (const std::string& input :
         {folder.file("big.tle"), std::string("/dev/zero"), std::string("/dev/urandom")}) {
        SCOPED_TRACE(input);
        Outcome run = run_program(folder, vistrak_tle, {"--now", "2008-09-21", input}, "");
        expect_clean_end(run, 1);
        EXPECT_EQ(run.err, input +
                               ": error: cannot read: larger than 256 MiB, the most vistrak-tle "
                               "reads from one input\n"
                               "vistrak-tle: error: no element set to write\n");
    }
}

// Out of memory is a message and status 1, not SIGABRT: a file of 200 MiB
// (below the cap) read under an address-space limit of 150 MB.
TEST_F(BadConverterInput, OutOfMemoryIsAMessage) {
    TempFolder folder;
    {
        std::ofstream big(folder.file("big.tle"), std::ios::binary);
        big.seekp((std::streamoff{200} << 20) - 1);
        big.put('\n');
    }
    vistrak_test::Child child = vistrak_test::in_folder(folder);
    Outcome run = vistrak_test::run_child("/bin/sh",
                                          {"-c", "ulimit -v 150000 && exec \"$0\" \"$@\"",
                                           vistrak_tle, "--now", "2008-09-21", "big.tle"},
                                          child);
    if (run.err.find("Sanitizer") != std::string::npos)
        GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    expect_clean_end(run, 1);
    EXPECT_EQ(run.err,
              "vistrak-tle: error: out of memory; convert fewer or smaller inputs at a time\n");
}

// vistrak-tle ... | head -1 once died of SIGPIPE (status 141): a reader that
// closed the pipe ends the program quietly, with the status of an output
// not written.
TEST_F(BadConverterInput, AClosedPipeEndsQuietly) {
    TempFolder folder;
    folder.write("iss.tle", iss_3le);
    vistrak_test::Child child = vistrak_test::in_folder(folder);
    child.stdout_closed_pipe = true;
    Outcome run = vistrak_test::run_child(vistrak_tle, {"--now", "2008-09-21", "iss.tle"}, child);
    expect_clean_end(run, 1);
    EXPECT_EQ(run.err, "");
}

// -o replaces only a regular file (with --force), through a symbolic link
// the file it points to; whatever else stands at the name is refused, with
// status 2 and with or without --force, and is left as it was.
TEST_F(BadConverterInput, OutputOnlyEverReplacesARegularFile) {
    struct Case {
        const char* label;
        void (*make)(const TempFolder& folder);  // what stands at out.dat
        std::string output;                      // -o
        std::string message;                     // all of standard error
    };
    const Case cases[] = {
        {"a symlink to a device",
         [](const TempFolder& f) { fs::create_symlink("/dev/null", f.file("out.dat")); }, "out.dat",
         "vistrak-tle: -o out.dat is a device, not a regular file; vistrak-tle writes only regular "
         "files\n"},
        {"a folder", [](const TempFolder& f) { fs::create_directory(f.file("out.dat")); },
         "out.dat",
         "vistrak-tle: -o out.dat is a folder, not a regular file; vistrak-tle writes only regular "
         "files\n"},
        {"a FIFO", [](const TempFolder& f) { mkfifo(f.file("out.dat").c_str(), 0644); }, "out.dat",
         "vistrak-tle: -o out.dat is a FIFO, not a regular file; vistrak-tle writes only regular "
         "files\n"},
        {"a dangling symlink",
         [](const TempFolder& f) { fs::create_symlink("nowhere/vistrak.dat", f.file("out.dat")); },
         "out.dat",
         "vistrak-tle: -o out.dat is a symbolic link to nothing (No such file or directory); "
         "remove it or name another file\n"},
        {"a trailing slash", [](const TempFolder&) {}, "adir/",
         "vistrak-tle: -o adir/ ends in '/', which names a folder; -o needs a file name\n"},
        {"the input itself",
         [](const TempFolder& f) { fs::create_symlink("iss.tle", f.file("out.dat")); }, "out.dat",
         "vistrak-tle: -o out.dat is the input iss.tle; writing it would lose the sets it holds: "
         "name another file\n"},
    };
    for (const Case& c : cases) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (force ? " with --force" : ""));
            TempFolder folder;
            folder.write("iss.tle", iss_3le);
            c.make(folder);
            std::vector<std::string> args = {"--now", "2008-09-21", "-o", c.output, "iss.tle"};
            if (force) args.insert(args.begin(), "--force");
            Outcome run = run_program(folder, vistrak_tle, args, "");
            expect_clean_end(run, 2);
            EXPECT_EQ(run.err, c.message);
            EXPECT_EQ(folder.read("iss.tle"), iss_3le);
        }
    }
}

TEST_F(BadConverterInput, ForceThroughASymlinkWritesTheFileItPointsTo) {
    TempFolder folder;
    folder.write("iss.tle", iss_3le);
    folder.write("target.dat", "old text\n");
    fs::create_symlink("target.dat", folder.file("out.dat"));
    Outcome run = run_program(folder, vistrak_tle,
                              {"--force", "--now", "2008-09-21", "-o", "out.dat", "iss.tle"}, "");
    expect_clean_end(run, 0);
    EXPECT_TRUE(fs::is_symlink(folder.file("out.dat")));
    EXPECT_EQ(folder.read("target.dat"), iss_element_line);
}

// The comment that says where a set came from keeps "from FILE:LINE" whole
// for a long path: the path loses its first components, not the line its
// end (once cut at 130 characters).
TEST_F(BadConverterInput, ProvenanceCommentsShortenTheLongPath) {
    TempFolder folder;
    const std::string deep = "a-folder-with-a-long-name-of-forty-chars/";
    std::string path;
    for (int i = 0; i < 4; ++i) path += deep;
    fs::create_directories(folder.file(path));
    folder.write(path + "stations.tle", iss_3le);
    Outcome run = run_program(
        folder, vistrak_tle,
        {"--now", "2008-09-21", "--station", "52 0 10 TEST 0", path + "stations.tle"}, "");
    expect_clean_end(run, 0);
    const std::string comment =
        "; ISS: ISS (ZARYA), catalogue 25544, epoch 2008 day 264.51782528, from "
        ".../a-folder-with-a-long-name-of-forty-chars/stations.tle:1\n";
    expect_contains(run.out, "\n" + comment, "standard output");
    expect_contains(run.out,
                    "| Elements converted 2008-09-21 by vistrak-tle from "
                    ".../a-folder-with-a-long-name-of-forty-chars/stations.tle\n",
                    "standard output");
    expect_contains(run.out,
                    "| Elements converted 2008-09-21 by vistrak-tle from "
                    ".../a-folder-with-a-long-name-of-forty-chars/stations.tle\n",
                    "standard output");
    EXPECT_LE(comment.size() - 1, 130u);
}

// Names collide (pieces of debris share their catalogue name, and every
// COSMOS 2251 DEB becomes C2251-DEB) and, here, their elements: after 20
// notes of each kind one line counts the rest, so that an error among them
// is not drowned; errors are printed in full.
TEST_F(BadConverterInput, WarningsOfOneKindAreSummedUpAfterTwenty) {
    std::string sets;
    for (int k = 0; k < 31; ++k) {
        const std::string catalogue = std::to_string(10001 + k);
        sets += "COSMOS 2251 DEB\n" + patched(iss_line1, 3, catalogue) + "\n" +
                patched(iss_line2, 3, catalogue) + "\n";
        if (k == 25) sets += "BAD\n" + iss_line1.substr(0, 60) + "\n" + iss_line2 + "\n";
    }
    TempFolder folder;
    folder.write("debris.tle", sets);
    Outcome run = run_program(folder, vistrak_tle, {"--now", "2008-09-21", "debris.tle"}, "");
    expect_clean_end(run, 1);
    // 30 of the 31 sets share the first one's name, and its elements: 20
    // notes of each kind, then the sums.
    EXPECT_EQ(vistrak_test::count_of(run.err, ": note: name C2251-DEB is also the name of"), 20);
    expect_contains(run.err,
                    "vistrak-tle: note: 10 more notes of sets written under their catalogue "
                    "numbers, their names being taken (--name gives a set a name of its own) not "
                    "shown\n",
                    "standard error");
    EXPECT_EQ(
        vistrak_test::count_of(run.err, "(catalogue 10001) from debris.tle:1, the same epoch"), 20);
    expect_contains(run.err,
                    "vistrak-tle: note: 10 more notes of sets that share an orbit (vistrak lists "
                    "their passes as one) not shown\n",
                    "standard error");
    expect_contains(run.err, "debris.tle:80:61: error: line 1 is 60 columns long",
                    "standard error");
    // Every good set, the first under the name, the others under their numbers.
    EXPECT_EQ(vistrak_test::count_of("\n" + run.out, "\nC2251-DEB "), 1);
    EXPECT_EQ(vistrak_test::count_of("\n" + run.out, "\n100"), 30);
}

TEST_F(BadConverterInput, MissingFileAndUnknownOption) {
    TempFolder folder;
    Outcome missing = run_program(folder, vistrak_tle, {"--now", "2008-09-21", "nowhere.txt"}, "");
    expect_clean_end(missing, 1);
    expect_contains(missing.err, "nowhere.txt: error: cannot read: No such file or directory",
                    "standard error");
    Outcome unknown = run_program(folder, vistrak_tle, {"--frobnicate"}, "");
    expect_clean_end(unknown, 2);
    expect_contains(unknown.err, "vistrak-tle: unknown option '--frobnicate'", "standard error");
}

// ---------------------------------------------------------------------------
// The pass list, its pictures and the SGP4 model, with hostile option values
// and hostile sets. Each row is one run of vistrak --passes.

class BadPassList : public Vistrak {};

// Sets of the clock's year for the pass list.
const std::string pass_station = "41.7147 72.7272 50 W1AW 0\n";
const std::string pass_iss =
    "ISS 126 355.5 51.64 120.0 0.0005 60.0 300.0 15.5 5.0e-05 55000 145.8 1.5e-4\n";
// The published QIANFAN-178 set's drag term, -3.277, which SGP4 takes.
const std::string pass_qianfan =
    "QIANFAN 126 355.5 88.99 210.0 0.00018 91.0 269.1 14.36 0.0001 1234 0 -3.277\n";
const std::string pass_file = pass_station + pass_iss + pass_qianfan;
const std::string pass_station_auto = "41.7147 72.7272 50 W1AW auto\n";
const std::string pass_geo = "GEO 126 354.0 0.05 90.0 0.0002 10.0 250.0 1.0027 0.0 3000 1691.0 0\n";
// Perigee a (1 - e) = 6,600 km x 0.001 inside the earth.
const std::string pass_inside =
    "INSIDE 126 355.5 51.6 10.0 0.999 60.0 300.0 16.9 0.0 100 0 0.0001\n";
// A drag term that brings SGP4's orbit down within a day of its epoch.
const std::string pass_doomed = "DOOMED 126 60.0 51.6 10.0 0.0005 60.0 300.0 15.9 0.0 100 0 0.1\n";
// ESC [ 2 J (clear the screen) and SOH in a name.
const std::string pass_escape =
    "E\x1b[2J\x01 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0 48000 145.8 1e-4\n";
// No decay, so that the orbit lasts through any year.
const std::string pass_still =
    "STILL 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0 48000 145.8 1e-4\n";

struct PassCase {
    const char* label;
    std::string file;
    std::vector<std::string> args;
    int status;
    std::string err_part;               // on standard error ("" for none asked)
    std::string out_part;               // on standard output ("" for none asked)
    std::string out_absent;             // never on standard output ("" for none)
    std::vector<std::string> env = {};  // more of the environment (TZ)
    std::string stdout_path = "";       // standard output to this file ("": captured)
};

std::vector<PassCase> pass_cases() {
    // Every column of the text list, which the cases below read.
    const std::vector<std::string> from = {"--passes", "--from", "2026-12-22 00:00", "--wide"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = from;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    return {
        {"a drag term past 1 under SGP4 is taken", pass_file, with({"--model", "sgp4"}),
         status_normal_end, "", "QIANFAN ", "no passes"},
        {"a set without a drag term under SGP4 is named and left out, the others go on",
         pass_station + pass_iss + "NODRAG 126 355.5 98.0 10.0 0.001 60.0 300.0 14.2 0.0 100 0\n",
         with({"--model", "sgp4"}), status_normal_end,
         "(NODRAG) on line 3 of vistrak.dat have no drag term", "ISS ", ""},
        // A track step held to whole seconds from 1 to 3600: the smallest
        // steps once kept every point in memory until the list was printed.
        {"--track 1e-6 on one pass", pass_file, with({"--hours", "1", "--track", "1e-6"}),
         status_usage, "\"1e-6\" for --track is outside 1 to 3600 seconds", "", ""},
        {"--track 1e-300", pass_file, with({"--track", "1e-300"}), status_usage,
         "\"1e-300\" for --track is outside 1 to 3600 seconds", "", ""},
        {"a geostationary set, 720 hours, --track 0.1", pass_station + pass_geo,
         with({"--hours", "720", "--track", "0.1"}), status_usage,
         "\"0.1\" for --track is outside 1 to 3600 seconds", "", ""},
        {"a satellite up for 72 hours, --track 1 --json, is written as it is computed",
         pass_station + pass_geo,
         with({"--horizon", "-90", "--hours", "72", "--track", "1", "--json"}),
         status_normal_end,
         "",
         "",
         "",
         {},
         "/dev/null"},
        // An orbit through the earth gave a "pass" every few seconds, in a
        // time that grew with the square of the period.
        {"a perigee inside the earth (e 0.999, 16.9 rev/day) is named and left out",
         pass_file + pass_inside, with({"--hours", "720"}), status_normal_end,
         "satellite #3 (INSIDE): perigee below the earth's surface; no passes listed for it",
         "INSIDE    no passes: perigee below the earth's surface", ""},
        {"the same in the JSON failures", pass_file + pass_inside, with({"--json"}),
         status_normal_end, "", "\"reason\": \"perigee below the earth's surface\"", ""},
        {"the same under SGP4", pass_file + pass_inside, with({"--model", "sgp4"}),
         status_normal_end, "", "INSIDE    no passes: perigee below the earth's surface", ""},
        {"the same in the follow mode",
         pass_station + pass_inside,
         {"--follow", "INSIDE", "--once"},
         status_file_failure,
         "vistrak: --follow INSIDE: the orbit model takes no state from its elements: perigee "
         "below the earth's surface",
         "",
         ""},
        // A decay part way: the passes before it, and a line for the rest.
        {"an SGP4 decay part way says so in the text list",
         pass_station + pass_doomed,
         {"--passes", "--from", "2026-03-01 00:00", "--hours", "48", "--model", "sgp4", "--wide"},
         status_normal_end,
         "its later passes are left out",
         "DOOMED    its later passes are left out: orbit decayed (inside the earth)",
         ""},
        // The secular model's decay term raises the mean motion by 2 x 5e-05
        // revolutions a day each day: from 15.5 at the epoch (2026 day
        // 355.5) past 17.0 in about 42 years, where a circular orbit's
        // radius (Kepler's third law) is under the earth's. The phase runs
        // on at the unheld rate, 300 revolutions a day in the year 9999: a
        // satellite through the horizon every few seconds.
        {"the secular model's decay under the ground ends the list",
         pass_file,
         {"--passes", "--from", "9999-12-31 20:00", "--hours", "3", "--model", "secular", "--wide"},
         status_normal_end,
         "satellite #1 (ISS): orbit decayed (inside the earth); no passes listed for it",
         "ISS       no passes: orbit decayed (inside the earth)",
         ""},
        // Option values.
        {"--hours 0x10 is no number", pass_file, with({"--hours", "0x10"}), status_usage,
         "\"0x10\" for --hours is not a number", "", ""},
        {"--horizon -0 is 0", pass_file, with({"--horizon", "-0"}), status_normal_end, "",
         "Rise and set at 0.0 degrees elevation", "-0.0"},
        {"a pass count with --passes", pass_file, with({"3"}), status_usage,
         "\"3\" is not taken with --passes", "", ""},
        {"--interval with --passes", pass_file, with({"--interval", "5"}), status_usage,
         "--interval belongs to the table, not to --passes", "", ""},
        {"words after -- with --passes", pass_file, with({"--", "ISS"}), status_usage,
         "\"ISS\" is not taken with --passes", "", ""},
        {"--satellite -1", pass_file, with({"--satellite", "-1"}), status_usage,
         "\"-1\" for --satellite is not a satellite number (1 to 100000)", "", ""},
        {"a satellite name with a line end is shown on one line", pass_file,
         with({"--satellite", "IS\nS"}), status_usage,
         "vistrak: --satellite \"IS\\nS\": vistrak.dat has no satellite of that name", "", ""},
        // Names from the file are no terminal escapes.
        {"control bytes in a name", pass_station + pass_escape, with({}), status_normal_end, "",
         "E?[2J?   ", "\x1b"},
        // The list ends with the clock's last year, as the table's clock does.
        {"a period past year 9999",
         pass_file,
         {"--passes", "--from", "9999-12-30 00:00", "--hours", "720", "--json"},
         status_normal_end,
         "vistrak: the period ends at 9999-12-31 23:59:59 UTC, the end of the clock's last year",
         "\"to\": \"9999-12-31T23:59:59Z\"",
         "10000-"},
        // Far from the epoch: a warning; under SGP4 past 10 years the set
        // is left out; never a negative orbit number.
        {"a period in 1900 warns and counts no orbit below 0",
         pass_station + pass_still,
         {"--passes", "--from", "1900-01-01 00:00", "--model", "secular", "--wide"},
         status_normal_end,
         // 1900-01-01 to 2026 day 355.5 (21 December, 12:00) is 46,375.5 days.
         "vistrak: warning: satellite #1 (STILL): the period starts 46376 days (127.0 years) "
         "before the epoch of its elements",
         "STILL     1900-01-01",
         ""},
        {"in 1900 the JSON has no orbit number below 0",
         pass_station + pass_still,
         {"--passes", "--from", "1900-01-01 00:00", "--json", "--model", "secular"},
         status_normal_end,
         "",
         "\"orbit\": null",
         "\"orbit\": -"},
        {"the same under SGP4 leaves the set out",
         pass_station + pass_still,
         {"--passes", "--from", "1900-01-01 00:00", "--model", "sgp4", "--wide"},
         status_normal_end,
         "more than 10 years from its elements' epoch",
         "STILL     no passes: more than 10 years from its elements' epoch",
         ""},
        // A clock change within the list: each time with its zone.
        {"--local over a fall-back night",
         pass_station_auto + pass_still,
         {"--passes", "--from", "2026-11-01 00:00", "--hours", "12", "--local"},
         status_normal_end,
         "",
         " EST ",
         "",
         {"TZ=America/New_York"}},
        {"--local over a fall-back night shows the summer zone too",
         pass_station_auto + pass_still,
         {"--passes", "--from", "2026-11-01 00:00", "--hours", "12", "--local"},
         status_normal_end,
         "",
         " EDT ",
         "",
         {"TZ=America/New_York"}},
    };
}

TEST_F(BadPassList, EachCaseGivesItsStatusAndMessage) {
    for (const PassCase& c : pass_cases()) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.write("vistrak.dat", c.file);
        Child child;
        child.folder = folder.path();
        child.clock = fixed_clock;
        child.env = c.env;
        child.stdout_file = c.stdout_path;
        Outcome run = vistrak_test::run_child(vistrak, c.args, child);
        expect_clean_end(run, c.status);
        if (!c.err_part.empty()) expect_contains(run.err, c.err_part, "standard error");
        if (!c.out_part.empty()) expect_contains(run.out, c.out_part, "standard output");
        if (!c.out_absent.empty()) {
            EXPECT_EQ(run.out.find(c.out_absent), std::string::npos) << run.out;
        }
        for (const char* word : {"nan", "inf"}) {
            EXPECT_EQ(run.out.find(word), std::string::npos) << run.out;
        }
    }
}

// A long list into a full disk names the disk's error, not a made-up one;
// a reader that closes the pipe early gets status 3 and no message, for the
// list as for the table.
TEST_F(BadPassList, AFailedWriteSaysWhyAndAClosedPipeSaysNothing) {
    TempFolder folder;
    folder.write("vistrak.dat", pass_file);
    const std::vector<std::string> long_list = {
        "--passes", "--from", "2026-12-22 00:00", "--hours", "72", "--track", "1"};
    Outcome full = run_program(folder, vistrak, long_list, "", "/dev/full");
    expect_clean_end(full, status_output_failure);
    expect_contains(full.err, "vistrak: error writing standard output: No space left on device\n",
                    "standard error");
    EXPECT_EQ(vistrak_test::count_of(full.err, "error writing"), 1) << full.err;
    for (const std::vector<std::string>& args : {long_list, std::vector<std::string>{"1000"}}) {
        SCOPED_TRACE(args[0]);
        Child child;
        child.folder = folder.path();
        child.clock = fixed_clock;
        child.stdout_closed_pipe = true;
        Outcome closed = vistrak_test::run_child(vistrak, args, child);
        EXPECT_FALSE(closed.timed_out);
        EXPECT_EQ(closed.signal, 0);
        EXPECT_EQ(closed.status, status_output_failure) << closed.err;
        EXPECT_EQ(closed.err.find("error writing"), std::string::npos) << closed.err;
    }
}

// ---------------------------------------------------------------------------
// The pictures of --svg: written whole or not at all, never through a link,
// and counted as they were written.

// Every file in the folder of pictures: a whole SVG document (its last tag
// closed) and no temporary file left beside them.
void expect_only_whole_pictures(const TempFolder& folder, const std::string& dir) {
    for (const auto& entry : fs::directory_iterator(folder.file(dir))) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_NE(name[0], '.') << "a temporary file is left";
        const std::string text = folder.read(dir + "/" + name);
        EXPECT_NE(text.rfind("</svg>"), std::string::npos) << "not whole: " << text.size();
    }
}

TEST_F(BadPassList, PicturesAreWrittenWholeOrNotAtAll) {
    TempFolder folder;
    folder.write("vistrak.dat", pass_file);
    const std::vector<std::string> args = {
        "--passes", "--from", "2026-12-22 00:00", "--satellite", "ISS", "--svg", "pics"};
    Outcome first = run_program(folder, vistrak, args, "");
    expect_clean_end(first, status_normal_end);
    std::vector<std::string> charts;
    std::string map;
    for (const auto& entry : fs::directory_iterator(folder.file("pics"))) {
        const std::string name = entry.path().filename().string();
        (name.rfind("ground-track-", 0) == 0 ? map : charts.emplace_back()) = name;
    }
    ASSERT_FALSE(map.empty());
    ASSERT_GE(charts.size(), 2u);
    const std::string old_map = folder.read("pics/" + map);

    // A hard link at a chart's name to a file outside the folder: the file
    // outside keeps its text, the name gets a picture of its own.
    folder.write("outside.txt", "not a picture\n");
    fs::remove(folder.file("pics/" + charts[0]));
    fs::create_hard_link(folder.file("outside.txt"), folder.file("pics/" + charts[0]));
    Outcome linked = run_program(folder, vistrak, args, "");
    expect_clean_end(linked, status_normal_end);
    EXPECT_EQ(folder.read("outside.txt"), "not a picture\n");
    EXPECT_NE(folder.read("pics/" + charts[0]).find("</svg>"), std::string::npos);

    // A disk that takes 20 blocks of a file and no more (the file size
    // limit, whose signal is ignored: each write past it fails, as on a
    // full disk): the old pictures stay whole, no empty or half chart is
    // left, and the message counts what was written.
    Child child;
    child.folder = folder.path();
    child.clock = fixed_clock;
    std::string command = "trap '' XFSZ; ulimit -f 20; exec '" + vistrak + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    Outcome full = vistrak_test::run_child("/bin/sh", {"-c", command}, child);
    expect_clean_end(full, status_output_failure);
    expect_contains(full.err, "File too large", "standard error");
    expect_contains(full.err, "Pictures: ", "standard error");
    EXPECT_EQ(full.err.find("Pictures: " + std::to_string(charts.size()) + " sky charts and"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(folder.read("pics/" + map), old_map);
    expect_only_whole_pictures(folder, "pics");

    // SIGTERM at some moment of a long run of pictures: whatever is there
    // is whole, and no temporary file is left.
    const std::vector<std::string> many = {
        "--passes", "--from", "2026-12-22 00:00", "--hours", "240", "--svg", "many"};
    for (const char* delay : {"0.05", "0.1", "0.2", "0.3", "0.5", "0.8"}) {
        SCOPED_TRACE(delay);
        std::string run = "'" + vistrak + "'";
        for (const std::string& a : many) run += " '" + a + "'";
        Outcome killed = vistrak_test::run_child(
            "/bin/sh",
            {"-c", run + " 2>/dev/null & pid=$!; sleep " + delay + "; kill -TERM $pid; wait $pid"},
            child);
        EXPECT_FALSE(killed.timed_out);
        if (fs::exists(folder.file("many"))) expect_only_whole_pictures(folder, "many");
    }
}

// A folder that cannot take pictures is said once, however many pictures,
// and the count says that none was written.
TEST_F(BadPassList, PictureFailuresAreSaidOnceAndCounted) {
    TempFolder folder;
    folder.write("vistrak.dat", pass_file);
    folder.write("taken", "a file where the folder would be\n");
    Outcome run = run_program(
        folder, vistrak,
        {"--passes", "--from", "2026-12-22 00:00", "--hours", "720", "--svg", "taken/pics"}, "");
    expect_clean_end(run, status_output_failure);
    EXPECT_EQ(vistrak_test::count_of(run.err, "is not a folder"), 1) << run.err.substr(0, 2000);
    expect_contains(run.err, "Pictures: none written into taken/pics (", "standard error");

    // One name refused (a symbolic link there): the others written, and so said.
    Outcome good = run_program(
        folder, vistrak,
        {"--passes", "--from", "2026-12-22 00:00", "--satellite", "ISS", "--svg", "pics"}, "");
    expect_clean_end(good, status_normal_end);
    std::string chart;
    std::size_t charts = 0;
    for (const auto& entry : fs::directory_iterator(folder.file("pics"))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ground-track-", 0) == 0) continue;
        chart = name;
        ++charts;
    }
    ASSERT_GE(charts, 2u);
    fs::remove(folder.file("pics/" + chart));
    fs::create_symlink("elsewhere.svg", folder.file("pics/" + chart));
    Outcome refused = run_program(
        folder, vistrak,
        {"--passes", "--from", "2026-12-22 00:00", "--satellite", "ISS", "--svg", "pics"}, "");
    expect_clean_end(refused, status_output_failure);
    expect_contains(refused.err, "it is a symbolic link", "standard error");
    expect_contains(refused.err,
                    "Pictures: " + std::to_string(charts - 1) + " of " + std::to_string(charts) +
                        " sky charts written into pics, the ground-track map too; 1 picture not "
                        "written\n",
                    "standard error");
}

// The converter writes a published set whose drag term is past 1
// (QIANFAN-178, catalogue 69395, B* -3.277); vistrak's SGP4 model then
// takes it, with the ISS beside it.
TEST_F(BadConverterInput, ADragTermPastOneGoesThroughToSgp4) {
    const std::string tle =
        "QIANFAN-178\n"
        "1 69395U 24140BT  26355.50000000  .00010000  00000-0 -32770+1 0  9990\n"
        "2 69395  88.9900 210.0000 0001800  91.0000 269.1000 14.36000000 12342\n";
    TempFolder folder;
    folder.write("sets.tle", tle);
    Outcome made = run_program(folder, vistrak_tle,
                               {"--now", "2026-12-22", "--station", "41.7147 72.7272 50 W1AW 0",
                                "-o", "vistrak.dat", "sets.tle"},
                               "");
    expect_clean_end(made, 0);
    const std::string dat = folder.read("vistrak.dat");
    expect_contains(dat, " -0.32770e1\n", "vistrak.dat");
    Outcome run = run_program(folder, vistrak,
                              {"--passes", "--from", "2026-12-22 00:00", "--model", "sgp4"}, "");
    expect_clean_end(run, status_normal_end);
    expect_contains(run.out, "QIANFA178", "standard output");
    EXPECT_EQ(run.err.find("drag term"), std::string::npos) << run.err;
    // One past the bound is refused by the converter with vistrak's own words.
    folder.write("far.json",
                 "[{\"OBJECT_NAME\":\"FAR\",\"NORAD_CAT_ID\":5,\"EPOCH\":\"2026-12-21T12:00:00\","
                 "\"MEAN_MOTION\":15,\"ECCENTRICITY\":0.001,\"INCLINATION\":51,"
                 "\"RA_OF_ASC_NODE\":1,\"ARG_OF_PERICENTER\":1,\"MEAN_ANOMALY\":1,"
                 "\"MEAN_MOTION_DOT\":0,\"REV_AT_EPOCH\":0,\"BSTAR\":2e16}]");
    Outcome far = run_program(folder, vistrak_tle, {"--now", "2026-12-22", "far.json"}, "");
    expect_clean_end(far, 1);
    expect_contains(far.err,
                    "have a drag term B* of 2e16; vistrak refuses it: it must be from -1e16 to "
                    "1e16 per earth radius",
                    "standard error");
}

}  // namespace
