// The calendar: leap years, month lengths, the two-digit year, day counts,
// UTC seconds and their calendar fields, Julian dates, and the one record
// of a date and time that is passed around as a value.
//
// Two calendars meet in this program. The simulation clock and the orbit
// model's day counts take every fourth year as a leap year, with no century
// rule (1900 has a 29 February there). The computer's clock, VISTRAK_CLOCK
// and the published element sets that vistrak-tle reads follow the Gregorian
// calendar (1900 has none, 2000 has one). Both rules, and the one table of
// month lengths, live here. The header's inline part needs only the limits,
// so that vistrak-tle includes it as well; the UTC seconds conversions are
// in calendar.cpp.
#pragma once

#include <cstdint>

#include "records/limits.h"

namespace vistrak {

// Two-digit years are the year minus limits::century_base (1900).
using limits::century_base;

enum class LeapRule {
    every_fourth_year,  // the clock and the orbit model: year divisible by 4
    gregorian,          // the civil calendar: ... except centuries not divisible by 400
};

// Days of the months of a common year; entry 0 belongs to no month.
inline constexpr std::int16_t common_year_month_length[13] = {0,  31, 28, 31, 30, 31, 30,
                                                              31, 31, 30, 31, 30, 31};

// Whether the year (any sign) has a 29 February under the rule.
constexpr bool leap_year(long year, LeapRule rule) {
    const bool fourth = year % 4 == 0;  // also right for negative years
    if (rule == LeapRule::every_fourth_year) return fourth;
    return fourth && (year % 100 != 0 || year % 400 == 0);
}

// Days in the month (1..12) of the year under the rule.
constexpr int days_in_month(long year, int month, LeapRule rule) {
    return month == 2 && leap_year(year, rule) ? 29 : common_year_month_length[month];
}

inline constexpr double seconds_per_day = 86400.0;

// Division and remainder rounding towards minus infinity, so that a
// negative minute or hour borrows from the next larger field.
constexpr long floor_div(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr long floor_mod(long a, long b) { return a - floor_div(a, b) * b; }

// Whole days from 1 January of year 0 to 1 January of the given year under
// the rule; negative before year 0. Every day count of the program is a
// difference of two of these.
constexpr long days_before_year(long year, LeapRule rule = LeapRule::every_fourth_year) {
    const long leap_days =
        rule == LeapRule::every_fourth_year
            ? floor_div(year + 3, 4)
            : floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 399, 400);
    return 365 * year + leap_days;
}

// The date of a day count: the inverse of days_before_year and the months'
// lengths under the rule.
struct DayDate {
    long year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};
constexpr DayDate date_of_day(long count, LeapRule rule = LeapRule::every_fourth_year) {
    long year = floor_div(count * 4 + 3, 1461);  // close; corrected below
    while (days_before_year(year, rule) > count) --year;
    while (days_before_year(year + 1, rule) <= count) ++year;
    long rest = count - days_before_year(year, rule);
    int month = 1;
    while (month < 12 && rest >= days_in_month(year, month, rule))
        rest -= days_in_month(year, month++, rule);
    return {year, month, static_cast<int>(rest) + 1};
}

// Julian dates (UT) of the epochs the models count from: 1970-01-01 00:00
// (UTC seconds), J2000.0 (2000-01-01 12:00, sidereal time and the Sun) and
// 1950 January 0.0 (1949-12-31 00:00, SGP4's day counts).
inline constexpr double julian_date_of_1970 = 2440587.5;
inline constexpr double julian_date_of_j2000 = 2451545.0;
inline constexpr double julian_date_of_1950_jan0 = 2433281.5;

// Julian date (UT) of a time in seconds since 1970-01-01 00:00 UTC.
constexpr double julian_date_of(double utc_s) {
    return julian_date_of_1970 + utc_s / seconds_per_day;
}

// A date and a time of day: a reading of the computer's clock (local or
// UTC), the calendar fields of a UTC instant, a time as a list or a picture
// shows it. The simulation clock keeps a record of its own (Clock).
struct DateTime {
    int year = 0;    // four digits
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..60
};

// The UTC seconds of the orbit model's calendar (every fourth year a leap
// year, the civil calendar from 1901 to 2099), counted from 1970-01-01 00:00.

// utc_seconds_of
//   Given:    year, month, day, hour, minute, second  UTC calendar fields
//             (months 1..12; the other fields may run past their ranges)
//   Returned: (value) seconds since 1970-01-01 00:00 UTC
double utc_seconds_of(int year, int month, int day, int hour, int minute, double second);

// Calendar fields of a UTC instant, the second rounded down.
DateTime utc_fields_of(double utc_s);

// year_start_utc_s
//   Given:    epoch_yy  two-digit epoch year (year - 1900)
//   Returned: (value)   Jan 0.0 UT of that year (0h UT on 31 December of the
//                       year before), seconds since 1970-01-01 00:00 UTC
double year_start_utc_s(int epoch_yy);

}  // namespace vistrak
