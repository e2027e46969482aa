// The pass list over a catalogue: 2,000 low orbits over 7 days from one
// station, planned on one thread and on every hardware thread of the
// machine (the default of --passes), on the secular model and on SGP4.
// Wall-clock time: the threads share the work, so the processor time of
// the calling thread says nothing.
//
//   build-release/bench/vistrak_catalogue_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "driver/run.h"
#include "orbit/table.h"
#include "passes/plan.h"
#include "records/records.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;

constexpr int satellites = 2000;

// Near-circular low orbits spread over inclination (40 to 100 degrees),
// node, phase and height (14.0 to 15.6 revolutions a day), each with a
// drag term, as a published catalogue of low orbits has them.
std::vector<PlannedSet> catalogue() {
    std::vector<PlannedSet> sets;
    for (int i = 0; i < satellites; ++i) {
        char name[name_chars + 1];
        std::snprintf(name, sizeof name, "LEO%04d", i + 1);
        ElementSet set = test_orbits::make_set(
            name, 126, 354.5 + 0.0005 * i, 40.0 + (i * 37 % 600) / 10.0,
            (i * 7.3) - 360.0 * (i * 73 / 3600), 0.0002 + 0.00001 * (i % 50), (i * 13) % 360,
            (i * 29) % 360, 14.0 + (i % 160) * 0.01, 0.00002, 1000.0);
        set.has_drag_term = true;
        set.drag_term = 0.0001 + 0.000001 * (i % 100);
        sets.push_back({i + 1, set});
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

// state.range(0): the threads, 0 for every hardware thread; range(1): the
// model, 0 secular, 1 SGP4.
void BM_plan_2000_leo_7_days(benchmark::State& state) {
    const std::vector<PlannedSet> sets = catalogue();
    const Station site = cambridge();
    const double from = utc_seconds_of(2026, 12, 22, 0, 0, 0.0);
    PassPeriod period;
    period.from_utc_s = from;
    period.to_utc_s = from + 7.0 * 86400.0;
    const int jobs = state.range(0) == 0 ? hardware_jobs() : static_cast<int>(state.range(0));
    const OrbitModel model = state.range(1) == 0 ? OrbitModel::secular : OrbitModel::sgp4;
    std::size_t passes = 0;
    for (auto _ : state) {
        const PassPlan plan = plan_passes(site, sets, period, model, jobs);
        passes = plan.listed.size();
        benchmark::DoNotOptimize(plan.listed.data());
    }
    state.counters["threads"] = jobs;
    state.counters["passes"] = static_cast<double>(passes);
    state.SetLabel(model == OrbitModel::secular ? "secular" : "sgp4");
}

BENCHMARK(BM_plan_2000_leo_7_days)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
