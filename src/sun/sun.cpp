/*
 * Turns a UTC time into the Sun's position and its elevation at a station, keeping no state
 * between calls. sun_place() works in degrees from the day count, sun_earth_fixed_km() rotates its
 * vector with the earth, and sun_elevation_deg() projects the line from station to Sun on the
 * local vertical. The overload taking a time chains all three.
 */
#include "sun/sun.h"

#include <cmath>

#include "clock/sidereal.h"
#include "orbit/model.h"

namespace vistrak {

namespace {

constexpr double radians = full_pi / 180.0;

// An angle in degrees brought into 0 to below 360.
double turned(double degrees) {
    const double a = std::fmod(degrees, 360.0);
    // fmod keeps the dividend's sign: -30 stays -30 here and becomes 330.
    return a < 0.0 ? a + 360.0 : a;
}

}  // namespace

SunPlace sun_place(double utc_s) {
    // Days from J2000.0, kept apart from the large Julian date.
    const double n = utc_s / seconds_per_day + (julian_date_of_1970 - julian_date_of_j2000);
    const double mean_longitude = turned(280.460 + 0.9856474 * n);
    const double g = turned(357.528 + 0.9856003 * n) * radians;
    SunPlace place;
    place.longitude_deg = turned(mean_longitude + 1.915 * std::sin(g) + 0.020 * std::sin(2.0 * g));
    place.obliquity_deg = 23.439 - 0.0000004 * n;
    place.distance_au = 1.00014 - 0.01671 * std::cos(g) - 0.00014 * std::cos(2.0 * g);
    const double lambda = place.longitude_deg * radians;
    const double epsilon = place.obliquity_deg * radians;
    const double cl = std::cos(lambda), sl = std::sin(lambda);
    const double ce = std::cos(epsilon), se = std::sin(epsilon);
    // atan2 keeps the quadrant: longitude 180 gives 180, where the arctangent of the ratio would
    // give 0.
    place.right_ascension_deg = turned(std::atan2(ce * sl, cl) / radians);
    place.declination_deg = std::asin(se * sl) / radians;
    const double r_km = place.distance_au * astronomical_unit_km;
    place.equatorial = {r_km * cl, r_km * ce * sl, r_km * se * sl};
    return place;
}

Vector3 sun_earth_fixed_km(double utc_s) {
    const Vector3 p = sun_place(utc_s).equatorial;
    const double theta = gmst_rad(julian_date_of(utc_s));
    const double c = std::cos(theta), s = std::sin(theta);
    // Turns by -theta about the polar axis, so a Sun whose right ascension equals theta lands on
    // the x axis.
    return {p.x_km * c + p.y_km * s, -p.x_km * s + p.y_km * c, p.z_km};
}

double sun_elevation_deg(const Station& site, const Vector3& sun_km) {
    const double rx = sun_km.x_km - site.x_km;
    const double ry = sun_km.y_km - site.y_km;
    const double rz = sun_km.z_km - site.z_km;
    const double range = std::sqrt(rx * rx + ry * ry + rz * rz);
    const double up = (rx * site.cos_lon + ry * site.sin_lon) * site.cos_lat + rz * site.sin_lat;
    // Rounding can push the ratio just past 1 with the Sun overhead, where asin gives NaN.
    return std::asin(std::fmax(-1.0, std::fmin(1.0, up / range))) / radians;
}

double sun_elevation_deg(const Station& site, double utc_s) {
    return sun_elevation_deg(site, sun_earth_fixed_km(utc_s));
}

}  // namespace vistrak
