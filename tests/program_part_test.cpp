// The programs of a pass in the follow loop, driven by hand-made ticks of
// a pass from 1000 to 1600 s on the follow clock: --notify at the alarm,
// --run at the rise with the pass in its environment, SIGTERM at the set,
// SIGKILL a short (real) while later for one that will not go, and each
// trouble said once.
#include "driver/program_part.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

using vistrak::ProgramPart;
using vistrak::ProgramSettings;
using vistrak::follow::FollowTick;

// Seconds on the steady clock, whose epoch is arbitrary, so just the difference of two readings
// means anything; a change of the wall clock can't disturb the timeouts built on it.
double real_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Pairs an invented follow time with the genuine real time, so the tests can jump from 1000 to
// 1600 s at once while delays in real time still run at their own pace. The pass is up over a
// half-open range: 1599.0 is up, 1600.0 is already down.
FollowTick tick_at(double utc_s) {
    FollowTick t;
    t.utc_s = utc_s;
    t.real_s = real_now();
    t.have_pass = true;
    t.pass.rise.utc_s = 1000.0;
    t.pass.culmination.utc_s = 1300.0;
    t.pass.culmination.look.elevation = 45.0;
    t.pass.set.utc_s = 1600.0;
    t.up = utc_s >= 1000.0 && utc_s < 1600.0;
    return t;
}

// Services the part for a while of real time (bounded), as the loop does
// between ticks, until done() holds.
template <typename Done>
bool serve_until(ProgramPart& part, Done done, double limit_s = 5.0) {
    const double start = real_now();
    while (real_now() - start < limit_s) {
        part.service(real_now());
        // Tested after a service, so a condition that already holds still costs one service call.
        // A timeout gives false.
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Appends to kept and returns a copy of the whole of it, including what earlier calls gathered.
std::vector<std::string> all_messages(ProgramPart& part, std::vector<std::string>& kept) {
    for (std::string& m : part.take_messages()) kept.push_back(m);
    return kept;
}

class ProgramPartTest : public ::testing::Test {
  protected:
    vistrak_test::TempFolder folder;
    // An empty script leaves that command unset instead of starting a shell with nothing to do.
    ProgramSettings settings(const std::string& run, const std::string& notify = "") {
        ProgramSettings s;
        if (!run.empty()) s.run = {"/bin/sh", "-c", run};
        if (!notify.empty()) s.notify = {"/bin/sh", "-c", notify};
        s.run_log = folder.file("run.log");
        // With the rise at 1000 s this puts the alarm at 880 s, hence the ticks at 879 and 880
        // below.
        s.alarm_s = 120.0;
        // Counted in real seconds, and quoted in the message expected for the program that ignores
        // SIGTERM.
        s.kill_after_s = 0.3;
        s.satellite.satellite = "NOAA 19";
        return s;
    }
};

TEST_F(ProgramPartTest, NotifyAtTheAlarmRunAtTheRiseSigtermAtTheSet) {
    // A shell runs its trap once the foreground command has ended, so the loop sleeps in short
    // steps to answer SIGTERM quickly. The trap is set before the echo: once "run " is in the log,
    // the signal can't arrive too early.
    ProgramPart part(
        settings("trap 'echo term; exit 0' TERM; "
                 "echo \"run $VISTRAK_SATELLITE $VISTRAK_SET\"; while :; do sleep 0.05; done",
                 "echo \"note $VISTRAK_RISE\""));
    // 1970-01-01 00:16:40 is 1000 s, 00:26:40 is 1600 s.
    for (double t : {800.0, 879.0}) part.tick(tick_at(t));
    part.service(real_now());
    EXPECT_TRUE(part.settled());
    EXPECT_EQ(folder.read("run.log"), "") << "nothing before the alarm";
    part.tick(tick_at(880.0));
    part.tick(tick_at(881.0));  // once a pass
    ASSERT_TRUE(serve_until(part, [&] { return !folder.read("run.log").empty(); }));
    EXPECT_EQ(folder.read("run.log"), "note 1970-01-01T00:16:40Z\n");
    part.tick(tick_at(999.0));
    part.tick(tick_at(1000.0));
    EXPECT_FALSE(part.settled());
    part.tick(tick_at(1001.0));
    ASSERT_TRUE(serve_until(
        part, [&] { return folder.read("run.log").find("run ") != std::string::npos; }));
    EXPECT_EQ(part.status_line(0.0), "program: /bin/sh running");
    part.tick(tick_at(1599.0));
    // The first tick with the pass down, which has to bring the SIGTERM.
    part.tick(tick_at(1600.0));
    ASSERT_TRUE(serve_until(part, [&] { return part.settled(); }));
    std::vector<std::string> said;
    // The streamed text is evaluated on failure alone, when said has at least one entry, so
    // front() is valid.
    EXPECT_TRUE(all_messages(part, said).empty()) << said.front();
    EXPECT_EQ(part.last_exit_status(), 0);
    const std::string log = folder.read("run.log");
    EXPECT_NE(log.find("run NOAA 19 1970-01-01T00:26:40Z\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("term\n")) << log;
}

TEST_F(ProgramPartTest, TroublesAreSaidOnceAndNeverHoldTheLoop) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> words;  // in place of sh -c script
        const char* said;
        int status;
    };
    // The cases share one folder and so one run.log. The SIGTERM case waits for a log that isn't
    // empty, which works because the case before it prints nothing. Status 137 is 128 + 9, the
    // shell's way of reporting death by SIGKILL.
    const Case cases[] = {
        {"an early exit",
         "exit 4",
         {},
         "--run: /bin/sh exited with status 4 before the end of the pass",
         4},
        {"one that ignores SIGTERM",
         "trap '' TERM; echo ready; while :; do sleep 0.05; done",
         {},
         "--run: /bin/sh did not end on SIGTERM; killed 0.3 s later",
         137},
        {"one that cannot start",
         "",
         {"vistrak-no-such-recorder"},
         "--run: cannot start vistrak-no-such-recorder: No such file or directory",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSettings s = settings(c.script);
        if (!c.words.empty()) s.run = c.words;
        ProgramPart part(s);
        const double started = real_now();
        // Ten ticks without a sleep: a trouble reported per tick would show up as several
        // messages.
        for (double t = 1000.0; t < 1010.0; t += 1.0) {
            part.tick(tick_at(t));
            part.service(real_now());
        }
        if (c.status == 137) {
            // Told to end only once it has set its trap.
            ASSERT_TRUE(serve_until(part, [&] { return !folder.read("run.log").empty(); }));
            part.tick(tick_at(1600.0));
            part.tick(tick_at(1601.0));
        }
        // The result can be ignored: a timeout takes 5 s and so breaks the 3 s limit checked next.
        serve_until(part, [&] { return part.settled(); });
        EXPECT_LT(real_now() - started, 3.0) << "the ticks are never held up";
        std::vector<std::string> said;
        // Ticks past the set, taken before the messages are collected, so a late repeat is counted
        // too.
        for (double t = 1601.0; t < 1605.0; t += 1.0) {
            part.tick(tick_at(t));
            part.service(real_now());
        }
        all_messages(part, said);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], c.said);
        EXPECT_EQ(part.last_exit_status(), c.status);
    }
}

TEST_F(ProgramPartTest, TheRunsEndStopsAProgramStillRunning) {
    ProgramPart part(
        settings("trap 'echo term; exit 0' TERM; echo ready; while :; do sleep 0.05; done"));
    part.tick(tick_at(1000.0));
    ASSERT_FALSE(part.settled());
    ASSERT_TRUE(serve_until(part, [&] { return !folder.read("run.log").empty(); }));
    // The follow clock still stands at 1000 s, so it's this call, not the set, that ends the
    // program. No service follows, so the part must be settled on return.
    part.finish(real_now());
    EXPECT_TRUE(part.settled());
    EXPECT_EQ(part.last_exit_status(), 0);
    EXPECT_NE(folder.read("run.log").find("term\n"), std::string::npos);
}

}  // namespace
