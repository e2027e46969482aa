/*
 * Derives the counted fields of an orbit state, tests a state for nan and inf, words each status,
 * and builds the propagator for a chosen model. count_orbit works from orbit_real alone, so that
 * field must be set before the call. A failed make_propagator shows as a null pointer, with the
 * reason in status.
 */
#include "orbit/propagator.h"

#include <cmath>

#include "orbit/model.h"
#include "orbit/sgp4_propagator.h"

namespace vistrak {

namespace {

constexpr double phase_units = 256.0;  // phase counts 1/256 orbit

}  // namespace

void count_orbit(OrbitState& state) {
    // Floor, not truncation, keeps the fraction from going negative before the epoch count of
    // zero: orbit_real -0.25 gives orbit -1, f 0.75, phase 192 and three quarters of a turn of
    // mean anomaly.
    state.orbit_number = std::floor(state.orbit_real);
    const double f = state.orbit_real - state.orbit_number;
    state.phase = std::floor(f * phase_units);
    state.mean_anomaly_rad = f * model_two_pi;
}

bool state_is_finite(const OrbitState& s) {
    // The anomalies and radius_km are not tested here.
    return std::isfinite(s.position.x_km) && std::isfinite(s.position.y_km) &&
           std::isfinite(s.position.z_km) && std::isfinite(s.velocity.x_km_s) &&
           std::isfinite(s.velocity.y_km_s) && std::isfinite(s.velocity.z_km_s) &&
           std::isfinite(s.orbit_real);
}

const char* model_status_text(ModelStatus status) {
    switch (status) {
        case ModelStatus::ok:
            return "ok";
        case ModelStatus::eccentricity_out_of_range:
            return "eccentricity out of range (0 to below 1)";
        case ModelStatus::mean_motion_not_positive:
            return "mean motion not positive (decayed past its end)";
        case ModelStatus::decayed:
            return "orbit decayed (inside the earth)";
        case ModelStatus::orbit_degenerate:
            return "orbit degenerate (semi-latus rectum below zero)";
        case ModelStatus::not_finite:
            return "orbit model gave no finite position";
        case ModelStatus::model_unavailable:
            return "orbit model not available in this program";
        case ModelStatus::no_drag_term:
            return "no drag term B* (the SGP4 model needs it as the thirteenth field)";
        case ModelStatus::drag_term_out_of_range:
            return "drag term B* outside -1e16 to 1e16 per earth radius";
        case ModelStatus::perigee_inside_earth:
            return "perigee below the earth's surface";
        case ModelStatus::too_far_from_epoch:
            return "more than 10 years from its elements' epoch, too far for the SGP4 model";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new status lacks its text.
    return "unknown orbit model status";
}

std::unique_ptr<OrbitPropagator> make_propagator(OrbitModel model, const ElementSet& set,
                                                 ModelStatus& status) {
    switch (model) {
        case OrbitModel::secular: {
            const double e = set.eccentricity;
            // Written as a negated range so that a nan eccentricity, which fails every comparison,
            // is refused too.
            if (!(e >= 0.0 && e < 1.0)) {
                status = ModelStatus::eccentricity_out_of_range;
                return nullptr;
            }
            status = ModelStatus::ok;
            return std::make_unique<SecularPropagator>(set);
        }
        case OrbitModel::sgp4:
            // The eccentricity test above does not cover this branch; status is whatever
            // make_sgp4_propagator reports.
            return make_sgp4_propagator(set, status);
    }
    status = ModelStatus::model_unavailable;
    return nullptr;
}

}  // namespace vistrak
