// Settings menu: the screen, each command's texts and settings, the
// prediction start questions, the satellite lists, and the end of input.
#include <string>

#include "console_session.h"

namespace vistrak::testing {
namespace {

// Question texts with their brackets filled in by hand.
std::string date_question(const char* bracket) {
    return std::string("\n\n\nEnter start day, month & year [ENTER = ") + bracket +
           " ] (dd/mm/yy) : ";
}
std::string time_question(const char* bracket) {
    return std::string("\nEnter start hour & minute      [ENTER = ") + bracket +
           " ]      (hh:mm) : ";
}
// The bracket must arrive already padded to at least three columns, as in " 10".
std::string step_question(const char* bracket3) {
    return std::string("\nEnter number of minutes to increment  [ENTER = ") + bracket3 +
           " ]         : ";
}
std::string select_question(const char* bracket) {
    return std::string("\n\n\t\tSelect satelite by number [ENTER = ") + bracket + "] : ";
}
const std::string month_message = "Months run from 1 to 12.\n";
const std::string hit_enter = "\n\n\tHit [ENTER] to continue : ";
const std::string select_intro = "\n\nSelect from the following list :\n\n";
const std::string listing_intro =
    "\n\nSelect from the following list to display current element data:\n\n";
// The numbers are the slots, and 0 stands for all sets. The names and their order must match
// load_three_sets.
const std::string three_sets =
    "\t\t 0 = All the following\n\t\t 1 = AO-10\n\t\t 2 = UO-11\n\t\t 3 = ISS\n";

// The first four texts are the current settings, padded to 16 columns; the last four are what the
// commands would switch to. So one switched setting changes two places of the screen.
const std::string prediction_screen =
    menu_screen("prediction      ", "all calculations", "all satelites   ", "paged           ",
                "realtime", "when in view", "satelite of interest", "continuous");

// Standard output of one listed set as the fixture loads it: epoch year
// 126, every real value 0, the name right-aligned in 9 columns.
std::string listing(const char* name9) {
    // Eight blanks and twelve characters fill the 20 columns of a real value.
    const char* zero = "        0.0000000000\n";
    return std::string("\n") + "Name                : " + name9 + "\n" +
           "Epoch year          :      2026\n" + "Epoch day           : " + zero +
           "Epoch orbit         : " + zero + "Inclination         : " + zero +
           "RAAN                : " + zero + "Eccentricity        : " + zero +
           "Argument of perigee : " + zero + "Mean anomoly        : " + zero +
           "Mean motion         : " + zero + "Decay rate          : " + zero +
           "Beacon frequency    : " + zero + "\n";
}

// Each test hands over a whole session as one script, one line for each question, and then
// compares the collected output. Prompts, screens and messages are expected in err_text, element
// listings in out_text. A new question in the menu therefore needs one more line in the scripts
// that pass it.
class Menu : public ConsoleSession {
  protected:
    void load_three_sets() {
        add_set("AO-10");
        add_set("UO-11");
        add_set("ISS");
    }

    // Runs the menu on the answers; expects it to be left, not quit.
    void run(const std::string& script) {
        answers(script);
        // A failed ASSERT returns from this helper alone; the calling test goes on with its own
        // checks.
        ASSERT_EQ(run_menu(), Flow::go_on);
    }

    // A failure here is reported at these lines and not at the caller, so tests that loop over
    // cases set a SCOPED_TRACE to tell which answer was meant.
    void expect_clock(int year, int month, int day, int hour, int minute, int second) {
        EXPECT_EQ(sim_clock.year, year);
        EXPECT_EQ(sim_clock.month, month);
        EXPECT_EQ(sim_clock.day, day);
        EXPECT_EQ(sim_clock.hour, hour);
        EXPECT_EQ(sim_clock.minute, minute);
        EXPECT_EQ(sim_clock.second, second);
    }
};

TEST_F(Menu, AnswersThatLeaveTheMenu) {
    // Only a first character other than 0 to 5 leaves; " 1" begins with a blank.
    for (const char* answer : {"\n", "6\n", "x\n", " 1\n", "9"}) {
        SCOPED_TRACE(answer);
        // The whole text is compared below, so each case has to start with empty output and the
        // default settings. The last answer, "9", has no line end and is still taken as an answer.
        fresh_case();
        run(answer);
        EXPECT_EQ(err_text(), default_screen + menu_leave);
        EXPECT_EQ(out_text(), "");
        // These are the defaults that fresh_case gives; an answer that leaves the menu must change
        // none of them.
        EXPECT_EQ(settings.realtime, 1);
        EXPECT_EQ(settings.only_in_view, 0);
        EXPECT_EQ(settings.selected, 0);
        EXPECT_EQ(settings.paged, 1);
        EXPECT_EQ(settings.step_minutes, 10);
    }
}

TEST_F(Menu, QuitWritesTheClosingText) {
    answers("0\n");
    // Command 0 returns Flow::quit and writes the closing text in place of the text for leaving
    // the menu.
    EXPECT_EQ(run_menu(), Flow::quit);
    EXPECT_EQ(err_text(), default_screen + closing);
}

TEST_F(Menu, PrintFilterSwitchesBothWaysAndLeavingNotesIt) {
    // Three switches take only_in_view from 0 to 1, 0 and 1 again, so the menu is left with the
    // filter on. That is when the note about an empty display is written; leaving with the filter
    // off, as in the tests above, gives none.
    run("2\n2\n2\n\n");
    const std::string in_view_screen =
        menu_screen("realtime        ", "when in view    ", "all satelites   ", "paged           ",
                    "prediction", "all calculations", "satelite of interest", "continuous");
    const std::string to_in_view = "\n\nWill show data for satelites only when in view . . .\n";
    const std::string to_all = "\n\nWill show all calculated data.\n";
    EXPECT_EQ(err_text(), default_screen + to_in_view + in_view_screen + to_all + default_screen +
                              to_in_view + in_view_screen +
                              "\nNOTE: There will be NOTHING displayed when none are in view!\n" +
                              menu_leave);
    EXPECT_EQ(settings.only_in_view, 1);
}

TEST_F(Menu, OutputModeSwitchesBothWays) {
    // Two switches bring the setting back to paged, so the last screen must equal the default one
    // again.
    run("5\n5\n\n");
    const std::string continuous_screen =
        menu_screen("realtime        ", "all calculations", "all satelites   ", "continuous      ",
                    "prediction", "when in view", "satelite of interest", "paged");
    EXPECT_EQ(err_text(), default_screen + "\n\nOutput mode changed to continuous output\n" +
                              continuous_screen + "\n\nOutput mode changed to paged output\n" +
                              default_screen + menu_leave);
    EXPECT_EQ(settings.paged, 1);
}

TEST_F(Menu, PredictionWithEnterKeepsTheClockAndStepAndZeroesTheSeconds) {
    // The five lines are the command, an ENTER each for date, time and step, and the ENTER that
    // leaves the menu.
    run("1\n\n\n\n\n");
    EXPECT_EQ(err_text(), default_screen + date_question("05/01/88") + time_question("03:07") +
                              step_question(" 10") + prediction_screen + menu_leave);
    EXPECT_EQ(settings.realtime, 0);
    EXPECT_EQ(settings.step_minutes, 10);
    // The clock starts at 03:07:09. A completed prediction start sets the seconds to 0 even when
    // all the questions are answered with ENTER.
    expect_clock(1988, 1, 5, 3, 7, 0);
}

TEST_F(Menu, FirstCharacterAloneChoosesTheCommand) {
    run("12\n\n\n\n\n");  // command 1, not 12
    EXPECT_EQ(settings.realtime, 0);
}

TEST_F(Menu, DateAnswers) {
    struct Case {
        const char* answer;
        int day, month, year;
    };
    // From 5 January 1988.
    const Case cases[] = {
        {"1/2/88", 1, 2, 1988},     {"1/2/1988", 1, 2, 1988},   {"1/2/126", 1, 2, 2026},
        {"1/2/2026", 1, 2, 2026},   {"15", 15, 1, 1988},        {"1.2.88", 1, 1, 1988},
        {" 7 / 3", 7, 1, 1988},     {"7/ 3/ 90", 7, 3, 1990},   {"1/2/20261", 1, 2, 2026},
        {"40000/2/88", 5, 1, 1988}, {"1/40000/88", 1, 1, 1988}, {"1/2/40000", 1, 2, 4000},
        {"x", 5, 1, 1988},          {"31/12", 31, 12, 1988},    {"1/2/-5", 1, 2, 1895},
    };
    // An answer is taken from the left as far as it can be read, and the parts after that keep the
    // clock's values. "1.2.88" gives just the day, and " 7 / 3" ends at the blank before the
    // slash, while blanks after a slash do no harm. 40000 is not taken as day or month. A year is
    // cut to four characters, so 20261 becomes 2026 and 40000 becomes 4000, and -5 counts from
    // 1900 to 1895.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        // After the date come one ENTER for the time, one for the step and one to leave the menu.
        run(std::string("1\n") + c.answer + "\n\n\n\n");
        EXPECT_EQ(err_text(), default_screen + date_question("05/01/88") + time_question("03:07") +
                                  step_question(" 10") + prediction_screen + menu_leave);
        expect_clock(c.year, c.month, c.day, 3, 7, 0);
    }
}

// Years of one or two digits as in a two-line element set (57..99 are the
// 1900s, 0..56 the 2000s); three and four digits as the bracket shows them.
TEST_F(Menu, TwoDigitYearsFollowTheElementSetConvention) {
    struct Case {
        const char* answer;
        int year;
    };
    const Case cases[] = {
        {"23/12/26", 2026}, {"1/2/56", 2056},  {"1/2/57", 1957},  {"1/2/99", 1999},
        {"1/2/0", 2000},    {"1/2/00", 2000},  {"1/2/5", 2005},   {"1/2/05", 2005},
        {"1/2/126", 2026},  {"1/2/099", 1999}, {"1/2/056", 1956}, {"1/2/2026", 2026},
        {"1/2/1957", 1957}, {"1/2/ 26", 2026}, {"1/2/26x", 2026}, {"1/2/20261", 2026},
    };
    // The number of digits decides, not the value alone: "56" is 2056 but "056" is 1900 + 56 =
    // 1956. A blank before the digits does not count as one, so " 26" is 2026, and neither does a
    // letter after them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        run(std::string("1\n") + c.answer + "\n\n\n\n");
        EXPECT_EQ(sim_clock.year, c.year);
        EXPECT_EQ(err_text(), default_screen + date_question("05/01/88") + time_question("03:07") +
                                  step_question(" 10") + prediction_screen + menu_leave);
    }
}

// A day outside its month, in the year the answer gives, is refused with one
// line and the question asked again; the ENTER after it keeps 5 January
// 1988. A day of 0 typed alone is kept.
TEST_F(Menu, DaysOutsideTheirMonthAreAskedAgain) {
    struct Case {
        const char* answer;
        const char* message;  // nullptr: accepted
        int day, month, year;
    };
    // 2028 and 1988 are leap years and 2026 is not. "30/2" gives no year, so February is measured
    // in the clock's 1988 and has 29 days. A day of 0 is refused once a month is given with it,
    // while "0" alone goes into the clock as day 0.
    const Case cases[] = {
        {"31/02/2026", "Days of Feb 2026 run from 1 to 28.\n", 5, 1, 1988},
        {"29/2/2026", "Days of Feb 2026 run from 1 to 28.\n", 5, 1, 1988},
        {"29/2/28", nullptr, 29, 2, 2028},
        {"29/2/88", nullptr, 29, 2, 1988},
        {"30/2", "Days of Feb 1988 run from 1 to 29.\n", 5, 1, 1988},
        {"31/4/2026", "Days of Apr 2026 run from 1 to 30.\n", 5, 1, 1988},
        {"31/12/26", nullptr, 31, 12, 2026},
        {"0/3/2026", "Days of Mar 2026 run from 1 to 31.\n", 5, 1, 1988},
        {"32", "Days of Jan 1988 run from 1 to 31.\n", 5, 1, 1988},
        {"-1", "Days of Jan 1988 run from 1 to 31.\n", 5, 1, 1988},
        {"0", nullptr, 0, 1, 1988},
        {"31", nullptr, 31, 1, 1988},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        // This script has one ENTER more than an accepted date needs. After a refusal it answers
        // the repeated question; after an accepted date it stays unread, because the menu has been
        // left by then.
        run(std::string("1\n") + c.answer + "\n\n\n\n\n");
        const std::string ask = date_question("05/01/88");
        // A refusal is the message and then the same question with the same bracket, which shows
        // that nothing of the refused answer has reached the clock.
        const std::string refusal = c.message != nullptr ? c.message + ask : "";
        EXPECT_EQ(err_text(), default_screen + ask + refusal + time_question("03:07") +
                                  step_question(" 10") + prediction_screen + menu_leave);
        expect_clock(c.year, c.month, c.day, 3, 7, 0);
    }
}

TEST_F(Menu, HoursAndMinutesOutOfRangeAreAskedAgain) {
    struct Case {
        const char* answer;
        const char* message;  // nullptr: accepted
        int hour, minute;
    };
    // "1830" without a colon is read as the hour 1830. In "25:70" both parts are wrong and just
    // the hour is named, so the hour is checked first. "12:60" leaves 03:07 and not 12:07: a
    // refused answer is dropped as a whole.
    const Case cases[] = {
        {"1830", "Hours run from 0 to 23.\n", 3, 7},
        {"24:00", "Hours run from 0 to 23.\n", 3, 7},
        {"-1:30", "Hours run from 0 to 23.\n", 3, 7},
        {"12:60", "Minutes run from 0 to 59.\n", 3, 7},
        {"12:-1", "Minutes run from 0 to 59.\n", 3, 7},
        {"25:70", "Hours run from 0 to 23.\n", 3, 7},
        {"23:59", nullptr, 23, 59},
        {"0:0", nullptr, 0, 0},
        {"18", nullptr, 18, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        // The date is passed with ENTER. The last ENTER is needed only after a refusal and is
        // otherwise left unread.
        run(std::string("1\n\n") + c.answer + "\n\n\n\n");
        const std::string ask = time_question("03:07");
        const std::string refusal = c.message != nullptr ? c.message + ask : "";
        EXPECT_EQ(err_text(), default_screen + date_question("05/01/88") + ask + refusal +
                                  step_question(" 10") + prediction_screen + menu_leave);
        expect_clock(1988, 1, 5, c.hour, c.minute, 0);
    }
}

TEST_F(Menu, DateBracketShowsTheYearLess1900) {
    // The fields run from year to second. The bracket shows 2026 - 1900 = 126, three digits where
    // the prompt says yy.
    sim_clock = Clock{2026, 12, 22, 23, 5, 30};
    run("1\n\n\n\n\n");
    EXPECT_EQ(err_text(), default_screen + date_question("22/12/126") + time_question("23:05") +
                              step_question(" 10") + prediction_screen + menu_leave);
}

TEST_F(Menu, YearBelow1900CountsFrom1900WhateverTheAnswer) {
    // A year below 1900 gets 1900 added even though ENTER changes nothing else: 88 becomes 1988.
    sim_clock.year = 88;
    run("1\n\n\n\n\n");
    EXPECT_EQ(sim_clock.year, 1988);
}

TEST_F(Menu, MonthOutsideOneToTwelveIsAskedAgainAndChangesNothing) {
    // Months 0 and 13 are the nearest values outside the range. Their day 9 and year 89 must be
    // dropped too, or the repeated question would show 09 or 89 in its bracket.
    run("1\n9/0/89\n9/13/89\n\n\n\n\n");
    const std::string ask = date_question("05/01/88");
    // After the two refusals and an ENTER the clock is still 5 January 1988.
    EXPECT_EQ(err_text(), default_screen + ask + month_message + ask + month_message + ask +
                              time_question("03:07") + step_question(" 10") + prediction_screen +
                              menu_leave);
    expect_clock(1988, 1, 5, 3, 7, 0);
}

TEST_F(Menu, MonthRefusedThenAccepted) {
    // The date accepted after the refusal is 2 March 1989, day first, and its two-digit year falls
    // in 57 to 99.
    run("1\n9/13/89\n2/3/89\n\n\n\n");
    const std::string ask = date_question("05/01/88");
    EXPECT_EQ(err_text(), default_screen + ask + month_message + ask + time_question("03:07") +
                              step_question(" 10") + prediction_screen + menu_leave);
    expect_clock(1989, 3, 2, 3, 7, 0);
}

TEST_F(Menu, TimeAnswers) {
    struct Case {
        const char* answer;
        int hour, minute;
    };
    // From 03:07. An hour or minute out of range is asked again, and the
    // ENTER that follows keeps 03:07.
    const Case cases[] = {{"4:30", 4, 30},   {"25:70", 3, 7}, {"4", 4, 7},    {"70000:5", 3, 7},
                          {"4:70000", 4, 7}, {":30", 3, 7},   {"4.30", 4, 7}, {" 4: 30", 4, 30}};
    // As with dates, reading stops at the first character that does not fit: "4.30" gives the hour
    // 4 and keeps minute 7, and ":30" has no hour and so changes nothing. Blanks before either
    // number are skipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        run(std::string("1\n\n") + c.answer + "\n\n\n\n");  // one ENTER more after a refusal
        expect_clock(1988, 1, 5, c.hour, c.minute, 0);
    }
}

TEST_F(Menu, StepAnswers) {
    struct Case {
        const char* answer;
        int step;
    };
    // "x" holds no number and keeps 10 without a second question. Text after a number is ignored,
    // so "  20 min" gives 20. 99999 is refused, and the ENTER after it keeps 10.
    const Case cases[] = {{"15", 15}, {"x", 10}, {"99999", 10}, {"  20 min", 20}, {"1440", 1440}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        run(std::string("1\n\n\n") + c.answer + "\n\n\n");  // one ENTER more after a refusal
        EXPECT_EQ(settings.step_minutes, c.step);
    }
}

// A step beyond its 16 bits is said in one line and asked again; the step
// keeps its value until an answer fits.
TEST_F(Menu, StepsBeyondSixteenBitsAreAskedAgain) {
    struct Case {
        const char* answer;
        bool refused;
        int step;
    };
    // 32767 and -32768 are the ends of a signed 16-bit number, and 32768 and -32769 the first
    // values beyond them. Cut to 16 bits, 100000 would turn into -31072 and -32769 into 32767, so
    // the number has to be checked before it is stored. Negative steps within the range are
    // accepted.
    const Case cases[] = {
        {"100000", true, 10},      {"33335", true, 10},   {"32768", true, 10},
        {"-32769", true, 10},      {" +40000", true, 10}, {"32767", false, 32767},
        {"-32768", false, -32768}, {"x", false, 10},      {"", false, 10},
    };
    const std::string ask = step_question(" 10");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        run(std::string("1\n\n\n") + c.answer + "\n\n\n");  // one ENTER more after a refusal
        // Just the step question is repeated after a refusal; the date and time already answered
        // are not asked again.
        const std::string refusal =
            c.refused ? "Steps run from -32768 to 32767 minutes.\n" + ask : "";
        EXPECT_EQ(err_text(), default_screen + date_question("05/01/88") + time_question("03:07") +
                                  ask + refusal + prediction_screen + menu_leave);
        EXPECT_EQ(settings.step_minutes, c.step);
    }
}

TEST_F(Menu, StepBracketWidensForFourDigits) {
    settings.step_minutes = 1440;
    run("1\n\n\n\n\n");
    // Three columns are the least width of the bracket, not a limit: 10 is padded to " 10", and
    // 1440 is shown whole in four.
    EXPECT_NE(err_text().find(step_question("1440")), std::string::npos);
}

// A constant reading in place of the computer's clock, so that the expected time can be written
// down. It takes no arguments and returns a DateTime because it is assigned to local_clock_source.
DateTime fixed_local_reading() { return DateTime{2026, 12, 22, 3, 4, 5}; }

TEST_F(Menu, BackToRealtimeReadsTheComputersClock) {
    // Command 1 switches to whichever mode is not set, so the test has to begin in prediction mode
    // to get back to realtime.
    settings.realtime = 0;
    station.utc_offset = 2;
    local_clock_source = fixed_local_reading;
    // Two lines are enough, the command and the ENTER that leaves: going back to realtime asks for
    // no date, time or step.
    run("1\n\n");
    EXPECT_EQ(err_text(),
              prediction_screen + "\n\nRunning in realtime . . .\n" + default_screen + menu_leave);
    EXPECT_EQ(settings.realtime, 1);
    // The offset moves just the hour here, as 3 + 2 = 5 stays within the day. The seconds come
    // from the reading and are not set to 0 as they are for a prediction.
    expect_clock(2026, 12, 22, 5, 4, 5);  // local hour 3 + offset 2
}

TEST_F(Menu, ChooseOneSatelliteAfterNumbersOutOfRange) {
    load_three_sets();
    // 4 and -1 are out of range and stay in the bracket; ENTER keeps -1.
    run("3\n4\n-1\n\n2\n\n");
    const std::string uo11_screen =
        menu_screen("realtime        ", "all calculations", "UO-11           ", "paged           ",
                    "prediction", "when in view", "all satelites", "continuous");
    // The introduction is written once, and the list again before each repeated question.
    EXPECT_EQ(err_text(), default_screen + select_intro + three_sets + select_question("0") +
                              three_sets + select_question("4") + three_sets +
                              select_question("-1") + three_sets + select_question("-1") +
                              uo11_screen + menu_leave);
    EXPECT_EQ(settings.selected, 2);
}

TEST_F(Menu, ChooseAcceptsZeroToTheLastSlot) {
    struct Case {
        const char* answer;
        int selected;
    };
    // With three sets loaded, 0 to 3 are valid. 99999 and "x" leave the selection at 0, which is
    // valid too, so they end the question instead of repeating it as 4 does in the test above.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"3", 3}, {"99999", 0}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh_case();
        load_three_sets();
        run(std::string("3\n") + c.answer + "\n\n");
        EXPECT_EQ(settings.selected, c.selected);
        // One list only: each of these answers ends the question.
        std::string err = err_text();
        // Equal first and last positions mean that the list does not stand in the output twice.
        EXPECT_EQ(err.find(three_sets), err.rfind(three_sets));
    }
}

TEST_F(Menu, ChooseWhileOneIsSelectedGoesBackToAllWithoutAList) {
    load_three_sets();
    settings.selected = 3;
    // With a satellite selected, command 3 sets the selection to 0 and asks nothing, so the next
    // line already answers the menu screen.
    run("3\n\n");
    const std::string iss_screen =
        menu_screen("realtime        ", "all calculations", "ISS             ", "paged           ",
                    "prediction", "when in view", "all satelites", "continuous");
    EXPECT_EQ(err_text(),
              iss_screen + "\n\nShow data for all satelites.\n" + default_screen + menu_leave);
    EXPECT_EQ(settings.selected, 0);
}

TEST_F(Menu, ListingOfAllSetsAfterANumberOutOfRange) {
    load_three_sets();
    // 7 is out of range and, unlike in command 3, does not stay in the bracket: it shows 0 again.
    // The first ENTER then takes 0 for all sets, the second passes the wait after the listing, and
    // the third leaves the menu.
    run("4\n7\n\n\n\n");
    EXPECT_EQ(err_text(), default_screen + listing_intro + three_sets + select_question("0") +
                              three_sets + select_question("0") + hit_enter + default_screen +
                              menu_leave);
    // The sets follow each other in slot order, each name padded by hand to 9 columns.
    EXPECT_EQ(out_text(), listing("    AO-10") + listing("    UO-11") + listing("      ISS"));
}

TEST_F(Menu, ListingOfOneSet) {
    load_three_sets();
    // The wait after the listing takes any line, so "ignored" has the same effect as ENTER there.
    run("4\n2\nignored\n\n");
    EXPECT_EQ(err_text(), default_screen + listing_intro + three_sets + select_question("0") +
                              hit_enter + default_screen + menu_leave);
    EXPECT_EQ(out_text(), listing("    UO-11"));
}

TEST_F(Menu, ListingWithNoSetLoadedAcceptsOnlyZero) {
    // With no set loaded, even 1 is out of range. The ENTER after it takes 0, and listing all of
    // no sets writes nothing to the standard output.
    run("4\n1\n\n\n\n");
    const std::string only_zero = "\t\t 0 = All the following\n";
    EXPECT_EQ(err_text(), default_screen + listing_intro + only_zero + select_question("0") +
                              only_zero + select_question("0") + hit_enter + default_screen +
                              menu_leave);
    EXPECT_EQ(out_text(), "");
}

TEST_F(Menu, EndOfInputAtEveryQuestionEndsTheSession) {
    struct Case {
        const char* script;
        const char* last_question_tail;  // what stands right before the closing text
    };
    // Each script runs out at a different question, and the text of that question must stand right
    // before the closing text. In "5" the missing line end does not lose the command: the mode is
    // switched and the input ends at the next screen.
    const Case cases[] = {
        {"", "([ENTER] to continue) : "},
        {"1\n", "(dd/mm/yy) : "},
        {"1\n1/13/88\n",
         "Months run from 1 to 12.\n"
         "\n\n\nEnter start day, month & year [ENTER = 05/01/88 ] (dd/mm/yy) : "},
        {"1\n\n", "(hh:mm) : "},
        {"1\n\n\n", "[ENTER =  10 ]         : "},
        {"1\n\n\n\n", "([ENTER] to continue) : "},
        {"3\n", "[ENTER = 0] : "},
        {"3\n9\n", "[ENTER = 9] : "},
        {"4\n", "[ENTER = 0] : "},
        {"4\n\n", "Hit [ENTER] to continue : "},
        {"5", "([ENTER] to continue) : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fresh_case();
        load_three_sets();
        answers(c.script);
        EXPECT_EQ(run_menu(), Flow::quit);
        const std::string expected_end = std::string(c.last_question_tail) + closing;
        const std::string err = err_text();
        // The sizes are unsigned, so without this check an output shorter than the expected end
        // would make the subtraction below wrap round, and substr would throw.
        ASSERT_GE(err.size(), expected_end.size());
        EXPECT_EQ(err.substr(err.size() - expected_end.size()), expected_end);
    }
}

TEST_F(Menu, EndOfInputActsOnlyOnAnswersGiven) {
    load_three_sets();
    answers("5");  // a last line without a line end is an answer
    EXPECT_EQ(run_menu(), Flow::quit);
    EXPECT_EQ(settings.paged, 0);

    // Without a fresh start the second script would begin with the settings and output of the
    // first.
    fresh_case();
    answers("1\n");  // the mode switched, the date question got no answer
    EXPECT_EQ(run_menu(), Flow::quit);
    EXPECT_EQ(settings.realtime, 0);
    // The seconds are still 9: they are set to 0 only after the date question, so a start that was
    // broken off leaves the clock as it was, although the mode has already changed.
    expect_clock(1988, 1, 5, 3, 7, 9);
}

TEST_F(Menu, MenuReadsAtMost84CharactersOfALine) {
    // "5" and 83 more characters are one answer; the second "5" is the next.
    run("5" + std::string(83, 'x') + "5\n\n");
    EXPECT_EQ(settings.paged, 1);
}

}  // namespace
}  // namespace vistrak::testing
