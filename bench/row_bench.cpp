// One table row: compute_pass and print_pass_line into fully buffered
// output, against formatting the same row alone with the same format. The
// row is meant to cost at most 1.5 times the formatting alone.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_setup.h"
#include "clock/clock.h"
#include "console/console.h"

namespace {

using namespace vistrak;

constexpr int minutes_per_day = 1440;
constexpr std::size_t output_buffer_bytes = 1 << 16;

// The row format of the pass report, as print_pass_line writes it.
constexpr const char* row_format =
    "%-10s %3.0f %3.0f %5.0f %5.0f %5.1f %5.1f %6.0f %4.0f %7.3f  %s\n";

// /dev/null behind a large buffer of its own: only whole buffers are written.
std::FILE* buffered_null() {
    static char buffer[output_buffer_bytes];
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (sink == nullptr || std::setvbuf(sink, buffer, _IOFBF, sizeof buffer) != 0) std::abort();
    return sink;
}

void BM_row_compute_and_print(benchmark::State& state) {
    bench::set_up_records();
    std::FILE* sink = buffered_null();
    streams.out = sink;
    Clock minutes[minutes_per_day];
    for (int i = 0; i < minutes_per_day; ++i) minutes[i] = bench::clock_at_minute(i);
    int i = 0;
    for (auto _ : state) {
        sim_clock = minutes[i];
        i = (i + 1) % minutes_per_day;
        compute_pass(bench::circular_slot);
        print_pass_line(bench::circular_slot);
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(sink);
    streams.out = stdout;
}

// The same rows (every minute of the day, with their time texts) computed
// beforehand, then only formatted with the row format.
void BM_row_format_only(benchmark::State& state) {
    bench::set_up_records();
    std::FILE* sink = buffered_null();
    struct Row {
        PassResult result;
        char time[16];
    };
    static Row rows[minutes_per_day];
    for (int m = 0; m < minutes_per_day; ++m) {
        sim_clock = bench::clock_at_minute(m);
        compute_pass(bench::circular_slot);
        rows[m].result = pass_result;
        std::snprintf(rows[m].time, sizeof rows[m].time, "%s", time_text());
    }
    const ElementSet& set = element_table.sets[bench::circular_slot];
    int i = 0;
    for (auto _ : state) {
        const PassResult& r = rows[i].result;
        std::fprintf(sink, row_format, set.name, r.azimuth, r.elevation, r.range_km,
                     r.radius_km - earth_radius_km, r.sub_lat, r.sub_lon, r.orbit_number, r.phase,
                     set.beacon, rows[i].time);
        i = (i + 1) % minutes_per_day;
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(sink);
}

BENCHMARK(BM_row_compute_and_print);
BENCHMARK(BM_row_format_only);

}  // namespace
