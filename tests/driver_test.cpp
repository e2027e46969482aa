// The driver's pieces that need no program run: the pass count of the
// command line, the key poll when standard input is not a terminal, and
// the one reset of the program's state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "command_line.h"
#include "console/console.h"
#include "driver/run.h"
#include "orbit/table.h"
#include "records/records.h"
#include "terminal/terminal.h"

namespace {

using test_support::command_line;
using vistrak::CommandLine;
using vistrak::Request;

TEST(LeadingCount, ReadsTheLeadingDecimalIntegerAndSaturates) {
    struct Case {
        const char* text;
        std::int64_t count;
    };
    const Case cases[] = {
        {"3", 3},
        {"5x", 5},
        {"+5", 5},
        {"-0", 0},
        {"0", 0},
        {"-1", -1},
        {" \t 7", 7},
        {"12 34", 12},
        {"007", 7},
        {"32767", 32767},
        {"32768", 32768},
        {"65536", 65536},
        {"2147483647", 2147483647},
        {"2147483648", 2147483648LL},
        {"99999999999", 99999999999LL},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"123456789012345678901234567890", INT64_MAX},
        {"-123456789012345678901234567890", -INT64_MAX},
    };
    for (const Case& c : cases) {
        std::int64_t count = 42;
        EXPECT_TRUE(vistrak::leading_count(c.text, count)) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
    for (const char* text : {"", "abc", "x5", "+", "-", "+-5", "--5", "+ 5", "\n5", " ", "five"}) {
        std::int64_t count = 42;
        EXPECT_FALSE(vistrak::leading_count(text, count)) << '"' << text << '"';
        EXPECT_EQ(count, 42) << '"' << text << '"';
    }
}

TEST(CommandLine, ChoosesBetweenCountedEndlessAndTheOptions) {
    struct Case {
        std::vector<std::string> args;
        Request request;
        std::int64_t passes_left;  // checked for runs only
        bool endless;
    };
    const Case cases[] = {
        {{}, Request::run, 1, true},
        {{"3"}, Request::run, 3, false},
        {{"0"}, Request::run, 0, true},  // no pass at all
        {{"-0"}, Request::run, 0, true},
        {{"-1"}, Request::run, -1, true},
        {{"40000"}, Request::run, 40000, false},
        {{"99999999999"}, Request::run, 99999999999LL, false},
        {{"3", "4"}, Request::run, 1, true},  // two arguments: neither counts
        {{"abc", "4"}, Request::run, 1, true},
        {{"-h", "4"}, Request::run, 1, true},
        {{"-h"}, Request::help, 0, false},
        {{"--help"}, Request::help, 0, false},
        {{"--version"}, Request::version, 0, false},
        {{"abc"}, Request::bad_argument, 0, false},
        {{""}, Request::bad_argument, 0, false},
        {{"--verbose"}, Request::bad_argument, 0, false},
        {{"-help"}, Request::bad_argument, 0, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        CommandLine line = command_line(c.args);
        EXPECT_EQ(line.request, c.request) << shown;
        if (c.request == Request::run) {
            EXPECT_EQ(line.passes_left, c.passes_left) << shown;
            EXPECT_EQ(line.endless, c.endless) << shown;
        }
    }
}

// With standard input a file, poll_key sees no key and leaves every byte
// for the line answers.
TEST(PollKey, NeverConsumesInputThatIsNotATerminal) {
    std::FILE* answers = std::tmpfile();
    ASSERT_NE(answers, nullptr);
    std::fputs("M\n0\n", answers);
    std::rewind(answers);
    vistrak::streams.in = answers;
    EXPECT_FALSE(vistrak::terminal_start());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vistrak::poll_key(), 0);
    char line[8] = {};
    ASSERT_NE(std::fgets(line, sizeof line, answers), nullptr);
    EXPECT_STREQ(line, "M\n");
    vistrak::terminal_restore();
    vistrak::streams.in = stdin;
    std::fclose(answers);
}

// Everything a run leaves behind, in every subsystem, is back at its start
// after reset_program: a second session in the same process starts as the
// first did.
TEST(ResetProgram, PutsEveryPieceOfStateBack) {
    using namespace vistrak;
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    settings.realtime = 0;
    settings.selected = 3;
    station.utc_offset = 5;
    element_table.next_slot = 7;
    sim_clock = Clock{1988, 2, 1, 12, 0, 0};
    pass_result.elevation = 12.5;
    two_pi = 1.0;
    flattening = 0.5;
    streams.out = sink;
    page_state().lines_left = 4;
    page_state().header_day = 17;
    fix_local_clock(DateTime{1988, 2, 1, 12, 0, 0});
    sim_clock.year = 1988;
    settings.realtime = 1;
    advance_clock();  // writes February's entry for a leap year
    ASSERT_EQ(month_length[2], 29);

    reset_program();

    EXPECT_EQ(settings.realtime, 1);
    EXPECT_EQ(settings.selected, 0);
    EXPECT_EQ(station.utc_offset, 0);
    EXPECT_EQ(element_table.next_slot, 1);
    EXPECT_EQ(sim_clock.year, 0);
    EXPECT_EQ(pass_result.elevation, 0.0);
    EXPECT_EQ(two_pi, 0.0);
    EXPECT_EQ(flattening, 298.16);
    EXPECT_EQ(streams.out, stdout);
    EXPECT_EQ(page_state().lines_left, 0);
    EXPECT_EQ(page_state().header_day, 0);
    EXPECT_EQ(local_clock_source, &read_system_local_clock);
    EXPECT_EQ(month_length[2], 28);
    EXPECT_FALSE(terminal_active());
    std::fclose(sink);
}

// The table's orbit model is part of what a run leaves behind: after
// reset_program the rows are the secular model's again. A set without a
// drag term tells them apart (SGP4 refuses it, the secular model takes it).
TEST(ResetProgram, PutsTheTablesOrbitModelBackToSecular) {
    using namespace vistrak;
    const auto set_up = [] {
        station.latitude = 52.0;
        station.longitude = 0.0;
        setup_station();
        build_sidereal_table();
        ElementSet& set = element_table.sets[1];
        set.epoch_year = 126;
        set.epoch_day = 355.5;
        set.inclination = 51.6;
        set.eccentricity = 0.0005;
        set.mean_motion = 15.5;
        set.has_drag_term = false;
        element_table.next_slot = 2;
        settings.realtime = 0;
        sim_clock = Clock{2026, 12, 22, 12, 0, 0};
    };
    reset_program();
    set_up();
    set_table_model(OrbitModel::sgp4);
    EXPECT_EQ(compute_table_pass(1), ModelStatus::no_drag_term);

    reset_program();
    set_up();
    EXPECT_EQ(compute_table_pass(1), ModelStatus::ok);
    reset_program();
}

}  // namespace
