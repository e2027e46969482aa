#include "clock/station_time.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "clock/clock.h"
#include "records/number_text.h"

namespace vistrak {

double whole_second(double utc_s) { return std::floor(utc_s + 0.5); }

ShownTime station_time(double utc_s, bool local, const Station& site) {
    const double t = whole_second(utc_s);
    if (!local) return {utc_fields_of(t), 0, ""};
    if (!site.utc_from_zone) {
        const long offset = -static_cast<long>(site.utc_offset) * 3600;
        return {utc_fields_of(t + static_cast<double>(offset)), offset, ""};
    }
    const std::time_t instant = static_cast<std::time_t>(t);
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr) return {utc_fields_of(t), 0, "UTC"};
    std::string zone = parts.tm_zone != nullptr ? parts.tm_zone : "";
    const bool letters = !zone.empty() && std::all_of(zone.begin(), zone.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!letters) {
        const long east = parts.tm_gmtoff;
        const long a = east < 0 ? -east : east;
        zone = printed("%c%02ld%02ld", east < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
    }
    return {{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
             parts.tm_sec},
            parts.tm_gmtoff,
            zone};
}

std::string scale_name(bool local, const Station& site) {
    if (!local) return "UTC";
    if (site.utc_from_zone) return std::string("local time: ") + zone_description();
    const int east = -site.utc_offset;  // local = UTC - correction
    return printed("local time: UTC%c%02d:00", east < 0 ? '-' : '+', east < 0 ? -east : east);
}

}  // namespace vistrak
