#include "passes/plan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "passes/pass_sky.h"

namespace vistrak {

bool keep_pass(const SkyTrack& track, const Pass& found, const PassPeriod& period, Pass& kept,
               SatellitePasses* lower) {
    Pass shaped;
    if (!shape_pass(track, found, period.mask, period.horizon_deg, shaped)) return false;
    if (!(shaped.culmination.look.elevation >= period.min_elevation_deg)) {
        if (lower != nullptr) {
            ++lower->lower_passes;
            lower->highest_lower_deg =
                std::max(lower->highest_lower_deg, shaped.culmination.look.elevation);
        }
        return false;
    }
    if (period.light || period.visible_only) light_pass(track, period.twilight_deg, shaped);
    if (period.visible_only && shaped.light.visible.empty()) {
        if (lower != nullptr) ++lower->unseen_passes;
        return false;
    }
    kept = std::move(shaped);
    return true;
}

void keep_passes(const SkyTrack& track, const std::vector<Pass>& found, const PassPeriod& period,
                 std::vector<Pass>& kept, SatellitePasses* lower) {
    for (const Pass& p : found) {
        Pass shaped;
        if (keep_pass(track, p, period, shaped, lower)) kept.push_back(std::move(shaped));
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

PassWindow search_window_of(const PassPeriod& period) {
    return {period.from_utc_s, period.to_utc_s,
            search_horizon_deg(period.mask, period.horizon_deg)};
}

// One satellite's model and track, from nothing but its inputs (no model
// when the set cannot be searched, and its status says why).
std::unique_ptr<SatellitePasses> prepare_one(const Station& site, const PlannedSet& planned,
                                             const PassPeriod& period, OrbitModel model) {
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
    if (sat->model != nullptr) sat->track = std::make_unique<SkyTrack>(*sat->model, site);
    return sat;
}

// One satellite's search, from nothing but its inputs.
std::unique_ptr<SatellitePasses> plan_one(const Station& site, const PlannedSet& planned,
                                          const PassPeriod& period, OrbitModel model) {
    auto sat = prepare_one(site, planned, period, model);
    if (sat->model != nullptr) {
        std::vector<Pass> found;
        sat->status = find_passes(*sat->track, search_window_of(period), found);
        keep_passes(*sat->track, found, period, sat->passes, sat.get());
    }
    return sat;
}

// The sets to search, one an orbit: the first set of it, in the order of
// the sets (searched), and the later sets of the same orbit beside each.
void group_orbits(const std::vector<PlannedSet>& sets, std::vector<std::size_t>& searched,
                  std::vector<std::vector<std::size_t>>& beside) {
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
}

// Threads that run one job over many items again and again: each run
// hands the items out one at a time to every thread, the calling one too,
// and returns once all are done. Threads the system will not make are done
// without.
class WorkPool {
  public:
    explicit WorkPool(std::size_t threads) {
        try {
            for (std::size_t t = 1; t < threads; ++t) threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // The threads made and this one share out the rest.
        } catch (const std::bad_alloc&) {
        }
    }
    ~WorkPool() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            quit_ = true;
        }
        start_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    int made() const { return static_cast<int>(threads_.size()) + 1; }

    void run(std::size_t count, const std::function<void(std::size_t)>& job) {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            job_ = &job;
            count_ = count;
            // The items go out in runs of neighbours, the same runs every
            // time: what one item's job writes then lies beside what the
            // same thread writes next (the satellites' models and searches
            // were made in these runs), not beside another thread's, and
            // some dozens of runs a thread still share out the work.
            run_ = std::clamp<std::size_t>(count / (16 * (threads_.size() + 1)), 1, 64);
            next_ = 0;
            busy_ = threads_.size();
            ++round_;
        }
        start_.notify_all();
        work();
        std::unique_lock<std::mutex> hold(mutex_);
        done_.wait(hold, [this] { return busy_ == 0; });
        job_ = nullptr;
    }

  private:
    void work() {
        for (std::size_t i = next_.fetch_add(run_); i < count_; i = next_.fetch_add(run_))
            for (std::size_t k = i; k < std::min(i + run_, count_); ++k) (*job_)(k);
    }
    void serve() {
        std::size_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(mutex_);
                start_.wait(hold, [&] { return quit_ || round_ != seen; });
                if (quit_) return;
                seen = round_;
            }
            work();
            const std::lock_guard<std::mutex> hold(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    bool quit_ = false;
    std::size_t round_ = 0;
    std::size_t busy_ = 0;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0;
    std::size_t run_ = 1;
    std::atomic<std::size_t> next_{0};
};

// A satellite's search while the list is written as it is found.
struct Searching {
    std::unique_ptr<PassGenerator> search;  // null once it is over
    // Its next kept pass when that rises after the block (under a mask a
    // pass found in the block may rise over the mask after it); null for
    // none: the next is still in the search, found or not.
    std::unique_ptr<Pass> held;
    std::vector<Pass> block;  // its kept passes that rise in the block
    std::vector<std::string> texts;
};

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
    std::vector<std::size_t> searched;             // of sets, in their order
    std::vector<std::vector<std::size_t>> beside;  // of each searched one
    group_orbits(sets, searched, beside);
    plan.satellites.resize(searched.size());
    // Each thread takes the next satellites not yet taken and puts their
    // part of the plan in their places; the station, the sets and the
    // period are only read.
    const std::size_t threads =
        std::min<std::size_t>(searched.size(), static_cast<std::size_t>(std::max(jobs, 1)));
    plan.threads_asked = static_cast<int>(std::max<std::size_t>(threads, 1));
    WorkPool pool(threads);
    plan.threads_made = pool.made();
    pool.run(searched.size(), [&](std::size_t i) {
        plan.satellites[i] = plan_one(site, sets[searched[i]], period, model);
    });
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

PassPlan stream_passes(const Station& site, const std::vector<PlannedSet>& sets,
                       const PassPeriod& period, OrbitModel model, int jobs,
                       const PassStreamCalls& calls) {
    PassPlan plan;
    plan.station = site;
    plan.period = period;
    plan.model = model;
    std::vector<std::size_t> searched;
    std::vector<std::vector<std::size_t>> beside;
    group_orbits(sets, searched, beside);
    const std::size_t count = searched.size();
    plan.satellites.resize(count);
    std::vector<Searching> state(count);
    const std::size_t threads =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::max(jobs, 1)));
    plan.threads_asked = static_cast<int>(std::max<std::size_t>(threads, 1));
    WorkPool pool(threads);
    plan.threads_made = pool.made();
    if (calls.started) calls.started(plan);
    const PassWindow window = search_window_of(period);

    // Each satellite's model and search, made on the threads.
    pool.run(count, [&](std::size_t i) {
        auto sat = prepare_one(site, sets[searched[i]], period, model);
        for (const std::size_t k : beside[i]) sat->same_orbit.push_back(sets[k]);
        if (sat->track != nullptr)
            state[i].search = std::make_unique<PassGenerator>(*sat->track, window);
        plan.satellites[i] = std::move(sat);
    });

    // The passes of one satellite that rise before `end`: searched on until
    // the next kept one rises at or after it, and their texts made.
    double end = period.from_utc_s;
    const std::function<void(std::size_t)> search_block = [&](std::size_t i) {
        SatellitePasses& sat = *plan.satellites[i];
        Searching& s = state[i];
        // The last block's passes are written: let go here, on the threads.
        std::vector<Pass>().swap(s.block);
        std::vector<std::string>().swap(s.texts);
        for (;;) {
            if (s.held == nullptr) {
                if (s.search == nullptr) break;
                // A pass kept rises where it was found or later: one found
                // at or after the block's end waits in the search.
                const double upcoming = s.search->next_rise();
                if (std::isnan(upcoming)) {
                    sat.status = s.search->status();
                    s.search.reset();
                    break;
                }
                if (!(upcoming < end)) break;
                Pass found;
                s.search->next(found);
                auto kept = std::make_unique<Pass>();
                if (!keep_pass(*sat.track, found, period, *kept, &sat)) continue;
                if (calls.keep && !calls.keep(sat, *kept)) continue;
                s.held = std::move(kept);
            }
            if (!(s.held->rise.utc_s < end)) break;
            s.block.push_back(std::move(*s.held));
            s.held.reset();
        }
        s.texts.resize(s.block.size());
        if (calls.text)
            for (std::size_t k = 0; k < s.block.size(); ++k)
                calls.text({&sat, &s.block[k]}, s.texts[k]);
    };

    // Blocks of some thousands of passes: the length of the next one from
    // the passes of the last, within half and twice it.
    constexpr double passes_a_block = 4096.0;
    double length_s = 3600.0;
    struct Place {
        double rise;
        std::uint32_t satellite, pass;
    };
    std::vector<Place> places;
    bool going = true;
    for (bool last = false; going && !last;) {
        end = end + length_s;
        if (!(end < period.to_utc_s)) {
            end = std::numeric_limits<double>::infinity();
            last = true;
        }
        pool.run(count, search_block);
        // The list's order: by rise, then the order of the sets, then the
        // order of the satellite's passes, as a stable sort of the whole.
        places.clear();
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t k = 0; k < state[i].block.size(); ++k)
                places.push_back({state[i].block[k].rise.utc_s, static_cast<std::uint32_t>(i),
                                  static_cast<std::uint32_t>(k)});
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            if (a.rise != b.rise) return a.rise < b.rise;
            if (a.satellite != b.satellite) return a.satellite < b.satellite;
            return a.pass < b.pass;
        });
        for (const Place& p : places) {
            SatellitePasses& sat = *plan.satellites[p.satellite];
            const Searching& s = state[p.satellite];
            ++sat.streamed_passes;
            if (!calls.write({&sat, &s.block[p.pass]}, s.texts[p.pass])) {
                going = false;
                break;
            }
        }
        const double shown = static_cast<double>(std::max<std::size_t>(places.size(), 1));
        length_s *= std::clamp(passes_a_block / shown, 0.5, 2.0);
    }
    for (const auto& sat : plan.satellites)
        if (sat->track != nullptr) plan.evaluations += sat->track->evaluations();
    return plan;
}

bool format_in_order(std::size_t count, int jobs,
                     const std::function<void(std::size_t, std::string&)>& piece,
                     const std::function<bool(const std::string&)>& emit) {
    const std::size_t threads = static_cast<std::size_t>(std::max(jobs, 1));
    const std::size_t block = threads <= 1 ? 1 : 2048 * threads;
    std::vector<std::string> texts(std::min(block, count));
    WorkPool pool(std::min(threads, count));
    for (std::size_t first = 0; first < count; first += block) {
        const std::size_t n = std::min(block, count - first);
        pool.run(n, [&](std::size_t k) {
            texts[k].clear();
            piece(first + k, texts[k]);
        });
        for (std::size_t k = 0; k < n; ++k)
            if (!emit(texts[k])) return false;
    }
    return true;
}

std::vector<SkyPoint> sample_track(const SkyTrack& track, const Pass& pass, double step_s) {
    std::vector<SkyPoint> points;
    // A zero step would never reach the set; a NaN step is refused here too.
    if (!(step_s > 0.0)) return points;
    const double rise = pass.rise.utc_s, set = pass.set.utc_s;
    for (long k = 0;; ++k) {
        // Multiplied out from the rise rather than added up, so rounding does not grow along the
        // pass. Rise 100.4, set 125 and step 10 give 100.4, 110.4, 120.4 and then the stored set.
        const double t = rise + static_cast<double>(k) * step_s;
        if (t >= set) break;
        SkyPoint p;
        if (track.at(t, p) == ModelStatus::ok) points.push_back(p);
    }
    points.push_back(pass.set);
    return points;
}

}  // namespace vistrak
