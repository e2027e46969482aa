// The radio during a rehearsed pass, against hamlib's own rigctld (its
// dummy radio, "rigctld -m 1" of libhamlib-utils) behind a relay that
// records every line vistrak sends: the split and the modes first, then
// every frequency within a few hertz of the Doppler value of a second of
// the pass (worked from a look made without vistrak's code), one of each
// a second at most and only after it has moved by the step. Then a table
// of faults: the daemon stopped mid-pass and started again, one that never
// answers, one that refuses everything, a port with nothing on it; the view
// goes on every second through each, and the run ends with the pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "follow_support.h"
#include "support/line_daemons.h"

namespace {

using namespace vistrak_test;

constexpr double c_km_s = 299792.458;
// The example's ISS pass of 2026-12-22 rises 06:48:07 and sets 06:57:50;
// the run starts within the minute of lead before the rise.
const char* const kClock = "2026-12-22 06:47:30";
const char* const kStartIso = "2026-12-22T06:47:30Z";
constexpr int kSeconds = 700;  // past the set
// The ISS voice repeater of the test's vistrak.trx.
constexpr double kDownHz = 145.800e6, kUpHz = 145.990e6;

// Range rates by the second from a look made without vistrak's code (the
// reference model's secular orbit, a difference of ranges).
std::map<long, double> reference_rates(long start, int count) {
    std::map<long, double> rates;
    for (const auto& [t, look] : example_iss_reference_looks("secular", start, count))
        rates[t] = look.rate;
    return rates;
}

struct Rehearsal {
    Outcome outcome;
    std::vector<FollowLine> lines;
};

const char* const kRepeater = "ISS 145.800 145.990 FM FM - alive FM voice repeater\n";

Rehearsal rehearse(int radio_port, const char* speed, const std::vector<std::string>& extra = {},
                   const char* transmitters = kRepeater) {
    TempFolder folder;
    folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
    folder.write("vistrak.trx", transmitters);
    Child child = fixed_clock_child(kClock);
    child.env = {"TZ=UTC"};
    std::vector<std::string> args = {"--follow",
                                     "ISS",
                                     "--speed",
                                     speed,
                                     "--once",
                                     "--radio",
                                     "127.0.0.1:" + std::to_string(radio_port),
                                     "--model",
                                     "secular"};
    args.insert(args.end(), extra.begin(), extra.end());
    Rehearsal run;
    run.outcome = run_vistrak(folder, args, "", child);
    run.lines = follow_lines(run.outcome.out);
    return run;
}

// The view went on through everything: a line every second from the start
// to the set.
void expect_every_second(const Rehearsal& run) {
    ASSERT_FALSE(run.lines.empty());
    const long start = iso_seconds(kStartIso);
    for (std::size_t k = 0; k < run.lines.size(); ++k) {
        ASSERT_FALSE(run.lines[k].time.empty()) << run.lines[k].text;
        ASSERT_EQ(iso_seconds(run.lines[k].time), start + static_cast<long>(k));
    }
    // The set, and a moment more for the last answers.
    EXPECT_GE(iso_seconds(run.lines.back().time), iso_seconds("2026-12-22T06:57:50Z"));
    EXPECT_LE(iso_seconds(run.lines.back().time), iso_seconds("2026-12-22T06:57:55Z"));
}

// The second each value went out at: the view's line whose shown frequency
// (link 0 down, 1 up) it is, each later than the one before.
std::vector<long> seconds_sent(const std::vector<long>& values, const Rehearsal& run, int link) {
    std::vector<long> seconds;
    std::size_t next = 0;
    for (long v : values) {
        while (next < run.lines.size()) {
            const FollowLine& f = run.lines[next++];
            if (f.tx.empty()) continue;
            const std::string& shown = link == 0 ? f.tx[0].first : f.tx[0].second;
            if (shown != "-" && std::fabs(std::stod(shown) * 1e6 - static_cast<double>(v)) <= 1.0) {
                seconds.push_back(iso_seconds(f.time));
                break;
            }
        }
    }
    return seconds;
}

// The frequency commands of a kind ("F ", "I ") in order, as numbers.
std::vector<long> frequencies(const std::vector<RecordedLine>& lines, const char* kind) {
    std::vector<long> values;
    for (const RecordedLine& l : lines)
        if (l.text.rfind(kind, 0) == 0) values.push_back(std::stol(l.text.substr(2)));
    return values;
}

// Each value is the Doppler-corrected frequency of a later second than the
// one before, within tolerance_hz; returns the seconds matched (empty on a
// value that matches none, after a failure naming it).
std::vector<long> match_seconds(const std::vector<long>& values,
                                const std::map<long, double>& rates, bool uplink,
                                double tolerance_hz, double& worst_hz) {
    std::vector<long> seconds;
    long after = 0;
    for (long v : values) {
        bool found = false;
        for (auto it = rates.upper_bound(after); it != rates.end(); ++it) {
            const double k = 1.0 - it->second / c_km_s;
            const double expected = uplink ? kUpHz / k : kDownHz * k;
            const double error = std::fabs(static_cast<double>(v) - expected);
            if (error <= tolerance_hz) {
                worst_hz = std::max(worst_hz, error);
                seconds.push_back(it->first);
                after = it->first;
                found = true;
                break;
            }
        }
        if (!found) {
            ADD_FAILURE() << (uplink ? "I " : "F ") << v
                          << " is the Doppler value of no second after the last one matched";
            return {};
        }
    }
    return seconds;
}

std::string rigctld() { return program_on_path("rigctld"); }

#define NEED_RIGCTLD() \
    if (rigctld().empty()) GTEST_SKIP() << "rigctld not found (apt-get install libhamlib-utils)"

TEST(RadioFollow, EveryFrequencyIsTheDopplerValueOfItsSecond) {
    NEED_RIGCTLD();
    DaemonProcess rig(rigctld(), free_loopback_port());
    ASSERT_TRUE(rig.start());
    LineRelay relay(rig.port());
    ASSERT_TRUE(relay.ok());
    const Rehearsal run = rehearse(relay.port(), "60");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    expect_every_second(run);
    EXPECT_EQ(run.outcome.err.find("refused"), std::string::npos) << run.outcome.err;

    const std::vector<RecordedLine> sent = relay.lines();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].text, "S 1 VFOB");  // split: the uplink on the second VFO
    EXPECT_EQ(sent[1].text, "M FM 0");
    EXPECT_EQ(sent[2].text, "X FM 0");
    for (const RecordedLine& l : sent) {
        const char kind = l.text.empty() ? '?' : l.text[0];
        EXPECT_TRUE(kind == 'S' || kind == 'M' || kind == 'X' || kind == 'F' || kind == 'I')
            << l.text;
    }

    const std::map<long, double> rates = reference_rates(iso_seconds(kStartIso), kSeconds);
    ASSERT_EQ(rates.size(), static_cast<std::size_t>(kSeconds));
    struct Link {
        const char* kind;
        bool uplink;
    };
    for (const Link link : {Link{"F ", false}, Link{"I ", true}}) {
        SCOPED_TRACE(link.kind);
        const std::vector<long> values = frequencies(sent, link.kind);
        // About 5.8 kHz of shift over the pass in steps of at least 100 Hz.
        EXPECT_GE(values.size(), 40u);
        // The second each went out at, from the view's own lines, and the
        // error against the independent Doppler value of that second.
        const std::vector<long> seconds = seconds_sent(values, run, link.uplink ? 1 : 0);
        ASSERT_EQ(seconds.size(), values.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double k = 1.0 - rates.at(seconds[i]) / c_km_s;
            const double expected = link.uplink ? kUpHz / k : kDownHz * k;
            const double error = std::fabs(static_cast<double>(values[i]) - expected);
            worst = std::max(worst, error);
            EXPECT_LE(error, 3.0) << values[i] << " at " << seconds[i];
            if (i > 0) {
                EXPECT_GE(seconds[i], seconds[i - 1] + 1);  // once a second at most
            }
        }
        std::printf("%s: %zu commands, the largest error %.2f Hz\n", link.kind, values.size(),
                    worst);
        // Tuned from the lead (a minute before the rise at 06:48:07) to the
        // set at 06:57:50, never below the horizon otherwise.
        EXPECT_GE(seconds.front(), iso_seconds("2026-12-22T06:47:07Z"));
        EXPECT_LE(seconds.back(), iso_seconds("2026-12-22T06:57:50Z"));
        // FM's step: each new frequency has moved by 100 Hz, and by no more
        // than a second's worth of Doppler past that.
        for (std::size_t i = 1; i < values.size(); ++i) {
            const long moved = std::labs(values[i] - values[i - 1]);
            EXPECT_GE(moved, 100) << values[i - 1] << " then " << values[i];
            EXPECT_LE(moved, 125) << values[i - 1] << " then " << values[i];
        }
    }
}

TEST(RadioFollow, AStepOfItsOwnPacesTheCommands) {
    NEED_RIGCTLD();
    DaemonProcess rig(rigctld(), free_loopback_port());
    ASSERT_TRUE(rig.start());
    LineRelay relay(rig.port());
    const Rehearsal run = rehearse(relay.port(), "120", {"--radio-step", "500"});
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const std::vector<long> values = frequencies(relay.lines(), "F ");
    ASSERT_GE(values.size(), 5u);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(std::labs(values[i] - values[i - 1]), 500);
    EXPECT_LE(values.size(), 13u);  // 5.8 kHz in steps of 500 Hz, and the first
}

enum class Fault { restarted, silent, refusing, nothing_there };

struct FaultCase {
    const char* what;
    Fault fault;
    const char* told;  // a word of the message on standard error
};

class RadioFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RadioFaults, TheViewGoesOnAndTheRunEndsWithThePass) {
    const FaultCase& c = GetParam();
    if (c.fault == Fault::restarted) NEED_RIGCTLD();
    Rehearsal run;
    std::vector<RecordedLine> sent;
    switch (c.fault) {
        case Fault::restarted: {
            DaemonProcess rig(rigctld(), free_loopback_port());
            ASSERT_TRUE(rig.start());
            LineRelay relay(rig.port());
            // At 60 times real time the pass lasts about 10 s: the daemon goes
            // 2 s in and comes back 2 s later, leaving two tries of the
            // client's (every 3 s) before the set.
            std::thread outage([&rig] {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                rig.stop();
                std::this_thread::sleep_for(std::chrono::seconds(2));
                rig.start();
            });
            run = rehearse(relay.port(), "60");
            outage.join();
            sent = relay.lines();
            // The split and modes again on the new connection, and the
            // frequencies after it still the Doppler values of their seconds.
            int set_ups = 0;
            for (const RecordedLine& l : sent) set_ups += l.text == "S 1 VFOB";
            EXPECT_GE(set_ups, 2);
            const std::map<long, double> rates = reference_rates(iso_seconds(kStartIso), kSeconds);
            double worst = 0.0;
            const std::vector<long> values = frequencies(sent, "F ");
            EXPECT_EQ(match_seconds(values, rates, false, 3.0, worst).size(), values.size());
            // Tuning went on after the daemon came back.
            EXPECT_GE(iso_seconds(run.lines.back().time), iso_seconds("2026-12-22T06:57:50Z"));
            EXPECT_TRUE(!values.empty() && sent.back().text[0] != 'S');
            break;
        }
        case Fault::silent:
        case Fault::refusing: {
            const bool refuse = c.fault == Fault::refusing;
            FakeDaemon daemon([refuse](const std::string&) -> std::optional<std::string> {
                if (refuse) return std::string("RPRT -1\n");
                return std::nullopt;
            });
            ASSERT_TRUE(daemon.ok());
            run = rehearse(daemon.port(), "60");
            sent = daemon.lines();
            EXPECT_FALSE(sent.empty());
            if (refuse) {
                // A refused frequency is sent again, but never twice in one
                // second of the follow clock: at most one F per line drawn.
                EXPECT_LE(frequencies(sent, "F ").size(), run.lines.size());
                EXPECT_GE(frequencies(sent, "F ").size(), 10u);
            }
            break;
        }
        case Fault::nothing_there:
            run = rehearse(free_loopback_port(), "60");
            break;
    }
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.err;
    EXPECT_FALSE(run.outcome.timed_out);
    expect_every_second(run);
    EXPECT_NE(run.outcome.err.find(c.told), std::string::npos) << run.outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Daemons, RadioFaults,
    ::testing::Values(FaultCase{"stopped mid-pass and started again", Fault::restarted, "radio"},
                      FaultCase{"never answers", Fault::silent, "radio"},
                      FaultCase{"answers RPRT -1", Fault::refusing, "RPRT -1"},
                      FaultCase{"nothing on the port", Fault::nothing_there, "refused"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) {
        switch (param.param.fault) {
            case Fault::restarted:
                return std::string("Restarted");
            case Fault::silent:
                return std::string("Silent");
            case Fault::refusing:
                return std::string("Refusing");
            case Fault::nothing_there:
                return std::string("NothingThere");
        }
        return std::string("Unknown");
    });

}  // namespace

namespace {

TEST(RadioFollow, RotatorAndRadioTogetherThroughOnePass) {
    // The whole station of a pass: rotctld's and rigctld's dummies behind
    // relays. The rotator is led to the rise before it, follows, and parks
    // after the set (read back there before the end); the radio is tuned over the same pass; the
    // run ends with the pass.
    NEED_RIGCTLD();
    const std::string rotctld = program_on_path("rotctld");
    if (rotctld.empty()) GTEST_SKIP() << "rotctld not found (apt-get install libhamlib-utils)";
    DaemonProcess rig(rigctld(), free_loopback_port());
    DaemonProcess rot(rotctld, free_loopback_port());
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rot.start());
    LineRelay rig_relay(rig.port()), rot_relay(rot.port());
    ASSERT_TRUE(rig_relay.ok() && rot_relay.ok());
    const Rehearsal run =
        rehearse(rig_relay.port(), "60",
                 {"--rotator", "127.0.0.1:" + std::to_string(rot_relay.port()), "--park", "90,10"});
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_GE(iso_seconds(run.lines.back().time), iso_seconds("2026-12-22T06:57:50Z"));
    std::vector<std::string> points;
    for (const RecordedLine& l : rot_relay.lines())
        if (l.text.rfind("P ", 0) == 0) points.push_back(l.text);
    ASSERT_GE(points.size(), 3u);
    std::printf("rotator: %zu P commands over the pass\n", points.size());
    // The rise, ahead of it, towards azimuth 292; in the dummy's own range
    // (-180 to 450, no --rotator-limits) that is -68.
    double lead_az = 0.0, lead_el = 0.0;
    ASSERT_EQ(std::sscanf(points.front().c_str(), "P %lf %lf", &lead_az, &lead_el), 2);
    EXPECT_NEAR(std::fmod(lead_az + 360.0, 360.0), 292.5, 0.5) << points.front();
    EXPECT_GE(lead_az, -180.0);
    // Parked: the dummy turns there from the set (azimuth 81) in a few
    // seconds of real time, and the run ends once it is read back there.
    EXPECT_EQ(points.back(), "P 90.00 10.00");
    EXPECT_GE(frequencies(rig_relay.lines(), "F ").size(), 40u);
}

}  // namespace

namespace {

TEST(RadioFollow, ALinearTransponderKeepsTheSignalWhereItWasPut) {
    // An inverting transponder (as RS-44's plan) worked 10 kHz above the
    // middle of its downlink: 435.650 MHz, whose uplink is 10 kHz below the
    // uplink's middle, 145.955 MHz. In USB the commands come between the
    // seconds as often as keeps the radio within 20 Hz: every F is
    // 435.650 MHz (1 - rr/c) and every I 145.955 MHz / (1 - rr/c) of an
    // instant of the pass, each after the one before.
    NEED_RIGCTLD();
    DaemonProcess rig(rigctld(), free_loopback_port());
    ASSERT_TRUE(rig.start());
    LineRelay relay(rig.port());
    const Rehearsal run = rehearse(
        relay.port(), "60", {"--downlink", "435.650"},
        "ISS 435.610-435.670 145.935-145.995 USB LSB inverting alive Linear transponder\n");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const std::vector<RecordedLine> sent = relay.lines();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].text, "S 1 VFOB");
    EXPECT_EQ(sent[1].text, "M USB 0");
    EXPECT_EQ(sent[2].text, "X LSB 0");
    const std::map<long, double> rates = reference_rates(iso_seconds(kStartIso), kSeconds);
    for (const int link : {0, 1}) {
        SCOPED_TRACE(link == 0 ? "F" : "I");
        auto doppler = [&](long second) {
            const double k = 1.0 - rates.at(second) / c_km_s;
            return link == 0 ? 435.650e6 * k : 145.955e6 / k;
        };
        const std::vector<long> values = frequencies(sent, link == 0 ? "F " : "I ");
        // About 17 kHz of shift at 435 MHz over the pass: hundreds of
        // commands of 20 Hz, or as many as the dummy radio answers at 60
        // times real time with the two links taking turns.
        EXPECT_GE(values.size(), 100u);
        // Each value lies between the Doppler values of a second and the
        // next (within 3 Hz: the reference's look), that second no earlier
        // than the last one's.
        long second = rates.begin()->first;
        for (long v : values) {
            bool found = false;
            for (; rates.count(second + 1) != 0; ++second) {
                const double a = doppler(second), b = doppler(second + 1);
                if (v >= std::min(a, b) - 3.0 && v <= std::max(a, b) + 3.0) {
                    found = true;
                    break;
                }
            }
            ASSERT_TRUE(found) << v << " is the Doppler value of no instant after the last";
        }
        // The dummy radio takes 40 ms over an F and 20 ms over an I: at 60
        // times real time the steps are its pace, not 20 Hz (the rig of the
        // dial's test answers at once and shows the 20 Hz).
        std::printf("%s: %zu commands\n", link == 0 ? "F" : "I", values.size());
    }
}

}  // namespace
