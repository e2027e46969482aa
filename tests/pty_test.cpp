// vistrak with a pseudo-terminal on standard input: a key pressed during a
// continuous run opens the menu before the next satellite, without echo and
// without becoming part of the menu's answers, and the terminal's mode is
// put back after quit and after a terminating signal. Standard output and
// standard error go to pipes; the pty's own output is only the echo.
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
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"

namespace {

using vistrak_test::count_of;
using vistrak_test::ends_with;
using vistrak_test::Outcome;
using vistrak_test::TempFolder;

// The fixture of the end-to-end tests, station A with two 1988 sets.
const std::string fixture =
    "51.5 0.12 45.0 G4TST 0\n"
    "AO-10 88 30.5 26.0 200.0 0.6 190.0 40.0 2.058 1.0e-06 3500 145.81\n"
    "UO-11 88 31.2 98.0 80.0 0.0012 100.0 260.0 14.62 1.5e-05 20000 145.826\n";

constexpr tcflag_t line_flags = ICANON | ECHO;
constexpr int wait_limit_ms = 20000;  // for any one expected event

const std::string page_prompt = "-- [ENTER] to continue, M for menu -- ";
const std::string menu_question = "Enter number for desired function ([ENTER] to continue) : ";
const std::string select_question = "Select satelite by number";

// One vistrak child with the pty's slave as its standard input. The parent keeps the slave open
// too, so that its mode can be read after the child has gone.
class PtySession {
  public:
    // args: vistrak's arguments; realtime_pause: keep its pause between
    // realtime passes (otherwise "--interval 0" leads the arguments).
    explicit PtySession(const TempFolder& folder, const std::vector<std::string>& args = {},
                        bool realtime_pause = false) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name == nullptr) return;
        slave_name_ = name;
        slave_ = open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0 || tcgetattr(slave_, &initial_) != 0) return;
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        vistrak_test::Child child = vistrak_test::fixed_clock_child();
        child.folder = folder.path();
        child.realtime_pause = realtime_pause;
        const vistrak_test::Exec launch(vistrak_test::vistrak_binary, args, child);
        std::fflush(nullptr);
        started_ = std::chrono::steady_clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            // A process group of its own in the test's session, as a shell
            // runs a job: the group is not orphaned (its parent, the test,
            // is in another group of the same session), so that SIGTSTP
            // really stops the program; in an orphaned group the kernel
            // would discard the stop.
            setpgid(0, 0);
            int tty = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
            if (tty < 0) _exit(125);
            dup2(tty, 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {tty, out[0], out[1], err[0], err[1], master_, slave_}) close(fd);
            launch.exec();
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        ready_ = pid_ > 0;
    }

    ~PtySession() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, out_, err_}) {
            if (fd >= 0) close(fd);
        }
    }

    bool ready() const { return ready_; }
    const termios& initial_mode() const { return initial_; }
    tcflag_t local_flags() const {
        termios mode{};
        tcgetattr(slave_, &mode);
        return mode.c_lflag;
    }
    bool line_mode() const { return (local_flags() & line_flags) == line_flags; }
    bool key_mode() const { return (local_flags() & line_flags) == 0; }

    const std::string& err() const { return err_text_; }
    const std::string& echo() const { return echo_; }
    size_t out_bytes() const { return out_bytes_; }
    const std::string& out_tail() const { return out_tail_; }

    // Reads what the child wrote, for up to ms milliseconds.
    void pump(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            struct pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {master_, POLLIN, 0}};
            if (poll(fds, 3, 5) <= 0) continue;
            char buffer[8192];
            if (fds[0].revents & POLLIN) {
                ssize_t n = read(out_, buffer, sizeof buffer);
                if (n > 0) {
                    out_bytes_ += static_cast<size_t>(n);
                    out_tail_.append(buffer, static_cast<size_t>(n));
                    if (out_tail_.size() > 4096) out_tail_.erase(0, out_tail_.size() - 4096);
                    if (capturing_ && captured_.size() < capture_limit)
                        captured_.append(buffer, static_cast<size_t>(n));
                }
            }
            if (fds[1].revents & POLLIN) {
                ssize_t n = read(err_, buffer, sizeof buffer);
                if (n > 0) err_text_.append(buffer, static_cast<size_t>(n));
            }
            if (fds[2].revents & POLLIN) {
                ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) echo_.append(buffer, static_cast<size_t>(n));
            }
        } while (std::chrono::steady_clock::now() < until);
    }

    // Pumps until the condition holds; false after wait_limit_ms.
    bool wait_until(const std::function<bool()>& condition) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_limit_ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            pump(5);
        }
        return true;
    }

    // Types a line once the program shows the question for the given time
    // and waits for the line in line mode.
    bool answer(const std::string& question, int occurrence, const std::string& line) {
        if (!wait_until([&] { return count_of(err_text_, question) >= occurrence && line_mode(); }))
            return false;
        return type(line);
    }

    bool type(const std::string& text) {
        return write(master_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Waits for the child's end, pumping its output; kills it at the limit.
    Outcome end() {
        Outcome outcome;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_limit_ms);
        int status = 0;
        while (true) {
            pid_t done = wait4(pid_, &status, WNOHANG, &usage_);
            if (done == pid_) {
                wall_ = std::chrono::steady_clock::now() - started_;
                break;
            }
            if (std::chrono::steady_clock::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                outcome.timed_out = true;
                break;
            }
            pump(5);
        }
        ended_ = true;
        pump(20);
        if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
        outcome.err = err_text_;
        return outcome;
    }

    pid_t pid() const { return pid_; }

    // After end(): seconds from just before the fork to the child's end, and
    // the processor time (user and system) the child used.
    double wall_seconds() const { return std::chrono::duration<double>(wall_).count(); }
    double cpu_seconds() const {
        auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
    }

    // Waits, pumping the output, until the kernel reports the child
    // stopped (WIFSTOPPED) or continued (WIFCONTINUED); false after
    // wait_limit_ms or when the child has ended instead.
    bool wait_until_stopped() { return wait_for_report(WUNTRACED, true); }
    bool wait_until_continued() { return wait_for_report(WCONTINUED, false); }

    // Keeps the next rows of standard output, from the bytes read so far on.
    void start_capture() {
        capturing_ = true;
        captured_.clear();
    }
    const std::string& captured() const { return captured_; }

  private:
    bool wait_for_report(int option, bool stop) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_limit_ms);
        for (;;) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG | option);
            if (done == pid_) {
                if (stop ? WIFSTOPPED(status) : WIFCONTINUED(status)) return true;
                if (WIFEXITED(status) || WIFSIGNALED(status)) {
                    ended_ = true;
                    return false;
                }
            }
            if (done < 0 || std::chrono::steady_clock::now() > until) return false;
            pump(5);
        }
    }

    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::duration wall_{};
    struct rusage usage_ {};
    int master_ = -1, slave_ = -1, out_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool ready_ = false, ended_ = false;
    std::string slave_name_;
    termios initial_{};
    std::string err_text_, echo_, out_tail_;
    size_t out_bytes_ = 0;
    static constexpr size_t capture_limit = 65536;
    bool capturing_ = false;
    std::string captured_;
};

// From the first page prompt into an endless continuous run in prediction
// mode (01-Feb-88 20:00, 60 minutes a pass), with rows flowing and the
// terminal in key mode.
void start_continuous_prediction(PtySession& session, bool only_slot_1 = false) {
    ASSERT_TRUE(session.ready());
    // What is restored must differ from key mode: the pty starts with both.
    ASSERT_EQ(session.initial_mode().c_lflag & line_flags, line_flags);
    ASSERT_TRUE(session.answer(page_prompt, 1, "m\n")) << session.err();
    ASSERT_TRUE(session.answer(menu_question, 1, "1\n")) << session.err();
    ASSERT_TRUE(session.answer("(dd/mm/yy) : ", 1, "1/2/88\n")) << session.err();
    ASSERT_TRUE(session.answer("(hh:mm) : ", 1, "20:00\n")) << session.err();
    ASSERT_TRUE(session.answer("minutes to increment", 1, "60\n")) << session.err();
    ASSERT_TRUE(session.answer(menu_question, 2, "5\n")) << session.err();
    int question = 3;
    if (only_slot_1) {
        ASSERT_TRUE(session.answer(menu_question, question++, "3\n")) << session.err();
        ASSERT_TRUE(session.answer(select_question, 1, "1\n")) << session.err();
    }
    ASSERT_TRUE(session.answer(menu_question, question, "\n")) << session.err();
    ASSERT_TRUE(session.wait_until([&] { return session.out_bytes() > 20000; }))
        << "no rows after leaving the menu";
    EXPECT_TRUE(session.key_mode()) << "ICANON or ECHO still set during the run";
}

TEST(PseudoTerminal, KeyOpensTheMenuUnechoedAndQuitRestoresTheMode) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    PtySession session(folder);
    start_continuous_prediction(session);
    if (HasFatalFailure()) return;

    ASSERT_TRUE(session.type("Z"));
    ASSERT_TRUE(session.wait_until([&] {
        return count_of(session.err(), menu_question) >= 4 && session.line_mode();
    })) << "the key did not open the menu";
    // The menu holds the run: no row comes while it waits for its answer,
    // and the rows so far end at a whole row.
    session.pump(100);
    size_t held = session.out_bytes();
    session.pump(300);
    EXPECT_EQ(session.out_bytes(), held);
    EXPECT_TRUE(ends_with(session.out_tail(), "\n"));

    // Were the key part of the answer, "Z0" would leave the menu, not quit.
    ASSERT_TRUE(session.type("0\n"));
    Outcome run = session.end();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(ends_with(run.err, "\n\nVisTrak: done.\n\n")) << run.err;
    EXPECT_EQ(session.echo().find('Z'), std::string::npos) << "echoed: " << session.echo();
    EXPECT_NE(session.echo().find("0"), std::string::npos) << "line answers are echoed";
    EXPECT_EQ(session.local_flags(), session.initial_mode().c_lflag);
}

// The table rows of a text, each with its line end; the empty line and the
// two lines of a page header are left out.
std::vector<std::string> rows_of(const std::string& text) {
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end + 1 - at);
        if (line != "\n" && line.rfind("For ", 0) != 0 && line.rfind("Satellite ", 0) != 0)
            rows.push_back(line);
    }
    return rows;
}

// Hour of a table row: its time "hh:mm:ss" stands before the line end.
int row_hour(const std::string& row) { return std::stoi(row.substr(row.size() - 9, 2)); }

// In a pass over satellite 1 alone, the key opens the menu before the
// satellite is computed. Going back to all satellites there ends that pass
// without a row (the next rows are the next pass, two steps on); choosing
// satellite 2 makes the same pass print satellite 2 (one step on).
TEST(PseudoTerminal, MenuOfAKeyInAOneSatellitePassDecidesThatPass) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> answers;  // question, line
        std::string first_name, second_name;                       // of the next two rows
        int first_hours_on, second_hours_on;  // after the last row before the key
    };
    const Case cases[] = {
        {"back to all satellites",
         {{menu_question, "3\n"}, {menu_question, "\n"}},
         "AO-10",
         "UO-11",
         2,
         2},
        {"satellite 2 instead",
         {{menu_question, "3\n"},
          {menu_question, "3\n"},
          {select_question, "2\n"},
          {menu_question, "\n"}},
         "UO-11",
         "UO-11",
         1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("vistrak.dat", fixture);
        PtySession session(folder);
        start_continuous_prediction(session, true);
        if (HasFatalFailure()) return;
        const int menus_before = count_of(session.err(), menu_question);
        const int selects_before = count_of(session.err(), select_question);
        ASSERT_TRUE(session.type("Z"));
        ASSERT_TRUE(session.wait_until([&] {
            return count_of(session.err(), menu_question) > menus_before && session.line_mode();
        }));
        session.pump(100);  // the rows before the menu, all of them flushed
        std::vector<std::string> before = rows_of(session.out_tail());
        ASSERT_FALSE(before.empty());
        const std::string last = before.back();
        ASSERT_EQ(last.rfind("AO-10 ", 0), 0u) << last;
        session.start_capture();

        int menus = menus_before, selects = selects_before;
        for (const auto& [question, line] : c.answers) {
            int occurrence = question == menu_question ? ++menus : ++selects;
            ASSERT_TRUE(session.answer(question, occurrence, line)) << session.err();
        }
        ASSERT_TRUE(session.wait_until([&] { return rows_of(session.captured()).size() >= 2; }));
        std::vector<std::string> after = rows_of(session.captured());
        EXPECT_EQ(after[0].rfind(c.first_name + " ", 0), 0u) << after[0];
        EXPECT_EQ(after[1].rfind(c.second_name + " ", 0), 0u) << after[1];
        EXPECT_EQ(row_hour(after[0]), (row_hour(last) + c.first_hours_on) % 24) << after[0];
        EXPECT_EQ(row_hour(after[1]), (row_hour(last) + c.second_hours_on) % 24) << after[1];
    }
}

TEST(PseudoTerminal, TerminatingSignalsRestoreTheMode) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TempFolder folder;
        folder.write("vistrak.dat", fixture);
        PtySession session(folder);
        start_continuous_prediction(session);
        if (HasFatalFailure()) return;
        kill(session.pid(), sig);
        Outcome run = session.end();
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, sig);
        EXPECT_EQ(session.local_flags(), session.initial_mode().c_lflag);
    }
}

// Ctrl-Z: the stopped program leaves the shell a terminal in line mode with
// echo, and takes key mode back when it is continued; a key still opens the
// menu after that.
TEST(PseudoTerminal, StopHandsBackLineModeAndContinueTakesKeyModeAgain) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    PtySession session(folder);
    start_continuous_prediction(session);
    if (HasFatalFailure()) return;

    // The stop handler puts line mode back before the process stops, so
    // line mode alone does not mean stopped yet: a SIGCONT sent in between
    // would come before the stop and leave the program stopped for good.
    // Continue only once the kernel reports the stop.
    kill(session.pid(), SIGTSTP);
    ASSERT_TRUE(session.wait_until_stopped()) << "SIGTSTP did not stop the program";
    EXPECT_TRUE(session.line_mode()) << "stopped with the terminal still in key mode";
    kill(session.pid(), SIGCONT);
    ASSERT_TRUE(session.wait_until_continued()) << "SIGCONT did not continue the program";
    EXPECT_TRUE(session.wait_until([&] { return session.key_mode(); }))
        << "continued without key mode";

    ASSERT_TRUE(session.type("Z"));
    ASSERT_TRUE(session.wait_until([&] {
        return count_of(session.err(), menu_question) >= 4 && session.line_mode();
    })) << "the key did not open the menu after the stop";
    ASSERT_TRUE(session.type("0\n"));
    Outcome run = session.end();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(session.local_flags(), session.initial_mode().c_lflag);
}

}  // namespace

// Realtime pace: a counted run of three passes at the default interval
// starts each pass a second after the one before, so it takes two seconds
// at least; the waits cost no processor time.
TEST(PseudoTerminal, RealtimePassesStartASecondApartAndWaitWithoutSpinning) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    PtySession session(folder, {"3"}, true);
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.answer(page_prompt, 1, "\n")) << session.err();
    Outcome run = session.end();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_GE(session.wall_seconds(), 2.0);
    EXPECT_LT(session.wall_seconds(), 15.0) << "far longer than two pauses of a second";
    // Start-up and six rows are a few milliseconds of work, even under the
    // sanitizers; a spinning wait would use about as much as the wall time.
    EXPECT_LT(session.cpu_seconds(), session.wall_seconds() / 4)
        << "processor " << session.cpu_seconds() << " s of " << session.wall_seconds() << " s";
    EXPECT_EQ(count_of(run.err, page_prompt), 1);
}

// A key during the pause opens the menu at once, not when the pause ends:
// with 30 s between passes the menu is there, and quit ends the program,
// long before the next pass is due. The rows of the first pass are written
// out before the pause.
TEST(PseudoTerminal, AKeyDuringTheRealtimePauseOpensTheMenuAtOnce) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    PtySession session(folder, {"--interval", "30"}, true);
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.answer(page_prompt, 1, "\n")) << session.err();
    ASSERT_TRUE(session.wait_until([&] { return count_of(session.out_tail(), "\nUO-11 ") == 1; }))
        << "the first pass's rows were not written before the pause";
    ASSERT_TRUE(session.wait_until([&] { return session.key_mode(); }));
    session.pump(200);  // well into the pause
    ASSERT_TRUE(session.type("Z"));
    ASSERT_TRUE(session.answer(menu_question, 1, "0\n")) << session.err();
    Outcome run = session.end();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    EXPECT_LT(session.wall_seconds(), 30.0);
    EXPECT_TRUE(ends_with(run.err, "\n\nVisTrak: done.\n\n")) << run.err;
    EXPECT_EQ(session.echo().find('Z'), std::string::npos) << "echoed: " << session.echo();
    EXPECT_EQ(count_of(session.out_tail(), "\nUO-11 "), 1) << "a second pass was printed";
    EXPECT_LT(session.cpu_seconds(), session.wall_seconds() / 4);
}
