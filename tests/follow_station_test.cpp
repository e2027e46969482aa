// The live view with a rotator when the world around it misbehaves: a
// signal ends the run through the rotator's stop and the status a shell
// gives; a reader of standard output that stops reading never holds up the
// rotator's commands; a failed or closed standard output ends the run as
// the pass list's does; a stall (the process stopped) moves the clock on
// to its present second instead of replaying the seconds gone. The rotator
// is a scripted rotctld on 127.0.0.1 that records every line with its time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "follow_support.h"
#include "support/line_daemons.h"

namespace {

using namespace vistrak_test;

// The example's ISS pass of 2026-12-22 on the secular model: rises
// 06:48:07, sets 06:57:50.
const char* const kLead = "2026-12-22 06:47:30";
const char* const kMidPass = "2026-12-22 06:52:00";

// A rotctld that takes every command: no range of its own, each P and S
// answered RPRT 0, and p where the last P sent it (at once).
FakeDaemon::Script willing_rotator() {
    auto at = std::make_shared<std::string>("180.000000\n30.000000\n");
    return [at](const std::string& line) -> std::optional<std::string> {
        double az = 0.0, el = 0.0;
        if (line == "p") return *at;
        if (line == "\\dump_state") return std::string("RPRT -1\n");
        if (std::sscanf(line.c_str(), "P %lf %lf", &az, &el) == 2)
            *at = std::to_string(az) + "\n" + std::to_string(el) + "\n";
        return std::string("RPRT 0\n");
    };
}

// vistrak --follow started beside the test: standard input /dev/null,
// standard output the given descriptor, standard error a file (or the
// descriptor given for it).
class LiveRun {
  public:
    LiveRun(const TempFolder& folder, const std::vector<std::string>& args, const char* clock,
            int out_fd, int err_fd = -1)
        : err_path_(folder.file("stderr")) {
        Child child = fixed_clock_child(clock);
        child.folder = folder.path();
        const Exec launch(vistrak_binary, args, child);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int err =
                err_fd >= 0 ? err_fd : open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || err < 0) _exit(125);
            dup2(in, 0);
            dup2(out_fd, 1);
            dup2(err, 2);
            launch.exec();
        }
    }
    ~LiveRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    Outcome wait(std::chrono::milliseconds limit) {
        Outcome o = wait_for_child(pid_, limit);
        ended_ = true;
        o.err = test_support::whole_file(err_path_);
        return o;
    }

  private:
    std::string err_path_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// A temporary folder holding the example's vistrak.dat.
struct ExampleFolder : TempFolder {
    ExampleFolder() { write("vistrak.dat", source_file("examples/vistrak.dat")); }
};

std::vector<std::string> follow_args(int rotator_port, const char* speed) {
    return {"--follow", "ISS",       "--model",
            "secular",  "--speed",   speed,
            "--once",   "--rotator", "127.0.0.1:" + std::to_string(rotator_port),
            "--park",   "0,90"};
}

bool wait_for_line(FakeDaemon& daemon, const std::string& start, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        for (const RecordedLine& l : daemon.lines())
            if (l.text.rfind(start, 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A run of vistrak beside a scripted rotctld, in the example's folder, its
// standard output the file "stdout" there and its standard error a file or
// the descriptor given.
struct RotatorRun {
    explicit RotatorRun(FakeDaemon::Script script) : rotator(std::move(script)) {}

    // A fatal failure when the rotator is not listening or the file cannot
    // be made.
    void start(const std::vector<std::string>& args, const char* clock, int err_fd = -1) {
        ASSERT_TRUE(rotator.ok());
        const int out = open(folder.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(out, 0);
        run.emplace(folder, args, clock, out, err_fd);
        close(out);
    }

    FakeDaemon rotator;
    const ExampleFolder folder;
    std::optional<LiveRun> run;
};

TEST(FollowStation, ASignalStopsTheTurningRotatorAndEndsWithItsStatus) {
    struct Case {
        int sig;
        int status;  // 128 and the signal's number, as a shell gives
    };
    const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        RotatorRun live(willing_rotator());
        // Mid-pass at real time: the rotator follows, and would go on for
        // minutes.
        ASSERT_NO_FATAL_FAILURE(live.start(follow_args(live.rotator.port(), "1"), kMidPass));
        ASSERT_TRUE(wait_for_line(live.rotator, "P ", std::chrono::milliseconds(10000)));
        kill(live.run->pid(), c.sig);
        const Outcome o = live.run->wait(std::chrono::milliseconds(10000));
        EXPECT_FALSE(o.timed_out);
        EXPECT_EQ(o.signal, 0) << "ended by the signal itself, not through the stop";
        EXPECT_EQ(o.status, c.status) << o.err;
        // The last word to the rotator is the stop, after its last position.
        const std::vector<RecordedLine> lines = live.rotator.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().text, "S");
        EXPECT_NE(live.folder.read("stdout").find(" ISS az "), std::string::npos);
    }
}

TEST(FollowStation, AReaderThatStopsReadingHoldsUpNoCommand) {
    // Standard output a pipe of one page that nobody reads: full after a
    // few lines of the view. The pass at 300 times real time takes about
    // two seconds, and its commands come all the way through it to the
    // park, none more than a moment after the one before.
    FakeDaemon rotator(willing_rotator());
    ASSERT_TRUE(rotator.ok());
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
    const ExampleFolder folder;
    LiveRun run(folder, follow_args(rotator.port(), "300"), kLead, pipe_ends[1]);
    close(pipe_ends[1]);
    const Outcome o = run.wait(std::chrono::milliseconds(20000));
    close(pipe_ends[0]);
    EXPECT_FALSE(o.timed_out) << "the run stopped with its reader";
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(count_of(o.err,
                       " drawings of the view were left out: standard output did not "
                       "take them in time\n"),
              1)
        << o.err;
    std::vector<RecordedLine> points;
    for (const RecordedLine& l : rotator.lines())
        if (l.text.rfind("P ", 0) == 0) points.push_back(l);
    ASSERT_GE(points.size(), 30u);
    EXPECT_EQ(points.back().text, "P 0.00 90.00");
    double longest_gap = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        longest_gap = std::max(longest_gap, points[i].at_s - points[i - 1].at_s);
    // The pass's moves come a few follow seconds apart, hundredths of a
    // second at this speed, and the lead's wait for the rise is 37 s of the
    // clock, 0.12 s: a gap of seconds is a loop held up by its output (a
    // loose bound, for a loaded machine).
    EXPECT_LT(longest_gap, 2.0);
}

// A rotctld that refuses every other command: each refusal after a command
// taken is a trouble new again, told in a line of its own, so that the
// run says some lines every few seconds of its clock.
FakeDaemon::Script fickle_rotator() {
    auto willing = std::make_shared<FakeDaemon::Script>(willing_rotator());
    auto count = std::make_shared<long>(0);
    return [willing, count](const std::string& line) -> std::optional<std::string> {
        if (line != "\\dump_state" && ++*count % 2 == 0) return std::string("RPRT -1\n");
        return (*willing)(line);
    };
}

// Standard error a pipe of one page that nobody reads, filled to the brim
// by another writer once the run has begun (a pager paused, a log
// stalled): the run's every later line finds it full.
class StalledStandardError {
  public:
    static constexpr const char* filler = "another writer's line\n";

    StalledStandardError() {
        int ends[2];
        if (pipe(ends) != 0) return;
        read_end_ = ends[0];
        write_end_ = ends[1];
        fcntl(write_end_, F_SETPIPE_SZ, 4096);
        // The other writer's end, a file of its own, so that its
        // O_NONBLOCK is not the run's.
        other_ = open(("/proc/self/fd/" + std::to_string(write_end_)).c_str(),
                      O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~StalledStandardError() {
        for (const int fd : {read_end_, write_end_, other_})
            if (fd >= 0) close(fd);
    }
    bool ok() const { return read_end_ >= 0 && other_ >= 0; }
    // The run's end, given to it; the test's copy closed after the start.
    int run_end() const { return write_end_; }
    void started() {
        close(write_end_);
        write_end_ = -1;
    }
    // Fills the pipe; how many lines it took.
    long fill() {
        const std::size_t size = std::strlen(filler);
        while (write(other_, filler, size) == static_cast<ssize_t>(size)) ++filled_;
        close(other_);
        other_ = -1;
        return filled_;
    }
    // All the pipe holds until the run closes it.
    std::string read_all() {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(read_end_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        close(read_end_);
        read_end_ = -1;
        return text;
    }
    // When the pipe is read at last: after the other writer's first line,
    // only its lines and whole lines of the run, and the count of the
    // lines dropped last, told once.
    void expect_whole_lines_and_count(const std::string& err) const {
        std::istringstream lines(err);
        std::string line, last;
        long others = 0;
        while (std::getline(lines, line)) {
            if (line + "\n" == filler) {
                ++others;
                continue;
            }
            if (others > 0) {
                EXPECT_EQ(line.rfind("vistrak: ", 0), 0u) << "a line cut or mixed: " << line;
            }
            last = line;
        }
        EXPECT_EQ(others, filled_);
        EXPECT_EQ(err.back(), '\n') << "the last line unended";
        long dropped = 0;
        char rest[200] = "";
        ASSERT_EQ(std::sscanf(last.c_str(), "vistrak: %ld messages were left out: %199[^\n]",
                              &dropped, rest),
                  2)
            << last;
        EXPECT_STREQ(rest, "standard error did not take them in time");
        EXPECT_GT(dropped, 0);
        EXPECT_EQ(count_of(err, " messages were left out"), 1) << err;
    }

  private:
    int read_end_ = -1, write_end_ = -1, other_ = -1;
    long filled_ = 0;
};

// The longest real time between two positions sent to the rotator; how
// many there were.
double longest_gap_between_points(FakeDaemon& rotator, std::size_t& count) {
    std::vector<RecordedLine> points;
    for (const RecordedLine& l : rotator.lines())
        if (l.text.rfind("P ", 0) == 0) points.push_back(l);
    count = points.size();
    double longest = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        longest = std::max(longest, points[i].at_s - points[i - 1].at_s);
    return longest;
}

// The run begun with standard error the stalled pipe, its first question
// to the rotator seen, and the pipe then filled by the other writer.
void start_with_stalled_error(RotatorRun& live, StalledStandardError& err_pipe,
                              const std::vector<std::string>& args, const char* clock) {
    ASSERT_TRUE(err_pipe.ok());
    ASSERT_NO_FATAL_FAILURE(live.start(args, clock, err_pipe.run_end()));
    err_pipe.started();
    ASSERT_TRUE(wait_for_line(live.rotator, "p", std::chrono::milliseconds(10000)));
    EXPECT_GT(err_pipe.fill(), 0);
}

TEST(FollowStation, AStandardErrorNobodyReadsHoldsUpNoCommand) {
    // The rotator refuses every other command and is sent one each second
    // of the pass, at 300 times real time: the run says far more lines
    // than it keeps waiting, and its commands still come all the way
    // through the pass to the park.
    StalledStandardError err_pipe;  // outlives the run
    RotatorRun live(fickle_rotator());
    std::vector<std::string> args = follow_args(live.rotator.port(), "300");
    args.insert(args.end(), {"--rotator-step", "0.1"});
    ASSERT_NO_FATAL_FAILURE(start_with_stalled_error(live, err_pipe, args, kLead));
    const bool parked =
        wait_for_line(live.rotator, "P 0.00 90.00", std::chrono::milliseconds(10000));
    const std::string err = err_pipe.read_all();
    const Outcome o = live.run->wait(std::chrono::milliseconds(10000));
    EXPECT_TRUE(parked) << "the run stopped with standard error";
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.status, 0) << err;
    std::size_t points = 0;
    // As for standard output: hundredths of a second between moves, a gap
    // of seconds a loop held up (a loose bound, for a loaded machine).
    EXPECT_LT(longest_gap_between_points(live.rotator, points), 2.0);
    EXPECT_GE(points, 300u);
    std::string last_point;
    for (const RecordedLine& l : live.rotator.lines())
        if (l.text.rfind("P ", 0) == 0) last_point = l.text;
    EXPECT_EQ(last_point, "P 0.00 90.00");
    err_pipe.expect_whole_lines_and_count(err);
}

TEST(FollowStation, AScheduleWithStandardErrorNobodyReadsWorksEveryPass) {
    // The unattended station over the example's schedule of 06:30 to 07:06
    // (three passes worked, one skipped) at 1200 times real time, under two
    // seconds: with standard error stalled, every pass is still worked and
    // logged, the lines of one pass left waiting for the next, and the
    // count of those dropped told once, at the end of the whole run.
    StalledStandardError err_pipe;  // outlives the run
    RotatorRun live(fickle_rotator());
    ASSERT_NO_FATAL_FAILURE(start_with_stalled_error(
        live, err_pipe,
        {"--follow", "ISS,SO-50,AO-91,AO-7", "--work-hours", "0.6", "--speed", "1200", "--model",
         "secular", "--rotator", "127.0.0.1:" + std::to_string(live.rotator.port()),
         "--rotator-step", "0.1", "--log", "station.log"},
        "2026-12-22 06:30:00"));
    // The log's fourth line is written after the last pass.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count_of(live.folder.read("station.log"), "\n") < 4 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string err = err_pipe.read_all();
    const Outcome o = live.run->wait(std::chrono::milliseconds(10000));
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.status, 0) << err;
    const std::string log = live.folder.read("station.log");
    EXPECT_EQ(count_of(log, "\n"), 4) << log;
    EXPECT_EQ(count_of(log, "\"skipped\":false"), 3) << log;
    std::size_t points = 0;
    EXPECT_LT(longest_gap_between_points(live.rotator, points), 2.0);
    EXPECT_GE(points, 300u);
    err_pipe.expect_whole_lines_and_count(err);
}

TEST(FollowStation, AFailedStandardOutputEndsAsThePassListsDoes) {
    struct Case {
        const char* what;
        bool closed_pipe;
        const char* file;
        const char* says;  // empty: nothing said
    };
    const Case cases[] = {
        {"a reader that closed the pipe", true, "", ""},
        {"a full disk", false, "/dev/full",
         "vistrak: error writing standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ExampleFolder folder;
        Child child = fixed_clock_child(kLead);
        child.stdout_closed_pipe = c.closed_pipe;
        child.stdout_file = c.file;
        const Outcome o = run_vistrak(
            folder, {"--follow", "ISS", "--model", "secular", "--speed", "600", "--once"}, "",
            child);
        EXPECT_EQ(o.status, 3) << o.err;
        EXPECT_EQ(o.err.find("Input/output error"), std::string::npos) << o.err;
        if (*c.says != '\0') {
            EXPECT_EQ(count_of(o.err, c.says), 1) << o.err;
        } else {
            EXPECT_EQ(o.err.find("error writing"), std::string::npos) << o.err;
        }
    }
}

TEST(FollowStation, AfterAStallTheClockGoesOnFromItsPresentSecond) {
    // At real time mid-pass: a second, stopped for three, a second more.
    // The seconds stopped are not ticked afterwards, one message says how
    // many were skipped, and the rotator gets no burst of stale moves.
    RotatorRun live(willing_rotator());
    ASSERT_NO_FATAL_FAILURE(live.start(follow_args(live.rotator.port(), "1"), kMidPass));
    ASSERT_TRUE(wait_for_line(live.rotator, "P ", std::chrono::milliseconds(10000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    kill(live.run->pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    const double resumed = steady_seconds();
    kill(live.run->pid(), SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    kill(live.run->pid(), SIGTERM);
    const Outcome o = live.run->wait(std::chrono::milliseconds(10000));
    EXPECT_EQ(o.status, 143) << o.err;
    EXPECT_EQ(count_of(o.err, "s of the clock skipped, on from 2026-12-22T06:52:"), 1) << o.err;

    std::vector<FollowLine> lines = follow_lines(live.folder.read("stdout"));
    std::erase_if(lines, [](const FollowLine& f) { return f.event.empty(); });
    ASSERT_GE(lines.size(), 3u);
    long jumps = 0, biggest = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const long step = iso_seconds(lines[i].time) - iso_seconds(lines[i - 1].time);
        EXPECT_GE(step, 1) << lines[i].text;
        if (step > 1) ++jumps;
        biggest = std::max(biggest, step);
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_GE(biggest, 3);
    int burst = 0;
    for (const RecordedLine& l : live.rotator.lines())
        burst += l.text.rfind("P ", 0) == 0 && l.at_s >= resumed && l.at_s < resumed + 0.2;
    EXPECT_LE(burst, 1);
}

}  // namespace
