// The live view on a pseudo-terminal (standard input and output both the
// terminal): drawn in place, q quits, and the terminal's mode is as it was
// after q, after SIGINT, SIGTERM and SIGHUP, and while stopped by SIGTSTP (key mode
// again after SIGCONT); between redraws the program is idle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "follow_support.h"
#include "support/line_daemons.h"

namespace {

using namespace vistrak_test;

constexpr tcflag_t line_flags = ICANON | ECHO;
constexpr int wait_limit_ms = 20000;

// vistrak --follow with the pty's slave as standard input and output.
class FollowTerminal {
  public:
    // columns, rows: the terminal's size as the child finds it (0: the
    // pseudo-terminal's own).
    FollowTerminal(const TempFolder& folder, const std::vector<std::string>& args, int columns = 0,
                   int rows = 0) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name == nullptr) return;
        const std::string slave_name = name;
        slave_ = open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0 || tcgetattr(slave_, &initial_) != 0) return;
        if (columns > 0 && !set_size(columns, rows)) return;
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
    bool set_size(int columns, int rows) {
        struct winsize size {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        return ioctl(slave_, TIOCSWINSZ, &size) == 0;
    }
    // The terminal made another size, and the child told as a terminal
    // tells its foreground job.
    bool resize(int columns, int rows) {
        return set_size(columns, rows) && kill(pid_, SIGWINCH) == 0;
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

// The lines of the last whole drawing on the screen (between the last
// cursor home and the clear below), without the line clears; empty before
// one is whole.
std::vector<std::string> last_drawing(const std::string& screen) {
    const std::size_t end = screen.rfind("\x1b[J");
    if (end == std::string::npos) return {};
    const std::size_t home = screen.rfind("\x1b[H", end);
    if (home == std::string::npos) return {};
    std::vector<std::string> lines;
    std::string text = screen.substr(home + 3, end - home - 3);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t eol = text.find("\x1b[K\r\n", from);
        if (eol == std::string::npos) eol = text.size();
        lines.push_back(text.substr(from, eol - from));
        from = eol + 5;
    }
    return lines;
}

std::size_t columns_of(const std::string& line) {
    std::size_t n = 0;
    for (unsigned char c : line) n += (c & 0xc0) != 0x80;
    return n;
}

// The ISS with 39 transmitters, as many as the SatNOGS list holds for it,
// each with a description longer than its column.
std::string thirty_nine_transmitters() {
    std::string file;
    for (int k = 1; k <= 39; ++k) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "ISS %.6f 145.990000 FM FM - alive Transmitter number %d of the station, "
                      "with a description longer than its column\n",
                      145.800 + 0.005 * k, k);
        file += line;
    }
    return file;
}

TEST(FollowTerminal, TheViewFitsTheTerminal) {
    // The rotator and the radio where nothing listens: a status line each.
    // What fits is worked by hand from the layout: the header, the
    // position and the countdown take 7 lines, the transmitters' blank and
    // heading 2, "and N more" 1, the parts' blank and status lines 3, out
    // of one line fewer than the terminal has; the rest is transmitters.
    struct Case {
        int columns, rows;
        std::size_t width;  // at most 80 columns
        int transmitters_shown;
    };
    const Case cases[] = {{80, 24, 80, 23 - 13}, {100, 30, 80, 29 - 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        TempFolder folder;
        folder.write("vistrak.dat", example_folder_file());
        folder.write("vistrak.trx", thirty_nine_transmitters());
        const std::string nowhere = "127.0.0.1:" + std::to_string(free_loopback_port());
        FollowTerminal t(folder,
                         {"--follow", "ISS", "--model", "secular", "--speed", "5", "--transmitter",
                          "20", "--rotator", nowhere, "--radio", nowhere},
                         c.columns, c.rows);
        ASSERT_TRUE(t.ready());
        ASSERT_TRUE(t.wait_until([&] { return count_of(t.screen(), "\x1b[J") >= 2; }))
            << t.screen() << t.err();
        const std::vector<std::string> lines = last_drawing(t.screen());
        ASSERT_GE(lines.size(), 7u) << t.screen();
        EXPECT_LE(lines.size(), static_cast<std::size_t>(c.rows - 1));
        for (const std::string& line : lines) EXPECT_LE(columns_of(line), c.width) << line;
        // On top, whatever else: the satellite, the clock, where it is, the
        // countdown.
        EXPECT_EQ(lines[0].rfind("ISS  (satellite #6, secular model)  from W1AW", 0), 0u);
        EXPECT_EQ(lines[1].rfind("2026-12-22 06:47:5", 0), 0u) << lines[1];
        EXPECT_EQ(lines[3].rfind("Azimuth ", 0), 0u) << lines[3];
        EXPECT_NE(lines[3].find("Range rate"), std::string::npos) << lines[3];
        EXPECT_EQ(lines[6].rfind("Rises in ", 0), 0u) << lines[6];
        int shown = 0, chosen = 0, rotator = 0, radio = 0, more = 0;
        for (const std::string& line : lines) {
            shown += line.find("Transmitter number ") != std::string::npos;
            chosen += line.rfind(">20 Transmitter number 20 ", 0) == 0;
            rotator += line.rfind("rotator: not connected to " + nowhere, 0) == 0;
            radio += line.rfind("radio: not connected to " + nowhere, 0) == 0;
            more += line == "    and " + std::to_string(39 - c.transmitters_shown) + " more";
        }
        EXPECT_EQ(shown, c.transmitters_shown);
        EXPECT_EQ(chosen, 1);
        EXPECT_EQ(rotator, 1);
        EXPECT_EQ(radio, 1);
        EXPECT_EQ(more, 1);
        ASSERT_TRUE(t.type("q"));
        int status = 0;
        ASSERT_TRUE(t.wait_report(0, status));
    }
}

TEST(FollowTerminal, ANewSizeIsTakenAtTheNextDrawing) {
    TempFolder folder;
    folder.write("vistrak.dat", example_folder_file());
    folder.write("vistrak.trx", thirty_nine_transmitters());
    FollowTerminal t(folder, {"--follow", "ISS", "--model", "secular", "--speed", "5"}, 120, 60);
    ASSERT_TRUE(t.ready());
    ASSERT_TRUE(t.wait_until([&] { return count_of(t.screen(), "\x1b[J") >= 1; })) << t.err();
    const std::size_t tall = last_drawing(t.screen()).size();
    EXPECT_GT(tall, 23u);
    ASSERT_TRUE(t.resize(80, 24));
    const int drawn = count_of(t.screen(), "\x1b[J");
    ASSERT_TRUE(t.wait_until([&] { return count_of(t.screen(), "\x1b[J") >= drawn + 2; }));
    const std::vector<std::string> lines = last_drawing(t.screen());
    EXPECT_LE(lines.size(), 23u);
    EXPECT_NE(
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.find(" more") != std::string::npos; }),
        lines.end());
    ASSERT_TRUE(t.type("q"));
    int status = 0;
    ASSERT_TRUE(t.wait_report(0, status));
}

}  // namespace
