// The program run beside a pass: its words split as a shell splits them,
// its start, its environment and log, its end on SIGTERM and SIGKILL, and
// one that ends early or never starts. The programs are sh(1) scripts; the
// waits are bounded so that a fault fails the test rather than hanging it.
#include "schedule/pass_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

using vistrak::schedule::CommandWords;
using vistrak::schedule::PassProgram;
using vistrak::schedule::split_command;
using State = PassProgram::State;

TEST(CommandWords, SplitAsAShellSplitsWithoutExpanding) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"rec", {"rec"}},
        {"  rec  -r 48000\t--out x.wav\n", {"rec", "-r", "48000", "--out", "x.wav"}},
        {"sh -c 'echo $HOME; ls *'", {"sh", "-c", "echo $HOME; ls *"}},
        {"say \"a \\\"quoted\\\" \\$word\"", {"say", "a \"quoted\" $word"}},
        {"keep \"\\n stays\"", {"keep", "\\n stays"}},
        {"a\\ b c", {"a b", "c"}},
        {"empty '' \"\" end", {"empty", "", "", "end"}},
        {"jo'in'\"ed\"", {"joined"}},
        {"~/bin/rec $X", {"~/bin/rec", "$X"}},
        {"two\\\nlines", {"twolines"}},
    };
    for (const Case& c : cases) {
        const CommandWords w = split_command(c.text);
        EXPECT_TRUE(w.ok) << c.text << ": " << w.problem;
        EXPECT_EQ(w.words, c.words) << c.text;
    }
    struct Bad {
        const char* text;
        const char* problem;
    };
    const Bad bad[] = {
        {"", "names no program"},
        {" \t ", "names no program"},
        {"rec 'open", "has an unclosed '"},
        {"rec \"open", "has an unclosed \""},
        {"rec \\", "ends in a '\\' with nothing after it"},
    };
    for (const Bad& b : bad) {
        const CommandWords w = split_command(b.text);
        EXPECT_FALSE(w.ok) << b.text;
        EXPECT_EQ(w.problem, b.problem) << b.text;
        EXPECT_TRUE(w.words.empty()) << b.text;
    }
}

// Polls until the program has ended, for at most a few seconds of real
// time; the clock given to poll() is the seconds since the call began.
State poll_until_ended(PassProgram& p, double limit_s = 5.0) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const State s = p.poll(now);
        if (s != State::running && s != State::stopping) return s;
        if (now > limit_s) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

class PassProgramTest : public ::testing::Test {
  protected:
    vistrak_test::TempFolder folder;
    std::string log() const { return folder.file("run.log"); }
};

TEST_F(PassProgramTest, ItsEnvironmentAndOutputAppendedToTheLog) {
    setenv("VISTRAK_SATELLITE", "left over", 1);
    folder.write("run.log", "earlier line\n");
    PassProgram p;
    ASSERT_TRUE(p.start(sh("echo \"$VISTRAK_SATELLITE|$VISTRAK_SET|$HOME\"; echo oops >&2; "
                           "read x; echo \"read $?\""),
                        {{"VISTRAK_SATELLITE", "NOAA 19"}, {"VISTRAK_SET", "2027-01-03T18:12:40Z"}},
                        log()))
        << p.problem();
    EXPECT_EQ(getpgid(p.pid()), p.pid()) << "its own process group";
    ASSERT_EQ(poll_until_ended(p), State::ended);
    EXPECT_EQ(p.exit_status(), 0);
    unsetenv("VISTRAK_SATELLITE");
    const std::string home = getenv("HOME") != nullptr ? getenv("HOME") : "";
    // Standard input is /dev/null: read finds its end at once (status 1).
    EXPECT_EQ(folder.read("run.log"),
              "earlier line\nNOAA 19|2027-01-03T18:12:40Z|" + home + "\noops\nread 1\n");
}

TEST_F(PassProgramTest, EveryFactOfThePassInItsEnvironment) {
    // 2027-01-03 18:03:12 UTC is 1798999392 s after 1970 (Python's
    // calendar.timegm); the others are seconds after it.
    const double rise = 1798999392.0;
    vistrak::schedule::PassFacts facts;
    facts.satellite = "NOAA 19";
    facts.catalogue = 33591;
    facts.rise_utc_s = rise + 0.4;  // shown at the nearest second
    facts.culmination_utc_s = rise + 300.6;
    facts.set_utc_s = rise + 720.0;
    facts.max_elevation_deg = 67.25;
    facts.work_from_utc_s = rise + 60.0;
    facts.work_to_utc_s = rise + 700.0;
    facts.downlink_hz = 137100000;
    facts.mode = "APT";
    facts.transmitter = "APT, 137.1 MHz";
    std::string script;
    for (const char* name :
         {"SATELLITE", "CATALOGUE", "RISE", "CULMINATION", "SET", "MAX_ELEVATION", "DOWNLINK_HZ",
          "UPLINK_HZ", "MODE", "TRANSMITTER", "WORK_FROM", "WORK_TO"})
        script += std::string("echo \"") + name + "=${VISTRAK_" + name + "-unset}\"; ";
    PassProgram p;
    ASSERT_TRUE(p.start(sh(script), vistrak::schedule::pass_environment(facts), log()));
    ASSERT_EQ(poll_until_ended(p), State::ended);
    EXPECT_EQ(folder.read("run.log"),
              "SATELLITE=NOAA 19\n"
              "CATALOGUE=33591\n"
              "RISE=2027-01-03T18:03:12Z\n"
              "CULMINATION=2027-01-03T18:08:13Z\n"
              "SET=2027-01-03T18:15:12Z\n"
              "MAX_ELEVATION=67.2\n"
              "DOWNLINK_HZ=137100000\n"
              "UPLINK_HZ=\n"
              "MODE=APT\n"
              "TRANSMITTER=APT, 137.1 MHz\n"
              "WORK_FROM=2027-01-03T18:04:12Z\n"
              "WORK_TO=2027-01-03T18:14:52Z\n");
}

TEST_F(PassProgramTest, EndsOnSigtermAtTheEndOfThePass) {
    PassProgram p;
    ASSERT_TRUE(p.start(sh("trap 'echo closing; exit 7' TERM; echo ready; "
                           "while :; do sleep 0.05; done"),
                        {}, log()));
    // Running until it is told to end.
    for (int i = 0; i < 500 && folder.read("run.log").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(p.poll(0.0), State::running);
    p.stop(0.0, 5.0);
    EXPECT_EQ(p.state(), State::stopping);
    ASSERT_EQ(poll_until_ended(p), State::ended);
    EXPECT_FALSE(p.killed());
    EXPECT_EQ(p.exit_status(), 7);
    EXPECT_EQ(p.ending_text(), "exited with status 7");
    // (sh may say between the two that its sleep was ended.)
    const std::string said = folder.read("run.log");
    EXPECT_EQ(said.rfind("ready\n", 0), 0u) << said;
    EXPECT_TRUE(said.ends_with("closing\n")) << said;
}

TEST_F(PassProgramTest, OneThatIgnoresSigtermIsKilledWhenItsTimeComes) {
    PassProgram p;
    // The whole group ignores SIGTERM: sh and every sleep it starts.
    ASSERT_TRUE(p.start(sh("trap '' TERM; echo ready; while :; do sleep 0.05; done"), {}, log()));
    for (int i = 0; i < 500 && folder.read("run.log").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p.stop(100.0, 10.0);
    // Before its time it is left running, whatever the clock's pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(p.poll(109.9), State::stopping);
    EXPECT_FALSE(p.killed());
    EXPECT_EQ(p.poll(110.0), State::stopping);
    EXPECT_TRUE(p.killed());
    ASSERT_EQ(poll_until_ended(p), State::ended);
    EXPECT_EQ(p.exit_status(), 128 + SIGKILL);
    EXPECT_EQ(p.ending_text(), "ended by SIGKILL");
}

TEST_F(PassProgramTest, EndingEarlyAndNeverStarting) {
    {
        PassProgram p;
        ASSERT_TRUE(p.start(sh("exit 3"), {}, log()));
        ASSERT_EQ(poll_until_ended(p), State::ended);
        EXPECT_EQ(p.exit_status(), 3);
        EXPECT_EQ(p.ending_text(), "exited with status 3");
        p.stop(0.0);  // the end of the pass after an early exit sends nothing
        EXPECT_EQ(p.state(), State::ended);
        EXPECT_FALSE(p.killed());
    }
    struct Case {
        const char* what;
        std::vector<std::string> words;
        std::string log;
        const char* problem;
    };
    const Case cases[] = {
        {"a program not on the path",
         {"vistrak-no-such-recorder", "-x"},
         "run.log",
         "cannot start vistrak-no-such-recorder: No such file or directory"},
        {"a path that is no program",
         {"/dev/null"},
         "run.log",
         "cannot start /dev/null: Permission denied"},
        {"a log in a missing folder", {"/bin/true"}, "missing/run.log", "cannot open its log "},
    };
    for (const Case& c : cases) {
        PassProgram p;
        EXPECT_FALSE(p.start(c.words, {}, folder.file(c.log))) << c.what;
        EXPECT_EQ(p.state(), State::failed) << c.what;
        EXPECT_EQ(p.problem().rfind(c.problem, 0), 0u) << c.what << ": " << p.problem();
        EXPECT_EQ(p.poll(0.0), State::failed) << c.what;
    }
}

TEST_F(PassProgramTest, ARecordThatGoesTakesItsRunningProgramWithIt) {
    pid_t pid = -1;
    {
        PassProgram p;
        ASSERT_TRUE(p.start(sh("trap '' TERM; while :; do sleep 0.05; done"), {}, log()));
        pid = p.pid();
        EXPECT_EQ(kill(pid, 0), 0);
    }
    // Killed and waited for: the number names no process of ours now.
    EXPECT_NE(kill(pid, 0), 0);
}

}  // namespace
