/*
 * Converts between UTC and the station's local time in both directions. With site.utc_from_zone
 * set, the C library's time zone decides; otherwise the whole-hour utc_offset is added to local
 * time to give UTC and subtracted to go back. read_zone serves both directions: station_time shows
 * an instant through it, and station_fields_to_utc checks each mktime result against it.
 */
#include "clock/station_time.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "clock/clock.h"
#include "records/number_text.h"

namespace vistrak {

DateTime date_time_of(const std::tm& parts) {
    return DateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                    parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::tm tm_of(const DateTime& fields) {
    std::tm parts{};
    parts.tm_year = fields.year - 1900;
    parts.tm_mon = fields.month - 1;
    parts.tm_mday = fields.day;
    parts.tm_hour = fields.hour;
    parts.tm_min = fields.minute;
    parts.tm_sec = fields.second;
    return parts;
}

bool read_zone(std::time_t instant, ZoneReading& reading) {
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr) return false;
    reading.fields = date_time_of(parts);
    reading.offset_s = parts.tm_gmtoff;
    // tm_zone may be null, and a std::string must not be assigned from a null pointer.
    reading.named = parts.tm_zone != nullptr;
    reading.abbreviation = reading.named ? parts.tm_zone : "";
    return true;
}

DateTime local_to_utc(const DateTime& local) {
    std::tm parts = tm_of(local);
    parts.tm_isdst = -1;  // the zone decides whether summer time is in force
    std::time_t instant = std::mktime(&parts);
    std::tm utc{};
    if (gmtime_r(&instant, &utc) == nullptr) return local;
    return date_time_of(utc);
}

bool station_fields_to_utc(const DateTime& f, const Station& site, double& utc_s) {
    const double as_utc = utc_seconds_of(f.year, f.month, f.day, f.hour, f.minute, f.second);
    if (!site.utc_from_zone) {
        utc_s = as_utc + site.utc_offset * 3600.0;
        return true;
    }
    bool found = false;
    // When clocks go back, the same fields name two instants, so both flags are tried. New York's
    // repeated 01:30 gives 05:30 UTC with summer time and 06:30 without; the smaller is kept.
    for (const int dst : {0, 1}) {
        // Rebuilt on each pass because mktime normalises its argument in place.
        std::tm parts = tm_of(f);
        parts.tm_isdst = dst;
        const std::time_t instant = std::mktime(&parts);
        ZoneReading back;
        if (instant == static_cast<std::time_t>(-1) || !read_zone(instant, back)) continue;
        // Only a reading that the zone shows again as written is a time of it.
        const DateTime& b = back.fields;
        if (b.year != f.year || b.month != f.month || b.day != f.day || b.hour != f.hour ||
            b.minute != f.minute || b.second != f.second)
            continue;
        const double t = static_cast<double>(instant);
        utc_s = found ? std::min(utc_s, t) : t;
        found = true;
    }
    return found;
}

// Halves go up for negative instants too: -1.5 gives -1, where std::round would give -2.
double whole_second(double utc_s) { return std::floor(utc_s + 0.5); }

ShownTime station_time(double utc_s, bool local, const Station& site) {
    const double t = whole_second(utc_s);
    if (!local) return {utc_fields_of(t), 0, ""};
    if (!site.utc_from_zone) {
        // A correction of 5 gives -18000, five hours west.
        const long offset = -static_cast<long>(site.utc_offset) * 3600;
        return {utc_fields_of(t + static_cast<double>(offset)), offset, ""};
    }
    ZoneReading zone;
    if (!read_zone(static_cast<std::time_t>(t), zone)) return {utc_fields_of(t), 0, "UTC"};
    std::string name = zone.abbreviation;
    const bool letters = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    // Empty or numeric abbreviations are replaced by the offset: 19800 s becomes "+0530". The
    // magnitude is split, so the minutes stay positive for zones west of Greenwich.
    if (!letters) {
        const long east = zone.offset_s;
        const long a = east < 0 ? -east : east;
        name = printed("%c%02ld%02ld", east < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
    }
    return {zone.fields, zone.offset_s, name};
}

std::string scale_name(bool local, const Station& site) {
    if (!local) return "UTC";
    if (site.utc_from_zone) return std::string("local time: ") + zone_description();
    const int east = -site.utc_offset;  // local = UTC - correction
    return printed("local time: UTC%c%02d:00", east < 0 ? '-' : '+', east < 0 ? -east : east);
}

}  // namespace vistrak
