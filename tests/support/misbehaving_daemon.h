// A hamlib daemon that misbehaves (tests/support/misbehaving_daemon.py: a
// flood, an endless line, silence, nonsense, refusals) on 127.0.0.1, and a
// run of vistrak beside the test that the test can watch while it runs:
// its memory from /proc, keys written to its standard input when the test
// chooses, and the real time it takes to end after them.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "line_daemons.h"
#include "temp_folder.h"

namespace vistrak_test {

// The Python daemon in one mode; port() is 0 when it did not start.
class MisbehavingDaemon {
  public:
    explicit MisbehavingDaemon(const std::string& mode) {
        const std::string python = program_on_path("python3");
        if (python.empty()) return;
        daemon_ = std::make_unique<RunningChild>(
            python,
            std::vector<std::string>{
                test_support::source_root() + "/tests/support/misbehaving_daemon.py", mode});
        const std::string first = daemon_->first_line(std::chrono::milliseconds(10000));
        port_ = std::atoi(first.c_str());
    }
    int port() const { return port_; }

  private:
    std::unique_ptr<RunningChild> daemon_;
    int port_ = 0;
};

// A field of /proc/PID/status in KiB ("VmRSS", "VmHWM"); -1 when not read.
inline long proc_status_kib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// vistrak run in a folder with standard input a pipe the test writes to,
// standard output and error to files; killed when the object goes.
class LiveRun {
  public:
    LiveRun(const TempFolder& folder, const std::vector<std::string>& args, const Child& how) {
        int in[2];
        if (pipe(in) != 0) return;
        const std::string out = io_.file("stdout"), err = io_.file("stderr");
        Child child = how;
        child.folder = folder.path();
        const Exec launch(vistrak_binary, args, child);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0) _exit(125);
            dup2(in[0], 0);
            dup2(o, 1);
            dup2(e, 2);
            close(in[0]);
            close(in[1]);
            close(o);
            close(e);
            launch.exec();
        }
        close(in[0]);
        input_ = in[1];
        if (pid_ < 0) {
            close(input_);
            input_ = -1;
        }
    }
    ~LiveRun() {
        if (input_ >= 0) close(input_);
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !ended_; }

    void type(const std::string& keys) {
        if (input_ >= 0) (void)!write(input_, keys.data(), keys.size());
    }

    // Waits up to the limit for the end; true when it ended (status()
    // then holds its exit status, or 128 + the signal).
    bool wait_end(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!ended_) {
            int status = 0;
            const pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                ended_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ended_;
    }
    int status() const { return status_; }

    std::string out() const { return io_.read("stdout"); }
    std::string err() const { return io_.read("stderr"); }

  private:
    TempFolder io_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

}  // namespace vistrak_test
