// The live view on a pseudo-terminal (standard input and output both the
// terminal): drawn in place, q quits, and the terminal's mode is as it was
// after q, after SIGINT, SIGTERM and SIGHUP, and while stopped by SIGTSTP (key mode
// again after SIGCONT); between redraws the program is idle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "follow_support.h"

namespace {

using namespace vistrak_test;

constexpr tcflag_t line_flags = ICANON | ECHO;
constexpr int wait_limit_ms = 20000;

// vistrak --follow with the pty's slave as standard input and output.
class FollowTerminal {
  public:
    FollowTerminal(const TempFolder& folder, const std::vector<std::string>& args) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name == nullptr) return;
        const std::string slave_name = name;
        slave_ = open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0 || tcgetattr(slave_, &initial_) != 0) return;
        int err[2];
        if (pipe(err) != 0) return;
        Child child = fixed_clock_child("2026-12-22 06:47:50");
        child.folder = folder.path();
        child.env = {"TZ=UTC"};
        const Exec launch(vistrak_binary, args, child);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // A process group of its own in the test's session, as a shell
            // runs a job, so that SIGTSTP really stops it.
            setpgid(0, 0);
            const int tty = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
            if (tty < 0) _exit(125);
            dup2(tty, 0);
            dup2(tty, 1);
            dup2(err[1], 2);
            for (int fd : {tty, err[0], err[1], master_, slave_}) close(fd);
            launch.exec();
        }
        close(err[1]);
        err_ = err[0];
        ready_ = pid_ > 0;
    }
    ~FollowTerminal() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, err_})
            if (fd >= 0) close(fd);
    }

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    const std::string& screen() const { return screen_; }
    const std::string& err() const { return err_text_; }
    tcflag_t flags() const {
        termios mode{};
        tcgetattr(slave_, &mode);
        return mode.c_lflag & line_flags;
    }
    bool as_found() const { return flags() == (initial_.c_lflag & line_flags); }
    bool key_mode() const { return flags() == 0; }

    void pump(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            struct pollfd fds[2] = {{master_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (poll(fds, 2, 5) <= 0) continue;
            char buffer[8192];
            if (fds[0].revents & POLLIN) {
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = read(err_, buffer, sizeof buffer);
                if (n > 0) err_text_.append(buffer, static_cast<std::size_t>(n));
            }
        } while (std::chrono::steady_clock::now() < until);
    }
    bool wait_until(const std::function<bool()>& condition) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_limit_ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            pump(5);
        }
        return true;
    }
    bool type(const std::string& text) {
        return write(master_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Waits for a report of the kernel about the child (WUNTRACED: stopped,
    // WCONTINUED: continued, 0: ended); status for the last.
    bool wait_report(int option, int& status) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_limit_ms);
        for (;;) {
            const pid_t done = wait4(pid_, &status, WNOHANG | option, &usage_);
            if (done == pid_) {
                if (option == WUNTRACED && WIFSTOPPED(status)) return true;
                if (option == WCONTINUED && WIFCONTINUED(status)) return true;
                if (WIFEXITED(status) || WIFSIGNALED(status)) {
                    ended_ = true;
                    return option == 0;
                }
            }
            if (done < 0 || std::chrono::steady_clock::now() > until) return false;
            pump(5);
        }
    }
    double cpu_seconds() const {
        auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        return s(usage_.ru_utime) + s(usage_.ru_stime);
    }

  private:
    int master_ = -1, slave_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool ready_ = false, ended_ = false;
    termios initial_{};
    std::string screen_, err_text_;
    struct rusage usage_ {};
};

std::string example_folder_file() { return source_file("examples/vistrak.dat"); }

TEST(FollowTerminal, DrawnInPlaceAndQuitWithQ) {
    TempFolder folder;
    folder.write("vistrak.dat", example_folder_file());
    // The secular model, whose times the view below shows.
    FollowTerminal t(folder, {"--follow", "ISS", "--model", "secular"});
    ASSERT_TRUE(t.ready());
    // The first drawing: home, then the view, each line cleared to its end.
    ASSERT_TRUE(t.wait_until([&] { return t.screen().find("q quits") != std::string::npos; }))
        << t.screen() << t.err();
    ASSERT_TRUE(t.wait_until([&] { return t.key_mode(); }));
    const std::string& s = t.screen();
    EXPECT_EQ(s.find("\x1b[H"), 0u) << s.substr(0, 40);
    EXPECT_NE(s.find("ISS  (satellite #6, secular model)  from W1AW"), std::string::npos) << s;
    EXPECT_NE(s.find("2026-12-22 06:47:50 UTC"), std::string::npos) << s;
    EXPECT_NE(s.find("Rises in 0:17 at azimuth 292 WNW; highest elevation 15.5; up for 9:43"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Next passes"), std::string::npos);
    EXPECT_NE(s.find("beacon of vistrak.dat"), std::string::npos);
    EXPECT_NE(s.find("\x1b[K\r\n"), std::string::npos);            // the terminal adds the CR
    EXPECT_EQ(s.find("2026-12-22T06:47:50Z"), std::string::npos);  // no plain line
    // A second drawing a second later, in place.
    ASSERT_TRUE(t.wait_until([&] { return t.screen().find("06:47:51 UTC") != std::string::npos; }));
    EXPECT_GE(count_of(t.screen(), "\x1b[H"), 2);
    ASSERT_TRUE(t.type("q"));
    int status = 0;
    ASSERT_TRUE(t.wait_report(0, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(t.as_found());
}

TEST(FollowTerminal, SignalsLeaveTheTerminalAsItWas) {
    // Ctrl-C, SIGTERM and SIGHUP end the run through its own end: the
    // terminal put back, and the status a shell gives for the signal.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempFolder folder;
        folder.write("vistrak.dat", example_folder_file());
        FollowTerminal t(folder, {"--follow", "ISS"});
        ASSERT_TRUE(t.ready());
        ASSERT_TRUE(t.wait_until([&] { return t.key_mode(); }));
        kill(t.pid(), sig);
        int status = 0;
        ASSERT_TRUE(t.wait_report(0, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
        EXPECT_TRUE(t.as_found());
    }
    // Ctrl-Z: the shell gets its terminal back while stopped; continued,
    // the view takes its keys again and q still quits.
    TempFolder folder;
    folder.write("vistrak.dat", example_folder_file());
    FollowTerminal t(folder, {"--follow", "ISS"});
    ASSERT_TRUE(t.ready());
    ASSERT_TRUE(t.wait_until([&] { return t.key_mode(); }));
    kill(t.pid(), SIGTSTP);
    int status = 0;
    ASSERT_TRUE(t.wait_report(WUNTRACED, status));
    EXPECT_TRUE(t.as_found());
    kill(t.pid(), SIGCONT);
    ASSERT_TRUE(t.wait_report(WCONTINUED, status));
    ASSERT_TRUE(t.wait_until([&] { return t.key_mode(); }));
    ASSERT_TRUE(t.type("q"));
    ASSERT_TRUE(t.wait_report(0, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(t.as_found());
}

TEST(FollowTerminal, IdleBetweenRedraws) {
    // Three redraws at real time: the processor time stays a small part of
    // the time the view was up (a spinning wait would take all of it).
    TempFolder folder;
    folder.write("vistrak.dat", example_folder_file());
    FollowTerminal t(folder, {"--follow", "ISS"});
    ASSERT_TRUE(t.ready());
    ASSERT_TRUE(t.wait_until([&] { return t.screen().find("06:47:53 UTC") != std::string::npos; }));
    ASSERT_TRUE(t.type("q"));
    int status = 0;
    ASSERT_TRUE(t.wait_report(0, status));
    EXPECT_LT(t.cpu_seconds(), 0.75) << "of about 3 s up";
}

}  // namespace
