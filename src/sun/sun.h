// The Sun as the station and the satellites see it: its geocentric
// direction and distance, the earth's turn that brings it into the
// earth-fixed frame, and its elevation at the station.
//
// The position is the low-precision formula of the Astronomical Almanac
// (section C, "Sun, low precision"): mean longitude and mean anomaly linear
// in days from J2000.0, the equation of the centre in two terms and the
// obliquity falling linearly. It gives the apparent longitude (aberration
// included) against the mean equinox of date to about 0.01 degree from
// 1950 to 2050, and the distance to about 0.0002 astronomical units.
//
// Times are UTC seconds since 1970-01-01 00:00, the pass list's scale. UT1
// stands for UTC (under a second apart) and for TT (about 70 s apart, in
// which the Sun moves 0.0008 degree along the ecliptic).
#pragma once

#include "clock/calendar.h"  // julian_date_of
#include "orbit/propagator.h"
#include "records/records.h"

namespace vistrak {

inline constexpr double astronomical_unit_km = 149597870.7;
inline constexpr double sun_radius_km = 695700.0;  // nominal photospheric radius
// The Sun's geocentric place.
struct SunPlace {
    double longitude_deg = 0.0;        // apparent ecliptic longitude, 0..360
    double obliquity_deg = 0.0;        // mean obliquity of the ecliptic
    double right_ascension_deg = 0.0;  // 0..360, mean equator and equinox of date
    double declination_deg = 0.0;      // -90..90
    double distance_au = 0.0;          // earth centre to Sun centre
    Vector3 equatorial;                // km, equator and equinox of date
};

// sun_place
//   Given:    utc_s    seconds since 1970-01-01 00:00 UTC
//   Returned: (value)  the Sun's apparent place of the Astronomical
//                      Almanac's low-precision formula
SunPlace sun_place(double utc_s);

// The Sun's centre in the earth-fixed frame (x to Greenwich, y to 90 east,
// z to the north pole), km: the place turned by Greenwich mean sidereal
// time (gmst_rad of clock/sidereal, the one the orbit models turn by).
Vector3 sun_earth_fixed_km(double utc_s);

// sun_elevation_deg
//   Given:    site     station after setup_station() (earth-fixed position,
//                      sines and cosines of latitude and longitude)
//             sun_km   sun_earth_fixed_km() of the moment
//   Returned: (value)  the elevation of the Sun's centre above the station's
//                      geodetic horizon, degrees, topocentric (the station's
//                      own place, not the earth's centre) and without
//                      refraction
double sun_elevation_deg(const Station& site, const Vector3& sun_km);
double sun_elevation_deg(const Station& site, double utc_s);

}  // namespace vistrak
