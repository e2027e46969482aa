// The pass plan: every pass of a few satellites over one station in a
// period, found on one orbit model. It takes its inputs as values (the
// station, the element sets, the period, the model) and reads no program
// state, so the pass list, its pictures and anything else that shows
// passes plan from the same function.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
    // Each kept pass's light (light_pass): its sunlight and shadow crossings
    // and visible spans, for the outputs that show them; without, light is
    // left empty (visible_only needs it and computes it regardless).
    bool light = true;
};

// The farthest that SGP4 is taken from a set's epoch, days: 10 years. Its
// drag series runs to the fifth power of the time and its resonant orbits
// are integrated in half-day steps from the epoch at every call (7,300 of
// them at 10 years); published sets are used for weeks, and a set of 10
// years ago says nothing of where a satellite is now. The secular model
// has no such limit: its rows stay what they always were.
inline constexpr double sgp4_farthest_days = 3652.5;

// Days from a set's epoch to a time, seconds since 1970 (negative before
// the epoch).
double days_from_epoch(const ElementSet& set, double utc_s);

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
    // The passes left out for staying below the least elevation, and the
    // highest culmination of them (degrees; meaningless while none).
    int lower_passes = 0;
    double highest_lower_deg = -90.0;
    int unseen_passes = 0;   // left out by visible_only: no part sunlit in a dark sky
    int fainter_passes = 0;  // left out by a least brightness (light_magnitudes)
    // The later sets of the same orbit (see same_orbit), in the order of
    // the sets: not searched again, their passes are these, and they are
    // named beside them.
    std::vector<PlannedSet> same_orbit;
    // The passes of it that stream_passes handed out (passes stays empty
    // there).
    long streamed_passes = 0;
};

// same_orbit
//   Given:    a, b     two element sets
//   Returned: (value)  whether they are one orbit under two names: the same
//                      epoch, elements, decay and drag term, bit for bit
//                      (the name, the catalogue number, the orbit number at
//                      the epoch and the beacon aside), as the vehicles
//                      docked at a space station carry the station's
bool same_orbit(const ElementSet& a, const ElementSet& b);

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
    // The threads the search was to run on (jobs, at most one a set) and
    // those that could be made; fewer when the system would make no more
    // (a process limit, "ulimit -v"): the plan is the same all the same.
    int threads_asked = 1;
    int threads_made = 1;
};

// plan_passes
//   Given:    site     a station after setup_station()
//             sets     the satellites, each once, in the order to list them
//             period   the time searched, the horizon and the least culmination
//             model    the orbit model
//             jobs     threads that search the satellites at once, at least 1
//                      (more than the sets use no more than one a set)
//   Returned: (value)  every satellite's passes (those that climb to
//                      period.min_elevation_deg) and all of them in rise order;
//                      a set of the same orbit as an earlier one is not a
//                      satellite of its own but one of that one's same_orbit
//   Notes:    Each satellite is searched on its own and stored in its own
//             place, so the plan is the same, bit for bit and in the same
//             order, for any number of jobs. A thread the system will not
//             make is done without: the search runs on those made (the
//             calling thread at least), and threads_made says how many.
PassPlan plan_passes(const Station& site, const std::vector<PlannedSet>& sets,
                     const PassPeriod& period, OrbitModel model, int jobs = 1);

// What stream_passes does with each pass besides finding it.
struct PassStreamCalls {
    // On a worker, after the period's rules (keep_passes): false leaves the
    // pass out (counted by the call in the satellite's own fields). Empty:
    // every pass is kept.
    std::function<bool(SatellitePasses&, Pass&)> keep;
    // On a worker: the text that goes out with the pass. Empty: none.
    std::function<void(const ListEntry&, std::string&)> text;
    // On the calling thread, each pass and its text in the order of the
    // list; false ends the list there.
    std::function<bool(const ListEntry&, const std::string&)> write;
    // On the calling thread once the threads are made (threads_asked and
    // threads_made set), before the first pass is searched. May be empty.
    std::function<void(const PassPlan&)> started;
};

// stream_passes
//   Given:    site, sets, period, model, jobs   as plan_passes
//             calls    what is done with each pass
//   Returned: every pass that plan_passes lists, handed to calls.write in
//             the same order (by rise, then the order of the sets, then
//             the order of the satellite's passes) with the same bits
//             (value) the plan without its passes: the satellites with
//                     their status, the counts of the passes left out and
//                     streamed_passes; listed empty
//   Notes:    The period goes by in blocks of time. In each block every
//             satellite's search (PassGenerator) runs on one of the jobs
//             until its next kept pass rises at or after the block's end
//             (held for the next block); the passes rising inside it get
//             their light and their text on that thread, are merged by
//             rise, written and let go. A block is long enough for some
//             thousands of passes: what is held stays a block's whatever
//             the number of sets and the length of the period. The
//             satellites' tracks are used by calls.write only between
//             blocks, never by two threads at once.
PassPlan stream_passes(const Station& site, const std::vector<PlannedSet>& sets,
                       const PassPeriod& period, OrbitModel model, int jobs,
                       const PassStreamCalls& calls);

// keep_pass
//   Given:    track, period  as keep_passes
//             found          one pass found at search_horizon_deg
//   Returned: kept           the pass as keep_passes keeps it
//             (value)        false when keep_passes leaves it out (counted
//                            in lower when given)
bool keep_pass(const SkyTrack& track, const Pass& found, const PassPeriod& period, Pass& kept,
               SatellitePasses* lower = nullptr);

// keep_passes
//   Given:    track   a satellite and its station
//             found   its passes at search_horizon_deg(period's mask, horizon)
//             period  the horizon, the mask, the least culmination, the
//                     twilight and whether only visible passes count
//   Returned: kept    the passes that stand over the mask (each rising and
//                     setting at it, see shape_pass) and climb to the least
//                     culmination, with their light (light_pass) when the
//                     period asks for it; only those with a visible part
//                     when asked (appended)
//             lower   when given: its lower_passes and highest_lower_deg
//                     count the passes left out below the least culmination
void keep_passes(const SkyTrack& track, const std::vector<Pass>& found, const PassPeriod& period,
                 std::vector<Pass>& kept, SatellitePasses* lower = nullptr);

// The threads that --jobs may ask for at most: the machine's hardware
// threads (1 when the system does not say).
int hardware_jobs();

// format_in_order
//   Given:    count    items 0 .. count - 1
//             jobs     threads that make their texts at once, at least 1
//             piece    piece(i, text) appends the text of item i; called
//                      once an item, on any of the threads, so it reads
//                      only what no thread writes (no SkyTrack: its count
//                      of evaluations is not shared safely)
//             emit     emit(text) is given each item's text in order of
//                      the items, on the calling thread; false ends it
//   Returned: (value)  false when emit ended it
//   Notes:    Items go out in blocks of a few thousand, each made on every
//             thread and written before the next is made, so the texts held
//             stay a block's whatever the count. The text is the same, byte
//             for byte, for any number of jobs.
bool format_in_order(std::size_t count, int jobs,
                     const std::function<void(std::size_t, std::string&)>& piece,
                     const std::function<bool(const std::string&)>& emit);

// The whole second that a time is shown as: the nearest.
inline double shown_second(double utc_s) { return std::floor(utc_s + 0.5); }

// for_each_track_point
//   Given:    track, pass  a satellite and one of its passes
//             step_s       seconds between points, a whole number >= 1
//             point        called with each point, in time order; it
//                          returns false to end the track there
//   Returned: the look at whole seconds: the rise rounded up to the next
//             second, then every step_s, then the set as its own last
//             point at the second it is shown as (when that is later than
//             the point before); each point computed at its own second, so
//             that it is exact at the time it is shown with. A point whose
//             model evaluation fails is left out. Nothing is kept: a pass
//             of any length takes no memory of its own.
template <typename Visit>
void for_each_track_point(const SkyTrack& track, const Pass& pass, double step_s, Visit&& point) {
    if (!(step_s >= 1.0)) return;
    const double first = std::ceil(pass.rise.utc_s);
    const double last = shown_second(pass.set.utc_s);
    double shown = first - 1.0;  // the last second given
    for (long k = 0;; ++k) {
        const double t = first + static_cast<double>(k) * step_s;
        if (t >= pass.set.utc_s) break;
        SkyPoint p;
        if (track.at(t, p) == ModelStatus::ok && !point(p)) return;
        shown = t;
    }
    if (last > shown) {
        SkyPoint p;
        if (track.at(last, p) == ModelStatus::ok) point(p);
    }
}

// The points of for_each_track_point as a list, for a short pass.
std::vector<SkyPoint> sample_track(const SkyTrack& track, const Pass& pass, double step_s);

}  // namespace vistrak
