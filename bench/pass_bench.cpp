// The pass list's search: 20 near-circular low orbits over 7 days from one
// station, timed, with the orbit model's evaluations counted against a scan
// every second (20 x 604800 evaluations).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "driver/run.h"
#include "orbit/orbit.h"
#include "orbit/pass_search.h"
#include "orbit/state.h"
#include "records/records.h"

namespace {

using namespace vistrak;

constexpr int satellites = 20;
constexpr double days = 7.0;

// Near-circular low orbits spread over inclination, height and phase.
std::vector<ElementSet> low_orbits() {
    std::vector<ElementSet> sets;
    for (int i = 0; i < satellites; ++i) {
        ElementSet s;
        std::snprintf(s.name, sizeof s.name, "LEO-%02d", i + 1);
        s.epoch_year = 126;
        s.epoch_day = 354.5 + 0.1 * i;
        s.inclination = 45.0 + 2.8 * i;
        s.raan = 17.0 * i;
        s.eccentricity = 0.0002 + 0.0001 * i;
        s.arg_perigee = 30.0 * i;
        s.mean_anomaly = 11.0 * i;
        s.mean_motion = 14.2 + 0.07 * i;
        s.decay = 0.00002;
        s.epoch_orbit = 1000.0;
        sets.push_back(s);
    }
    return sets;
}

Station cambridge() {
    reset_program();
    station.latitude = 52.2053;
    station.longitude = -0.1218;
    station.height_m = 24.0;
    setup_station();
    return station;
}

void BM_pass_search_20_leo_7_days(benchmark::State& state) {
    const std::vector<ElementSet> sets = low_orbits();
    const Station site = cambridge();
    const double from = utc_seconds_of(2026, 12, 22, 0, 0, 0.0);
    const PassWindow window{from, from + days * 86400.0, 0.0};
    long evaluations = 0, passes = 0;
    for (auto _ : state) {
        evaluations = passes = 0;
        for (const ElementSet& set : sets) {
            const SecularPropagator model(set);
            const SkyTrack track(model, site);
            std::vector<Pass> found;
            find_passes(track, window, found);
            evaluations += track.evaluations();
            passes += static_cast<long>(found.size());
            benchmark::DoNotOptimize(found.data());
        }
    }
    const double one_second_scan = satellites * days * 86400.0;
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["scan_over_search"] = one_second_scan / static_cast<double>(evaluations);
}

BENCHMARK(BM_pass_search_20_leo_7_days)->Unit(benchmark::kMillisecond);

}  // namespace
