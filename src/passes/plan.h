// The pass plan: every pass of a few satellites over one station in a
// period, found on one orbit model. It takes its inputs as values (the
// station, the element sets, the period, the model) and reads no program
// state, so the pass list, its pictures and anything else that shows
// passes plan from the same function.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "horizon/horizon_mask.h"
#include "orbit/propagator.h"
#include "passes/pass_search.h"
#include "records/records.h"

namespace vistrak {

// The period searched and the passes kept.
struct PassPeriod {
    double from_utc_s = 0.0;         // start, seconds since 1970-01-01 00:00 UTC
    double to_utc_s = 0.0;           // end
    double horizon_deg = 0.0;        // elevation of rise and set
    double min_elevation_deg = 0.0;  // keep only passes that climb this high
    double twilight_deg = -6.0;      // the sky is dark while the Sun is below this
    HorizonMask mask;                // the terrain's horizon; empty: the flat one
    bool visible_only = false;       // keep only passes with a visible part
};

// One satellite to plan: its slot in the element table and its set.
struct PlannedSet {
    std::int16_t slot = 0;
    ElementSet set;
};

// One satellite's part of the plan.
struct SatellitePasses {
    std::int16_t slot = 0;
    ElementSet set;
    std::unique_ptr<OrbitPropagator> model;  // null when the model refused the set
    std::unique_ptr<SkyTrack> track;         // null with the model
    std::vector<Pass> passes;                // those that climb to the least elevation
    ModelStatus status = ModelStatus::ok;    // why the list for it stops short
};

// A pass of the plan: the satellite and its pass.
struct ListEntry {
    const SatellitePasses* satellite = nullptr;
    const Pass* pass = nullptr;
};

struct PassPlan {
    Station station;  // the station the tracks look from
    PassPeriod period;
    OrbitModel model = OrbitModel::secular;
    std::vector<std::unique_ptr<SatellitePasses>> satellites;  // in the order of the sets
    std::vector<ListEntry> listed;  // every pass, by rise time (then the order of the sets)
    long evaluations = 0;           // orbit model evaluations of the search
};

// plan_passes
//   Given:    site     a station after setup_station()
//             sets     the satellites, each once, in the order to list them
//             period   the time searched, the horizon and the least culmination
//             model    the orbit model
//   Returned: (value)  every satellite's passes (those that climb to
//                      period.min_elevation_deg) and all of them in rise order
PassPlan plan_passes(const Station& site, const std::vector<PlannedSet>& sets,
                     const PassPeriod& period, OrbitModel model);

// keep_passes
//   Given:    track   a satellite and its station
//             found   its passes at search_horizon_deg(period's mask, horizon)
//             period  the horizon, the mask, the least culmination, the
//                     twilight and whether only visible passes count
//   Returned: kept    the passes that stand over the mask (each rising and
//                     setting at it, see shape_pass) and climb to the least
//                     culmination, with their light (light_pass); only
//                     those with a visible part when asked (appended)
void keep_passes(const SkyTrack& track, const std::vector<Pass>& found, const PassPeriod& period,
                 std::vector<Pass>& kept);

// sample_track
//   Given:    track, pass  a satellite and one of its passes
//             step_s       seconds between points, > 0
//   Returned: (value)      the look from the rise time on every step_s, and
//                          the set time as the last point (a point whose
//                          model evaluation fails is left out)
std::vector<SkyPoint> sample_track(const SkyTrack& track, const Pass& pass, double step_s);

}  // namespace vistrak
