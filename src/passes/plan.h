// The pass plan: every pass of a few satellites over one station in a
// period, found on one orbit model. It takes its inputs as values (the
// station, the element sets, the period, the model) and reads no program
// state, so the pass list, its pictures and anything else that shows
// passes plan from the same function.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
};

// One satellite to plan: its number in the element file (1 for the first
// set) and its set.
struct PlannedSet {
    int slot = 0;
    ElementSet set;
};

// One satellite's part of the plan.
struct SatellitePasses {
    int slot = 0;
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
//             jobs     threads that search the satellites at once, at least 1
//                      (more than the sets use no more than one a set)
//   Returned: (value)  every satellite's passes (those that climb to
//                      period.min_elevation_deg) and all of them in rise order
//   Notes:    Each satellite is searched on its own and stored in its own
//             place, so the plan is the same, bit for bit and in the same
//             order, for any number of jobs.
PassPlan plan_passes(const Station& site, const std::vector<PlannedSet>& sets,
                     const PassPeriod& period, OrbitModel model, int jobs = 1);

// The threads that --jobs may ask for at most: the machine's hardware
// threads (1 when the system does not say).
int hardware_jobs();

// sample_track
//   Given:    track, pass  a satellite and one of its passes
//             step_s       seconds between points, > 0
//   Returned: (value)      the look from the rise time on every step_s, and
//                          the set time as the last point (a point whose
//                          model evaluation fails is left out)
std::vector<SkyPoint> sample_track(const SkyTrack& track, const Pass& pass, double step_s);

}  // namespace vistrak
