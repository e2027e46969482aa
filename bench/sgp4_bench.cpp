// SGP4 per call, as the table and the pass search make it: the state of one
// element set at a time, then the look angles from a station at the model's
// sidereal angle. A near-earth set (ISS-like) and a deep-space one
// (geostationary, with the one-day resonance), over a day of minutes after
// the epoch; and, beside them, the state alone and the theory alone.
// bench/peers/sgp4_calls.js times satellite.js on the same two sets, written
// there as two-line sets, and bench/peers/sgp4_array.py python-sgp4's core.
#include <benchmark/benchmark.h>

#include "bench_setup.h"
#include "driver/run.h"
#include "orbit/sgp4_propagator.h"
#include "orbit/table.h"
#include "records/records.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;

constexpr int minutes_per_day = 1440;

// 1 26001U 26001A   26350.50000000  .00010000  00000-0  15000-3 0  999
// 2 26001  51.6400 200.1000 0005000 100.0000 260.0000 15.50000000 1000
ElementSet near_earth() {
    ElementSet s = test_orbits::make_set("ISS", 126, 350.5, 51.64, 200.1, 0.0005, 100.0, 260.0,
                                         15.5, 0.0001, 0.0);
    s.has_drag_term = true;
    s.drag_term = 0.00015;
    return s;
}

// 1 26002U 26002A   26350.50000000 -.00000100  00000-0  10000-3 0  999
// 2 26002   0.0500  90.0000 0002000 200.0000 150.0000  1.00271000 1000
ElementSet deep_space() {
    ElementSet s = test_orbits::make_set("GEO", 126, 350.5, 0.05, 90.0, 0.0002, 200.0, 150.0,
                                         1.00271, -0.000001, 0.0);
    s.has_drag_term = true;
    s.drag_term = 0.0001;
    return s;
}

void run(benchmark::State& state, const ElementSet& set) {
    bench::set_up_records();  // the station at 51.5 N, 0.12 W
    const Sgp4Propagator model(set);
    int i = 0;
    for (auto _ : state) {
        const double days = set.epoch_day + i / static_cast<double>(minutes_per_day);
        i = (i + 1) % minutes_per_day;
        OrbitState orbit;
        model.state_at(days, orbit);
        const LookAngles look = look_angles(orbit, station, model.earth_rotation_angle(days));
        benchmark::DoNotOptimize(look.azimuth);
    }
    state.SetItemsProcessed(state.iterations());
}

// The orbit core's state alone, without the look angles: what python-sgp4
// gives (scripts/bench-sgp4 pairs the two).
void run_state(benchmark::State& state, const ElementSet& set) {
    const Sgp4Propagator model(set);
    int i = 0;
    for (auto _ : state) {
        const double days = set.epoch_day + i / static_cast<double>(minutes_per_day);
        i = (i + 1) % minutes_per_day;
        OrbitState orbit;
        model.state_at(days, orbit);
        benchmark::DoNotOptimize(orbit.position.x_km);
    }
    state.SetItemsProcessed(state.iterations());
}

// The theory alone, minutes from the epoch in, its own state out.
void run_theory(benchmark::State& state, const ElementSet& set) {
    const sgp4::Model model(sgp4_elements(set));
    int i = 0;
    for (auto _ : state) {
        const sgp4::State s = model.propagate(i);
        i = (i + 1) % minutes_per_day;
        benchmark::DoNotOptimize(s.position_km[0]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_sgp4_look_near_earth(benchmark::State& state) { run(state, near_earth()); }
void BM_sgp4_look_deep_space(benchmark::State& state) { run(state, deep_space()); }
void BM_sgp4_state_near_earth(benchmark::State& state) { run_state(state, near_earth()); }
void BM_sgp4_state_deep_space(benchmark::State& state) { run_state(state, deep_space()); }
void BM_sgp4_theory_near_earth(benchmark::State& state) { run_theory(state, near_earth()); }
void BM_sgp4_theory_deep_space(benchmark::State& state) { run_theory(state, deep_space()); }

BENCHMARK(BM_sgp4_look_near_earth);
BENCHMARK(BM_sgp4_look_deep_space);
BENCHMARK(BM_sgp4_state_near_earth);
BENCHMARK(BM_sgp4_state_deep_space);
BENCHMARK(BM_sgp4_theory_near_earth);
BENCHMARK(BM_sgp4_theory_deep_space);

}  // namespace
