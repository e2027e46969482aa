// The whole program as a process: rows per second in continuous prediction
// mode with 20 satellites and standard output to /dev/null, and start-up
// with 20 element sets against a process that only prints the banner (meant
// to take at most twice as long).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

constexpr int satellites = 20;

// Fixed clock reading for every run, so that the element sets stay current.
constexpr const char* fixed_clock = "2026-12-22 12:00:00";

// Page prompt M, menu 1 to prediction mode from 22 Dec 2026 12:00 in steps
// of 10 minutes, 5 to continuous output, leave the menu.
constexpr const char* continuous_prediction_answers = "m\n1\n22/12/2026\n12:00\n10\n5\n\n";

// A folder with vistrak.dat of 20 element sets (low, medium and eccentric
// orbits) and the answer files; removed at the end of the process.
const vistrak_test::TempFolder& workspace() {
    static const vistrak_test::TempFolder folder;
    static const bool written = [] {
        std::ostringstream file;
        file << "; 20 satellites for the benchmarks\n51.5 0.12 45.0 LONDON 0\n";
        for (int i = 0; i < satellites; ++i) {
            const double eccentricity = (i % 4 == 3) ? 0.7 : 0.001 * i;
            const double mean_motion = (i % 4 == 3) ? 2.006 : 12.0 + 0.2 * i;
            file << "SAT-" << i + 1 << " 126 350.5 " << 40 + 3 * i << " " << 17 * i << " "
                 << eccentricity << " " << 11 * i << " " << (23 * i) % 360 << " " << mean_motion
                 << " 0.00001 " << 1000 * i << " " << 145.8 + i << "\n";
        }
        folder.write("vistrak.dat", file.str());
        folder.write("answers", continuous_prediction_answers);
        folder.write("no-answers", "");
        return true;
    }();
    (void)written;
    return folder;
}

// Runs program with args in the workspace, standard input from the named
// file of it, standard output and error to /dev/null; returns the exit
// status, or -1 when the process could not run or did not exit.
int run_process(const std::string& program, const std::vector<std::string>& args,
                const char* stdin_name) {
    vistrak_test::Child child;
    child.folder = workspace().path();
    child.input_file = workspace().file(stdin_name);
    child.clock = fixed_clock;
    child.stdout_file = "/dev/null";
    child.stderr_file = "/dev/null";
    return vistrak_test::run_child(program, args, child).status;
}

void run_or_fail(benchmark::State& state, const std::string& program,
                 const std::vector<std::string>& args, const char* stdin_name) {
    if (run_process(program, args, stdin_name) != 0) {
        state.SkipWithError((program + " did not end with status 0").c_str());
    }
}

// Arg: passes. Every pass prints one row per satellite.
void BM_program_continuous_rows(benchmark::State& state) {
    const std::string passes = std::to_string(state.range(0));
    for (auto _ : state) run_or_fail(state, VISTRAK_BINARY, {passes}, "answers");
    state.SetItemsProcessed(state.iterations() * state.range(0) * satellites);
}

// Start-up, the first row and the end of input at the first page prompt.
void BM_startup_20_sets(benchmark::State& state) {
    for (auto _ : state) run_or_fail(state, VISTRAK_BINARY, {}, "no-answers");
}

void BM_startup_banner_only(benchmark::State& state) {
    for (auto _ : state) run_or_fail(state, BANNER_ONLY_BINARY, {}, "no-answers");
}

BENCHMARK(BM_program_continuous_rows)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_startup_20_sets)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_startup_banner_only)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
