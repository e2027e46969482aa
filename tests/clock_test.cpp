// The simulation clock: stepping in prediction mode, readings in realtime
// mode, carries and borrows onto the calendar, accessors and text forms.
//
// Expected dates come from hand calculation (the cases listed with each
// table) or from the C library's UTC calendar (timegm / gmtime_r), never
// from the clock under test.

#include "clock/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "records/records.h"

namespace {

using coretest::Civil;
using coretest::clock_fields;
using coretest::set_clock;
using coretest::utc_civil;
using coretest::utc_seconds;
using namespace vistrak;

// Exercises the simulation clock by setting global state, calling advance_clock() and comparing
// the resulting calendar fields with dates obtained independently. In prediction mode a start date
// goes into the clock and the step length into settings, and each call moves the clock on from
// where it stands. In realtime mode the date comes from the function held in local_clock_source,
// with station.utc_offset added, so both must be in place before the call. The later groups check
// the month tables, accessors and text buffers, then the free calendar functions under both leap
// rules and the parser of clock text, none of which need the fixture.
class ClockTest : public coretest::CoreTest {};

// A fixed reading of the computer's clock, replaceable per test.
DateTime fixed_reading;
// Hands back whatever fixed_reading holds at the moment of the call, so a test can change the time
// without installing another function.
DateTime read_fixed_reading() { return fixed_reading; }

// Stores the reading first and then makes the clock read it. Calling it again replaces the earlier
// reading, which is how the table and sweep tests feed in one local time after another.
void use_fixed_reading(const Civil& local) {
    fixed_reading =
        DateTime{local.year, local.month, local.day, local.hour, local.minute, local.second};
    local_clock_source = read_fixed_reading;
}

// A reading that moves on by 7 seconds at every call.
int ticking_calls = 0;
// The second is worked out before the counter goes up, so the first call after a reset gives
// 10:00:00 and the next 10:00:07. Nothing carries into the minute here, so the tenth call would
// hand out second 63.
DateTime read_ticking_clock() {
    DateTime r{1988, 5, 5, 10, 0, 0};
    r.second = 7 * ticking_calls;
    ++ticking_calls;
    return r;
}

// Runs exactly one step from a known start. The mode, the step and the start are all written
// before advance_clock(), so nothing left by an earlier case reaches the result.
void step_prediction(const Civil& start, int step_minutes) {
    settings.realtime = 0;
    // The setting is 16 bits wide, so callers must stay within -32768 to 32767; the calendar table
    // uses both ends.
    settings.step_minutes = static_cast<std::int16_t>(step_minutes);
    set_clock(start);
    advance_clock();
}

// ---------------------------------------------------------------------------
// Prediction steps within one day: the forward carry chain's own results.

struct StepCase {
    const char* what;
    Civil start;
    // Minutes, negative for a step backwards. Zero is a valid step: it still clears the seconds
    // and normalises an out-of-range month or day.
    int step_minutes;
    Civil expected;
};

// In the first row 23:55 plus 10 gives minute 65, which becomes 5 and carries an hour; hour 24
// becomes 0 and carries a day; day 32 of December becomes 1 January 1989. The day 0 row expects 1
// March at 12:10, not the last day of February, so a zero day counts as the first of its month.
// The 1900 row expects 29 February, because this calendar makes every fourth year a leap year.
const StepCase chain_steps[] = {
    {"year end", {1988, 12, 31, 23, 55, 0}, 10, {1989, 1, 1, 0, 5, 0}},
    {"28 Feb, leap year", {1988, 2, 28, 23, 50, 0}, 10, {1988, 2, 29, 0, 0, 0}},
    {"28 Feb, common year", {1989, 2, 28, 23, 50, 0}, 10, {1989, 3, 1, 0, 0, 0}},
    {"30 May", {1988, 5, 30, 23, 55, 0}, 10, {1988, 5, 31, 0, 5, 0}},
    {"31 May", {1988, 5, 31, 23, 55, 0}, 10, {1988, 6, 1, 0, 5, 0}},
    {"29 Feb, leap year", {1988, 2, 29, 23, 55, 0}, 10, {1988, 3, 1, 0, 5, 0}},
    {"30 Apr", {1989, 4, 30, 23, 59, 0}, 1, {1989, 5, 1, 0, 0, 0}},
    {"seconds cleared", {1988, 7, 14, 12, 0, 47}, 10, {1988, 7, 14, 12, 10, 0}},
    {"step 0 clears seconds only", {1988, 7, 14, 12, 0, 47}, 0, {1988, 7, 14, 12, 0, 0}},
    {"hour carry", {1988, 7, 14, 12, 59, 0}, 1, {1988, 7, 14, 13, 0, 0}},
    {"one day, leap Feb", {1988, 2, 28, 6, 30, 0}, 1440, {1988, 2, 29, 6, 30, 0}},
    {"one day, year end", {1989, 12, 31, 6, 30, 0}, 1440, {1990, 1, 1, 6, 30, 0}},
    {"one day, 31 Jan", {1990, 1, 31, 0, 0, 0}, 1440, {1990, 2, 1, 0, 0, 0}},
    {"day 0 left by the menu", {1988, 3, 0, 12, 0, 0}, 10, {1988, 3, 1, 12, 10, 0}},
    {"century year is leap", {1900, 2, 28, 23, 50, 0}, 10, {1900, 2, 29, 0, 0, 0}},
    {"2000 is leap", {2000, 2, 28, 23, 50, 0}, 10, {2000, 2, 29, 0, 0, 0}},
};

TEST_F(ClockTest, PredictionStepsWithinADayFollowTheCarryChain) {
    for (const StepCase& c : chain_steps) {
        step_prediction(c.start, c.step_minutes);
        // A failed row does not end the loop, since the next row sets the clock afresh and its
        // result stands on its own.
        EXPECT_EQ(clock_fields(), c.expected)
            << c.what << ": from " << c.start << " step " << c.step_minutes;
    }
}

// ---------------------------------------------------------------------------
// Beyond the chain's exact range: the clock lands on the true calendar.
// Each expected value worked by hand (leap years divisible by 4).

const StepCase calendar_steps[] = {
    {"3 days across the year end", {1988, 12, 30, 10, 0, 0}, 4320, {1989, 1, 2, 10, 0, 0}},
    {"3 days across 29 Feb", {1988, 2, 27, 10, 0, 0}, 4320, {1988, 3, 1, 10, 0, 0}},
    {"3 days across 28 Feb", {1989, 2, 27, 10, 0, 0}, 4320, {1989, 3, 2, 10, 0, 0}},
    {"-10 min across midnight and year", {1989, 1, 1, 0, 5, 0}, -10, {1988, 12, 31, 23, 55, 0}},
    {"-10 min back into 29 Feb", {1988, 3, 1, 0, 5, 0}, -10, {1988, 2, 29, 23, 55, 0}},
    {"-10 min back into 28 Feb", {1989, 3, 1, 0, 0, 0}, -10, {1989, 2, 28, 23, 50, 0}},
    {"-10 min within the hour", {1989, 6, 15, 10, 30, 0}, -10, {1989, 6, 15, 10, 20, 0}},
    {"-10 min across the hour", {1989, 6, 15, 10, 5, 0}, -10, {1989, 6, 15, 9, 55, 0}},
    {"-1440 min back over 1 Mar", {1988, 3, 1, 8, 0, 0}, -1440, {1988, 2, 29, 8, 0, 0}},
    {"1441 min from 23:59", {1988, 2, 29, 23, 59, 0}, 1441, {1988, 3, 2, 0, 0, 0}},
    {"largest step, minute 59", {1988, 12, 20, 23, 59, 0}, 32767, {1989, 1, 12, 18, 6, 0}},
    {"most negative step", {1989, 1, 12, 0, 5, 0}, -32768, {1988, 12, 20, 5, 57, 0}},
    {"month 13 is January next year", {1988, 13, 5, 10, 0, 0}, 0, {1989, 1, 5, 10, 0, 0}},
    {"month 0 is December before", {1988, 0, 5, 10, 0, 0}, 0, {1987, 12, 5, 10, 0, 0}},
    {"month 25 is January two years on", {1988, 25, 5, 10, 0, 0}, 0, {1990, 1, 5, 10, 0, 0}},
    {"month -1 is November before", {1988, -1, 5, 10, 0, 0}, 0, {1987, 11, 5, 10, 0, 0}},
    {"31 Feb 1989 is 3 Mar", {1989, 2, 31, 10, 0, 0}, 0, {1989, 3, 3, 10, 0, 0}},
};

// The extreme rows show the arithmetic. 32767 minutes are 22 days, 18 hours and 7 minutes: 20
// December 23:59 plus 22 days is 11 January 23:59, and the rest leads to 12 January 18:06. Step 0
// rows isolate normalisation: 31 February 1989 runs 3 days past a 28-day month and so becomes 3
// March.
TEST_F(ClockTest, PredictionStepsBeyondADayLandOnTheCalendar) {
    for (const StepCase& c : calendar_steps) {
        step_prediction(c.start, c.step_minutes);
        EXPECT_EQ(clock_fields(), c.expected)
            << c.what << ": from " << c.start << " step " << c.step_minutes;
    }
}

// Repeated steps of one day through a leap year and a common year: every
// date and the time of day against the C library's calendar.
TEST_F(ClockTest, DailyStepsThroughALeapAndACommonYearMatchTheCalendar) {
    // Starting on the last day of 1987 makes the first step land on 1 January 1988, so the run
    // covers both years from their first day.
    const Civil start{1987, 12, 31, 7, 42, 0};
    settings.realtime = 0;
    settings.step_minutes = 1440;
    set_clock(start);
    const std::int64_t start_s = utc_seconds(start);
    // Step 366 reaches 31 December 1988, step 731 reaches 31 December 1989, and the one extra step
    // crosses into 1990.
    for (int k = 1; k <= 366 + 365 + 1; ++k) {
        // The clock is not set again inside the loop, so each step builds on the last and an error
        // would carry forward.
        advance_clock();
        // Counted from the start rather than from the previous expected date, which keeps the
        // reference independent of the clock's own progress.
        const Civil expected = utc_civil(start_s + std::int64_t{k} * 86400);
        // Stops at the first mismatch, because every later date would be wrong for the same
        // reason.
        ASSERT_EQ(clock_fields(), expected) << "after " << k << " daily steps";
    }
}

// Many step sizes, forwards and backwards, each run over a stretch that
// crosses 29 February and a year end, against the C library's calendar.
TEST_F(ClockTest, StepsOfAnySizeAndSignMatchTheCalendar) {
    // The sizes sit just beside an hour (59, 61) and a day (1439, 1441), where a carry is easiest
    // to miss, and include both limits of the 16-bit setting. Zero must stay out of this list, as
    // the step count is found by dividing by the step's size.
    const int steps[] = {1,     10, 59,  61,  1439,  1441,  2880,  4321,  10000,
                         32767, -1, -10, -61, -1440, -1441, -4321, -32768};
    for (int step : steps) {
        // Forward runs begin one minute before midnight, so even a step of 1 changes the date at
        // once. Backward runs begin one minute after midnight in January 1990, late enough for 800
        // days back to reach the autumn of 1987, beyond 29 February 1988.
        const Civil start = step > 0 ? Civil{1987, 12, 20, 23, 59, 0} : Civil{1990, 1, 10, 0, 1, 0};
        settings.realtime = 0;
        settings.step_minutes = static_cast<std::int16_t>(step);
        set_clock(start);
        const std::int64_t start_s = utc_seconds(start);
        // About 800 days, at most 200000 steps.
        const std::int64_t span_minutes = 800LL * 1440;
        // Divides by the size of the step without its sign, so the count is positive both ways.
        // For 32767 that is 1152000 / 32767, or 35 steps.
        std::int64_t count = span_minutes / (step > 0 ? step : -step);
        // Bounds the running time for one-minute steps. Forwards, 200000 minutes are nearly 139
        // days, which from 20 December 1987 still pass the year end and 29 February and reach May
        // 1988.
        if (count > 200000) count = 200000;
        for (std::int64_t k = 1; k <= count; ++k) {
            advance_clock();
            // The step keeps its sign, so the expected time moves back for negative steps. The
            // product is formed in 64 bits because k is.
            const Civil expected = utc_civil(start_s + k * step * 60);
            ASSERT_EQ(clock_fields(), expected) << "step " << step << ", after " << k << " steps";
        }
    }
}

// ---------------------------------------------------------------------------
// Realtime readings: local reading plus the station's whole-hour offset.

struct RealtimeCase {
    const char* what;
    Civil local;
    // Hours added to local time to reach UTC, so 5 belongs to a station five hours behind UTC.
    // This is the opposite of the usual sign for a time zone.
    int utc_offset;
    Civil expected;
};

// In the first row 22:30:15 plus 5 hours is 27:30:15, which is 03:30:15 on the next day and so in
// the next year. Offsets beyond a day must move the date more than once: 2 March 1988 at 01:00
// less 30 hours passes over 1 March and ends on 29 February at 19:00.
const RealtimeCase realtime_cases[] = {
    {"offset 5 across the year end", {1988, 12, 31, 22, 30, 15}, 5, {1989, 1, 1, 3, 30, 15}},
    {"offset 5 into 29 Feb", {1988, 2, 28, 21, 0, 0}, 5, {1988, 2, 29, 2, 0, 0}},
    {"offset 5 into 1 Mar", {1989, 2, 28, 21, 0, 0}, 5, {1989, 3, 1, 2, 0, 0}},
    {"offset 0", {1990, 7, 15, 12, 34, 56}, 0, {1990, 7, 15, 12, 34, 56}},
    {"offset 24", {1988, 12, 31, 23, 0, 0}, 24, {1989, 1, 1, 23, 0, 0}},
    {"offset -2 at 00:30 on 1 January", {1989, 1, 1, 0, 30, 15}, -2, {1988, 12, 31, 22, 30, 15}},
    {"offset -10 back into 29 Feb", {1988, 3, 1, 5, 0, 0}, -10, {1988, 2, 29, 19, 0, 0}},
    {"offset -1 at midnight", {1989, 5, 1, 0, 0, 0}, -1, {1989, 4, 30, 23, 0, 0}},
    {"offset -24", {1989, 1, 1, 10, 0, 0}, -24, {1988, 12, 31, 10, 0, 0}},
    {"offset 30, more than a day", {1988, 12, 31, 20, 0, 0}, 30, {1989, 1, 2, 2, 0, 0}},
    {"offset -30, more than a day", {1988, 3, 2, 1, 0, 0}, -30, {1988, 2, 29, 19, 0, 0}},
};

// Each row sets the reading and the offset before advancing. The clock is first given an unrelated
// 1970 date, so a field that was not replaced would show up in the comparison.
TEST_F(ClockTest, RealtimeAddsTheUtcOffsetAndLandsOnTheUtcDate) {
    settings.realtime = 1;
    settings.step_minutes = 10;  // no part in realtime
    for (const RealtimeCase& c : realtime_cases) {
        use_fixed_reading(c.local);
        station.utc_offset = static_cast<std::int16_t>(c.utc_offset);
        set_clock({1970, 6, 6, 6, 6, 6});  // realtime replaces every field
        advance_clock();
        EXPECT_EQ(clock_fields(), c.expected)
            << c.what << ": local " << c.local << " offset " << c.utc_offset;
    }
}

// Every hour of readings around a year end and the end of February, for
// offsets from -30 to 30 hours, against the C library's calendar.
TEST_F(ClockTest, RealtimeOffsetsSweepMatchesTheCalendar) {
    settings.realtime = 1;
    // Six days from each start span 29 December to 3 January, 26 February to 2 March in the leap
    // year, and 26 February to 3 March in the common year. The odd 17 minutes and 43 seconds show
    // that a whole-hour offset leaves those fields alone.
    const Civil starts[] = {
        {1988, 12, 29, 0, 17, 43}, {1988, 2, 26, 0, 17, 43}, {1989, 2, 26, 0, 17, 43}};
    for (const Civil& start : starts) {
        const std::int64_t start_s = utc_seconds(start);
        for (int hour = 0; hour < 24 * 6; ++hour) {
            const Civil local = utc_civil(start_s + std::int64_t{hour} * 3600);
            use_fixed_reading(local);
            for (int offset = -30; offset <= 30; ++offset) {
                station.utc_offset = static_cast<std::int16_t>(offset);
                // The clock is not reset between offsets. In realtime the result must depend on
                // the reading and the offset alone, so what the previous pass left behind should
                // not matter.
                advance_clock();
                // The local fields are turned into seconds as if they were UTC. That makes adding
                // the offset plain arithmetic and keeps the time zone of the machine running the
                // test out of it.
                const Civil expected = utc_civil(utc_seconds(local) + std::int64_t{offset} * 3600);
                ASSERT_EQ(clock_fields(), expected) << "local " << local << " offset " << offset;
            }
        }
    }
}

TEST_F(ClockTest, RealtimeReadsTheClockSourceAtEveryCall) {
    settings.realtime = 1;
    // The counter is shared by the whole program, so it must be zeroed for the first reading to be
    // 10:00:00.
    ticking_calls = 0;
    local_clock_source = read_ticking_clock;
    advance_clock();
    EXPECT_EQ(clock_fields(), (Civil{1988, 5, 5, 10, 0, 0}));
    advance_clock();
    EXPECT_EQ(clock_fields(), (Civil{1988, 5, 5, 10, 0, 7}));
    // Two advances must cost exactly two readings. A clock that read its source twice in one call
    // could mix fields from different moments.
    EXPECT_EQ(ticking_calls, 2);
}

// ---------------------------------------------------------------------------
// Tables, accessors and texts.

TEST_F(ClockTest, FebruaryLengthFollowsTheYearOfTheLastStep) {
    // The years alternate between the two lengths, so a value left from the previous case would
    // often be caught. 1900 is expected to have 29 days under the every-fourth-year rule.
    struct {
        int year;
        int february_days;
    } const cases[] = {{1988, 29}, {1989, 28}, {1990, 28}, {1900, 29}, {2000, 29}, {2026, 28}};
    // Index 0 belongs to no month and must hold 0. The 0 at index 2 is only a placeholder, as the
    // loop below skips February.
    const int other_months[13] = {0, 31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (const auto& c : cases) {
        // The step is what brings the February entry in line with the year. Ten minutes at noon in
        // mid-June cannot change the year, so the year given is also the year after the step.
        step_prediction({c.year, 6, 15, 12, 0, 0}, 10);
        EXPECT_EQ(month_length[2], c.february_days) << c.year;
        for (int m = 0; m <= 12; ++m) {
            if (m != 2) {
                EXPECT_EQ(month_length[m], other_months[m]) << "month " << m;
            }
        }
    }
}

// Index 0 holds three asterisks, the same mark that the date text shows for a month outside 1 to
// 12.
TEST_F(ClockTest, MonthNamesAreTheThreeLetterAbbreviations) {
    const char* const expected[13] = {"***", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m <= 12; ++m) EXPECT_STREQ(month_name[m], expected[m]) << "month " << m;
}

TEST_F(ClockTest, AccessorsHandOutTheFields) {
    // All six values differ, so an accessor that returned the wrong field could not pass by
    // chance.
    set_clock({1999, 11, 27, 21, 43, 58});
    EXPECT_EQ(clock_second(), 58);
    EXPECT_EQ(clock_minute(), 43);
    EXPECT_EQ(clock_hour(), 21);
    EXPECT_EQ(clock_day(), 27);
    EXPECT_EQ(clock_month(), 11);
    EXPECT_EQ(clock_year_yy(), 99);
    // The year accessor counts from 1900 and does not wrap at the century: 2000 gives 100, not 0,
    // and 2026 gives 126.
    sim_clock.year = 2000;
    EXPECT_EQ(clock_year_yy(), 100);
    sim_clock.year = 2026;
    EXPECT_EQ(clock_year_yy(), 126);
}

// Months outside 1 to 12, up to the 16-bit limits, must print asterisks instead of indexing past
// the name table. The year is printed as years since 1900, so the text grows by a character from
// 2000 on, as in 01-Jan-100. Anything that sizes a buffer or splits this text must allow for that.
TEST_F(ClockTest, DateText) {
    struct {
        Civil clock;
        const char* text;
    } const cases[] = {
        {{1988, 1, 5, 0, 0, 0}, "05-Jan-88"},     {{1999, 12, 31, 0, 0, 0}, "31-Dec-99"},
        {{2000, 1, 1, 0, 0, 0}, "01-Jan-100"},    {{2026, 7, 4, 0, 0, 0}, "04-Jul-126"},
        {{1989, 2, 28, 0, 0, 0}, "28-Feb-89"},    {{1988, 0, 5, 0, 0, 0}, "05-***-88"},
        {{1988, 13, 5, 0, 0, 0}, "05-***-88"},    {{1988, -1, 5, 0, 0, 0}, "05-***-88"},
        {{1988, 32767, 5, 0, 0, 0}, "05-***-88"}, {{1988, -32768, 5, 0, 0, 0}, "05-***-88"},
    };
    for (const auto& c : cases) {
        set_clock(c.clock);
        EXPECT_STREQ(date_text(), c.text) << c.clock;
    }
    const char* names[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Starts at 1, so the entry at index 0 is never used; month 0 is covered by the table above.
    for (int m = 1; m <= 12; ++m) {
        set_clock({1990, m, 9, 0, 0, 0});
        EXPECT_EQ(std::string(date_text()), std::string("09-") + names[m] + "-90");
    }
}

// Two digits are a minimum width, not a limit: 100 stays 100 and -1 stays -1. The longest case has
// three six-character fields and two colons, 20 characters before the terminator, which the buffer
// has to hold.
TEST_F(ClockTest, TimeTextPadsEveryFieldAndHoldsAnyFieldValues) {
    struct {
        int hour, minute, second;
        const char* text;
    } const cases[] = {
        {3, 7, 9, "03:07:09"},
        {0, 0, 0, "00:00:00"},
        {23, 59, 59, "23:59:59"},
        {12, 30, 5, "12:30:05"},
        {-32768, -32768, -32768, "-32768:-32768:-32768"},
        {32767, 32767, 32767, "32767:32767:32767"},
        {-1, 5, 100, "-1:05:100"},
    };
    for (const auto& c : cases) {
        set_clock({1988, 1, 1, c.hour, c.minute, c.second});
        EXPECT_STREQ(time_text(), c.text);
    }
}

// Both pointers are taken before either text is compared. With one shared buffer the second call
// would overwrite the date, and a caller printing both in one statement would show the time twice.
TEST_F(ClockTest, DateAndTimeTextsHaveTheirOwnBuffers) {
    set_clock({1988, 1, 5, 3, 7, 9});
    const char* date = date_text();
    const char* time = time_text();
    EXPECT_NE(date, time);
    EXPECT_STREQ(date, "05-Jan-88");
    EXPECT_STREQ(time, "03:07:09");
}

// Follows a realtime reading through to the texts. 00:30:15 on 1 January less 2 hours is 22:30:15
// on the day before, so the borrow has to reach the day, the month and the year.
TEST_F(ClockTest, NegativeOffsetAfterLocalMidnightShowsTheUtcDateAndTime) {
    settings.realtime = 1;
    use_fixed_reading({1989, 1, 1, 0, 30, 15});
    station.utc_offset = -2;
    advance_clock();
    EXPECT_STREQ(date_text(), "31-Dec-88");
    EXPECT_STREQ(time_text(), "22:30:15");
}

}  // namespace

namespace {

using vistrak::LeapRule;

// Every month from 1801 to 2200 on both calendars. The Gregorian lengths
// come from the C library's proleptic calendar (the day before the 1st of
// the next month); the clock's calendar differs from it only in the century
// years that are not multiples of 400, where it keeps 29 February.
TEST(Calendar, MonthLengthsOnBothRulesAgainstTheCLibrary) {
    // The range takes in four century years: 1900, 2000, 2100 and 2200. Only 2000 is a multiple of
    // 400, so the two rules disagree in the other three.
    for (int year = 1801; year <= 2200; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // December has no month 13 to ask for, so its following month is January of the next
            // year.
            const coretest::Civil first_of_next =
                month == 12 ? coretest::Civil{year + 1, 1, 1, 0, 0, 0}
                            : coretest::Civil{year, month + 1, 1, 0, 0, 0};
            // Midnight on the 1st less 86400 seconds is midnight on the last day of the month,
            // whose day number is the month's length.
            const int expected =
                coretest::utc_civil(coretest::utc_seconds(first_of_next) - 86400).day;
            EXPECT_EQ(vistrak::days_in_month(year, month, LeapRule::gregorian), expected)
                << year << "-" << month;
            // True for February of 1900, 2100 and 2200. There the Gregorian length is 28, and the
            // every-fourth-year rule must answer 29.
            const bool century_gap = month == 2 && year % 100 == 0 && year % 400 != 0;
            EXPECT_EQ(vistrak::days_in_month(year, month, LeapRule::every_fourth_year),
                      century_gap ? 29 : expected)
                << year << "-" << month;
        }
    }
}

// Years are numbered through zero, so 0 and -4 are leap years under both rules. -100 divides by 4
// but not by 400, which makes it a leap year under one rule only, just like 1900.
TEST(Calendar, LeapYearsBeforeYearZeroFollowTheSameRule) {
    struct {
        long year;
        bool every_fourth, gregorian;
    } const cases[] = {{0, true, true},     {-4, true, true},    {-1, false, false},
                       {-3, false, false},  {-100, true, false}, {-400, true, true},
                       {1900, true, false}, {2000, true, true},  {1988, true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(vistrak::leap_year(c.year, LeapRule::every_fourth_year), c.every_fourth)
            << c.year;
        EXPECT_EQ(vistrak::leap_year(c.year, LeapRule::gregorian), c.gregorian) << c.year;
    }
}

// A day count from 1 January of year 0 back to its date, on both rules.
// The Gregorian counts are Python's datetime.date(...).toordinal() - 1 +
// 366 (its day 1 is 0001-01-01, and year 0 is a leap year of 366 days);
// the clock's counts are worked by hand from 1970-01-01 (day 719543: 1970
// years of 365 days and 493 leap days) and run past the century years.
TEST(Calendar, DayCountsComeBackToTheirDates) {
    struct {
        // Days since 1 January of year 0, which is itself day 0; earlier dates have negative
        // counts.
        long count;
        LeapRule rule;
        long year;
        int month, day;
    } const cases[] = {
        {366, LeapRule::gregorian, 1, 1, 1},
        {584447, LeapRule::gregorian, 1600, 2, 29},
        {693960, LeapRule::gregorian, 1899, 12, 31},
        {694020, LeapRule::gregorian, 1900, 3, 1},
        {730544, LeapRule::gregorian, 2000, 2, 29},
        {740346, LeapRule::gregorian, 2026, 12, 31},
        {3652424, LeapRule::gregorian, 9999, 12, 31},
        {0, LeapRule::every_fourth_year, 0, 1, 1},
        {-1, LeapRule::every_fourth_year, -1, 12, 31},
        {719543, LeapRule::every_fourth_year, 1970, 1, 1},
        {719543 + 59, LeapRule::every_fourth_year, 1970, 3, 1},
        {719543 + 730 + 59, LeapRule::every_fourth_year, 1972, 2, 29},
        // 1900 keeps its 29 February on the clock's calendar: 1900-01-01 is
        // 70 years of 365 days and 18 leap days (1900 to 1968) before 1970.
        {719543 - 25568 + 59, LeapRule::every_fourth_year, 1900, 2, 29},
    };
    for (const auto& c : cases) {
        // The 1900 row gives 719543 - 25568 + 59 = 694034, day 59 of that year counting from 0.
        // January takes 31 and leaves 28, which is 29 February.
        const vistrak::DayDate d = vistrak::date_of_day(c.count, c.rule);
        EXPECT_EQ(d.year, c.year) << c.count;
        EXPECT_EQ(d.month, c.month) << c.count;
        EXPECT_EQ(d.day, c.day) << c.count;
        // Rebuilds the count from the expected date, so the forward functions are checked against
        // the same table as the reverse one. For 31 December of year -1 the sum is -365 for the
        // year's start, 334 for January to November, and 31 - 1, which gives -1.
        EXPECT_EQ(
            vistrak::days_before_year(c.year, c.rule) +
                [&] {
                    long days = 0;
                    for (int m = 1; m < c.month; ++m)
                        days += vistrak::days_in_month(c.year, m, c.rule);
                    return days;
                }() +
                c.day - 1,
            c.count)
            << c.count;
    }
}

}  // namespace

namespace {

// VISTRAK_CLOCK's text: exactly YYYY-MM-DD HH:MM:SS, a real Gregorian date.
TEST(ClockText, AcceptsExactlyARealLocalDateAndTime) {
    vistrak::DateTime reading;
    // Ends the test if parsing fails, since the field checks that follow would have nothing
    // meaningful to read.
    ASSERT_TRUE(vistrak::read_clock_text("1988-02-29 23:59:59", reading));
    EXPECT_EQ(reading.year, 1988);
    EXPECT_EQ(reading.month, 2);
    EXPECT_EQ(reading.day, 29);
    EXPECT_EQ(reading.hour, 23);
    EXPECT_EQ(reading.minute, 59);
    EXPECT_EQ(reading.second, 59);
    // 1 January 1900 is the earliest date tried here that must pass; the list below rejects the
    // last second of 1899.
    for (const char* good : {"2000-02-29 00:00:00", "2026-12-31 12:34:56", "1900-01-01 00:00:00",
                             "2026-04-30 06:00:00"}) {
        EXPECT_TRUE(vistrak::read_clock_text(good, reading)) << good;
    }
    // The first rows break the layout: missing parts, a T for the space, stray blanks, a one-digit
    // month, a letter among the digits. The later ones keep the layout but name no real date or
    // time, or put a sign in the year. 29 February 1900 must be refused here, although the
    // simulation clock itself can stand on that date.
    for (const char* bad : {"", "1988-02-01", "1988-02-01 12:00", "1988-02-01T12:00:00",
                            "1988-02-01 12:00:00 ", " 1988-02-01 12:00:00", "1988-2-01 12:00:00",
                            "1988-02-01 12:0a:00", "1988-00-10 12:00:00", "1988-13-01 12:00:00",
                            "1988-02-00 12:00:00", "1988-04-31 12:00:00", "1987-02-29 12:00:00",
                            "1900-02-29 12:00:00", "1988-02-01 24:00:00", "1988-02-01 12:60:00",
                            "1988-02-01 12:00:60", "1899-12-31 23:59:59", "+988-02-01 12:00:00"}) {
        vistrak::DateTime untouched;
        // A marker that none of these texts contains. It shows that a refused text leaves the
        // caller's year as it was, so a default set beforehand survives.
        untouched.year = 7;
        EXPECT_FALSE(vistrak::read_clock_text(bad, untouched)) << '"' << bad << '"';
        EXPECT_EQ(untouched.year, 7) << bad;
    }
}

}  // namespace
