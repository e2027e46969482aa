// Whether a station's longitude and UTC correction agree with the
// computer's time zone. Longitudes are positive to the west here, and the
// commonest slip is a station typed east-positive, as maps and most other
// programs write it: Helsinki at 24.94 reads as 24.94 W, a point of the
// Atlantic, while the computer's clock keeps Helsinki's zone, UTC+02:00.
// Shared by vistrak's start-up and the converter's --station.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace vistrak {

// "UTC+02:00", "UTC-05:00", "UTC+05:30" of an offset east of UTC in seconds.
inline std::string utc_offset_text(long offset_s) {
    const long minutes = (offset_s < 0 ? -offset_s : offset_s) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", offset_s < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

// The note for a station that disagrees with the time zone, without its
// line end; empty when they agree.
// - With the correction auto: when the zone's offset (zone_offset_s, east
//   of UTC) lies on the other side of Greenwich from the station and more
//   than three hours from the station's own solar time (its longitude over
//   15 degrees an hour), both readings of the longitude are named.
// - With a fixed correction (utc_correction_h, hours added to the local
//   clock to give UTC): when the zone is a whole number of hours from UTC
//   and the correction does not undo it.
inline std::string station_zone_note(double longitude_west, bool utc_from_zone,
                                     int utc_correction_h, long zone_offset_s) {
    char text[400];
    if (utc_from_zone) {
        const double solar_h = -longitude_west / 15.0;
        const double zone_h = static_cast<double>(zone_offset_s) / 3600.0;
        const bool other_side = (zone_h > 0.0 && solar_h < 0.0) || (zone_h < 0.0 && solar_h > 0.0);
        if (!other_side || std::fabs(zone_h - solar_h) <= 3.0) return "";
        char degrees[32];
        std::snprintf(degrees, sizeof degrees, "%.10g", std::fabs(longitude_west));
        const bool read_west = longitude_west > 0.0;
        std::snprintf(text, sizeof text,
                      "note: longitude %.10g reads as %s %c (longitudes are positive to the "
                      "west), but the computer's time zone is %s, %s of Greenwich: for %s %c "
                      "write %s%s",
                      longitude_west, degrees, read_west ? 'W' : 'E',
                      utc_offset_text(zone_offset_s).c_str(), read_west ? "east" : "west", degrees,
                      read_west ? 'E' : 'W', read_west ? "-" : "", degrees);
        return text;
    }
    if (zone_offset_s % 3600 != 0 || zone_offset_s == -3600L * utc_correction_h) return "";
    std::snprintf(text, sizeof text,
                  "note: the UTC correction %d makes the local clock %s, but the computer's "
                  "time zone is %s: for it write %ld, or auto",
                  utc_correction_h, utc_offset_text(-3600L * utc_correction_h).c_str(),
                  utc_offset_text(zone_offset_s).c_str(), -zone_offset_s / 3600);
    return text;
}

}  // namespace vistrak
