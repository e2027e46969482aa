// The follow mode against hamlib daemons that misbehave (a Python daemon
// on 127.0.0.1 that floods, sends one endless line, keeps silent, talks
// nonsense or refuses everything), the rotator and the radio both pointed
// at it: the view goes on, memory stays flat, each trouble is told a
// bounded number of times, and q ends the run at once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/misbehaving_daemon.h"

namespace {

using namespace vistrak_test;

struct Misbehaviour {
    const char* mode;
    const char* told;               // a piece of what is told about it
    const char* counted = nullptr;  // a piece of the count told at the end, if any
};

class DaemonHarness : public ::testing::TestWithParam<Misbehaviour> {};

TEST_P(DaemonHarness, TheViewGoesOnAndQuitsAtOnce) {
    const Misbehaviour& m = GetParam();
    if (program_on_path("python3").empty()) GTEST_SKIP() << "python3 not found (install python3)";
    MisbehavingDaemon daemon(m.mode);
    ASSERT_GT(daemon.port(), 0) << "the daemon did not start";
    TempFolder folder;
    folder.write("vistrak.dat",
                 test_support::whole_file(test_support::source_root() + "/examples/vistrak.dat"));
    folder.write("vistrak.trx", "ISS 145.800 145.990 FM FM - alive FM voice repeater\n");
    // Half a minute before the example's ISS pass of 2026-12-22 rises
    // (06:48:07), twenty times real time: the rotator's lead, the rise and
    // the radio's tuning all come within the seconds watched.
    Child how = fixed_clock_child("2026-12-22 06:47:30");
    const std::string at = "127.0.0.1:" + std::to_string(daemon.port());
    LiveRun run(folder,
                {"--follow", "ISS", "--speed", "20", "--model", "secular", "--rotator", at,
                 "--rotator-limits", "0,450,90", "--radio", at},
                how);
    ASSERT_TRUE(run.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const long settled_kib = proc_status_kib(run.pid(), "VmRSS");
    ASSERT_GT(settled_kib, 0) << "the run ended at once: " << run.err();
    // Four seconds of the daemon's misbehaving: a reconnect included.
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_FALSE(run.wait_end(std::chrono::milliseconds(0))) << run.err();
    }
    const long peak_kib = proc_status_kib(run.pid(), "VmHWM");
    const auto asked = std::chrono::steady_clock::now();
    run.type("q");
    const bool ended = run.wait_end(std::chrono::seconds(10));
    const double took_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    ASSERT_TRUE(ended) << "q was not heard within 10 s";
    EXPECT_EQ(run.status(), 0) << run.err();
    // A bound for a loaded machine of two cores, not a speed goal: the loop
    // hears q within the poll it sleeps in.
    EXPECT_LT(took_s, 3.0);
    // Flat: what the daemon sent was never kept.
    EXPECT_LT(peak_kib - settled_kib, 16 * 1024) << "from " << settled_kib << " KiB";
    RecordProperty("peak_rss_kib", static_cast<int>(peak_kib));

    // The view went on: a plain line a second of its clock.
    std::istringstream out(run.out());
    int lines = 0;
    for (std::string line; std::getline(out, line);)
        lines += line.find(" ISS az ") != std::string::npos;
    EXPECT_GE(lines, 20);
    // Told, and not at every command or try.
    const std::string err = run.err();
    EXPECT_NE(err.find(m.told), std::string::npos) << err;
    if (m.counted) {
        EXPECT_NE(err.find(m.counted), std::string::npos) << err;
    }
    std::map<std::string, int> seen;
    std::istringstream told(err);
    int told_lines = 0;
    for (std::string line; std::getline(told, line);) {
        if (line.rfind("vistrak: ", 0) != 0) continue;  // the start-up's own words
        ++told_lines;
        // Connected again after each pause; every trouble once.
        EXPECT_LE(++seen[line], line.find(": connected to ") != std::string::npos ? 2 : 1) << line;
    }
    EXPECT_LE(told_lines, 16) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Daemons, DaemonHarness,
    ::testing::Values(Misbehaviour{"flood", "more than 64 lines that no command asked for"},
                      Misbehaviour{"endless-line", "a line longer than 4 KiB"},
                      Misbehaviour{"silence", "no answer to"},
                      Misbehaviour{"nonsense", "'\\dump_state' gave no range"},
                      Misbehaviour{"refusals", "refused: RPRT -1 (invalid parameter)",
                                   "more answers RPRT -1 (invalid parameter) to F since 06:4"}),
    [](const ::testing::TestParamInfo<Misbehaviour>& param) {
        std::string name;
        for (const char* c = param.param.mode; *c != '\0'; ++c)
            if (*c != '-') name += *c;
        return name;
    });

}  // namespace
