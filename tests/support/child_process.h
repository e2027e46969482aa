// The one way the tests and the benchmarks run a built program: a child
// process in a folder of the caller's choice, standard input from a text or
// a file, a fixed clock (VISTRAK_CLOCK) and TZ=UTC unless asked otherwise,
// standard output captured, sent to a file (/dev/full, /dev/null) or to a
// pipe whose reading end is closed, standard error captured or sent to a
// file, optionally as the unprivileged user "nobody" when the tests run as
// root, and killed at a time limit in every case. vistrak runs with
// "--interval 0" first unless a test keeps its realtime pause.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

extern char** environ;

namespace vistrak_test {

// Paths of the built programs, empty when a program is not part of the build.
#ifdef VISTRAK_BINARY
inline const std::string vistrak_binary = VISTRAK_BINARY;
#else
inline const std::string vistrak_binary;
#endif
#ifdef VISTRAK_TLE_BINARY
inline const std::string vistrak_tle_binary = VISTRAK_TLE_BINARY;
#else
inline const std::string vistrak_tle_binary;
#endif

// Far above what any run needs, even under the sanitizers on a loaded
// two-core machine; a run that takes longer is counted as a hang.
inline constexpr std::chrono::milliseconds default_time_limit{60000};

// The user and group that a run as_nobody takes when the tests run as root.
inline constexpr uid_t nobody_id = 65534;

// How to run one child, besides its program and arguments.
struct Child {
    std::string folder;                        // its current folder; empty: the test's own
    std::string input;                         // the whole of standard input
    std::string input_file;                    // standard input from this file instead
    std::optional<std::string> clock;          // VISTRAK_CLOCK; nullopt: removed
    std::vector<std::string> env;              // "NAME=value" set, "NAME" removed; after TZ=UTC
    std::string stdout_file;                   // standard output to this file; empty: captured
    bool stdout_closed_pipe = false;           // standard output a pipe nobody reads
    std::string stderr_file;                   // standard error to this file; empty: captured
    bool as_nobody = false;                    // when root, run as uid and gid nobody_id
    std::array<bool, 3> closed_descriptors{};  // 0, 1, 2 left closed (vistrak <&-)
    // vistrak only: keep its pause of a second between realtime passes.
    // false: "--interval 0" leads the arguments, so that runs of many
    // realtime passes take no longer than their output.
    bool realtime_pause = false;
    std::chrono::milliseconds time_limit = default_time_limit;
};

struct Outcome {
    std::string out;         // standard output, when captured
    std::string err;         // standard error, when captured
    int status = -1;         // exit status, -1 when the child did not exit
    int signal = 0;          // the signal that ended it, 0 when it exited
    bool timed_out = false;  // killed at the time limit
};

namespace detail {

// The child's environment: the test's own, then TZ=UTC, the clock and the
// entries of child.env, each replacing or removing the variable of its name.
inline std::vector<std::string> child_environment(const Child& child) {
    std::vector<std::string> changes{"TZ=UTC"};
    changes.push_back(child.clock ? "VISTRAK_CLOCK=" + *child.clock : "VISTRAK_CLOCK");
    changes.insert(changes.end(), child.env.begin(), child.env.end());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& e) {
            return e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
                   e[name.size()] == '=';
        });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// Waits for the child until the time limit, then kills it. A pidfd lets the
// wait end the moment the child does; without one it polls every 2 ms.
inline void wait_for(pid_t pid, std::chrono::milliseconds limit, Outcome& outcome) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int wait_status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait_status, 0);
            outcome.timed_out = true;
            break;
        }
        if (pidfd >= 0) {
            struct pollfd p = {pidfd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (pidfd >= 0) close(pidfd);
    if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) outcome.signal = WTERMSIG(wait_status);
}

}  // namespace detail

// Everything a child needs from memory, made before fork: after it, until
// the exec, the child makes only async-signal-safe calls.
class Exec {
  public:
    Exec(const std::string& program, const std::vector<std::string>& args, const Child& child)
        : program_(program), folder_(child.folder), as_nobody_(child.as_nobody) {
        arg_text_.push_back(program);
        // The table's pace off (the pass list has none, and refuses it).
        const bool pass_list = std::find(args.begin(), args.end(), "--passes") != args.end();
        if (!vistrak_binary.empty() && program == vistrak_binary && !child.realtime_pause &&
            !pass_list) {
            arg_text_.push_back("--interval");
            arg_text_.push_back("0");
        }
        arg_text_.insert(arg_text_.end(), args.begin(), args.end());
        for (std::string& a : arg_text_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        env_text_ = detail::child_environment(child);
        for (std::string& e : env_text_) envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }

    // Makes the calling process (a child after fork) the program: current
    // folder, user, environment; the standard streams are the caller's.
    // Returns only by _exit: 126 when the folder or the user cannot be
    // taken, 127 when the program cannot be started.
    [[noreturn]] void exec() const {
        if (!folder_.empty() && chdir(folder_.c_str()) != 0) _exit(126);
        if (as_nobody_ && geteuid() == 0) {
            // The program file is opened first, so that no folder on its
            // path needs to be open to the unprivileged user; the current
            // folder is taken already.
            const int program_fd = open(program_.c_str(), O_RDONLY | O_CLOEXEC);
            if (program_fd < 0 || setgroups(0, nullptr) != 0 || setgid(nobody_id) != 0 ||
                setuid(nobody_id) != 0)
                _exit(126);
            syscall(SYS_execveat, program_fd, "", argv_.data(), envp_.data(), AT_EMPTY_PATH);
            _exit(127);
        }
        execve(program_.c_str(), argv_.data(), envp_.data());
        _exit(127);
    }

  private:
    std::string program_, folder_;
    bool as_nobody_;
    std::vector<std::string> arg_text_, env_text_;
    std::vector<char*> argv_, envp_;
};

// Runs the program with its arguments as child says, and waits for its end
// (at most child.time_limit).
inline Outcome run_child(const std::string& program, const std::vector<std::string>& args,
                         const Child& child = {}) {
    Outcome outcome;
    // Standard input and the captured streams live apart from the child's
    // folder, in a folder made only when one of them needs it.
    std::optional<TempFolder> io;
    if (child.input_file.empty() || child.stdout_file.empty() || child.stderr_file.empty())
        io.emplace();
    const std::string in_path = child.input_file.empty() ? io->file("stdin") : child.input_file;
    if (child.input_file.empty()) io->write("stdin", child.input);
    const std::string out_path = child.stdout_file.empty() ? io->file("stdout") : child.stdout_file;
    const std::string err_path = child.stderr_file.empty() ? io->file("stderr") : child.stderr_file;
    int closed_pipe[2] = {-1, -1};
    if (child.stdout_closed_pipe) {
        if (pipe(closed_pipe) != 0) return outcome;
        close(closed_pipe[0]);
    }

    const Exec launch(program, args, child);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        if (closed_pipe[1] >= 0) close(closed_pipe[1]);
        return outcome;
    }
    if (pid == 0) {
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = child.stdout_closed_pipe
                            ? closed_pipe[1]
                            : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd : {in, out, err}) {
            if (fd > 2) close(fd);
        }
        for (int fd = 0; fd < 3; ++fd) {
            if (child.closed_descriptors[static_cast<std::size_t>(fd)]) close(fd);
        }
        launch.exec();
    }
    if (closed_pipe[1] >= 0) close(closed_pipe[1]);
    detail::wait_for(pid, child.time_limit, outcome);
    if (child.stdout_file.empty() && !child.stdout_closed_pipe) outcome.out = io->read("stdout");
    if (child.stderr_file.empty()) outcome.err = io->read("stderr");
    return outcome;
}

// A child left running beside the test, such as a server: started as
// run_child starts its children (the same environment and exec, standard
// input /dev/null, standard error the test's), its standard output a pipe
// from which first_line() reads; ended with SIGTERM, and waited for, when
// the object goes.
class RunningChild {
  public:
    RunningChild(const std::string& program, const std::vector<std::string>& args,
                 const Child& child = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        const Exec launch(program, args, child);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int in = open("/dev/null", O_RDONLY);
            if (in < 0) _exit(125);
            dup2(in, 0);
            dup2(out[1], 1);
            close(in);
            close(out[0]);
            close(out[1]);
            launch.exec();
        }
        close(out[1]);
        out_ = out[0];
        if (pid_ < 0) {
            close(out_);
            out_ = -1;
        }
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild() {
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The first line the child writes, without its line end; what came
    // within the limit when no line end came.
    std::string first_line(std::chrono::milliseconds limit) {
        std::string line;
        if (out_ < 0) return line;
        const auto end = std::chrono::steady_clock::now() + limit;
        char c = 0;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            if (read(out_, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// Waits for a child started elsewhere (the pseudo-terminal tests) as
// run_child does; the streams are the caller's.
inline Outcome wait_for_child(pid_t pid, std::chrono::milliseconds limit = default_time_limit) {
    Outcome outcome;
    detail::wait_for(pid, limit, outcome);
    return outcome;
}

// A child in the folder with the text as standard input, no clock fixed.
inline Child in_folder(const TempFolder& folder, const std::string& input = "") {
    Child child;
    child.folder = folder.path();
    child.input = input;
    return child;
}

// The clock reading that runs of vistrak see unless a test asks for
// another: element sets of 1988 and 1987 are current.
inline constexpr const char* default_clock = "1988-02-01 12:00:00";

// A child with VISTRAK_CLOCK fixed at the reading.
inline Child fixed_clock_child(const char* clock = default_clock) {
    Child child;
    child.clock = clock;
    return child;
}

// vistrak in the folder with the answers as standard input; the rest as
// child says (by default the clock fixed at default_clock).
inline Outcome run_vistrak(const TempFolder& folder, const std::vector<std::string>& args,
                           const std::string& answers, Child child = fixed_clock_child()) {
    child.folder = folder.path();
    child.input = answers;
    return run_child(vistrak_binary, args, child);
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
