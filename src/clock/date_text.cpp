/*
 * Formats calendar fields as zero-padded text and splits UTC seconds into such fields, rounding to
 * a whole second first so that the carry reaches minutes, hours and date. Each text is returned as
 * its own string.
 */
#include "clock/date_text.h"

#include <cmath>
#include <cstdio>

namespace vistrak {

std::string iso_date_text(const DateTime& t) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buffer;
}

std::string time_of_day_text(const DateTime& t) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

std::string minute_text(const DateTime& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", t.hour, t.minute);
    return buffer;
}

DateTime shown_time(double utc_s, double offset_s) {
    // Floor after adding 0.5 sends halves upward, below zero too: 59.5 gives 60, -0.5 gives 0.
    const double whole = std::floor(utc_s + offset_s + 0.5);
    // Far outside any pass a console can list: keep the arithmetic finite.
    const double bounded = std::fmax(-1e12, std::fmin(1e12, std::isfinite(whole) ? whole : 0.0));
    // A sum that is not finite arrives here as 0, the start of 1970.
    return utc_fields_of(bounded);
}

std::string iso_utc(double utc_s) {
    const DateTime u = utc_fields_of(std::floor(utc_s + 0.5));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", u.year, u.month, u.day,
                  u.hour, u.minute, u.second);
    return buffer;
}

}  // namespace vistrak
