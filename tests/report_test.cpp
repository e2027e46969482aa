// Pass report: header and row layout, pages of 20 rows and at a change of
// day, the only-in-view filter, the page prompt and its answers.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console_session.h"

namespace vistrak::testing {
namespace {

// Texts below are the header and row formats applied by hand to the
// station, clock and pass values that the fixture sets.
const std::string prompt = "\n-- [ENTER] to continue, M for menu -- ";

std::string header(const char* date) {
    return std::string(
               "\nFor     HOME, at  52.100 Latitude,  -4.250 Longitude,  120.00 M Altitude") +
           "\nSatellite   Az  El RngKm AltKm   Lat  Long  Orbit   Ph  Beacon " + date + "\n";
}
const std::string header_jan5 = header("05-Jan-88");

// az 123.4, el 45.6, range 1234.4, radius 7178.4 (800.24 above 6378.16),
// lat 12.34, lon 300.04 W, orbit 1234, phase 200, beacon 145.81 at 03:07:09.
const std::string row_high =
    "AO-10      123  46  1234   800  12.3 300.0   1234  200 145.810  03:07:09\n";

std::string repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

class Report : public ConsoleSession {
  protected:
    void set_up_case() override {
        std::snprintf(station.id, sizeof station.id, "HOME");
        station.latitude = 52.1;
        station.longitude = -4.25;
        station.height_m = 120.0;
        slot_ = static_cast<std::int16_t>(add_set("AO-10", 145.81));
        pass_result.azimuth = 123.4;
        pass_result.elevation = 45.6;
        pass_result.range_km = 1234.4;
        pass_result.radius_km = 7178.4;
        pass_result.sub_lat = 12.34;
        pass_result.sub_lon = 300.04;
        pass_result.orbit_number = 1234.0;
        pass_result.phase = 200.0;
    }

    // Prints `count` rows, each expected to let the run go on.
    void print_rows(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(print_pass_line(slot_), Flow::go_on) << "row " << i + 1;
    }

    std::int16_t slot_ = 0;
};

TEST_F(Report, HeaderAndRowLayout) {
    settings.paged = 0;
    int second = add_set("OSCAR-13X", 29.4);
    print_rows(1);
    // Rounding to the nearest, a full 9-character name, a negative
    // elevation and latitude, an altitude of a geostationary radius.
    pass_result = PassResult{};
    pass_result.azimuth = 359.7;
    pass_result.elevation = -12.6;
    pass_result.range_km = 10234.6;
    pass_result.radius_km = 42164.0;  // 35785.84 above 6378.16
    pass_result.sub_lat = -45.26;
    pass_result.sub_lon = 0.04;
    pass_result.orbit_number = 123456.0;
    pass_result.phase = 7.0;
    EXPECT_EQ(print_pass_line(static_cast<std::int16_t>(second)), Flow::go_on);
    EXPECT_EQ(out_text(),
              header_jan5 + row_high +
                  "OSCAR-13X  360 -13 10235 35786 -45.3   0.0 123456    7  29.400  03:07:09\n");
    EXPECT_EQ(err_text(), "");
}

TEST_F(Report, PromptComesBeforeTheFirstHeader) {
    share_out_and_err();
    answers("\n");
    print_rows(2);
    EXPECT_EQ(out_text(), prompt + header_jan5 + row_high + row_high);
}

TEST_F(Report, TableIsFlushedBeforeEveryPrompt) {
    // As with 2>&1: a second, unbuffered stream on the same open file as
    // the table, so every prompt lands where it is written.
    std::FILE* err_on_out = fdopen(dup(fileno(out_)), "w");
    ASSERT_NE(err_on_out, nullptr);
    std::setvbuf(err_on_out, nullptr, _IONBF, 0);
    streams.err = err_on_out;
    answers("\n\n");
    print_rows(21);
    std::fclose(err_on_out);
    EXPECT_EQ(out_text(),
              prompt + header_jan5 + repeat(row_high, 20) + prompt + header_jan5 + row_high);
}

TEST_F(Report, PageOfTwentyRowsInPagedAndContinuousOutput) {
    for (int paged : {1, 0}) {
        SCOPED_TRACE(paged ? "paged" : "continuous");
        fresh_case();
        settings.paged = static_cast<std::int16_t>(paged);
        answers(paged ? "\n\n\n" : "");  // continuous output must read nothing
        print_rows(41);
        EXPECT_EQ(out_text(),
                  repeat(header_jan5 + repeat(row_high, 20), 2) + header_jan5 + row_high);
        EXPECT_EQ(err_text(), paged ? repeat(prompt, 3) : "");
        EXPECT_EQ(page_state().lines_left, 19);
        EXPECT_EQ(page_state().header_day, 5);
    }
}

TEST_F(Report, ChangeOfDayOpensAPageAndRestartsTheCount) {
    settings.paged = 0;
    print_rows(5);
    sim_clock.day = 6;
    print_rows(21);
    // Day 6 opened a page at the 6th row: 20 rows on it, the 21st opens the next.
    EXPECT_EQ(out_text(), header_jan5 + repeat(row_high, 5) + header("06-Jan-88") +
                              repeat(row_high, 20) + header("06-Jan-88") + row_high);
}

TEST_F(Report, SameDayOfAnotherMonthOpensNoPage) {
    settings.paged = 0;
    print_rows(3);
    sim_clock.month = 2;
    print_rows(1);
    EXPECT_EQ(out_text(), header_jan5 + repeat(row_high, 4));
}

TEST_F(Report, OnlyInViewSkipsRowsBelowTheHorizonWithoutCountingThem) {
    settings.paged = 0;
    settings.only_in_view = 1;
    struct Case {
        double elevation;
        bool printed;
    };
    const Case cases[] = {{-0.1, false}, {0.0, true}, {-30.0, false}, {3.2, true}, {-1e-9, false}};
    std::string expected = header_jan5;
    for (const Case& c : cases) {
        pass_result.elevation = c.elevation;
        print_rows(1);
        if (c.printed)
            expected +=
                c.elevation == 0.0
                    ? "AO-10      123   0  1234   800  12.3 300.0   1234  200 145.810  03:07:09\n"
                    : "AO-10      123   3  1234   800  12.3 300.0   1234  200 145.810  03:07:09\n";
    }
    EXPECT_EQ(out_text(), expected);
    EXPECT_EQ(page_state().lines_left, 18);  // two rows printed on the page
}

TEST_F(Report, NothingAtAllWhenNoSatelliteIsInView) {
    settings.only_in_view = 1;
    pass_result.elevation = -5.0;
    answers("");  // a prompt would meet the end of input and quit
    print_rows(30);
    EXPECT_EQ(out_text(), "");
    EXPECT_EQ(err_text(), "");
    EXPECT_EQ(page_state().lines_left, 0);
    EXPECT_EQ(page_state().header_day, 0);
}

TEST_F(Report, ChangeOfDayBelowTheHorizonShowsAtTheNextPrintedRow) {
    settings.paged = 0;
    settings.only_in_view = 1;
    print_rows(1);
    sim_clock.day = 6;
    pass_result.elevation = -2.0;
    print_rows(1);
    EXPECT_EQ(page_state().header_day, 5);
    pass_result.elevation = 45.6;
    print_rows(1);
    EXPECT_EQ(out_text(), header_jan5 + row_high + header("06-Jan-88") + row_high);
}

TEST_F(Report, AnswersThatOpenTheMenu) {
    for (const char* answer : {"M\n", "m\n", "menu\n", "Menu please\n"}) {
        SCOPED_TRACE(answer);
        fresh_case();
        answers(std::string(answer) + "\n");  // the menu is left with ENTER
        EXPECT_EQ(print_pass_line(slot_), Flow::go_on);
        EXPECT_EQ(out_text(), "");
        EXPECT_EQ(err_text(), prompt + default_screen + menu_leave);
        EXPECT_EQ(page_state().lines_left, 19);
        EXPECT_EQ(page_state().header_day, 5);
        // The page counts as open: the next row comes under no new header.
        print_rows(1);
        EXPECT_EQ(out_text(), row_high);
    }
}

TEST_F(Report, AnswersThatPrintTheHeaderAndRow) {
    // " m" begins with a blank; "x" has no line end (the last line of input).
    for (const char* answer : {"\n", "x\n", " m\n", "X\n", "x"}) {
        SCOPED_TRACE(answer);
        fresh_case();
        answers(answer);
        EXPECT_EQ(print_pass_line(slot_), Flow::go_on);
        EXPECT_EQ(out_text(), header_jan5 + row_high);
        EXPECT_EQ(err_text(), prompt);
    }
}

TEST_F(Report, EndOfInputAtThePromptEndsTheSession) {
    answers("");
    EXPECT_EQ(print_pass_line(slot_), Flow::quit);
    EXPECT_EQ(out_text(), "");
    EXPECT_EQ(err_text(), prompt + closing);
}

TEST_F(Report, QuitFromTheMenuOfThePrompt) {
    answers("m\n0\n");
    EXPECT_EQ(print_pass_line(slot_), Flow::quit);
    EXPECT_EQ(out_text(), "");
    EXPECT_EQ(err_text(), prompt + default_screen + closing);
}

TEST_F(Report, PromptReadsAtMost79CharactersOfALine) {
    // The first 79 characters are one answer; the "m" after them is the next.
    answers(std::string(79, 'x') + "m\n\n");
    print_rows(1);
    page_state().lines_left = 0;
    print_rows(1);
    EXPECT_EQ(out_text(), header_jan5 + row_high);
    EXPECT_EQ(err_text(), prompt + prompt + default_screen + menu_leave);
}

}  // namespace
}  // namespace vistrak::testing
