// The table's rows under a chosen orbit model: one propagator per slot,
// kept while the slot's elements stay the same.
#include <memory>

#include "orbit/table.h"

namespace vistrak {

namespace {

OrbitModel chosen_model = OrbitModel::secular;

// One propagator per slot, made on first use and made again when the slot's
// elements are no longer those it was made from.
struct SlotModel {
    std::unique_ptr<OrbitPropagator> propagator;
    ModelStatus start = ModelStatus::ok;
    ElementSet made_from;
    bool made = false;
};
SlotModel slot_models[max_sets + 1];

bool same_elements(const ElementSet& a, const ElementSet& b) {
    return a.epoch_year == b.epoch_year && a.epoch_day == b.epoch_day &&
           a.inclination == b.inclination && a.raan == b.raan && a.eccentricity == b.eccentricity &&
           a.arg_perigee == b.arg_perigee && a.mean_anomaly == b.mean_anomaly &&
           a.mean_motion == b.mean_motion && a.decay == b.decay && a.epoch_orbit == b.epoch_orbit &&
           a.has_drag_term == b.has_drag_term && a.drag_term == b.drag_term;
}

}  // namespace

void set_table_model(OrbitModel model) {
    chosen_model = model;
    for (SlotModel& m : slot_models) m = SlotModel{};
}

ModelStatus compute_table_pass(std::int16_t slot) {
    if (chosen_model == OrbitModel::secular) {
        compute_pass(slot);
        return ModelStatus::ok;
    }
    days_since_epoch_year(slot);
    const ElementSet& set = element_table.sets[slot];
    SlotModel& m = slot_models[slot];
    if (!m.made || !same_elements(m.made_from, set)) {
        m.propagator = make_propagator(chosen_model, set, m.start);
        m.made_from = set;
        m.made = true;
    }
    if (!m.propagator) return m.start;

    PassResult& result = pass_result;
    OrbitState state;
    const ModelStatus status = m.propagator->state_at(result.days, state);
    if (status != ModelStatus::ok) return status;
    store_state(state, result);
    store_look_angles(look_angles(state, station, m.propagator->earth_rotation_angle(result.days)),
                      result);
    return ModelStatus::ok;
}

}  // namespace vistrak
