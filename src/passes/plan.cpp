#include "passes/plan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "passes/pass_sky.h"

namespace vistrak {

void keep_passes(const SkyTrack& track, const std::vector<Pass>& found, const PassPeriod& period,
                 std::vector<Pass>& kept, SatellitePasses* lower) {
    for (const Pass& p : found) {
        Pass shaped;
        if (!shape_pass(track, p, period.mask, period.horizon_deg, shaped)) continue;
        if (!(shaped.culmination.look.elevation >= period.min_elevation_deg)) {
            if (lower != nullptr) {
                ++lower->lower_passes;
                lower->highest_lower_deg =
                    std::max(lower->highest_lower_deg, shaped.culmination.look.elevation);
            }
            continue;
        }
        if (period.light || period.visible_only) light_pass(track, period.twilight_deg, shaped);
        if (period.visible_only && shaped.light.visible.empty()) {
            if (lower != nullptr) ++lower->unseen_passes;
            continue;
        }
        kept.push_back(std::move(shaped));
    }
}

namespace {

// What two sets of one orbit have the same, bit for bit.
std::array<std::uint64_t, 11> orbit_key(const ElementSet& set) {
    const auto bits = [](double x) {
        std::uint64_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    return {static_cast<std::uint64_t>(set.epoch_year),
            bits(set.epoch_day),
            bits(set.inclination),
            bits(set.raan),
            bits(set.eccentricity),
            bits(set.arg_perigee),
            bits(set.mean_anomaly),
            bits(set.mean_motion),
            bits(set.decay),
            static_cast<std::uint64_t>(set.has_drag_term),
            bits(set.has_drag_term ? set.drag_term : 0.0)};
}

// One satellite's search, from nothing but its inputs.
std::unique_ptr<SatellitePasses> plan_one(const Station& site, const PlannedSet& planned,
                                          const PassPeriod& period, OrbitModel model) {
    const PassWindow window{period.from_utc_s, period.to_utc_s,
                            search_horizon_deg(period.mask, period.horizon_deg)};
    auto sat = std::make_unique<SatellitePasses>();
    sat->slot = planned.slot;
    sat->set = planned.set;
    // An orbit through the earth gives "passes" every few seconds that mean
    // nothing (and cost time with the square of the period): named and left
    // out, whichever model.
    const double farthest = std::max(std::fabs(days_from_epoch(sat->set, period.from_utc_s)),
                                     std::fabs(days_from_epoch(sat->set, period.to_utc_s)));
    if (perigee_inside_earth(sat->set))
        sat->status = ModelStatus::perigee_inside_earth;
    else if (model == OrbitModel::sgp4 && farthest > sgp4_farthest_days)
        sat->status = ModelStatus::too_far_from_epoch;
    else
        sat->model = make_propagator(model, sat->set, sat->status);
    if (sat->model != nullptr) {
        sat->track = std::make_unique<SkyTrack>(*sat->model, site);
        std::vector<Pass> found;
        sat->status = find_passes(*sat->track, window, found);
        keep_passes(*sat->track, found, period, sat->passes, sat.get());
    }
    return sat;
}

}  // namespace

bool same_orbit(const ElementSet& a, const ElementSet& b) { return orbit_key(a) == orbit_key(b); }

double days_from_epoch(const ElementSet& set, double utc_s) {
    const double epoch_s = year_start_utc_s(set.epoch_year) + set.epoch_day * 86400.0;
    return (utc_s - epoch_s) / 86400.0;
}

int hardware_jobs() {
    const unsigned threads = std::thread::hardware_concurrency();
    return threads == 0 ? 1 : static_cast<int>(threads);
}

PassPlan plan_passes(const Station& site, const std::vector<PlannedSet>& sets,
                     const PassPeriod& period, OrbitModel model, int jobs) {
    PassPlan plan;
    plan.station = site;
    plan.period = period;
    plan.model = model;
    // One satellite an orbit: the first set of it, searched; the later sets
    // of the same orbit beside it.
    std::vector<std::size_t> searched;                            // of sets, in their order
    std::vector<std::vector<std::size_t>> beside;                 // of each searched one
    std::map<std::array<std::uint64_t, 11>, std::size_t> orbits;  // of searched
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const auto found = orbits.emplace(orbit_key(sets[i].set), searched.size());
        if (found.second) {
            searched.push_back(i);
            beside.emplace_back();
        } else {
            beside[found.first->second].push_back(i);
        }
    }
    plan.satellites.resize(searched.size());
    // Each worker takes the next satellite not yet taken and puts its part
    // of the plan in that satellite's place; the station, the sets and the
    // period are only read.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < searched.size(); i = next++)
            plan.satellites[i] = plan_one(site, sets[searched[i]], period, model);
    };
    const std::size_t threads =
        std::min<std::size_t>(searched.size(), static_cast<std::size_t>(std::max(jobs, 1)));
    plan.threads_asked = static_cast<int>(std::max<std::size_t>(threads, 1));
    std::vector<std::thread> workers;
    if (threads > 1) {
        try {
            workers.reserve(threads - 1);
            for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones made and this one share
            // out the rest, which is the same plan for any number.
        } catch (const std::bad_alloc&) {
        }
    }
    plan.threads_made = static_cast<int>(workers.size()) + 1;
    work();
    for (std::thread& w : workers) w.join();
    for (std::size_t i = 0; i < searched.size(); ++i)
        for (const std::size_t k : beside[i]) plan.satellites[i]->same_orbit.push_back(sets[k]);
    for (const auto& sat : plan.satellites) {
        if (sat->track != nullptr) plan.evaluations += sat->track->evaluations();
        for (const Pass& p : sat->passes) plan.listed.push_back({sat.get(), &p});
    }
    std::stable_sort(plan.listed.begin(), plan.listed.end(),
                     [](const ListEntry& a, const ListEntry& b) {
                         return a.pass->rise.utc_s < b.pass->rise.utc_s;
                     });
    return plan;
}

bool format_in_order(std::size_t count, int jobs,
                     const std::function<void(std::size_t, std::string&)>& piece,
                     const std::function<bool(const std::string&)>& emit) {
    const std::size_t threads = static_cast<std::size_t>(std::max(jobs, 1));
    const std::size_t block = threads <= 1 ? 1 : 2048 * threads;
    std::vector<std::string> texts(std::min(block, count));
    for (std::size_t first = 0; first < count; first += block) {
        const std::size_t n = std::min(block, count - first);
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t k = next++; k < n; k = next++) {
                texts[k].clear();
                piece(first + k, texts[k]);
            }
        };
        std::vector<std::thread> workers;
        if (threads > 1 && n > 1) {
            try {
                for (std::size_t t = 1; t < std::min(threads, n); ++t) workers.emplace_back(work);
            } catch (const std::system_error&) {
                // The threads made and this one share out the rest.
            } catch (const std::bad_alloc&) {
            }
        }
        work();
        for (std::thread& w : workers) w.join();
        for (std::size_t k = 0; k < n; ++k)
            if (!emit(texts[k])) return false;
    }
    return true;
}

std::vector<SkyPoint> sample_track(const SkyTrack& track, const Pass& pass, double step_s) {
    std::vector<SkyPoint> points;
    if (!(step_s > 0.0)) return points;
    const double rise = pass.rise.utc_s, set = pass.set.utc_s;
    for (long k = 0;; ++k) {
        const double t = rise + static_cast<double>(k) * step_s;
        if (t >= set) break;
        SkyPoint p;
        if (track.at(t, p) == ModelStatus::ok) points.push_back(p);
    }
    points.push_back(pass.set);
    return points;
}

}  // namespace vistrak
