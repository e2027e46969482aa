// Working a linear pass, as an operator does it: the dial turned by 5 kHz
// in the middle of a pass on a small Python rig on 127.0.0.1 (the receive
// dial, then the transmit one), after which no receive frequency near the
// old point goes out and the uplink has moved by the same 5 kHz the other
// way on an inverting transponder (the same way on a non-inverting one);
// the point moved by keys; the uplink's CTCSS tone through hamlib's own
// rigctld; and a --downlink outside the passband, or for a transmitter
// without one, refused before anything starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "follow_support.h"
#include "support/line_daemons.h"

namespace {

using namespace vistrak_test;

constexpr double c_km_s = 299792.458;  // CODATA, the speed of light
// The example's ISS pass of 2026-12-22 sets at 06:57:50; from 06:52:00 the
// run rehearses its second half.
const char* const kClock = "2026-12-22 06:52:00";
const char* const kStartIso = "2026-12-22T06:52:00Z";
constexpr int kSeconds = 360;

std::string python3() { return program_on_path("python3"); }
std::string rigctld() { return program_on_path("rigctld"); }

struct Rehearsal {
    Outcome outcome;
    std::vector<FollowLine> lines;
};

Rehearsal rehearse(int radio_port, const std::string& transmitters,
                   const std::vector<std::string>& extra, const char* clock = kClock,
                   const std::string& input = "") {
    TempFolder folder;
    folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
    folder.write("vistrak.trx", transmitters);
    Child child = fixed_clock_child(clock);
    child.env = {"TZ=UTC"};
    std::vector<std::string> args = {"--follow", "ISS",     "--speed", "60",
                                     "--once",   "--model", "secular"};
    if (radio_port > 0) {
        args.push_back("--radio");
        args.push_back("127.0.0.1:" + std::to_string(radio_port));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    Rehearsal run;
    run.outcome = run_vistrak(folder, args, input, child);
    run.lines = follow_lines(run.outcome.out);
    return run;
}

// The range rate at each second, from a look made without vistrak's code.
std::map<long, double> reference_rates() {
    std::map<long, double> rates;
    for (const auto& [t, look] :
         example_iss_reference_looks("secular", iso_seconds(kStartIso), kSeconds))
        rates[t] = look.rate;
    return rates;
}

// Whether hz is, within slack_hz, the value of a link at an instant between
// two seconds at or after `second` (moved on to that second); at_satellite
// the link's frequency there, uplink whether it is sent up.
bool doppler_value_after(double hz, double at_satellite, bool uplink,
                         const std::map<long, double>& rates, long& second, double slack_hz) {
    auto value = [&](long s) {
        const double k = 1.0 - rates.at(s) / c_km_s;
        return uplink ? at_satellite / k : at_satellite * k;
    };
    for (long s = second; rates.count(s + 1) != 0; ++s) {
        const double a = value(s), b = value(s + 1);
        if (hz >= std::min(a, b) - slack_hz && hz <= std::max(a, b) + slack_hz) {
            second = s;
            return true;
        }
    }
    return false;
}

long number_after(const std::string& text) { return std::stol(text.substr(2)); }

#define NEED_PYTHON() \
    if (python3().empty()) GTEST_SKIP() << "python3 not found (apt-get install python3)"

struct DialCase {
    const char* name;
    const char* transmitter;
    bool uplink_dial;        // the transmit dial is turned (--tune uplink)
    double point_after_hz;   // the downlink worked after the turn, at the satellite
    double uplink_after_hz;  // and its uplink
};

class DialTurn : public ::testing::TestWithParam<DialCase> {};

// Worked at 435.650 MHz, whose uplink is 145.955 MHz inverting and
// 145.975 MHz not; the rig's dial turns by 5 kHz up after the 20th F.
TEST_P(DialTurn, TheDialLeadsAndTheOtherLinkFollowsAtOnce) {
    NEED_PYTHON();
    const DialCase& c = GetParam();
    const int port = free_loopback_port();
    std::vector<std::string> rig_args = {test_support::source_root() + "/tests/support/dial_rig.py",
                                         std::to_string(port), "20", "5000"};
    if (c.uplink_dial) rig_args.push_back("--uplink");
    RunningChild rig(python3(), rig_args);
    ASSERT_TRUE(wait_for_listener(port, std::chrono::milliseconds(5000)));
    LineRelay relay(port);
    std::vector<std::string> extra = {"--downlink", "435.650"};
    if (c.uplink_dial) extra.insert(extra.end(), {"--tune", "uplink"});
    const Rehearsal run = rehearse(relay.port(), c.transmitter, extra);
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const std::vector<RecordedLine> sent = relay.lines();

    // The 20th F, and the lines up to the next F.
    std::size_t turn = 0;
    int fs = 0;
    for (; turn < sent.size(); ++turn)
        if (sent[turn].text.rfind("F ", 0) == 0 && ++fs == 20) break;
    ASSERT_LT(turn, sent.size()) << "fewer than 20 F commands";
    const char* leading_read = c.uplink_dial ? "i" : "f";
    const char* leading_set = c.uplink_dial ? "I " : "F ";
    const char* other_set = c.uplink_dial ? "F " : "I ";
    // The first reading of the leading dial after the turn: what went
    // before it was sent before the program could know.
    std::size_t seen = turn + 1;
    while (seen < sent.size() && sent[seen].text != leading_read) ++seen;
    ASSERT_LT(seen, sent.size()) << "the dial is not read after the turn";
    // From there the leading dial is read twice at least (the turn, then a
    // second of rest) before anything is sent to it, and the other link
    // moves first.
    std::size_t next_lead = seen;
    int reads = 0;
    bool other_moved = false;
    for (; next_lead < sent.size() && sent[next_lead].text.rfind(leading_set, 0) != 0;
         ++next_lead) {
        reads += sent[next_lead].text == leading_read;
        other_moved = other_moved || sent[next_lead].text.rfind(other_set, 0) == 0;
    }
    ASSERT_LT(next_lead, sent.size()) << "nothing sent to the leading dial after the turn";
    EXPECT_GE(reads, 2);
    EXPECT_TRUE(other_moved);

    // From that reading on: every F is the new point's Doppler value and
    // every I its uplink's, of an instant of the pass (within 25 Hz: the
    // point is read off the dial between two commands, which stood up to
    // the 20 Hz tolerance from the Doppler value), and no F is within 4 kHz
    // of the old point's Doppler value of the same instant.
    const std::map<long, double> rates = reference_rates();
    long rx_second = rates.begin()->first, tx_second = rx_second;
    std::vector<long> rx_values;
    int after_turn_f = 0, after_turn_i = 0;
    for (std::size_t i = seen; i < sent.size(); ++i) {
        const std::string& t = sent[i].text;
        if (t.rfind("F ", 0) == 0) {
            const long v = number_after(t);
            ASSERT_TRUE(doppler_value_after(v, c.point_after_hz, false, rates, rx_second, 25.0))
                << t;
            const double old_then = 435650000.0 * (1.0 - rates.at(rx_second) / c_km_s);
            EXPECT_GT(std::fabs(v - old_then), 4000.0) << t << ": the old point again";
            rx_values.push_back(v);
            ++after_turn_f;
        } else if (t.rfind("I ", 0) == 0) {
            EXPECT_TRUE(doppler_value_after(number_after(t), c.uplink_after_hz, true, rates,
                                            tx_second, 25.0))
                << t;
            ++after_turn_i;
        }
    }
    EXPECT_GE(after_turn_f, 20);
    EXPECT_GE(after_turn_i, 20);
    // The rig answers at once: the steps are the 15 Hz the pace aims at,
    // within the 20 Hz tolerance (at 60 times real time a tick or a wake a
    // few milliseconds late stretches a few).
    std::vector<long> steps;
    for (std::size_t i = 1; i < rx_values.size(); ++i)
        steps.push_back(std::labs(rx_values[i] - rx_values[i - 1]));
    ASSERT_FALSE(steps.empty());
    std::sort(steps.begin(), steps.end());
    EXPECT_LE(steps[steps.size() / 2], 20) << "the middle step between receive commands";
    EXPECT_GE(steps[steps.size() / 2], 10) << "the middle step between receive commands";
    EXPECT_LE(steps.back(), 50) << "the largest step between receive commands";
    EXPECT_NE(run.outcome.err.find("radio: connected"), std::string::npos) << run.outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Transponders, DialTurn,
    ::testing::Values(
        DialCase{"inverting",
                 "ISS 435.610-435.670 145.935-145.995 USB LSB inverting alive - Linear\n", false,
                 435655000.0, 145950000.0},
        DialCase{"not_inverting", "ISS 435.610-435.670 145.935-145.995 USB USB - alive - Linear\n",
                 false, 435655000.0, 145980000.0},
        // The transmit dial turned up by 5 kHz: on an inverting
        // transponder the point comes down by 5 kHz.
        DialCase{"inverting_transmit_dial",
                 "ISS 435.610-435.670 145.935-145.995 USB LSB inverting alive - Linear\n", true,
                 435645000.0, 145960000.0}),
    [](const ::testing::TestParamInfo<DialCase>& p) { return std::string(p.param.name); });

TEST(LinearPass, KeysMoveThePointByHand) {
    // ] and ] and +: 2 kHz and ten steps of 10 Hz up from 435.650 MHz; the
    // keys come in on standard input after the first tick.
    NEED_PYTHON();
    const int port = free_loopback_port();
    RunningChild rig(python3(), {test_support::source_root() + "/tests/support/dial_rig.py",
                                 std::to_string(port), "0", "0"});
    ASSERT_TRUE(wait_for_listener(port, std::chrono::milliseconds(5000)));
    LineRelay relay(port);
    const Rehearsal run = rehearse(
        relay.port(), "ISS 435.610-435.670 145.935-145.995 USB LSB inverting alive - Linear\n",
        {"--downlink", "435.650"}, "2026-12-22 06:56:00", "]]+");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    const std::vector<RecordedLine> sent = relay.lines();
    std::vector<long> rx, tx;
    for (const RecordedLine& l : sent) {
        if (l.text.rfind("F ", 0) == 0) rx.push_back(number_after(l.text));
        if (l.text.rfind("I ", 0) == 0) tx.push_back(number_after(l.text));
    }
    ASSERT_GE(rx.size(), 10u);
    ASSERT_GE(tx.size(), 10u);
    const std::map<long, double> rates = reference_rates();
    long rx_second = rates.begin()->first, tx_second = rx_second;
    // The last commands are for 435.652100 MHz and, inverting, 145.952900.
    EXPECT_TRUE(doppler_value_after(rx.back(), 435652100.0, false, rates, rx_second, 3.0))
        << rx.back();
    EXPECT_TRUE(doppler_value_after(tx.back(), 145952900.0, true, rates, tx_second, 3.0))
        << tx.back();
    // The view's plain line shows the point worked: its last line's
    // downlink is 435.6521 MHz's Doppler value of its second, to the hertz.
    ASSERT_FALSE(run.lines.empty());
    const FollowLine& last = run.lines.back();
    ASSERT_FALSE(last.tx.empty());
    ASSERT_EQ(rates.count(iso_seconds(last.time)), 1u) << last.time;
    EXPECT_NEAR(std::stod(last.tx[0].first),
                435.6521 * (1.0 - rates.at(iso_seconds(last.time)) / c_km_s), 2e-6)
        << last.text;
}

TEST(LinearPass, TheToneGoesWithTheUplinkThroughRigctld) {
    if (rigctld().empty()) GTEST_SKIP() << "rigctld not found (apt-get install libhamlib-utils)";
    struct Case {
        const char* transmitter;
        std::vector<std::string> extra;
        const char* tone;  // the C command, nullptr: none
    };
    const Case cases[] = {
        {"ISS 437.800 145.990 FM FM - alive 67.0Hz FM repeater\n", {}, "C 670"},
        {"ISS 437.800 145.990 FM FM - alive 67.0Hz FM repeater\n", {"--tone", "88.5"}, "C 885"},
        {"ISS 437.800 145.990 FM FM - alive 67.0Hz FM repeater\n", {"--tone", "0"}, nullptr},
        {"ISS 437.800 145.990 FM FM - alive - FM repeater\n", {"--tone", "141.3"}, "C 1413"},
        // No uplink, nothing to send a tone with.
        {"ISS 437.800 - FM - - alive 67.0Hz FM beacon\n", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transmitter) + (c.extra.empty() ? "" : c.extra.back()));
        DaemonProcess rig(rigctld(), free_loopback_port());
        ASSERT_TRUE(rig.start());
        LineRelay relay(rig.port());
        const Rehearsal run = rehearse(relay.port(), c.transmitter, c.extra, "2026-12-22 06:57:40");
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        const std::vector<RecordedLine> sent = relay.lines();
        std::vector<std::string> tones;
        std::size_t first_frequency = sent.size(), tone_at = sent.size();
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const std::string& t = sent[i].text;
            if (t.rfind("C ", 0) == 0) {
                tones.push_back(t);
                tone_at = std::min(tone_at, i);
            }
            if ((t.rfind("F ", 0) == 0 || t.rfind("I ", 0) == 0) && first_frequency == sent.size())
                first_frequency = i;
        }
        if (c.tone == nullptr) {
            EXPECT_TRUE(tones.empty()) << tones.front();
        } else {
            ASSERT_EQ(tones.size(), 1u);  // once a connection
            EXPECT_EQ(tones[0], c.tone);
            EXPECT_LT(tone_at, first_frequency);  // before the uplink goes out
        }
    }
}

TEST(LinearPass, TheDownlinkPointBelongsToTheTransmitterWorked) {
    // AO-7's two transponders on the ISS's orbit: mode A (2 m up, 10 m
    // down) and mode B (70 cm up, 2 m down, inverting).
    const std::string ao7 =
        "ISS 29.400-29.500 145.850-145.950 USB USB - alive - Mode A\n"
        "ISS 145.925-145.975 432.125-432.175 USB LSB inverting alive - Mode B\n"
        "ISS 145.970 - CW - - alive - Mode B beacon\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;  // in the message, nullptr: runs
    };
    const Case cases[] = {
        {{"--transmitter", "2", "--downlink", "146.000"}, 2, "145.925000-145.975000 MHz"},
        {{"--transmitter", "2", "--downlink", "145.924999"}, 2, "145.925000-145.975000 MHz"},
        {{"--transmitter", "3", "--downlink", "145.970"}, 2, "has no passband"},
        {{"--downlink", "145.950"}, 2, "29.400000-29.500000 MHz"},  // mode A is the default
        {{"--transmitter", "2", "--downlink", "145.975"}, 0, nullptr},
        {{"--tone", "59.9"}, 2, "--tone"},
        {{"--tone", "67.05"}, 2, "--tone"},
        {{"--tune", "sideways"}, 2, "--tune"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Rehearsal run = rehearse(0, ao7, c.args, "2026-12-22 06:57:40");
        EXPECT_EQ(run.outcome.status, c.status) << run.outcome.err;
        if (c.said != nullptr) {
            EXPECT_NE(run.outcome.err.find(c.said), std::string::npos) << run.outcome.err;
            EXPECT_TRUE(run.outcome.out.empty()) << run.outcome.out;
            continue;
        }
        // Mode A stands at its middle, 29.450 MHz down and 145.900 MHz up
        // (Doppler within 1 kHz at 29 MHz, 4 kHz at 146 MHz); mode B at
        // the point, 145.975 MHz, whose inverting uplink is 432.125 MHz.
        ASSERT_FALSE(run.lines.empty());
        const FollowLine& last = run.lines.back();
        ASSERT_EQ(last.tx.size(), 3u) << last.text;
        EXPECT_NEAR(std::stod(last.tx[0].first), 29.450, 0.001) << last.text;
        EXPECT_NEAR(std::stod(last.tx[0].second), 145.900, 0.004) << last.text;
        EXPECT_NEAR(std::stod(last.tx[1].first), 145.975, 0.004) << last.text;
        EXPECT_NEAR(std::stod(last.tx[1].second), 432.125, 0.011) << last.text;
    }
}

// The pass list says what can be worked: --mode keeps the satellites with
// such a transmitter, and each pass gives the transmitter worked.
TEST(LinearPass, ThePassListSaysWhatCanBeWorked) {
    TempFolder folder;
    folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
    folder.write("vistrak.trx",
                 "SO-50 436.795 145.850 FM FM - alive 67.0Hz Mode V/U FM\n"
                 "RS-44 435.605 - CW - - alive - CW beacon\n"
                 "RS-44 435.610-435.670 145.935-145.995 USB LSB inverting alive - Linear\n"
                 "AO-7 145.970 - CW - - alive - Mode B beacon\n"
                 "AO-7 145.925-145.975 432.125-432.175 USB LSB inverting alive - Mode B\n"
                 "AO-91 435.250 145.960 FM FM - dead 67.0Hz FM repeater\n"
                 "ISS 145.800 - FM - - alive - SSTV\n");
    Child child = fixed_clock_child("2026-12-22 06:00:00");
    child.env = {"TZ=UTC"};
    auto passes = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--passes", "--json"};
        args.insert(args.end(), more.begin(), more.end());
        const Outcome run = run_vistrak(folder, args, "", child);
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out)["passes"];
    };
    const nlohmann::json all = passes({});
    // What each satellite is worked on, from the file above.
    struct Worked {
        const char* downlink;
        const char* uplink;
        const char* mode;
    };
    const std::map<std::string, Worked> by_name = {
        {"SO-50", {"436.795000", "145.850000", "FM"}},
        {"RS-44", {"435.610000-435.670000", "145.935000-145.995000", "USB"}},
        {"AO-7", {"145.925000-145.975000", "432.125000-432.175000", "USB"}},
        {"AO-91", {"435.250000", "145.960000", "FM"}},  // dead, but the only one
        {"ISS", {"145.800000", nullptr, "FM"}},
    };
    int known = 0;
    for (const nlohmann::json& p : all) {
        const std::string name = p["satellite"];
        SCOPED_TRACE(name);
        const auto at = by_name.find(name);
        if (at == by_name.end()) {
            EXPECT_TRUE(p["downlink"].is_null() && p["uplink"].is_null() && p["mode"].is_null());
            continue;
        }
        ++known;
        EXPECT_EQ(p["downlink"], at->second.downlink);
        if (at->second.uplink == nullptr)
            EXPECT_TRUE(p["uplink"].is_null());
        else
            EXPECT_EQ(p["uplink"], at->second.uplink);
        EXPECT_EQ(p["mode"], at->second.mode);
    }
    EXPECT_GE(known, 5);
    // --mode keeps the passes of the full list whose satellite has such a
    // transmitter alive: an FM repeater (SO-50; AO-91's is dead, the ISS's
    // SSTV has no uplink), or a transponder (RS-44, AO-7).
    const std::pair<const char*, std::vector<std::string>> modes[] = {
        {"fm", {"SO-50"}}, {"linear", {"AO-7", "RS-44"}}, {"any", {}}};
    for (const auto& [mode, names] : modes) {
        SCOPED_TRACE(mode);
        std::vector<std::string> expected, got;
        for (const nlohmann::json& p : all)
            if (names.empty() ||
                std::find(names.begin(), names.end(), p["satellite"]) != names.end())
                expected.push_back(p["satellite"].get<std::string>() + " " +
                                   p["aos"].get<std::string>());
        for (const nlohmann::json& p : passes({"--mode", mode}))
            got.push_back(p["satellite"].get<std::string>() + " " + p["aos"].get<std::string>());
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(got, expected);
    }
    // The CSV has the three fields after the Doppler, the wide table three
    // columns; a run without vistrak.trx has none of them.
    const Outcome csv = run_vistrak(folder, {"--passes", "--csv", "--mode", "linear"}, "", child);
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find("los_doppler_hz,downlink,uplink,mode,sunlit_aos"), std::string::npos);
    EXPECT_NE(csv.out.find(",145.925000-145.975000,432.125000-432.175000,USB,"), std::string::npos)
        << csv.out;
    const Outcome wide = run_vistrak(folder, {"--passes", "--wide", "--mode", "fm"}, "", child);
    ASSERT_EQ(wide.status, 0) << wide.err;
    EXPECT_NE(wide.out.find("Downlink   Uplink     Mode"), std::string::npos) << wide.out;
    EXPECT_NE(wide.out.find(" 436.795000 145.850000 FM\n"), std::string::npos) << wide.out;
    TempFolder bare;
    bare.write("vistrak.dat", source_file("examples/vistrak.dat"));
    const Outcome plain = run_vistrak(bare, {"--passes", "--csv"}, "", child);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("downlink"), std::string::npos);
    // Refused: --mode without vistrak.trx, and a mode that is none.
    const Outcome none = run_vistrak(bare, {"--passes", "--mode", "linear"}, "", child);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("--mode linear: no satellite of the list has a linear transponder"),
              std::string::npos)
        << none.err;
    const Outcome bad = run_vistrak(folder, {"--passes", "--mode", "ssb"}, "", child);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--mode"), std::string::npos) << bad.err;
}

}  // namespace
