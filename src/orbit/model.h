// The pure orbit core: an element set and a time in, a state out; a state,
// a station and a sidereal angle in, look angles out. Nothing here reads or
// writes the program-wide records, so a pass search, a Doppler column and a
// second orbit model share one code path with the table (orbit/table.h, the
// table's operations on the records, is a thin layer over this).
//
// Time is counted in days from Jan 0.0 UT of the element set's epoch year
// (0h UT on 31 December of the year before), the scale of epoch_day.
#pragma once

#include <cstdint>

#include "clock/calendar.h"
#include "clock/sidereal.h"
#include "orbit/propagator.h"
#include "records/records.h"

namespace vistrak {

// The model's angle constants (model_two_pi, model_deg_to_rad) are those of
// records/angles.h, the values setup_station() gives two_pi and deg_to_rad.

// The earth's rotation rate of the model's sidereal angle, rad/s: the angle
// advances by sidereal_ratio revolutions per solar day.
inline constexpr double earth_rotation_rad_s = (sidereal_ratio * model_two_pi) / seconds_per_day;

// ---------------------------------------------------------------------------
// Secular model.

// Per-set constants of the secular model, computed once per element set.
struct SecularConstants {
    double sin_i = 0.0, cos_i = 0.0;  // of the inclination
    double perigee_factor = 0.0;      // 2.5 cos^2 i - 0.5
};

// SecularConstants of an element set.
SecularConstants secular_constants(const ElementSet& set);

// secular_state
//   Given:    set       element set (angles degrees, mean motion rev/day,
//                       decay rev/day^2)
//             constants secular_constants(set)
//             days      time, days from Jan 0.0 UT of the epoch year
//   Returned: state     position km and velocity km/s (inertial
//                       equatorial), orbit number, phase, mean and
//                       eccentric anomaly, radius
//   Notes:    Mean motion n = mean_motion + 2 decay dt, node and perigee
//             drifting at the oblateness rates, Kepler's equation solved by
//             Newton's method to a residual of 1e-06 rad. The velocity is the
//             time derivative of this position: dE/dt = 2 pi n / (1 - e cos E)
//             with the change of a, node and perigee through n. Nothing is
//             checked: e outside 0..1 or n <= 0 give meaningless numbers (use
//             SecularPropagator for a checked call). Bit for bit the position
//             and table fields of propagate().
void secular_state(const ElementSet& set, const SecularConstants& constants, double days,
                   OrbitState& state);

// The secular model behind the seam: checks that the eccentricity is in
// 0..1 and the mean motion at the time positive, and that the result is
// finite.
class SecularPropagator final : public OrbitPropagator {
  public:
    explicit SecularPropagator(const ElementSet& set);
    ModelStatus state_at(double days, OrbitState& state) const override;
    const ElementSet& elements() const override { return set_; }
    // Greenwich sidereal time at Jan 0.0 UT of the epoch year (computed
    // once) plus days at the sidereal ratio (sidereal_angle_rad), as the
    // table has it.
    double earth_rotation_angle(double days) const override;

  private:
    ElementSet set_;
    SecularConstants constants_;
    double g0_rev_;  // Greenwich sidereal time at Jan 0.0 UT of the epoch year
};

// Whether the orbit of a set passes below the earth's surface at its
// epoch: a perigee a (1 - e) under the earth's equatorial radius, with a
// from the mean motion by Kepler's third law. Such a set is no satellite:
// the models still give numbers for it (the secular model a "pass" every
// few seconds), which mean nothing.
bool perigee_inside_earth(const ElementSet& set);
// The same for a mean motion n (revolutions per day) and eccentricity e.
bool perigee_inside_earth(double n, double e);

// The solution of Kepler's equation E - e sin E = M for 0 <= e < 1.
struct KeplerSolution {
    double ecc_anomaly = 0.0;  // E, radians
    double sin_ecc_anomaly = 0.0, cos_ecc_anomaly = 0.0;
    double one_minus_e_cos_e = 1.0;  // 1 - e cos E, of the same E (r / a)
};

// solve_kepler
//   Given:    mean      mean anomaly M, radians
//             e         eccentricity, 0 to below 1
//   Returned: (value)   E with |E - e sin E - M| below 1e-06 rad, from the
//                       start M + e sin M + (e^2/2) sin 2M by Newton's
//                       method, by bisection when Newton's method
//                       does not settle
KeplerSolution solve_kepler(double mean, double e);

// ---------------------------------------------------------------------------
// Look angles.

// What a station sees of a satellite at one time.
struct LookAngles {
    double azimuth = 0.0;          // degrees, 0..360 from north through east
    double elevation = 0.0;        // degrees, -90..90, negative below the horizon
    double range_km = 0.0;         // slant range, km
    double range_rate_km_s = 0.0;  // d(range)/dt, km/s, positive receding
    double sub_lat = 0.0;          // geocentric latitude of the sub-satellite point
    double sub_lon = 0.0;          // degrees WEST, 0..360 (360 on Greenwich)
    Vector3 earth_fixed;           // satellite position, km, earth-fixed
};

// sidereal_angle_rad
//   Given:    g0_rev    Greenwich sidereal time at Jan 0.0 UT of the epoch
//                       year, fraction of a revolution
//             days      days from that Jan 0.0 UT
//   Returned: (value)   earth rotation angle, radians, 0 to below two pi
double sidereal_angle_rad(double g0_rev, double days);

// Full-circle angle in radians [0, two_pi] of (u, v) by the five-case
// quadrant rule on atan(v / u): u is north (or xe), v is east (or ye).
double quadrant_angle(double u, double v);

// Arcsine of s in degrees as atan(s / sqrt(1 - s*s)) / deg_to_rad; +90 or
// -90 where 1 - s*s is zero or negative by rounding.
double arcsine_deg(double s);

// look_angles
//   Given:    state     position km, velocity km/s, radius km (inertial)
//             site      station after setup_station() (sin/cos of latitude
//                       and longitude, earth-fixed position)
//             theta_rad earth rotation angle, sidereal_angle_rad()
//   Returned: (value)   azimuth, elevation, range, range rate, sub-satellite
//                       point, earth-fixed position
//   Notes:    The range rate takes the earth's rotation into account (the
//             station moves with the earth-fixed frame at
//             earth_rotation_rad_s). The sub-satellite latitude is
//             geocentric, from the state's radius. Bit for bit the angles of
//             compute_pass().
LookAngles look_angles(const OrbitState& state, const Station& site, double theta_rad);

}  // namespace vistrak
