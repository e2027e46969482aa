/*
 * Adapts the SGP4 model to the propagator interface that the table's rows call. The factory
 * screens a set's drag term, builds the propagator and tries it at the epoch, so a set that cannot
 * start yields a status instead of an object. After that, each state request turns days of the
 * epoch year into minutes from the epoch, runs the model and repacks its result. The propagator
 * keeps its own copy of the set, whose epoch day and orbit number every request uses.
 */
#include "orbit/sgp4_propagator.h"

#include <cmath>

#include "clock/calendar.h"
#include "clock/sidereal.h"
#include "records/limits.h"

namespace vistrak {

namespace {

constexpr double minutes_per_day = 1440.0;

double epoch_days_1950(const ElementSet& set) {
    return sgp4::days_1950_to_year_start(set.epoch_year + century_base) + set.epoch_day;
}

}  // namespace

ModelStatus sgp4_status(sgp4::Failure failure) {
    switch (failure) {
        case sgp4::Failure::none:
            return ModelStatus::ok;
        case sgp4::Failure::mean_eccentricity:
        case sgp4::Failure::perturbed_eccentricity:
            return ModelStatus::eccentricity_out_of_range;
        case sgp4::Failure::mean_motion:
            return ModelStatus::mean_motion_not_positive;
        case sgp4::Failure::semi_latus_rectum:
            return ModelStatus::orbit_degenerate;
        case sgp4::Failure::decayed:
            return ModelStatus::decayed;
    }
    // Reached only by a value outside the listed enumerators, so an unknown failure is never
    // reported as ok.
    return ModelStatus::not_finite;
}

sgp4::MeanElements sgp4_elements(const ElementSet& set) {
    sgp4::MeanElements e;
    e.epoch_days_1950 = epoch_days_1950(set);
    e.mean_motion = set.mean_motion;
    e.eccentricity = set.eccentricity;
    e.inclination_deg = set.inclination;
    e.raan_deg = set.raan;
    e.arg_perigee_deg = set.arg_perigee;
    e.mean_anomaly_deg = set.mean_anomaly;
    e.bstar = set.has_drag_term ? set.drag_term : 0.0;
    return e;
}

double sgp4_earth_rotation_rad(int year_yy, double days) {
    return gmst_rad(julian_date_of_1950_jan0 +
                    sgp4::days_1950_to_year_start(year_yy + century_base) + days);
}

Sgp4Propagator::Sgp4Propagator(const ElementSet& set)
    : set_(set),
      model_(sgp4_elements(set)),
      jd_year_start_(julian_date_of_1950_jan0 +
                     sgp4::days_1950_to_year_start(set.epoch_year + century_base)) {}

ModelStatus Sgp4Propagator::start_status() const {
    return sgp4_status(model_.propagate(0.0).failure);
}

double Sgp4Propagator::earth_rotation_angle(double days) const {
    // sgp4_earth_rotation_rad's sum, its first two terms added once.
    return gmst_rad(jd_year_start_ + days);
}

ModelStatus Sgp4Propagator::state_at(double days, OrbitState& state) const {
    // Both times count from Jan 0.0 of the epoch year, so their difference is the time since
    // epoch, negative before it: day 101.0 with epoch day 100.5 gives 720 minutes.
    const sgp4::State s = model_.propagate((days - set_.epoch_day) * minutes_per_day);
    if (s.failure != sgp4::Failure::none) return sgp4_status(s.failure);

    OrbitState o;
    o.position = {s.position_km[0], s.position_km[1], s.position_km[2]};
    o.velocity = {s.velocity_km_s[0], s.velocity_km_s[1], s.velocity_km_s[2]};
    o.radius_km =
        std::sqrt(s.position_km[0] * s.position_km[0] + s.position_km[1] * s.position_km[1] +
                  s.position_km[2] * s.position_km[2]);
    // Must precede count_orbit, which splits this value: epoch orbit 1000 plus 2.25 turns gives
    // 1002.25, hence orbit 1002 and phase 64.
    o.orbit_real = set_.epoch_orbit + s.mean_anomaly_total_rad / full_two_pi;
    count_orbit(o);
    o.ecc_anomaly = s.ecc_anomaly_rad;
    o.sin_ecc_anomaly = s.sin_ecc_anomaly;
    o.cos_ecc_anomaly = s.cos_ecc_anomaly;

    // The caller's state is assigned only after this check, so any failure leaves it untouched.
    if (!state_is_finite(o)) return ModelStatus::not_finite;
    state = o;
    return ModelStatus::ok;
}

std::unique_ptr<OrbitPropagator> make_sgp4_propagator(const ElementSet& set, ModelStatus& status) {
    // Tested first because sgp4_elements would quietly substitute 0 for a missing term.
    if (!set.has_drag_term) {
        status = ModelStatus::no_drag_term;
        return nullptr;
    }
    if (!limits::drag_term_per_earth_radius.holds(set.drag_term)) {
        status = ModelStatus::drag_term_out_of_range;
        return nullptr;
    }
    auto p = std::make_unique<Sgp4Propagator>(set);
    status = p->start_status();
    if (status != ModelStatus::ok) return nullptr;
    return p;
}

}  // namespace vistrak
