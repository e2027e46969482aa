/*
 * Turns calendar fields into seconds and back by way of whole-day counts, with the same leap rule
 * both ways so that whole seconds survive the round trip.
 */
#include "clock/calendar.h"

#include <cmath>

namespace vistrak {

namespace {

constexpr double unix_epoch_year = 1970.0;

}  // namespace

double utc_seconds_of(int year, int month, int day, int hour, int minute, double second) {
    long days = days_before_year(year) - days_before_year(static_cast<long>(unix_epoch_year));
    // The limit of 12 keeps the index inside the month table when a larger month is passed.
    for (int m = 1; m < month && m <= 12; ++m)
        days += days_in_month(year, m, LeapRule::every_fourth_year);
    days += day - 1;
    return static_cast<double>(days) * seconds_per_day + hour * 3600.0 + minute * 60.0 + second;
}

DateTime utc_fields_of(double utc_s) {
    DateTime u;
    const double whole = std::floor(utc_s);
    // Floor, not truncation, keeps the remainder in 0..86399 before 1970: -1 gives day -1 and
    // 86399 s, which is 23:59:59 on 31 December 1969.
    long days = static_cast<long>(std::floor(whole / seconds_per_day));
    long rest = static_cast<long>(whole - static_cast<double>(days) * seconds_per_day);
    u.hour = static_cast<int>(rest / 3600);
    u.minute = static_cast<int>((rest % 3600) / 60);
    u.second = static_cast<int>(rest % 60);
    const DayDate date = date_of_day(days + days_before_year(static_cast<long>(unix_epoch_year)));
    u.year = static_cast<int>(date.year);
    u.month = date.month;
    u.day = date.day;
    return u;
}

double year_start_utc_s(int epoch_yy) {
    // One day back makes day 1.0 fall on 1 January 00:00, so a day of year is added without
    // subtracting 1.
    return utc_seconds_of(epoch_yy + century_base, 1, 1, 0, 0, 0.0) - seconds_per_day;
}

}  // namespace vistrak
