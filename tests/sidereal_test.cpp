// Sidereal time at the start of a year, the table of 1981 to 1999, and the
// day count from Jan 0.0 UT of an epoch year.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "clock/clock.h"
#include "core_test_support.h"
#include "orbit/table.h"
#include "records/records.h"

namespace {

using coretest::Civil;
using coretest::set_clock;
using namespace vistrak;

class SiderealTest : public coretest::CoreTest {};
class DaysTest : public coretest::CoreTest {};

// Greenwich mean sidereal time at 0h UT of a Julian Day, as a fraction of a
// revolution, from the IAU 1982 expression in seconds of time
// (24110.54841 + 8640184.812866 T + 0.093104 T^2 - 6.2e-6 T^3): written
// independently of the program's coefficients in revolutions.
double iau1982_gmst_rev_at_0h(double jd_ut) {
    const double t = (jd_ut - 2451545.0) / 36525.0;
    const double seconds = 24110.54841 + 8640184.812866 * t + 0.093104 * t * t - 6.2e-6 * t * t * t;
    const double rev = seconds / 86400.0;
    return rev - std::floor(rev);
}

// Difference of two fractions of a revolution, folded into [-0.5, 0.5).
double rev_difference(double a, double b) {
    double d = a - b;
    return d - std::floor(d + 0.5);
}

// The linear coefficient of the program's cubic, 100.002139 rev per century,
// is 8640184.812866 / 86400 rounded; over the years used here that leaves
// about 1e-8 revolution, so agreement within 1e-7 revolution (0.0086 s of
// sidereal time) confirms the day number and the polynomial.
constexpr double iau_agreement_rev = 1e-7;

// Values printed by tests/reference/core_reference.py (17 significant
// digits): the same steps in the same order, evaluated in Python doubles.
struct YearValue {
    int year;
    double gmst_rev;
};
const YearValue reference_years[] = {
    {1981, 0.27659746989767342}, {1982, 0.27593437857527903}, {1983, 0.27527128746811513},
    {1984, 0.27460819657618529}, {1985, 0.27668301524039229}, {1986, 0.2760199247795132},
    {1987, 0.27535683453386106}, {1988, 0.27469374450343942}, {1989, 0.27676856403151362},
    {1990, 0.2761054744321374},  {1991, 0.2754423850479899},  {1992, 0.27477929587907024},
    {1993, 0.27685411627100631}, {1994, 0.2761910275331303},  {1995, 0.27552793901047945},
    {1996, 0.27486485070305422}, {1997, 0.27693967195884284}, {1998, 0.27627658408245837},
    {1999, 0.27561349642129751},
};
constexpr double gmst2026_rev = 0.27687557647889705;  // core_reference.py
constexpr double gmst2000_rev = 0.27495040897536116;  // core_reference.py

// ---------------------------------------------------------------------------

TEST_F(SiderealTest, TableHoldsTheYears1981To1999InOrder) {
    build_sidereal_table();
    EXPECT_EQ(sidereal_table.next_slot, 20);
    for (int slot = 1; slot <= 19; ++slot) {
        EXPECT_EQ(sidereal_table.slots[slot].year_yy, 80 + slot) << "slot " << slot;
        EXPECT_EQ(sidereal_table.slots[slot].gmst_rev, reference_years[slot - 1].gmst_rev)
            << "slot " << slot;
    }
}

// Worked values to nine decimals (1981 also 6.6383 hours of sidereal time).
TEST_F(SiderealTest, WorkedEntries) {
    struct {
        int slot;
        int year_yy;
        double gmst_rev;
    } const cases[] = {{1, 81, 0.276597470}, {5, 85, 0.276683015}, {19, 99, 0.275613496}};
    build_sidereal_table();
    for (const auto& c : cases) {
        EXPECT_EQ(sidereal_table.slots[c.slot].year_yy, c.year_yy);
        EXPECT_NEAR(sidereal_table.slots[c.slot].gmst_rev, c.gmst_rev, 5e-10) << c.year_yy;
    }
    EXPECT_NEAR(sidereal_table.slots[1].gmst_rev * 24.0, 6.6383, 5e-5);
}

TEST_F(SiderealTest, YearStartMatchesTheReferenceEvaluationBitForBit) {
    for (const YearValue& v : reference_years) {
        EXPECT_EQ(gmst_rev_at_year_start(v.year), v.gmst_rev) << v.year;
    }
    EXPECT_EQ(gmst_rev_at_year_start(2026), gmst2026_rev);
    EXPECT_EQ(gmst_rev_at_year_start(2000), gmst2000_rev);
}

// Jan 0.0 UT of each year against the IAU 1982 expression at the Julian Day
// of 0h UT on 31 December of the year before, taken from the C library's
// calendar. A day number off by one day shows as about 0.0027 revolution.
TEST_F(SiderealTest, YearStartAgreesWithIau1982AtMidnightOn31December) {
    for (int year = 1981; year <= 2030; ++year) {
        const double jd = coretest::julian_day({year - 1, 12, 31, 0, 0, 0});
        const double value = gmst_rev_at_year_start(year);
        EXPECT_GE(value, 0.0) << year;
        EXPECT_LT(value, 1.0) << year;
        EXPECT_NEAR(rev_difference(value, iau1982_gmst_rev_at_0h(jd)), 0.0, iau_agreement_rev)
            << year;
    }
}

// The year the element sets of this century need: 2026, Jan 0.0 UT being
// 0h UT on 31 December 2025, JD 2461040.5.
TEST_F(SiderealTest, EpochYear2026IsComputedAndAgreesWithIau1982) {
    build_sidereal_table();
    const double value = epoch_year_gmst_rev(126);
    EXPECT_EQ(value, gmst2026_rev);
    EXPECT_NEAR(rev_difference(value, iau1982_gmst_rev_at_0h(2461040.5)), 0.0, iau_agreement_rev);
}

TEST_F(SiderealTest, EpochYearTakesTheTableEntryOrTheComputedValue) {
    build_sidereal_table();
    for (int slot = 1; slot <= 19; ++slot) {
        const std::int16_t yy = static_cast<std::int16_t>(80 + slot);
        EXPECT_EQ(epoch_year_gmst_rev(yy), sidereal_table.slots[slot].gmst_rev) << yy;
    }
    EXPECT_EQ(epoch_year_gmst_rev(100), gmst2000_rev);
    EXPECT_EQ(epoch_year_gmst_rev(126), gmst2026_rev);
    // A year just outside the table on each side.
    EXPECT_EQ(epoch_year_gmst_rev(80), gmst_rev_at_year_start(1980));
    EXPECT_NEAR(
        rev_difference(epoch_year_gmst_rev(80),
                       iau1982_gmst_rev_at_0h(coretest::julian_day({1979, 12, 31, 0, 0, 0}))),
        0.0, iau_agreement_rev);
}

// ---------------------------------------------------------------------------
// Days since Jan 0.0 UT of the epoch year.

void put_epoch_year(int slot, int epoch_yy) {
    element_table.sets[slot].epoch_year = static_cast<std::int16_t>(epoch_yy);
    if (element_table.next_slot <= slot)
        element_table.next_slot = static_cast<std::int16_t>(slot + 1);
}

double days_at(const Civil& clock, int epoch_yy) {
    settings.realtime = 0;
    put_epoch_year(1, epoch_yy);
    set_clock(clock);
    days_since_epoch_year(1);
    return pass_result.days;
}

struct DaysCase {
    Civil clock;
    int epoch_yy;
    double days;
};

// Worked day counts: every value a whole or a binary fraction of a day, so
// exact in doubles.
const DaysCase worked_days[] = {
    {{1988, 1, 1, 0, 0, 0}, 88, 1.0},      {{1988, 2, 29, 6, 0, 0}, 88, 60.25},
    {{1988, 3, 1, 0, 0, 0}, 88, 61.0},     {{1989, 3, 1, 0, 0, 0}, 89, 60.0},
    {{1987, 12, 31, 12, 0, 0}, 87, 365.5}, {{1988, 12, 31, 12, 0, 0}, 88, 366.5},
    {{1988, 1, 2, 6, 0, 0}, 87, 367.25},   {{1989, 1, 2, 6, 0, 0}, 88, 368.25},
    {{2000, 3, 1, 0, 0, 0}, 100, 61.0},    {{1900, 3, 1, 0, 0, 0}, 0, 61.0},
};

TEST_F(DaysTest, WorkedDayCounts) {
    for (const DaysCase& c : worked_days) {
        EXPECT_EQ(days_at(c.clock, c.epoch_yy), c.days) << c.clock << " epoch " << c.epoch_yy;
    }
}

TEST_F(DaysTest, FirstOfEachMonth) {
    const int before_common[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(days_at({1989, m, 1, 0, 0, 0}, 89), before_common[m - 1] + 1.0) << "1989 " << m;
        const int leap_day = m > 2 ? 1 : 0;
        EXPECT_EQ(days_at({1988, m, 1, 0, 0, 0}, 88), before_common[m - 1] + leap_day + 1.0)
            << "1988 " << m;
    }
}

// 10:30:45 is 37845 seconds of the day.
TEST_F(DaysTest, TimeOfDayIsAFractionOfADay) {
    constexpr double rounding_days = 1e-12;  // a few ulps of a day count near 100
    EXPECT_NEAR(days_at({1989, 4, 10, 10, 30, 45}, 89), 100.0 + 37845.0 / 86400.0, rounding_days);
    EXPECT_NEAR(days_at({1989, 4, 10, 23, 59, 59}, 89), 100.0 + 86399.0 / 86400.0, rounding_days);
}

// Every day of a leap and a common year, at 00:00 and at 18:00, against the
// day of the year from the C library's calendar; the epoch year is the
// clock's year and the year before.
TEST_F(DaysTest, EveryDayOfALeapAndACommonYear) {
    for (int year : {1988, 1989}) {
        const int year_days = year % 4 == 0 ? 366 : 365;
        const int before = (year - 1) % 4 == 0 ? 366 : 365;
        const std::int64_t jan1 = coretest::utc_seconds({year, 1, 1, 0, 0, 0});
        for (int k = 0; k < year_days; ++k) {
            const Civil date = coretest::utc_civil(jan1 + std::int64_t{k} * 86400);
            const int doy = coretest::utc_day_of_year(date);
            ASSERT_EQ(doy, k + 1);
            Civil evening = date;
            evening.hour = 18;
            EXPECT_EQ(days_at(date, year - 1900), doy) << date;
            EXPECT_EQ(days_at(evening, year - 1900), doy + 0.75) << evening;
            EXPECT_EQ(days_at(date, year - 1901), before + doy) << date << " epoch year before";
        }
    }
}

TEST_F(DaysTest, DaysBetweenYearStarts) {
    struct {
        int epoch_yy, clock_yy;
        double days;
    } const cases[] = {
        {88, 88, 0.0},     {87, 88, 365.0},    {88, 89, 366.0},     {85, 88, 1095.0},
        {124, 126, 731.0}, {85, 126, 14975.0}, {126, 85, -14975.0}, {89, 88, -366.0},
        {88, 87, -365.0},  {99, 100, 365.0},   {100, 101, 366.0},   {0, 1, 366.0},
        {1, 0, -366.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(days_between_year_starts(c.epoch_yy, c.clock_yy), c.days)
            << c.epoch_yy << " -> " << c.clock_yy;
    }
}

// Clock years two or more after the epoch year, or before it: counted from
// Jan 0.0 UT of the epoch year.
TEST_F(DaysTest, ClockYearsFarFromTheEpochYear) {
    const DaysCase cases[] = {
        {{1988, 1, 1, 0, 0, 0}, 85, 1096.0},    // 1985, 1986, 1987 are common years
        {{2026, 1, 1, 0, 0, 0}, 124, 732.0},    // 2024 leap, 2025 common
        {{1989, 12, 31, 12, 0, 0}, 90, 0.5},    // noon on 31 Dec 1989 is Jan 0.5 of 1990
        {{1988, 12, 31, 0, 0, 0}, 90, -365.0},  // Jan 0.0 of 1990 is a year and a day on
        {{2026, 12, 22, 3, 30, 0}, 85, 14975.0 + 356.0 + 0.1458333333333333},
    };
    for (const DaysCase& c : cases) {
        EXPECT_NEAR(days_at(c.clock, c.epoch_yy), c.days, 1e-9)
            << c.clock << " epoch " << c.epoch_yy;
    }
}

TEST_F(DaysTest, PredictionLeavesTheClockAlone) {
    const Civil clock{1988, 5, 5, 14, 23, 37};
    days_at(clock, 88);
    EXPECT_EQ(coretest::clock_fields(), clock);
}

int ticking_calls = 0;
DateTime ticking_reading() {
    DateTime r{1988, 5, 5, 16, 0, 0};
    r.second = 7 * ticking_calls;
    ++ticking_calls;
    return r;
}

// In realtime every satellite's count reads the computer's clock afresh:
// two counts, 7 seconds of the clock apart, differ by 7 / 86400 day (and the
// 365 days of 1987 for the satellite whose epoch year is the year before).
TEST_F(DaysTest, RealtimeReadsTheClockForEverySatellite) {
    settings.realtime = 1;
    station.utc_offset = -2;
    ticking_calls = 0;
    local_clock_source = ticking_reading;
    put_epoch_year(1, 88);
    put_epoch_year(2, 87);
    days_since_epoch_year(1);
    const double first = pass_result.days;
    days_since_epoch_year(2);
    const double second = pass_result.days;
    // 5 May 1988 is day 126; local 16:00 is 14:00 UTC.
    const double first_expected = 126.0 + 14.0 / 24.0;
    EXPECT_NEAR(first, first_expected, 1e-9);
    EXPECT_NEAR(second, first_expected + 365.0 + 7.0 / 86400.0, 1e-9);
    EXPECT_EQ(coretest::clock_fields(), (Civil{1988, 5, 5, 14, 0, 7}));
}

}  // namespace
