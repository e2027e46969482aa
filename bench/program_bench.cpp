// The whole program as a process: rows per second in continuous prediction
// mode with 20 satellites and standard output to /dev/null, and start-up
// with 20 element sets against a process that only prints the banner (meant
// to take at most twice as long).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int satellites = 20;

// Fixed clock reading for every run, so that the element sets stay current.
constexpr const char* fixed_clock = "VISTRAK_CLOCK=2026-12-22 12:00:00";

// Page prompt M, menu 1 to prediction mode from 22 Dec 2026 12:00 in steps
// of 10 minutes, 5 to continuous output, leave the menu.
constexpr const char* continuous_prediction_answers = "m\n1\n22/12/2026\n12:00\n10\n5\n\n";

// A folder with vistrak.dat of 20 element sets (low, medium and eccentric
// orbits) and the answer files; removed at the end of the process.
class Workspace {
  public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "vistrak-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        std::ofstream file(path_ / "vistrak.dat");
        file << "; 20 satellites for the benchmarks\n51.5 0.12 45.0 LONDON 0\n";
        for (int i = 0; i < satellites; ++i) {
            const double eccentricity = (i % 4 == 3) ? 0.7 : 0.001 * i;
            const double mean_motion = (i % 4 == 3) ? 2.006 : 12.0 + 0.2 * i;
            file << "SAT-" << i + 1 << " 126 350.5 " << 40 + 3 * i << " " << 17 * i << " "
                 << eccentricity << " " << 11 * i << " " << 23 * i << " " << mean_motion
                 << " 0.00001 " << 1000 * i << " " << 145.8 + i << "\n";
        }
        std::ofstream(path_ / "answers") << continuous_prediction_answers;
        std::ofstream(path_ / "no-answers");
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

const Workspace& workspace() {
    static Workspace instance;
    return instance;
}

// Runs program with args in the workspace, standard input from the named
// file of it, standard output and error to /dev/null; returns the exit
// status, or -1 when the process could not run or did not exit.
int run_process(const std::string& program, const std::vector<std::string>& args,
                const char* stdin_name) {
    const std::string cwd = workspace().path().string();
    const std::string in = (workspace().path() / stdin_name).string();
    std::vector<std::string> arg_text{program};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text{fixed_clock};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "VISTRAK_CLOCK=", 14) != 0) env_text.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t child = 0;
    int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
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
