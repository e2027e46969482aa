// Running the built vistrak program in a temporary folder, for the
// end-to-end and pseudo-terminal tests: fixture files, a fixed clock,
// TZ=UTC, answers from a file, standard output and standard error captured
// apart, and a hard time limit on every child.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace vistrak_test {

#ifdef VISTRAK_BINARY
inline constexpr const char* vistrak_binary = VISTRAK_BINARY;
#else
inline constexpr const char* vistrak_binary = "vistrak";
#endif

// The clock reading that every run sees unless a test asks for another.
inline constexpr const char* default_clock = "1988-02-01 12:00:00";

// Seconds a child may run before it is killed; generous for sanitizer builds.
inline constexpr int child_time_limit_s = 30;

struct Outcome {
    std::string out;         // standard output
    std::string err;         // standard error
    int status = -1;         // exit status, -1 when the child did not exit
    int signal = 0;          // the signal that ended it, 0 when it exited
    bool timed_out = false;  // killed at the time limit
};

// What a child needs besides its arguments.
struct Launch {
    std::string clock = default_clock;  // VISTRAK_CLOCK; empty: unset
    std::string tz = "UTC";             // TZ, the zone that auto turns local time through
    std::string stdout_path;            // empty: captured into Outcome.out
    bool stdout_broken_pipe = false;    // a pipe whose reading end is closed
};

// Sets up the child's environment and folder and execs vistrak; only
// returns (by _exit) when that fails.
inline void exec_vistrak(const std::string& folder, const std::vector<std::string>& args,
                         const std::string& clock, const std::string& tz = "UTC") {
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("TZ", tz.c_str(), 1);
    if (clock.empty()) {
        unsetenv("VISTRAK_CLOCK");
    } else {
        setenv("VISTRAK_CLOCK", clock.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("vistrak"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(vistrak_binary, argv.data());
    _exit(127);
}

// Waits for the child up to the time limit, killing it there.
inline void wait_for_child(pid_t pid, Outcome& outcome,
                           std::chrono::seconds limit = std::chrono::seconds(child_time_limit_s)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    while (true) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (done < 0) return;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            outcome.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
}

// Runs vistrak in the folder with the answers on standard input.
inline Outcome run_vistrak(const TempFolder& folder, const std::vector<std::string>& args,
                           const std::string& answers, const Launch& launch = {}) {
    Outcome outcome;
    const std::string in_path = folder.file(".answers");
    const std::string out_path =
        launch.stdout_path.empty() ? folder.file(".stdout") : launch.stdout_path;
    const std::string err_path = folder.file(".stderr");
    folder.write(".answers", answers);
    int broken[2] = {-1, -1};
    if (launch.stdout_broken_pipe) {
        if (pipe(broken) != 0) return outcome;
        close(broken[0]);
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return outcome;
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = launch.stdout_broken_pipe
                      ? broken[1]
                      : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        exec_vistrak(folder.path(), args, launch.clock, launch.tz);
    }
    if (broken[1] >= 0) close(broken[1]);
    wait_for_child(pid, outcome);
    if (launch.stdout_path.empty() && !launch.stdout_broken_pipe)
        outcome.out = folder.read(".stdout");
    outcome.err = folder.read(".stderr");
    return outcome;
}

// Occurrences of a text in another.
inline int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

inline bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace vistrak_test
