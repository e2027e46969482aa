// compute_pass per call for a near-circular and an eccentric orbit.
#include <benchmark/benchmark.h>

#include "bench_setup.h"

namespace {

using namespace vistrak;

constexpr int minutes_per_day = 1440;

void run_compute_pass(benchmark::State& state, std::int16_t slot) {
    bench::set_up_records();
    // The day's clock readings are built before the timed loop, so an iteration pays only for
    // copying one into sim_clock, not for the divisions in clock_at_minute.
    Clock minutes[minutes_per_day];
    for (int i = 0; i < minutes_per_day; ++i) minutes[i] = bench::clock_at_minute(i);
    int i = 0;
    for (auto _ : state) {
        sim_clock = minutes[i];
        // Wraps from 1439 to 0, so the run may take more iterations than the day has minutes.
        i = (i + 1) % minutes_per_day;
        compute_pass(slot);
        benchmark::DoNotOptimize(pass_result.azimuth);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_compute_pass_circular(benchmark::State& state) {
    run_compute_pass(state, bench::circular_slot);
}
void BM_compute_pass_eccentric(benchmark::State& state) {
    run_compute_pass(state, bench::eccentric_slot);
}

BENCHMARK(BM_compute_pass_circular);
BENCHMARK(BM_compute_pass_eccentric);

}  // namespace
