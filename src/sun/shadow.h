// The earth's shadow on a satellite: the umbra and penumbra cones of a
// spherical earth lit by a spherical Sun.
//
// Seen from the satellite, the earth is a disk of angular radius
// asin(R_earth / r) and the Sun one of asin(R_sun / d), their centres an
// angle apart. The Sun's disk wholly behind the earth's is the umbra (the
// cone whose sides touch both spheres on the same side, its apex about 1.4
// million km behind the earth); partly behind it, the penumbra (the cone of
// the tangents that cross between them). Outside both the whole disk shines.
//
// The earth here is the sphere of its equatorial radius, without the
// atmosphere: its oblateness moves a shadow edge by at most 21 km, a few
// seconds of a low orbit, and the refracting air dims the light near the
// edge rather than moving it.
#pragma once

#include "orbit/propagator.h"

namespace vistrak {

// WGS-84 equatorial radius, km: the sphere that casts the shadow.
inline constexpr double shadow_earth_radius_km = 6378.137;

enum class Shadow {
    sunlit,    // the whole Sun shines on it
    penumbra,  // part of the Sun's disk behind the earth
    umbra,     // none of the Sun: eclipsed
};

// The two disks as the satellite sees them, radians.
struct ShadowLook {
    double earth_radius = 0.0;  // angular radius of the earth
    double sun_radius = 0.0;    // angular radius of the Sun
    double separation = 0.0;    // angle between their centres
};

// shadow_look
//   Given:    satellite_km, sun_km  geocentric positions in one frame, km
//   Returned: (value)  the disks; a satellite at or below the earth's radius
//                      sees the earth as a half sphere (radius pi / 2)
ShadowLook shadow_look(const Vector3& satellite_km, const Vector3& sun_km);

// Which part of the shadow the satellite is in.
Shadow shadow_of(const ShadowLook& look);

// How far the satellite is outside the umbra, radians: positive outside it,
// zero on its cone, negative inside. Continuous, for root finding.
double umbra_margin(const ShadowLook& look);

// The same for the penumbra's outer cone: positive in full sunlight.
double penumbra_margin(const ShadowLook& look);

// A satellite counts as sunlit outside the umbra: some of the Sun's disk
// then shines on it, fading through the penumbra (about 8 s for a low
// orbit) to nothing at the umbra's cone.
inline bool sunlit(const ShadowLook& look) { return umbra_margin(look) > 0.0; }

}  // namespace vistrak
