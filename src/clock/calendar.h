// The calendar: leap years, month lengths and the two-digit year.
//
// Two calendars meet in this program. The simulation clock and the orbit
// model's day counts take every fourth year as a leap year, with no century
// rule (1900 has a 29 February there). The computer's clock, VISTRAK_CLOCK
// and the published element sets that vistrak-tle reads follow the Gregorian
// calendar (1900 has none, 2000 has one). Both rules, and the one table of
// month lengths, live here; the header needs only the limits, so that
// vistrak-tle includes it as well.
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

}  // namespace vistrak
