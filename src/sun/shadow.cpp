/*
 * Turns two geocentric positions into the angles the satellite sees, then sorts those angles into
 * umbra, penumbra or sunlight. shadow_look() needs both vectors in one frame and in km. The
 * margins and shadow_of() work from its result alone, so they share the same edges.
 */
#include "sun/shadow.h"

#include <cmath>

#include "sun/sun.h"

namespace vistrak {

namespace {

double length(const Vector3& v) {
    return std::sqrt(v.x_km * v.x_km + v.y_km * v.y_km + v.z_km * v.z_km);
}

}  // namespace

ShadowLook shadow_look(const Vector3& satellite_km, const Vector3& sun_km) {
    ShadowLook look;
    const double r = length(satellite_km);
    // From the satellite: to the earth's centre, and to the Sun's.
    const Vector3 e{-satellite_km.x_km, -satellite_km.y_km, -satellite_km.z_km};
    const Vector3 s{sun_km.x_km - satellite_km.x_km, sun_km.y_km - satellite_km.y_km,
                    sun_km.z_km - satellite_km.z_km};
    const double d = length(s);
    look.earth_radius =
        r > shadow_earth_radius_km ? std::asin(shadow_earth_radius_km / r) : 0.5 * full_pi;
    look.sun_radius = d > sun_radius_km ? std::asin(sun_radius_km / d) : 0.5 * full_pi;
    const double cx = e.y_km * s.z_km - e.z_km * s.y_km;
    const double cy = e.z_km * s.x_km - e.x_km * s.z_km;
    const double cz = e.x_km * s.y_km - e.y_km * s.x_km;
    const double dot = e.x_km * s.x_km + e.y_km * s.y_km + e.z_km * s.z_km;
    // atan2 stays accurate near 0 and pi, where an arccosine of the dot product loses digits.
    look.separation = std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
    return look;
}

double umbra_margin(const ShadowLook& look) {
    return look.separation - (look.earth_radius - look.sun_radius);
}

double penumbra_margin(const ShadowLook& look) {
    return look.separation - (look.earth_radius + look.sun_radius);
}

Shadow shadow_of(const ShadowLook& look) {
    // The umbra is tested first because a look inside it also has a penumbra margin at or below
    // zero. The negated test counts zero and NaN as umbra, matching sunlit().
    if (!(umbra_margin(look) > 0.0)) return Shadow::umbra;
    if (!(penumbra_margin(look) > 0.0)) return Shadow::penumbra;
    return Shadow::sunlit;
}

}  // namespace vistrak
