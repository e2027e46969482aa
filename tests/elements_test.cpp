// The vistrak.dat reader: comment lines, the station line, the element
// lines, every refusal with its exact message, and the reading of awkward
// bytes (long lines, CR LF line ends, NUL bytes, a missing last line end).
//
// Each test writes a small vistrak.dat into a fresh temporary folder, runs
// there with the console streams pointed at temporary files, and compares
// what was written. The clock is set by hand, never read from the computer.
#include "elements/elements.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.h"
#include "elements/element_file.h"
#include "files.h"
#include "records/limits.h"
#include "records/records.h"
#include "temp_folder.h"

namespace vistrak {
namespace {

// A sound station line and its confirmation.
const std::string station_line = "41.7147 72.7272 30 W1AW 5\n";
// Goes to the error stream, as the progress lines do: the tests look for both in err(), while the
// shown comments land in out().
const std::string confirmation = "Earth location data entered for 'W1AW'.\n\n";

// A sound element line (epoch 2026, day 345.5), as twelve fields.
const std::vector<std::string> good_fields = {"AO-7",   "126",    "345.5", "101.98",
                                              "120.5",  "0.0012", "250.3", "109.7",
                                              "12.536", "-3e-7",  "50000", "145.975"};

// An element line from good_fields with some fields replaced.
std::string element_line(std::vector<std::pair<int, std::string>> changes = {}) {
    // A copy, so the replacements below leave good_fields as it is for the next call.
    std::vector<std::string> fields = good_fields;
    // The index counts the fields from 0 in the order of good_fields: 1 is the epoch year, 5 the
    // eccentricity, 8 the mean motion, 11 the beacon. The access is unchecked, so an index must
    // stay within 0 to 11.
    for (const auto& [index, text] : changes) fields[static_cast<std::size_t>(index)] = text;
    std::string line;
    // The blank goes in front of each field but the first, so the line has no blank at its end.
    // Tests that pad or cut the line count on its exact length.
    for (const std::string& field : fields) line += (line.empty() ? "" : " ") + field;
    return line + "\n";
}

// Changes the name alone; the other eleven values stay good, so a set made here is refused for
// none of them while the clock stands in 2026.
std::string named_line(const std::string& name) { return element_line({{0, name}}); }

// The progress lines of loading sets first..last.
std::string progress(int first, int last) {
    // Builds one line per slot, with both ends included, so progress(1, 2) gives two lines and
    // progress(1, 20) twenty.
    std::string text;
    char line[64];
    for (int slot = first; slot <= last; ++slot) {
        // The number is padded to two places and slot 1 gets a blank in place of the plural "s".
        // The lines are thus equally long, and since each ends in a carriage return, the next one
        // covers it fully on a terminal.
        std::snprintf(line, sizeof line, "Data for %2d satellite%s read.\r", slot,
                      slot == 1 ? " " : "s");
        text += line;
    }
    return text;
}

// The descriptor that the next open would get: a file left open by the
// code under test holds one.
int lowest_free_descriptor() {
    // dup returns the lowest descriptor that is free, and closing it at once frees it again, so
    // the probe changes nothing. Two equal results around a call show that the call left no file
    // open below that number. Descriptor 0 must be open for dup to work.
    int probe = dup(0);
    close(probe);
    return probe;
}

// Flushes first, so that text still in the buffer reaches the file, and then goes back to the
// first byte. The result is therefore the contents from the start, wherever the writer left the
// position. The flush also meets the C rule that a stream must be flushed or repositioned between
// writing and reading.
std::string contents_of(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    return test_support::rest_of(file);
}

// The fixture for the tests that go through a real vistrak.dat. It owns three files, the data file
// and the two console streams, and closes them in one place, close_case. Table tests call
// fresh_case for each entry, so that records, streams and clock of one entry do not reach the
// next.
class ElementFile : public ::testing::Test {
  protected:
    // The reader opens vistrak.dat by its bare name, so the test has to stand in its own folder
    // before anything is loaded.
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        // The starting folder is noted before the change below, because afterwards getcwd would
        // give the temporary one.
        home_ = here;
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
        fresh_case();
    }

    // Leaves the temporary folder here because folder_ is a member and is destroyed only after
    // TearDown has run; by then the process no longer stands in it.
    void TearDown() override {
        close_case();
        EXPECT_EQ(chdir(home_.c_str()), 0);
        // Comes after close_case, which has just closed the files that streams.out and streams.err
        // were pointed at.
        reset_program();
    }

    // Starts one case of a table afresh: the program's initial state, the
    // clock at 22 Dec of the given year, empty output and error streams.
    void fresh_case(int clock_year = 2026) {
        // Closes what the previous entry of a table left open. On the first call, from SetUp, the
        // three pointers are null and nothing happens.
        close_case();
        // The reset comes before the clock and the streams are set, so that it cannot undo them.
        reset_program();
        set_clock(clock_year, 12, 22);
        // tmpfile opens for writing and reading, which lets out() and err() read back what the
        // program wrote, and the file goes away when it is closed.
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        ASSERT_NE(err_, nullptr);
        streams.out = out_;
        streams.err = err_;
    }

    // Takes the full year, such as 2026, while an element line carries the year less 1900, such as
    // 126. The time of day is fixed at 03:30:00, so that two runs see the same clock.
    static void set_clock(int year, int month, int day) {
        sim_clock.year = static_cast<std::int16_t>(year);
        sim_clock.month = static_cast<std::int16_t>(month);
        sim_clock.day = static_cast<std::int16_t>(day);
        sim_clock.hour = 3;
        sim_clock.minute = 30;
        sim_clock.second = 0;
    }

    static void write_file(const std::string& text) {
        // Binary mode and an explicit size write the bytes just as given: CR LF ends stay two
        // bytes, and a NUL byte does not cut the text short.
        std::FILE* file = std::fopen(element_file_name, "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // Writes vistrak.dat and runs both loading stages as start-up does.
    // Returns true when both succeeded. The file stays open in file_ after
    // a sound station line, as the entry keeps it.
    bool load(const std::string& text) {
        // A second load in the same test would otherwise lose the file of the first. After
        // fresh_case the pointer is already null.
        if (file_ != nullptr) std::fclose(file_);
        write_file(text);
        file_ = read_station();
        // The refusal has been reported by read_station, which also closes the file then, so there
        // is nothing to release here.
        if (file_ == nullptr) return false;
        station_loaded_ = true;
        // False here means that an element set was refused or that none was found. The caller can
        // tell this from a refused station line by station_loaded_, which is already true.
        return read_element_sets(file_);
    }

    // The same with every set of the file, as the pass list loads them.
    bool load_every(const std::string& text, std::vector<ElementSet>& sets) {
        // The same steps as load up to the last call, which fills the caller's vector besides the
        // table.
        if (file_ != nullptr) std::fclose(file_);
        write_file(text);
        file_ = read_station();
        if (file_ == nullptr) return false;
        station_loaded_ = true;
        return read_every_element_set(file_, sets);
    }

    std::string out() { return contents_of(out_); }
    std::string err() { return contents_of(err_); }

    // Null until a station line has been accepted. The fixture owns it from then on and closes it
    // in close_case or at the next load; tests also read from it to see where loading stopped.
    std::FILE* file_ = nullptr;
    // Tells at which stage load returned false: false after a refused station, true after a
    // refusal among the element lines.
    bool station_loaded_ = false;

  private:
    void close_case() {
        // The loop runs over the addresses of the members, not over copies of the pointers, so
        // that setting null below reaches the members themselves. This makes a second call
        // harmless; fclose must not be given a null or an already closed file.
        for (std::FILE** open : {&file_, &out_, &err_}) {
            if (*open != nullptr) std::fclose(*open);
            *open = nullptr;
        }
        station_loaded_ = false;
    }

    std::string home_;
    vistrak_test::TempFolder folder_;  // the current folder while the test runs
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};

// --- The station line -------------------------------------------------------

TEST_F(ElementFile, MissingFileIsReportedAndNothingElseIsWritten) {
    // The temporary folder is still empty, since this test writes no vistrak.dat before the call.
    EXPECT_EQ(read_station(), nullptr);
    // The folder as the system names it, links resolved.
    const std::string here = std::filesystem::canonical(std::filesystem::current_path()).string();
    EXPECT_EQ(err(), "\nFile vistrak.dat missing!\n\nIt is read from the current folder, " + here +
                         ": copy examples/vistrak.dat there and put your station in it, or make "
                         "one with vistrak-tle --station \"LAT LON HEIGHT ID auto\" -o "
                         "vistrak.dat FILE.\n\n");
    EXPECT_EQ(out(), "");
}

TEST_F(ElementFile, CommentsAreShownOrPassedOverAndFieldsLand) {
    // Of the leading lines, ";" ones leave no trace and "|" ones are shown without the bar. A bare
    // "|" shows an empty line, hence the two line ends in a row in the expected text.
    ASSERT_TRUE(load(";silent\n|Shown one\n|\n;also silent\n" + station_line + ";x\n" +
                     element_line() + "|between sets\n" +
                     element_line({{0, "FO-29"}, {5, "0.0351"}, {8, "13.53"}})));
    EXPECT_EQ(out(), "Shown one\n\nbetween sets\n");
    EXPECT_EQ(err(), confirmation + progress(1, 2));
    // The comparison is exact, not within a tolerance: the reader must arrive at the same double
    // as the compiler does for the same digits.
    EXPECT_EQ(station.latitude, 41.7147);
    EXPECT_EQ(station.longitude, 72.7272);
    EXPECT_EQ(station.height_m, 30.0);
    EXPECT_STREQ(station.id, "W1AW");
    EXPECT_EQ(station.utc_offset, 5);
    // next_slot is the slot after the last one filled, and filling starts at slot 1, so two sets
    // give 3.
    EXPECT_EQ(element_table.next_slot, 3);
    const ElementSet& first = element_table.sets[1];
    EXPECT_STREQ(first.name, "AO-7");
    EXPECT_EQ(first.epoch_year, 126);
    EXPECT_EQ(first.epoch_day, 345.5);
    EXPECT_EQ(first.inclination, 101.98);
    EXPECT_EQ(first.raan, 120.5);
    EXPECT_EQ(first.eccentricity, 0.0012);
    EXPECT_EQ(first.arg_perigee, 250.3);
    EXPECT_EQ(first.mean_anomaly, 109.7);
    EXPECT_EQ(first.mean_motion, 12.536);
    EXPECT_EQ(first.decay, -3e-7);
    EXPECT_EQ(first.epoch_orbit, 50000.0);
    EXPECT_EQ(first.beacon, 145.975);
    EXPECT_STREQ(element_table.sets[2].name, "FO-29");
    EXPECT_EQ(element_table.sets[2].eccentricity, 0.0351);
    EXPECT_EQ(element_table.sets[2].mean_motion, 13.53);
}

TEST_F(ElementFile, CommentsAndMessagesStandInFileOrderOnOneConsole) {
    // Both streams append to one file, as on a terminal; the error stream
    // is unbuffered like stderr, the output stream fully buffered.
    const std::string console = "console.txt";
    // In append mode each write goes to the current end of the file. Two streams opened separately
    // would otherwise keep their own positions and overwrite each other.
    std::FILE* out = std::fopen(console.c_str(), "a");
    std::FILE* err = std::fopen(console.c_str(), "a");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    // Has to come before anything is written to the stream. With err unbuffered and out buffered,
    // the order holds only if the reader flushes out before it writes to err; without that,
    // "before" and "between" would turn up behind the progress lines.
    std::setvbuf(err, nullptr, _IONBF, 0);
    // The fixture's own temporary files are set aside, not lost: out_ and err_ still hold them,
    // and close_case closes them.
    streams.out = out;
    streams.err = err;
    ASSERT_TRUE(load("|before\n" + station_line + named_line("A") + "|between\n" + named_line("B") +
                     "|after\n"));
    // Closing writes out whatever is still buffered, so this must come before the transcript is
    // opened. The streams point at closed files from here until TearDown resets the program, and
    // nothing may be printed in between.
    std::fclose(out);
    std::fclose(err);
    std::FILE* transcript = std::fopen(console.c_str(), "r");
    ASSERT_NE(transcript, nullptr);
    EXPECT_EQ(contents_of(transcript), "before\n" + confirmation + progress(1, 1) + "between\n" +
                                           progress(2, 2) + "after\n");
    std::fclose(transcript);
    std::remove(console.c_str());
}

TEST_F(ElementFile, ShippedExampleLoadsThrough2027) {
    // The test stands in the temporary folder, so the shipped file is reached from the source
    // root, and its text is then loaded through a vistrak.dat of the test's own.
    const std::string source = test_support::source_root() + "/examples/vistrak.dat";
    std::FILE* example = std::fopen(source.c_str(), "rb");
    ASSERT_NE(example, nullptr) << source;
    const std::string text = contents_of(example);
    std::fclose(example);
    const char* const names[] = {"AO-7",  "FO-29", "SO-50",   "RS-44",
                                 "AO-91", "ISS",   "NOAA-19", "METEORM23"};
    // The epoch year in the file is 126, that is 2026. It passes with the clock in 2026 as the
    // current year and in 2027 as the year before.
    for (int year : {2026, 2027}) {
        SCOPED_TRACE(year);
        fresh_case(year);
        ASSERT_TRUE(load(text));
        EXPECT_EQ(out(),
                  "Vistrak example file: station W1AW, Newington, Connecticut.\n"
                  "The element sets below are illustrative, made from published orbits.\n");
        EXPECT_EQ(element_table.next_slot, 9);
        for (int slot = 1; slot <= 8; ++slot) {
            EXPECT_STREQ(element_table.sets[slot].name, names[slot - 1]);
            EXPECT_EQ(element_table.sets[slot].epoch_year, 126);
        }
        EXPECT_STREQ(station.id, "W1AW");
        EXPECT_TRUE(station.utc_from_zone);  // the correction is auto
        EXPECT_EQ(station.utc_offset, 0);
    }
    // In 2028 the accepted years are 128 and 127, so the first set with 126 ends loading. Only one
    // progress line appears, and the date shows the year as 2028 - 1900 = 128.
    fresh_case(2028);
    EXPECT_FALSE(load(text));
    EXPECT_EQ(err(), confirmation + progress(1, 1) +
                         "\nThe elements for satellite #1 (AO-7) is not from the\n"
                         " current or preceding year.  The current date is 22-Dec-128. Set the\n"
                         " system date or update the satellite orbital elements.\n");
}

TEST_F(ElementFile, StationLinesThatAreAccepted) {
    struct Case {
        const char* line;
        double latitude;
        std::int16_t utc_offset;
        const char* id;
    };
    // Covers the number forms ("+1.5e1" is 15, "-.5", "5."), tab, vertical tab, form feed and
    // carriage return as separators, and the ends of the 16-bit range. In "0x1A" the whole number
    // ends after the 0, and the rest counts as ignored text, so the correction is 0 and not 26.
    const Case cases[] = {
        {"41.7147 72.7272 30 W1AW 5 extra words ignored\n", 41.7147, 5, "W1AW"},
        {"90 0 0 NORTHPOLE -32768\n", 90.0, -32768, "NORTHPOLE"},
        {"-90\t0\t0\tSOUTH\t32767\n", -90.0, 32767, "SOUTH"},
        {"+1.5e1 -.5 5. CALLSIGNTOOLONG +2\n", 15.0, 2, "CALLSIGNT"},
        {"45 93\v0\fKEY\r-6\n", 45.0, -6, "KEY"},
        {"41.5 72.7 30 W1AW 5.\n", 41.5, 5, "W1AW"},  // 5, then ignored text
        {"41.5 72.7 30 W1AW 0x1A\n", 41.5, 0, "W1AW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fresh_case();
        // The sound element line is needed for a true result, because a file without any set is
        // refused.
        EXPECT_TRUE(load(std::string(c.line) + element_line()));
        EXPECT_EQ(station.latitude, c.latitude);
        EXPECT_EQ(station.utc_offset, c.utc_offset);
        EXPECT_STREQ(station.id, c.id);
        EXPECT_EQ(err(), "Earth location data entered for '" + std::string(c.id) + "'.\n\n" +
                             progress(1, 1));
    }
}

TEST_F(ElementFile, BadStationLinesShowWhatWasRead) {
    const std::string head =
        "\nError reading file vistrak.dat for earth station information!\n\n"
        "Should be latitude longitude height station ID and UTC correction\n";
    struct Case {
        std::string file;
        // The five values as they stand when the scan stops. Fields not reached show as 0 and an
        // ID not reached as nothing, which is why "0.000000  0" has two blanks in a row.
        std::string values;
        std::string field = "";  // the line that names the field at fault
    };
    const std::string four_fields = "Line 1 has 4 fields: the UTC correction is missing.\n";
    // In "10m HELSINKI" the height is read as 10, the "m" becomes the station ID and HELSINKI then
    // fails as the correction, yet the message names the height. The "nan" entry is one field
    // short, and the missing field is what gets reported, not the nan.
    const Case cases[] = {
        {"\n" + station_line, "0.000000 0.000000 0.000000  0\n",  // blank line
         "Line 1 has 0 fields: the latitude, the longitude, the height, the station ID and the "
         "UTC correction are missing.\n"},
        {"41.5 72.7 30 W1AW\n", "41.500000 72.700000 30.000000 W1AW 0\n", four_fields},
        {"41.5 abc 30 W1AW 5\n", "41.500000 0.000000 0.000000  0\n",  // stops at abc
         "The longitude on line 1, 'abc', is not a number (degrees west, such as -24.94 for "
         "24.94 E).\n"},
        {";only\n|comments\n", "0.000000 0.000000 0.000000  0\n"},  // no data line
        {"", "0.000000 0.000000 0.000000  0\n"},                    // empty file
        {"41.5 nan 30 W1AW\n", "41.500000 nan 30.000000 W1AW 0\n", four_fields},
        {"41.5 72.7 30 W1AW +\n", "41.500000 72.700000 30.000000 W1AW 0\n",
         "The UTC correction on line 1, '+', is not a whole number of hours or auto.\n"},
        // A unit or a compass letter glued to a number stops the scan at the
        // next field; the line names the field it is glued to.
        {"60.17N 24.94 10 HELSINKI auto\n", "60.170000 0.000000 0.000000  0\n",
         "The latitude on line 1, '60.17N', is not a number (degrees north, such as 60.17).\n"},
        {"60.17 -24.94 10m HELSINKI auto\n", "60.170000 -24.940000 10.000000 m 0\n",
         "The height on line 1, '10m', is not a number (metres, such as 20).\n"},
        {";a\n60.17 24.94E 10 HELSINKI auto\n", "60.170000 24.940000 0.000000  0\n",
         "The longitude on line 2, '24.94E', is not a number (degrees west, such as -24.94 for "
         "24.94 E).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fresh_case();
        // Measured after fresh_case, which opens two temporary files itself; measured earlier, the
        // number could change without the reader leaving anything open.
        int free_before = lowest_free_descriptor();
        EXPECT_FALSE(load(c.file));
        EXPECT_FALSE(station_loaded_);
        EXPECT_EQ(lowest_free_descriptor(), free_before);  // the file is closed
        EXPECT_EQ(err(), head + c.values + c.field);
    }
}

TEST_F(ElementFile, StationValuesThatAreRefused) {
    struct Case {
        std::string line;
        std::string message;
    };
    const std::string where = "\nThe earth station 'W1AW' on line 3 of vistrak.dat has ";
    // An infinity or nan in the text and a number too big for a double get different messages:
    // "INF" must be finite, while "1e400" must lie between the limits of a double.
    const Case cases[] = {
        {"95 72.7 30 W1AW 5\n", "a latitude of 95;\n it must be from -90 to 90 degrees.\n\n"},
        {"-90.001 72.7 30 W1AW 5\n",
         "a latitude of -90.001;\n it must be from -90 to 90 degrees.\n\n"},
        {"INF 72.7 30 W1AW 5\n", "a latitude of INF;\n it must be a finite number.\n\n"},
        {"41 -nan 30 W1AW 5\n", "a longitude of -nan;\n it must be a finite number.\n\n"},
        {"41 72 1e400 W1AW 5\n",
         "a height of 1e400;\n it must lie between -1.79e308 and 1.79e308.\n\n"},
        {"41 72 30 W1AW 32768\n",
         "a UTC correction of 32768;\n it must be a whole number from -32768 to 32767.\n\n"},
        {"41 72 30 W1AW -99999999999999999999999\n",
         "a UTC correction of -99999999999999999999999;\n"
         " it must be a whole number from -32768 to 32767.\n\n"},
        // The first faulty field is named, before the latitude range.
        {"95 inf 30 W1AW 5\n", "a longitude of inf;\n it must be a finite number.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fresh_case();
        int free_before = lowest_free_descriptor();
        EXPECT_FALSE(load(";first\n|second\n" + c.line + element_line()));
        EXPECT_FALSE(station_loaded_);
        EXPECT_EQ(lowest_free_descriptor(), free_before);  // the file is closed
        // The error stream holds the refusal alone: the confirmation is not written for a refused
        // station, and the element lines are not reached.
        EXPECT_EQ(err(), where + c.message);
        // The shown comment was read before the faulty line, so it has already been printed when
        // the refusal comes.
        EXPECT_EQ(out(), "second\n");
    }
}

// --- Element lines ----------------------------------------------------------

TEST_F(ElementFile, ElementValuesThatAreRefusedAfterTheProgressLine) {
    struct Case {
        // Pairs of field index and new text for element_line; two pairs make a line with two
        // faults, which shows the check that comes first.
        std::vector<std::pair<int, std::string>> changes;
        std::string message;  // after "...#3 (AO-7) on line 12 of vistrak.dat have "
    };
    const Case cases[] = {
        {{{5, "1.2"}}, "an eccentricity of 1.2;\n it must be at least 0 and below 1.\n\n"},
        {{{5, "1"}}, "an eccentricity of 1;\n it must be at least 0 and below 1.\n\n"},
        {{{5, "-1e-9"}}, "an eccentricity of -1e-9;\n it must be at least 0 and below 1.\n\n"},
        {{{8, "0"}}, "a mean motion of 0;\n it must be above 0 revolutions per day.\n\n"},
        {{{8, "-14.2"}}, "a mean motion of -14.2;\n it must be above 0 revolutions per day.\n\n"},
        {{{1, "40000"}},
         "an epoch year of 40000;\n it must be a whole number from -32768 to 32767.\n\n"},
        {{{2, "NaN"}}, "an epoch day of NaN;\n it must be a finite number.\n\n"},
        {{{3, "inf"}}, "an inclination of inf;\n it must be a finite number.\n\n"},
        {{{4, "-Infinity"}},
         "a right ascension of node of -Infinity;\n it must be a finite number.\n\n"},
        {{{6, "nan"}}, "an argument of perigee of nan;\n it must be a finite number.\n\n"},
        {{{7, "1e999"}},
         "a mean anomaly of 1e999;\n it must lie between -1.79e308 and 1.79e308.\n\n"},
        {{{9, "-2e308"}},
         "a decay rate of -2e308;\n it must lie between -1.79e308 and 1.79e308.\n\n"},
        {{{10, "inf"}}, "an epoch orbit number of inf;\n it must be a finite number.\n\n"},
        {{{11, "nan"}}, "a beacon frequency of nan;\n it must be a finite number.\n\n"},
        // Order of the checks: unholdable values, epoch year, eccentricity,
        // mean motion.
        {{{5, "nan"}, {1, "99"}}, "an eccentricity of nan;\n it must be a finite number.\n\n"},
        {{{5, "2"}, {8, "0"}}, "an eccentricity of 2;\n it must be at least 0 and below 1.\n\n"},
        {{{11, "inf"}, {8, "0"}}, "a beacon frequency of inf;\n it must be a finite number.\n\n"},
    };
    const std::string head =
        "\nThe elements for satellite #3 (AO-7) on line 12 of vistrak.dat have ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fresh_case();
        // Lines 1-6 comments and station, 7-11 two sets between comments.
        EXPECT_FALSE(load(";1\n;2\n;3\n;4\n;5\n" + station_line + named_line("ONE") +
                          ";8\n;9\n;10\n" + named_line("TWO") + element_line(c.changes) +
                          named_line("FOUR")));
        // The progress line for the third set is there although the set is refused, because it is
        // written before the values are checked. The set named FOUR is not reached.
        EXPECT_EQ(err(), confirmation + progress(1, 3) + head + c.message);
    }
}

// Past these bounds the rows would show nan or inf, or numbers that mean
// nothing for an earth satellite; each side of each bound, and the bound
// itself, which loads.
TEST_F(ElementFile, ElementValuesBeyondTheirBoundsAreRefused) {
    struct Case {
        // The index in good_fields, counted from 0, so 2 is the epoch day and 11 the beacon
        // frequency.
        int field;
        const char* value;
        const char* message;  // nullptr: the value loads
    };
    // A mean motion of 1e-300 is above 0 and so gets the range message, while 0 and -14.2 in the
    // test before get "must be above 0". Likewise 1e300 fits in a double and is refused by the
    // range, not as a number too large to hold.
    const Case cases[] = {
        {2, "0.99", "an epoch day of 0.99;\n it must be from 1 to 367 days.\n\n"},
        {2, "1e300", "an epoch day of 1e300;\n it must be from 1 to 367 days.\n\n"},
        {2, "1", nullptr},
        {2, "367", nullptr},
        {3, "-0.5", "an inclination of -0.5;\n it must be from 0 to 180 degrees.\n\n"},
        {3, "180.01", "an inclination of 180.01;\n it must be from 0 to 180 degrees.\n\n"},
        {3, "180", nullptr},
        {4, "361", "a right ascension of node of 361;\n it must be from -360 to 360 degrees.\n\n"},
        {6, "-400", "an argument of perigee of -400;\n it must be from -360 to 360 degrees.\n\n"},
        {7, "1e300", "a mean anomaly of 1e300;\n it must be from -360 to 360 degrees.\n\n"},
        {7, "-360", nullptr},
        {8, "1e300",
         "a mean motion of 1e300;\n it must be from 0.01 to 20 revolutions per day.\n\n"},
        {8, "20.001",
         "a mean motion of 20.001;\n it must be from 0.01 to 20 revolutions per day.\n\n"},
        {8, "1e-300",
         "a mean motion of 1e-300;\n it must be from 0.01 to 20 revolutions per day.\n\n"},
        {8, "20", nullptr},
        {8, "0.01", nullptr},
        {9, "1e300",
         "a decay rate of 1e300;\n it must be from -1 to 1 revolutions per day squared.\n\n"},
        {9, "-1.5",
         "a decay rate of -1.5;\n it must be from -1 to 1 revolutions per day squared.\n\n"},
        {9, "-1", nullptr},
        {10, "-1", "an epoch orbit number of -1;\n it must be from 0 to 10000000.\n\n"},
        {10, "1e300", "an epoch orbit number of 1e300;\n it must be from 0 to 10000000.\n\n"},
        {11, "-145.9", "a beacon frequency of -145.9;\n it must be from 0 to 1e12.\n\n"},
        {11, "0", nullptr},
    };
    const std::string head =
        "\nThe elements for satellite #2 (AO-7) on line 3 of vistrak.dat have ";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
        fresh_case();
        const bool loaded =
            load(station_line + named_line("ONE") + element_line({{c.field, c.value}}));
        // A null message stands for a value that must load, so one comparison covers both kinds of
        // entry.
        EXPECT_EQ(loaded, c.message == nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(err(), confirmation + progress(1, 2) + head + c.message);
        }
    }
}

TEST_F(ElementFile, StationValuesBeyondTheirBoundsAreRefused) {
    struct Case {
        const char* line;
        const char* message;  // nullptr: the station loads
    };
    // The bounds themselves are accepted: -360, -11000 and 384400000 load, while -11001 does not.
    // The height 1e308 still fits in a double, so it meets the range check and not the message
    // about the limits of a double.
    const Case cases[] = {
        {"41 360.5 30 W1AW 5\n",
         "a longitude of 360.5;\n it must be from -360 to 360 degrees.\n\n"},
        {"41 -1e300 30 W1AW 5\n",
         "a longitude of -1e300;\n it must be from -360 to 360 degrees.\n\n"},
        {"41 -360 30 W1AW 5\n", nullptr},
        {"52 0 1e308 W1AW 0\n",
         "a height of 1e308;\n it must be from -11000 to 384400000 metres.\n\n"},
        {"52 0 -11001 W1AW 0\n",
         "a height of -11001;\n it must be from -11000 to 384400000 metres.\n\n"},
        {"52 0 384400000 W1AW 0\n", nullptr},
        {"52 0 -11000 W1AW 0\n", nullptr},
    };
    const std::string where = "\nThe earth station 'W1AW' on line 1 of vistrak.dat has ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fresh_case();
        const bool loaded = load(std::string(c.line) + element_line());
        EXPECT_EQ(loaded, c.message == nullptr);
        // Shows that the refusal came from the station line: had an element line been at fault,
        // station_loaded_ would be true.
        EXPECT_EQ(station_loaded_, c.message == nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(err(), where + c.message);
        }
    }
}

TEST_F(ElementFile, EpochYearMustBeTheClocksYearOrTheYearBefore) {
    struct Case {
        int clock_year;
        const char* epoch_year;
        bool accepted;
        const char* date;
    };
    // Years in the file count from 1900 without any windowing: with the clock in 2001 the years
    // 101 and 100 pass, while 1 and 99 do not. In the same way "26" is not taken for 2026. A year
    // ahead of the clock, such as 127 in 2026, is refused too.
    const Case cases[] = {
        {1990, "90", true, ""},
        {1990, "89", true, ""},
        {1990, "88", false, "22-Dec-90"},
        {1990, "91", false, "22-Dec-90"},
        {2001, "101", true, ""},
        {2001, "100", true, ""},
        {2001, "1", false, "22-Dec-101"},
        {2001, "99", false, "22-Dec-101"},
        {2026, "+126", true, ""},
        {2026, "125", true, ""},
        {2026, "26", false, "22-Dec-126"},
        {2026, "127", false, "22-Dec-126"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock_year) + " " + c.epoch_year);
        fresh_case(c.clock_year);
        EXPECT_EQ(load(station_line + element_line({{0, "SO-50"}, {1, c.epoch_year}})), c.accepted);
        // The progress line comes first in both outcomes, since the year is checked only after it
        // is written.
        std::string expected = confirmation + progress(1, 1);
        if (!c.accepted) {
            expected +=
                "\nThe elements for satellite #1 (SO-50) is not from the\n"
                " current or preceding year.  The current date is " +
                std::string(c.date) +
                ". Set the\n system date or update the satellite orbital elements.\n";
        }
        EXPECT_EQ(err(), expected);
    }
}

TEST_F(ElementFile, StaleSetAfterThreeGoodOnesEndsLoadingEvenWithAnOddEccentricity) {
    // The fourth set has two faults, the year 124 with the clock in 2026 and an eccentricity of 3.
    // The message is about the year, so that check runs before the one for the eccentricity.
    EXPECT_FALSE(load(station_line + named_line("A") + named_line("B") + named_line("C") +
                      element_line({{0, "SO-50"}, {1, "124"}, {5, "3"}}) + named_line("E")));
    EXPECT_EQ(err(), confirmation + progress(1, 4) +
                         "\nThe elements for satellite #4 (SO-50) is not from the\n"
                         " current or preceding year.  The current date is 22-Dec-126. Set the\n"
                         " system date or update the satellite orbital elements.\n");
}

TEST_F(ElementFile, LoadingStopsQuietlyAtALineWithoutTwelveFields) {
    struct Case {
        const char* stopper;
    };
    // The second entry has eleven fields, the beacon being left off. The third has twelve words,
    // but "x" in place of the node is no number, so the scan stops after four fields. The last
    // holds nothing but separators and counts as blank.
    const Case cases[] = {{"\n"},  // blank
                          {"AO-7 126 345.5 101.98 120.5 0.0012 250.3 109.7 12.536 -3e-7 50000\n"},
                          {"AO-7 126 345.5 101.98 x 0.0012 250.3 109.7 12.536 -3e-7 50000 1\n"},
                          {" \t\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopper);
        fresh_case();
        // The stale set after the stopping line is never read, so never tested.
        EXPECT_TRUE(load(station_line + named_line("A") + named_line("B") + c.stopper +
                         element_line({{1, "80"}}) + "|never shown\n"));
        EXPECT_EQ(element_table.next_slot, 3);
        // The stopping line gets neither a progress line nor a message, and the sets before it
        // stay loaded.
        EXPECT_EQ(err(), confirmation + progress(1, 2));
        EXPECT_EQ(out(), "");
    }
}

TEST_F(ElementFile, FileEndingWithACommentKeepsTheSetsRead) {
    ASSERT_TRUE(load(station_line + named_line("A") + named_line("B") + "|the end\n"));
    // A comment as the last line is shown and then the end of the file is met; with sets already
    // in the table that end is not an error.
    EXPECT_EQ(element_table.next_slot, 3);
    EXPECT_EQ(out(), "the end\n");
}

TEST_F(ElementFile, TwentySetsAreLoadedAndTheLinesAfterThemAreNotRead) {
    std::string text = station_line;
    for (int line = 1; line <= 20; ++line) text += named_line("SAT" + std::to_string(line));
    // Year 1 would be refused with a message if the line were checked, so a quiet success shows
    // that loading stopped before it. The nan years in the lines after it do the same.
    const std::string twenty_first = element_line({{0, "SAT21"}, {1, "1"}});  // stale
    text += twenty_first;
    for (int line = 22; line <= 25; ++line) text += element_line({{1, "nan"}});
    ASSERT_TRUE(load(text));
    // 21 is one past the last slot: the table is full with twenty sets in slots 1 to 20.
    EXPECT_EQ(element_table.next_slot, 21);
    EXPECT_STREQ(element_table.sets[20].name, "SAT20");
    EXPECT_EQ(err(), confirmation + progress(1, 20));
    // The file stands at the start of the 21st element line.
    char next[line_buffer_chars];
    // Reading on from the same stream shows that the reader takes no line in advance. The count of
    // the sets left over depends on this position.
    ASSERT_NE(std::fgets(next, sizeof next, file_), nullptr);
    EXPECT_EQ(std::string(next), twenty_first);
}

// The pass list reads every set of the file under the same rules, the
// table keeps the first twenty, and the sets past them are counted.
TEST_F(ElementFile, EverySetOfTheFileLoadsForThePassList) {
    std::string text = station_line;
    for (int line = 1; line <= 85; ++line) {
        text += named_line("SAT" + std::to_string(line));
        // Placed after the thirtieth set, past the twenty of the table. This way of loading still
        // shows such a comment, whereas count_sets_after_table passes over it silently.
        if (line == 30) text += "|a comment past the table's sets\n;and a quiet one\n";
    }
    std::vector<ElementSet> sets;
    ASSERT_TRUE(load_every(text, sets));
    ASSERT_EQ(sets.size(), 85u);
    for (std::size_t i = 0; i < sets.size(); ++i)
        EXPECT_EQ(std::string(sets[i].name), "SAT" + std::to_string(i + 1)) << i;
    // The vector counts from 0 and the table from 1, so index 84 is the 85th and last set of the
    // file.
    EXPECT_DOUBLE_EQ(sets[84].mean_motion, 12.536);
    // The table's twenty, as read_element_sets leaves them.
    EXPECT_EQ(element_table.next_slot, 21);
    EXPECT_STREQ(element_table.sets[20].name, "SAT20");
    // A progress line for each of the first twenty, then one for the whole.
    EXPECT_EQ(err(), confirmation + progress(1, 20) + "Data for 85 satellites read.\r");
    EXPECT_EQ(out(), "a comment past the table's sets\n");
    EXPECT_EQ(element_sets_left_out(), 0);
}

TEST_F(ElementFile, ABadSetPastTheTwentiethIsRefusedWithItsNumber) {
    std::string text = station_line;
    for (int line = 1; line <= 42; ++line) text += named_line("SAT" + std::to_string(line));
    text += element_line({{0, "AO-91"}, {5, "1.5"}}) + named_line("PO-101");
    std::vector<ElementSet> sets;
    EXPECT_FALSE(load_every(text, sets));
    // Progress stays at twenty lines, because the sets past the table get none of their own, and
    // the line with the total is not written after a refusal.
    EXPECT_EQ(err(), confirmation + progress(1, 20) +
                         "\nThe elements for satellite #43 (AO-91) on line 44 of vistrak.dat have "
                         "an eccentricity of 1.5;\n it must be at least 0 and below 1.\n\n");
}

TEST_F(ElementFile, SetsAfterTheTablesTwentyAreCountedNotLoaded) {
    struct Case {
        const char* what;
        int sets;          // sound element lines after the station
        std::string tail;  // after them
        long left_out;     // what the count must give
    };
    // The count is the number of element lines up to a stopper, less the twenty in the table: 25
    // and the one named X give 6, and 24 before the short line give 4, the set named Y behind it
    // being left out.
    const Case cases[] = {
        {"fewer than twenty", 7, "", 0},
        {"exactly twenty", 20, "", 0},
        {"twenty-one", 21, "", 1},
        {"a catalogue of 85", 85, "", 65},
        // Counted as loading would take them: up to a line that is not an
        // element line, comments passed over, and not checked.
        {"comments between", 25, "|shown?\n;quiet\n" + named_line("X"), 6},
        {"stopped by a short line", 24, "AO-7 126\n" + named_line("Y"), 4},
        {"a stale set still counts", 20, element_line({{1, "80"}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_case();
        std::string text = station_line;
        for (int line = 1; line <= c.sets; ++line)
            text += named_line(std::string("S").append(std::to_string(line)));
        ASSERT_TRUE(load(text + c.tail));
        // For 7 sets the next slot is 8; from 20 sets on it stays at 21.
        EXPECT_EQ(element_table.next_slot, std::min(c.sets, 20) + 1);
        // Has to follow load, which leaves the file just after the last line it took; counting
        // goes on from there.
        EXPECT_EQ(count_sets_after_table(file_), c.left_out);
        // The comments past the table's sets stay unshown.
        EXPECT_EQ(out(), "");
    }
}

TEST_F(ElementFile, SetsPastTheBoundOfThePassListAreLeftOutAndCounted) {
    std::string text = station_line;
    const std::string line = named_line("MANY");
    // Reserves the full size at once, so that the long text is not moved again and again while it
    // grows.
    text.reserve(text.size() + line.size() * (limits::max_listed_sets + 3));
    for (int i = 0; i < limits::max_listed_sets + 3; ++i) text += line;
    std::vector<ElementSet> sets;
    // Too many sets are no error: loading succeeds with the list at its bound, and the three
    // beyond it show up in the count below.
    ASSERT_TRUE(load_every(text, sets));
    EXPECT_EQ(sets.size(), static_cast<std::size_t>(limits::max_listed_sets));
    EXPECT_EQ(element_sets_left_out(), 3);
}

TEST_F(ElementFile, FileWithoutElementSetsIsRefused) {
    struct Case {
        std::string after_station;
        std::string message;
    };
    const std::string layout =
        "Should be name epoch year epoch day inclination right ascension of node\n"
        "eccentricity argument of perigee mean anomaly mean motion decay rate\n"
        "epoch orbit number and beacon frequency\n\n";
    const std::string ends =
        "\nNo element sets loaded from vistrak.dat: the file ends after the earth station "
        "line!\n\n";
    const Case cases[] = {
        {"", ends},
        {";a\n|b\n;c\n", ends},
        {";a\n\n" + element_line(),
         "\nNo element sets loaded from vistrak.dat: line 3 is not an element line!\n" + layout},
        {"AO-7 126 345.5\n",
         "\nNo element sets loaded from vistrak.dat: line 2 is not an element line!\n" + layout},
        // A 200-character name fills the first piece: one field only.
        {std::string(200, 'N') + " 126 345.5 101.98 120.5 0.0012 250.3 109.7 12.536 0 1 2\n",
         "\nNo element sets loaded from vistrak.dat: line 2 is not an element line!\n" + layout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after_station);
        fresh_case();
        EXPECT_FALSE(load(station_line + c.after_station));
        // The station was accepted, as its confirmation in the error text also shows; the failure
        // is that no set followed. The same stopping line after at least one set ends loading with
        // success.
        EXPECT_TRUE(station_loaded_);
        EXPECT_EQ(element_table.next_slot, 1);
        EXPECT_EQ(err(), confirmation + c.message);
    }
}

// --- Words, pieces and line ends ---------------------------------------------

TEST_F(ElementFile, LongWordsAreCutToNineCharactersAndTheRestSkipped) {
    // The names "123456789" and "1234567890" come out alike once cut to nine characters, and both
    // sets load: equal names are not refused.
    ASSERT_TRUE(load("41.7 72.7 30 MYSTATIONNAME 5\n" + named_line("ABCDEFGHIJKLMNOP") +
                     named_line("123456789") + named_line("1234567890")));
    EXPECT_STREQ(station.id, "MYSTATION");
    EXPECT_EQ(station.utc_offset, 5);
    EXPECT_STREQ(element_table.sets[1].name, "ABCDEFGHI");
    // Shows that the rest of the long name was skipped as part of the word. Had it been left in
    // the line, "JKLMNOP" would have been read as the epoch year and stopped the scan.
    EXPECT_EQ(element_table.sets[1].epoch_year, 126);
    EXPECT_EQ(element_table.sets[1].beacon, 145.975);
    EXPECT_STREQ(element_table.sets[2].name, "123456789");
    EXPECT_STREQ(element_table.sets[3].name, "123456789");
    EXPECT_EQ(err(), "Earth location data entered for 'MYSTATION'.\n\n" + progress(1, 3));
}

TEST_F(ElementFile, LastLineWithoutLineEndIsLoaded) {
    std::string last = named_line("LAST");
    // Takes off the line end, so the last byte of the file is the last digit of the beacon.
    last.pop_back();
    ASSERT_TRUE(load(station_line + named_line("FIRST") + last));
    EXPECT_EQ(element_table.next_slot, 3);
    EXPECT_STREQ(element_table.sets[2].name, "LAST");
    EXPECT_EQ(element_table.sets[2].beacon, 145.975);
    EXPECT_EQ(err(), confirmation + progress(1, 2));
}

TEST_F(ElementFile, StationLineWithoutLineEndAndNothingAfterIt) {
    // The missing line end does not harm the station line itself: it is confirmed, and the refusal
    // concerns the element sets alone.
    EXPECT_FALSE(load("41.7147 72.7272 30 W1AW 5"));
    EXPECT_TRUE(station_loaded_);
    EXPECT_EQ(err(), confirmation +
                         "\nNo element sets loaded from vistrak.dat: the file ends after the "
                         "earth station line!\n\n");
}

TEST_F(ElementFile, LongCommentIsReadInPiecesThatKeepTheirLineNumber) {
    // Line 2: a shown comment of 1 + 130 characters, then its rest, which
    // begins with ";" and is passed over. Line 3: a silent comment of 131
    // characters whose rest is a sound element line. Line 4: a set with a
    // bad eccentricity.
    const std::string shown(130, 's');
    // The bar and the 130 letters fill one piece of 131 bytes. The rest starts a new piece and is
    // judged by its own first character, here ";".
    const std::string line2 = "|" + shown + ";rest of line 2\n";
    const std::string line3 = ";" + std::string(130, 'c') + named_line("REST");
    ASSERT_EQ(line3.size(), 131 + named_line("REST").size());
    EXPECT_FALSE(load(station_line + line2 + line3 + element_line({{0, "LINE4"}, {5, "1.5"}})));
    EXPECT_EQ(out(), shown);  // the first piece has no line end to show
    EXPECT_STREQ(element_table.sets[1].name, "REST");
    EXPECT_EQ(err(), confirmation + progress(1, 2) +
                         "\nThe elements for satellite #2 (LINE4) on line 4 of vistrak.dat have "
                         "an eccentricity of 1.5;\n it must be at least 0 and below 1.\n\n");
}

TEST_F(ElementFile, LineLengthAtTheEdgeOfThePieceSize) {
    // 131 bytes fit one piece, line end included. A line one byte longer
    // leaves its line end as a piece of its own: a blank data line, which
    // ends loading. A CR LF line end counts as one byte here.
    struct Case {
        int characters;  // before the line end
        const char* line_end;
        int sets_loaded;
    };
    const Case cases[] = {{130, "\n", 3}, {131, "\n", 1}, {130, "\r\n", 3}, {131, "\r\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.characters) + (c.line_end[0] == '\r' ? " CRLF" : " LF"));
        fresh_case();
        std::string padded = named_line("PADDED");
        padded.pop_back();
        // Blanks fill the line up to the wanted length. The element line is shorter than 130
        // characters, so this adds and does not cut.
        padded.resize(static_cast<std::size_t>(c.characters), ' ');
        // True in each entry: where the blank piece stops loading, the padded set before it has
        // already been read, and one set is enough.
        EXPECT_TRUE(load(station_line + padded + c.line_end + named_line("B") + named_line("C")));
        EXPECT_EQ(element_table.next_slot, c.sets_loaded + 1);
    }
}

TEST_F(ElementFile, CrLfFileReadsLikeItsLfTwin) {
    // The line with nothing but CR LF must count as blank and stop loading. Otherwise the set
    // after it, with year 80, would be refused and load would return false.
    const std::string text =
        "|Station W1AW, Newington\r\n;silent\r\n41.7147 72.7272 30 W1AW 5\r\n" +
        std::string("|Sets\r\n") +
        "AO-7 126 345.5 101.98 120.5 0.0012 250.3 109.7 12.536 -3e-7 50000 "
        "145.975\r\n"
        "FO-29 126 345.5 98.5 120.5 0.0351 250.3 109.7 13.53 0 1 435.795\r\n"
        "\r\n"
        "NEVER 80 345.5 98.5 120.5 0.0351 250.3 109.7 13.53 0 1 435.795\r\n";
    ASSERT_TRUE(load(text));
    // The carriage returns are dropped from the shown comments as well, not just from the data
    // lines.
    EXPECT_EQ(out(), "Station W1AW, Newington\nSets\n");
    EXPECT_EQ(err(), confirmation + progress(1, 2));
    EXPECT_STREQ(station.id, "W1AW");
    EXPECT_EQ(station.utc_offset, 5);
    EXPECT_EQ(element_table.next_slot, 3);
    EXPECT_EQ(element_table.sets[1].beacon, 145.975);
    EXPECT_EQ(element_table.sets[2].beacon, 435.795);
}

TEST_F(ElementFile, NulByteEndsTheTextOfItsLine) {
    using namespace std::string_literals;
    // The s suffix makes a string of the literal's full length; as a plain literal it would end at
    // the first NUL. The comment shows "ab" and still gets its line end. The set named B has five
    // fields before its NUL, too few, so loading stops there and the set named C is not read.
    const std::string text = "|ab\0cd\n"s + station_line + named_line("A") +
                             "B 126 345.5 98.5 120.5\0 0.0351 250.3 109.7 13.53 0 1 435.795\n"s +
                             named_line("C");
    ASSERT_TRUE(load(text));
    EXPECT_EQ(out(), "ab\n");
    EXPECT_EQ(element_table.next_slot, 2);
}

// --- The field scanner -------------------------------------------------------

TEST(ElementScan, RealFormsAsTheScanFormatsTakeThem) {
    struct Case {
        const char* text;  // a station line
        // How many fields were read before the scan stopped; a complete station line gives 5.
        int converted;
        double latitude;
        double longitude;
    };
    // In "1e 0 0 ID 0" the number is 1 and the scan then stops at the "e", so one field is
    // converted. In "1-2" the sign ends the first number and begins the second, giving 1 and -2.
    // The long run of zeros shows that the number of digits sets no limit.
    const Case cases[] = {
        {"12 34 0 ID 0", 5, 12.0, 34.0},
        {"+.5 -7. 0 ID 0", 5, 0.5, -7.0},
        {"1.25e1 2E-2 0 ID 0", 5, 12.5, 0.02},
        {"1e 0 0 ID 0", 1, 1.0, 0.0},  // "e" is not a number
        {"1e+ 0 0 ID 0", 1, 1.0, 0.0},
        {"1-2 0 ID 0", 5, 1.0, -2.0},    // a sign starts the next field
        {"0x10 0 0 ID 0", 1, 0.0, 0.0},  // no hexadecimal form
        {". 0 0 ID 0", 0, 0.0, 0.0},
        {"- 0 0 ID 0", 0, 0.0, 0.0},
        {"", 0, 0.0, 0.0},
        {"1e-400 0 0 ID 0", 5, 0.0, 0.0},  // underflow holds 0
        {"000000000000000000000000000000000000000000000001.5 0 0 ID 0", 5, 1.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new Station for each entry: fields that the scan does not reach must still hold the
        // zeros it starts with.
        Station into;
        LineScan scan = scan_station_line(c.text, into);
        EXPECT_EQ(scan.converted, c.converted);
        EXPECT_EQ(into.latitude, c.latitude);
        EXPECT_EQ(into.longitude, c.longitude);
        for (int i = 0; i < scan.converted; ++i) {
            EXPECT_EQ(scan.fields[i].fault, FieldFault::none);
        }
    }
}

TEST(ElementScan, FieldTextsAndFaultsAreRecorded) {
    ElementSet into;
    // Twelve fields with two kinds of fault among them and a word too many at the end, which is
    // ignored.
    const char* text = "  LONGERTHANNINE\t127   1e999 inf 3 4 5 6 7 8 9 -nan trailing";
    LineScan scan = scan_element_line(text, into);
    // A value that cannot be held does not stop the scan: fields 2, 3 and 11 are marked and still
    // counted, so the caller can choose which fault to report.
    EXPECT_EQ(scan.converted, 12);
    EXPECT_STREQ(into.name, "LONGERTHA");
    // The text of a field comes with a length, so the string is built from both. It holds the
    // whole word, although the name in the record is cut to nine characters.
    EXPECT_EQ(std::string(scan.fields[0].text, static_cast<std::size_t>(scan.fields[0].length)),
              "LONGERTHANNINE");
    EXPECT_EQ(std::string(scan.fields[2].text, static_cast<std::size_t>(scan.fields[2].length)),
              "1e999");
    EXPECT_EQ(scan.fields[2].fault, FieldFault::too_large);
    EXPECT_EQ(scan.fields[3].fault, FieldFault::not_finite);
    EXPECT_EQ(scan.fields[11].fault, FieldFault::not_finite);
    EXPECT_EQ(std::string(scan.fields[11].text, static_cast<std::size_t>(scan.fields[11].length)),
              "-nan");
    EXPECT_EQ(into.epoch_year, 127);
    // The nan is stored in the record in spite of the fault, so the caller must look at the faults
    // before using the values. The test needs isnan because nan compares unequal to itself.
    EXPECT_TRUE(std::isnan(into.beacon));
}

TEST(ElementScan, IntegerOutsideSixteenBitsIsMarkedAndNotWritten) {
    struct Case {
        const char* text;
        FieldFault fault;
        std::int16_t value;
    };
    // The value decides, not the number of digits: 29 digits with leading zeros are simply 12. The
    // entries at 32767 and 32768, and at -32768 and -32769, stand on either side of the limits.
    const Case cases[] = {{"0 0 0 ID 32767", FieldFault::none, 32767},
                          {"0 0 0 ID -32768", FieldFault::none, -32768},
                          {"0 0 0 ID 32768", FieldFault::too_large, 7},
                          {"0 0 0 ID -32769", FieldFault::too_large, 7},
                          {"0 0 0 ID 65541", FieldFault::too_large, 7},  // 65541 = 5 mod 2^16
                          {"0 0 0 ID 00000000000000000000000000012", FieldFault::none, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Station into;
        // A mark that no accepted entry of the table gives, so a 7 afterwards shows that the
        // refused number was not written, not even in part.
        into.utc_offset = 7;
        LineScan scan = scan_station_line(c.text, into);
        EXPECT_EQ(scan.converted, 5);
        EXPECT_EQ(scan.fields[4].fault, c.fault);
        EXPECT_EQ(into.utc_offset, c.value);
    }
}

// --- Any bytes at all ----------------------------------------------------------

// Runs both stages over a memory buffer and checks the records stay sound.
void load_from_memory(const std::string& bytes) {
    // These tests run without the fixture, so the reset at the start and the end, the clock and
    // the streams are handled here.
    reset_program();
    // The year must be 2026 for the good element lines, with epoch year 126, to get past the year
    // check.
    sim_clock.year = 2026;
    sim_clock.month = 12;
    sim_clock.day = 22;
    // One file takes both streams. Its text is not looked at; what matters here is the state of
    // the records.
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    streams.out = sink;
    streams.err = sink;
    // fmemopen may refuse a buffer of size 0, so an empty input is replaced by a single ";", a
    // silent comment. The string has to stay alive and unchanged until the file is closed, as the
    // stream reads from its memory.
    std::string copy = bytes.empty() ? std::string(1, ';') : bytes;
    std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
    ASSERT_NE(file, nullptr);
    LineReader reader{file, 1};
    // Calls the two stages on an open reader directly, so no vistrak.dat and no change of folder
    // are needed.
    if (load_station(reader)) {
        bool loaded = load_element_sets(reader);
        // Success means at least one set, so the next slot is 2 or more; after a failure it may
        // still be 1, an empty table.
        EXPECT_GE(element_table.next_slot, loaded ? 2 : 1);
        // max_sets + 1 is the value for a full table; anything higher would mean a write past the
        // last slot.
        EXPECT_LE(element_table.next_slot, max_sets + 1);
    }
    for (const ElementSet& set : element_table.sets) {
        // The last byte of each name must remain the terminator, in unused slots too; a name
        // stored one character too long would overwrite it.
        EXPECT_EQ(set.name[name_chars], '\0');
    }
    EXPECT_EQ(station.id[name_chars], '\0');
    std::fclose(file);
    std::fclose(sink);
    reset_program();
}

TEST(ElementRobustness, AwkwardFilesLoadOrFailWithoutHarm) {
    using namespace std::string_literals;
    std::string many_sets = station_line;
    // Far more lines than the table has slots, to show that a long file does not push next_slot
    // past its limit.
    for (int i = 0; i < 100000; ++i) many_sets += element_line();
    // These inputs go past the size of a piece with words, digits and empty lines, past the range
    // of a double with long numbers, and put NUL bytes and lone carriage returns where a line
    // starts. Loading may succeed or fail; the checks are those in load_from_memory.
    const std::string cases[] = {
        std::string(10000, 'x') + "\n" + station_line,
        station_line + std::string(10000, '7') + "\n",
        std::string(400, '9') + " " + std::string(400, '1') + " 0 ID 0\n",
        "1e400 " + std::string(400, '0') + "1 0 " + std::string(200, 'N') + " 0\n",
        station_line + std::string(200, 'N') + " 126 345.5 1 2 0.1 3 4 5 6 7 8\n",
        many_sets,
        "\0\0\0\n\0"s + station_line,
        station_line + "\0AO-7 126 345.5 1 2 0.1 3 4 5 6 7 8\n"s,
        "\r\r\r\r\n\r",
        std::string(1000, '|'),
        std::string(1000, '\n'),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        load_from_memory(bytes);
    }
    // Pseudo-random bytes from a fixed seed, biased towards the characters
    // that matter to the reader.
    const char alphabet[] = "0123456789+-.eEnaifNAIF \t\r\n;|x\0";
    // The state carries on from round to round, so the rounds differ, while the fixed start makes
    // a failing round come back in the next run.
    unsigned state = 12345u;
    for (int round = 0; round < 300; ++round) {
        // Each input begins with a sound station line, so the random bytes reach the element stage
        // and are not refused before it.
        std::string bytes = station_line;
        // The lengths grow from 50 to 50 + 299 * 7 = 2143 bytes, from less than one piece to many.
        int length = 50 + round * 7;
        for (int i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps round by definition, so the overflow here is intended and
            // gives the same sequence wherever unsigned has the same width.
            state = state * 1103515245u + 12345u;
            // The shift takes the upper bits, as the low bits of such a generator repeat after a
            // short period. Subtracting 1 leaves out the terminator the compiler adds but keeps
            // the written "\0", so NUL bytes occur among the random ones.
            bytes += alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        load_from_memory(bytes);
    }
}

}  // namespace
}  // namespace vistrak
