// The pass list's search: 20 near-circular low orbits over 7 and over 30
// days from one station, timed, with the orbit model's evaluations counted
// against a scan every second (20 x 604800 evaluations for 7 days). The
// 30-day figure shows how the search's cost grows with the period.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "driver/run.h"
#include "orbit/model.h"
#include "orbit/table.h"
#include "passes/pass_search.h"
#include "records/records.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;

constexpr int satellites = 20;

// Near-circular low orbits spread over inclination, height and phase.
std::vector<ElementSet> low_orbits() {
    std::vector<ElementSet> sets;
    for (int i = 0; i < satellites; ++i) {
        char name[name_chars + 1];
        std::snprintf(name, sizeof name, "LEO-%02d", i + 1);
        sets.push_back(test_orbits::make_set(name, 126, 354.5 + 0.1 * i, 45.0 + 2.8 * i, 17.0 * i,
                                             0.0002 + 0.0001 * i, 30.0 * i, 11.0 * i,
                                             14.2 + 0.07 * i, 0.00002, 1000.0));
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

void run_pass_search(benchmark::State& state, double days) {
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

void BM_pass_search_20_leo_7_days(benchmark::State& state) { run_pass_search(state, 7.0); }
void BM_pass_search_20_leo_30_days(benchmark::State& state) { run_pass_search(state, 30.0); }

BENCHMARK(BM_pass_search_20_leo_7_days)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pass_search_20_leo_30_days)->Unit(benchmark::kMillisecond);

}  // namespace
