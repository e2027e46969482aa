// Numbers shared by the two halves of the model (internal).
#pragma once

#include <cmath>

#include "orbit/sgp4/sgp4.h"
#include "records/angles.h"

namespace vistrak::sgp4 {

inline constexpr double minutes_per_day = 1440.0;
inline constexpr double j3_over_j2 = j3 / j2;
// Stand-in for 1 + cos i on an orbit of inclination 180 degrees.
inline constexpr double small_denominator = 1.5e-12;

// sqrt(mu / R^3) in radians per minute: the model's unit of mean motion is
// earth radii per time unit, and xke converts it to minutes.
inline const double xke =
    60.0 / std::sqrt(earth_radius_km * earth_radius_km * earth_radius_km / earth_mu_km3_s2);
// Earth radii per time unit to km/s.
inline const double velocity_unit_km_s = earth_radius_km * xke / 60.0;

// x less its whole turns, keeping its sign (as fmod(x, 2 pi) but without
// fmod's exact division, which costs more than the rest of a step; the
// difference is a few units in the last place of x).
inline double less_whole_turns(double x) { return x - full_two_pi * std::trunc(x / full_two_pi); }

// std::round (halves away from zero) for every double, NaN and the
// infinities included, without the call into the maths library that the
// compiler makes for std::round on this target: the state of every step
// asks for one, a twentieth of the cost of a step's own arithmetic.
// x - trunc(x) is exact (x itself below 1, and above it the two are within
// a factor of two of each other), so the comparison with one half decides
// the rounding as std::round does.
inline double round_half_away(double x) {
    const double whole = std::trunc(x);
    return std::fabs(x - whole) >= 0.5 ? whole + std::copysign(1.0, x) : whole;
}

// Earth's rotation rate, radians per minute.
inline constexpr double earth_rotation_rad_min = 4.37526908801129966e-3;

}  // namespace vistrak::sgp4
