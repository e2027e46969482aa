// The seam between the program and its orbit models: the state a model
// gives, why it may give none, and a per-satellite object that gives a
// state for any time, initialised once from its element set. Both models
// (the secular one of orbit/model.h and SGP4 of orbit/sgp4_propagator.h)
// stand behind it; the pass search and the table's rows see only this.
//
// Time is counted in days from Jan 0.0 UT of the element set's epoch year
// (0h UT on 31 December of the year before), the scale of epoch_day.
#pragma once

#include <memory>

#include "records/records.h"

namespace vistrak {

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
    //                     inertial frame into the earth-fixed one
    virtual double earth_rotation_angle(double days) const = 0;
};

// make_propagator
//   Given:    model     which orbit model
//             set       element set
//   Returned: status    ok, or why no propagator was made (such as an
//                       element set the model cannot start from)
//             (value)   the propagator, null when status is not ok
std::unique_ptr<OrbitPropagator> make_propagator(OrbitModel model, const ElementSet& set,
                                                 ModelStatus& status);

}  // namespace vistrak
