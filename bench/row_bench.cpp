// One table row: compute_pass and print_pass_line into fully buffered
// output, against writing the same row alone with the report's own row
// writer, and against the C library's printf with the row format. A row is
// meant to cost at most 1.5 times compute_pass alone.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_setup.h"
#include "clock/clock.h"
#include "console/console.h"
#include "console/table_text.h"

namespace {

using namespace vistrak;

constexpr int minutes_per_day = 1440;
constexpr std::size_t output_buffer_bytes = 1 << 16;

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

struct PrecomputedRow {
    PassResult result;
    char time[16];
};

// The rows of every minute of the day, with their time texts.
const PrecomputedRow* precomputed_rows() {
    static PrecomputedRow rows[minutes_per_day];
    bench::set_up_records();
    for (int m = 0; m < minutes_per_day; ++m) {
        sim_clock = bench::clock_at_minute(m);
        compute_pass(bench::circular_slot);
        rows[m].result = pass_result;
        std::snprintf(rows[m].time, sizeof rows[m].time, "%s", time_text());
    }
    return rows;
}

RowFields fields_of(const PrecomputedRow& row, const ElementSet& set) {
    const PassResult& r = row.result;
    return RowFields{
        set.name,  r.azimuth, r.elevation,    r.range_km, r.radius_km - earth_radius_km,
        r.sub_lat, r.sub_lon, r.orbit_number, r.phase,    set.beacon,
        row.time};
}

// The same rows computed beforehand, then only written with the report's
// row writer.
void BM_row_format_only(benchmark::State& state) {
    const PrecomputedRow* rows = precomputed_rows();
    std::FILE* sink = buffered_null();
    const ElementSet& set = element_table.sets[bench::circular_slot];
    int i = 0;
    for (auto _ : state) {
        write_row(sink, fields_of(rows[i], set));
        i = (i + 1) % minutes_per_day;
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(sink);
}

// The same rows with fprintf and the row format, as the report wrote them
// before it had a writer of its own.
void BM_row_format_printf(benchmark::State& state) {
    const PrecomputedRow* rows = precomputed_rows();
    std::FILE* sink = buffered_null();
    const ElementSet& set = element_table.sets[bench::circular_slot];
    int i = 0;
    for (auto _ : state) {
        const RowFields r = fields_of(rows[i], set);
        std::fprintf(sink, row_format, r.name, r.azimuth, r.elevation, r.range_km, r.altitude_km,
                     r.sub_lat, r.sub_lon, r.orbit_number, r.phase, r.beacon, r.time);
        i = (i + 1) % minutes_per_day;
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(sink);
}

BENCHMARK(BM_row_compute_and_print);
BENCHMARK(BM_row_format_only);
BENCHMARK(BM_row_format_printf);

}  // namespace
