// The pure orbit core: an element set and a time in, a state out; a state,
// a station and a sidereal angle in, look angles out. Nothing here reads or
// writes the program-wide records, so a pass search, a Doppler column and a
// second orbit model share one code path with the table.
//
// Time is counted in days from Jan 0.0 UT of the element set's epoch year
// (0h UT on 31 December of the year before), the scale of epoch_day.
#pragma once

#include <cstdint>
#include <memory>

#include "records/records.h"

namespace vistrak {

// The model's angle constants, with the same values that setup_station()
// gives two_pi and deg_to_rad (from the ten-decimal pi).
inline constexpr double model_two_pi = pi * 2.0;
inline constexpr double model_deg_to_rad = pi / 180.0;
inline constexpr double seconds_per_day = 86400.0;

// The earth's rotation rate of the model's sidereal angle, rad/s: the angle
// advances by sidereal_ratio revolutions per solar day.
inline constexpr double earth_rotation_rad_s = (sidereal_ratio * model_two_pi) / seconds_per_day;

struct Vector3 {
    double x_km = 0.0, y_km = 0.0, z_km = 0.0;
};

struct Velocity3 {
    double x_km_s = 0.0, y_km_s = 0.0, z_km_s = 0.0;
};

// Where a satellite is at one time, and what the table shows of it.
struct OrbitState {
    Vector3 position;               // km, inertial equatorial
    Velocity3 velocity;             // km/s, inertial equatorial
    double orbit_real = 0.0;        // orbits with fraction
    double orbit_number = 0.0;      // orbit_real rounded down
    double phase = 0.0;             // 1/256 orbit, 0..255
    double mean_anomaly_rad = 0.0;  // radians, 0 to below two pi
    double ecc_anomaly = 0.0;       // radians, solution of Kepler's equation
    double sin_ecc_anomaly = 0.0;
    double cos_ecc_anomaly = 0.0;
    double radius_km = 0.0;  // distance from the earth's centre, km
};

// The orbit number, phase (1/256 orbit) and mean anomaly of a state from
// its orbit_real: the whole orbits, and the fraction of the current one.
void count_orbit(OrbitState& state);

// Whether the position, the velocity and the orbit count of a state are all
// finite numbers (no nan, no inf).
bool state_is_finite(const OrbitState& state);

// What a model makes of an element set at a time. Every status but ok
// means the state was not produced and must not be used.
enum class ModelStatus {
    ok,
    eccentricity_out_of_range,  // e below 0 or at least 1 (at the epoch or since)
    mean_motion_not_positive,   // the decay has driven the mean motion to 0 or below
    decayed,                    // the orbit lies inside the earth
    orbit_degenerate,           // the model's orbit has a negative semi-latus rectum
    not_finite,                 // the model's arithmetic gave nan or inf
    model_unavailable,          // the chosen model is not part of this program
    no_drag_term,               // SGP4 needs the drag term B*, which the set lacks
    drag_term_out_of_range,     // B* outside limits::drag_term_per_earth_radius
    perigee_inside_earth,       // the orbit's perigee lies below the earth's surface
    too_far_from_epoch,         // SGP4 asked for a time too far from the set's epoch
};

// One line of text for a status, such as "eccentricity out of range".
const char* model_status_text(ModelStatus status);

// The orbit model that turns element sets into positions.
enum class OrbitModel {
    secular,  // mean motion with linear decay, oblateness drift of node and perigee
    sgp4,     // SGP4 with its deep-space part (SDP4)
};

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
//             k         secular_constants(set)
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
void secular_state(const ElementSet& set, const SecularConstants& k, double days,
                   OrbitState& state);

// ---------------------------------------------------------------------------
// The seam between the program and its orbit models: a per-satellite object
// that gives a state for any time, initialised once from its element set.

class OrbitPropagator {
  public:
    virtual ~OrbitPropagator() = default;

    // state_at
    //   Given:    days    time, days from Jan 0.0 UT of the set's epoch year
    //   Returned: state   position km, velocity km/s in the model's inertial
    //                     frame; orbit number and phase
    //             (value) ok, or why the model has no state at that time
    //                     (state untouched then)
    virtual ModelStatus state_at(double days, OrbitState& state) const = 0;

    // The element set the propagator was made from.
    virtual const ElementSet& elements() const = 0;

    // earth_rotation_angle
    //   Given:    days    time, days from Jan 0.0 UT of the set's epoch year
    //   Returned: (value) the angle, radians, that turns this model's
    //                     inertial frame into the earth-fixed one. The
    //                     secular model's: Greenwich sidereal time at Jan 0.0
    //                     of the epoch year plus days at the sidereal ratio
    //                     (sidereal_angle_rad), as the table has it.
    virtual double earth_rotation_angle(double days) const;
};

// The secular model behind the seam: checks that the eccentricity is in
// 0..1 and the mean motion at the time positive, and that the result is
// finite.
class SecularPropagator final : public OrbitPropagator {
  public:
    explicit SecularPropagator(const ElementSet& set);
    ModelStatus state_at(double days, OrbitState& state) const override;
    const ElementSet& elements() const override { return set_; }
    // As the base class has it, with the sidereal time of the epoch year
    // computed once.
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

// make_propagator
//   Given:    model     which orbit model
//             set       element set
//   Returned: status    ok, or why no propagator was made (such as an
//                       element set the model cannot start from)
//             (value)   the propagator, null when status is not ok
std::unique_ptr<OrbitPropagator> make_propagator(OrbitModel model, const ElementSet& set,
                                                 ModelStatus& status);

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
