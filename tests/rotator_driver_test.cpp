// The rotator driver over whole passes on a test clock: what rotctld is
// told, checked against the pass's own sky track, and what the driver does
// when the daemon is missing, silent, refuses or goes away mid-pass. The
// follow clock and the connection's clock are both the test's, so a pass
// of minutes runs in well under a second; between two ticks the test waits
// (in real time) for the daemon's answers, as a loop that polls the socket
// does.
#include "follow/rotator_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "support/line_daemons.h"

namespace {

using vistrak::follow::FollowedPass;
using vistrak::follow::RotatorAim;
using vistrak::follow::RotatorDriver;
using vistrak::follow::RotatorReport;
using vistrak::follow::RotatorSettings;
using vistrak::follow::TrackSample;

constexpr double pi = 3.14159265358979323846;
constexpr double rise = 1000.0, set = 1300.0;

// The hand-built pass: azimuth evenly from 300 through north to 60,
// elevation a half sine to 50 degrees, below the horizon outside.
TrackSample look_at(double t) {
    double f = (t - rise) / (set - rise);
    return {t, std::fmod(300.0 + 120.0 * f + 720.0, 360.0), 50.0 * std::sin(pi * f)};
}

FollowedPass hand_pass() {
    FollowedPass pass;
    pass.rise_utc_s = rise;
    pass.set_utc_s = set;
    for (double t = rise; t <= set; t += 1.0) pass.track.push_back(look_at(t));
    return pass;
}

RotatorSettings settings_for(int port, const char* limits = "0,450,90") {
    RotatorSettings s;
    s.endpoint = {"127.0.0.1", port};
    std::string problem;
    EXPECT_TRUE(vistrak::follow::parse_rotator_limits(limits, s.limits, problem));
    s.limits_given = true;
    s.pacing.park = RotatorAim{180.0, 45.0};
    return s;
}

// The sky direction a rotator command points at.
TrackSample sky_of(double az, double el) {
    if (el > 90.0) {
        az += 180.0;
        el = 180.0 - el;
    }
    return {0.0, std::fmod(std::fmod(az, 360.0) + 360.0, 360.0), el};
}

double azimuth_gap(double a, double b) {
    double d = std::fabs(std::fmod(a - b, 360.0));
    return std::min(d, 360.0 - d);
}

struct Tick {
    double utc_s = 0.0;
    double steady_s = 0.0;  // the real clock when the tick began
    RotatorReport report;
    double took_s = 0.0;  // real time the tick took
};

// Ticks the driver once a second of the test clock from `from` to `to`;
// the connection's clock is the same. Between ticks, up to answer_wait_s
// of real time for the answers. before(t) runs ahead of each tick.
std::vector<Tick> run(RotatorDriver& driver, const FollowedPass& pass, double from, double to,
                      const std::function<void(double)>& before = {}, double answer_wait_s = 0.5) {
    std::vector<Tick> ticks;
    for (double t = from; t <= to; t += 1.0) {
        if (before) before(t);
        Tick tick;
        tick.utc_s = t;
        tick.steady_s = vistrak_test::steady_seconds();
        tick.report = driver.tick(t, t, look_at(t), &pass);
        tick.took_s = vistrak_test::steady_seconds() - tick.steady_s;
        ticks.push_back(tick);
        // The answers, in real time, before the next tick.
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(answer_wait_s));
        while (driver.line().in_flight() > 0 && driver.line().connected() &&
               std::chrono::steady_clock::now() < end)
            driver.line().update(t, 0.01);
    }
    return ticks;
}

// The tick during which a line passed the relay or reached a fake daemon.
double tick_time_of(const std::vector<Tick>& ticks, double steady_s) {
    double at = ticks.front().utc_s;
    for (const Tick& t : ticks)
        if (t.steady_s <= steady_s) at = t.utc_s;
    return at;
}

struct Command {
    double utc_s = 0.0;
    std::string text;
    bool point = false;
    double az = 0.0, el = 0.0;
};

std::vector<Command> commands_of(const std::vector<vistrak_test::RecordedLine>& lines,
                                 const std::vector<Tick>& ticks) {
    std::vector<Command> out;
    for (const auto& line : lines) {
        Command c;
        c.utc_s = tick_time_of(ticks, line.at_s);
        c.text = line.text;
        c.point = std::sscanf(line.text.c_str(), "P %lf %lf", &c.az, &c.el) == 2;
        out.push_back(c);
    }
    return out;
}

std::string all_messages(const std::vector<Tick>& ticks) {
    std::string text;
    for (const Tick& t : ticks)
        for (const std::string& m : t.report.messages) text += m + "\n";
    return text;
}

// A whole pass against the real rotctld through the recording relay: the
// lead move, every pointing on the pass's track, the pacing and the park.
TEST(RotatorDriver, WorksAPassWithRotctld) {
    std::string program = vistrak_test::program_on_path("rotctld");
    if (program.empty()) GTEST_SKIP() << "rotctld not found: install libhamlib-utils";
    vistrak_test::DaemonProcess daemon(program, vistrak_test::free_loopback_port());
    ASSERT_TRUE(daemon.start());
    vistrak_test::LineRelay relay(daemon.port());
    RotatorSettings settings = settings_for(relay.port());
    // The dummy turns 6 degrees a second of real time, and this test's
    // clock runs far faster: the wait for the park ends after 5 s of it.
    settings.park_wait_s = 5.0;
    RotatorDriver driver(settings);
    FollowedPass pass = hand_pass();
    std::vector<Tick> ticks = run(driver, pass, rise - 100.0, set + 10.0);
    std::vector<Command> commands = commands_of(relay.lines(), ticks);

    std::string messages = all_messages(ticks);
    EXPECT_NE(messages.find("rotator: the pass crosses the stop at 0 (north); followed through "
                            "the overlap from azimuth 300 to 420"),
              std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("RPRT"), std::string::npos) << messages;

    std::vector<Command> points;
    for (const Command& c : commands) {
        // The rotator's range is read on connecting; it moves nothing.
        if (c.text == "\\dump_state") continue;
        EXPECT_GE(c.utc_s, rise - 60.0) << "nothing before the lead time: " << c.text;
        if (c.point)
            points.push_back(c);
        else
            EXPECT_EQ(c.text, "p");
    }
    ASSERT_GE(points.size(), 3u);
    // The lead move, a minute before the rise, to the rise azimuth.
    EXPECT_EQ(points.front().text, "P 300.00 0.00");
    EXPECT_EQ(points.front().utc_s, rise - 60.0);
    // The park, at the first tick after the set.
    EXPECT_EQ(points.back().text, "P 180.00 45.00");
    EXPECT_EQ(points.back().utc_s, set + 1.0);
    double worst = 0.0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const Command& c = points[i];
        EXPECT_GE(c.utc_s, rise);
        EXPECT_LE(c.utc_s, set);
        // On the sky track at the time it went, through the overlap.
        TrackSample sky = sky_of(c.az, c.el), look = look_at(c.utc_s);
        worst = std::max(worst, std::max(azimuth_gap(sky.azimuth_deg, look.azimuth_deg),
                                         std::fabs(sky.elevation_deg - look.elevation_deg)));
        EXPECT_GE(c.az, 300.0 - 0.01);
        EXPECT_LE(c.az, 420.0 + 0.01);
        // Paced: a second apart at least, two degrees of move at least.
        if (i > 1) {
            EXPECT_GE(c.utc_s - points[i - 1].utc_s, 1.0);
            EXPECT_GE(
                std::max(std::fabs(c.az - points[i - 1].az), std::fabs(c.el - points[i - 1].el)),
                2.0 - 0.01);
        }
    }
    // Two decimals in the command.
    EXPECT_LE(worst, 0.005 + 1e-9);
    // The azimuth runs 120 degrees, the elevation 50 up and down: about
    // 60 + some moves of 2 degrees, far fewer than one a second.
    EXPECT_GE(points.size() - 2, 60u);
    EXPECT_LE(points.size() - 2, 150u);
    EXPECT_EQ(driver.moves_sent(), int(points.size()));
    EXPECT_TRUE(ticks.back().report.pass_done);
    EXPECT_FALSE(ticks[ticks.size() - 12].report.pass_done);
    RecordProperty("rotator_moves_per_pass", int(points.size()));
}

// The faults of the daemon, each over the same pass.
TEST(RotatorDriver, CarriesOnThroughTheDaemonsFaults) {
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"nothing on the port", "connection refused"},
        {"answers RPRT -1", "rotator: 'P 300.00 0.00' answered RPRT -1 (invalid parameter)"},
        {"never answers", "no answer to '\\dump_state' within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string which = c.name;
        std::optional<vistrak_test::FakeDaemon> daemon;
        int port = vistrak_test::free_loopback_port();
        if (which == "answers RPRT -1")
            daemon.emplace([](const std::string& line) -> std::optional<std::string> {
                (void)line;
                return std::string("RPRT -1\n");
            });
        if (which == "never answers")
            daemon.emplace([](const std::string&) { return std::nullopt; });
        if (daemon) port = daemon->port();
        RotatorDriver driver(settings_for(port));
        FollowedPass pass = hand_pass();
        // A daemon that never answers is waited for only a little between
        // ticks: long enough for it to take the connection and the line.
        std::vector<Tick> ticks =
            run(driver, pass, rise - 100.0, set + 10.0, {}, which == "never answers" ? 0.005 : 0.5);
        std::string messages = all_messages(ticks);
        EXPECT_NE(messages.find(c.says), std::string::npos) << messages;
        double longest = 0.0;
        for (const Tick& t : ticks) longest = std::max(longest, t.took_s);
        // A tick never waits for the daemon (its answer time is a second).
        EXPECT_LT(longest, 0.5);
        if (which == "nothing on the port") {
            EXPECT_NE(ticks.back().report.status.find(
                          "rotator: not connected to 127.0.0.1:" + std::to_string(port) +
                          " (connection refused), next try in"),
                      std::string::npos)
                << ticks.back().report.status;
            EXPECT_EQ(driver.moves_sent(), 0);
            // Told once, not at every try.
            std::size_t first = messages.find("connection refused");
            EXPECT_EQ(messages.find("connection refused", first + 1), std::string::npos);
            EXPECT_TRUE(ticks.back().report.pass_done) << "no park without a rotator";
        }
        if (which == "answers RPRT -1") {
            // The run goes on: the moves keep coming, paced as ever.
            EXPECT_GE(driver.moves_sent(), 60);
            EXPECT_NE(ticks[ticks.size() / 2].report.status.find("RPRT -1 (invalid parameter)"),
                      std::string::npos)
                << ticks[ticks.size() / 2].report.status;
            // Told once for "P" and once for "p", then counted in the
            // status line since the first, the answer to the lead read at
            // 00:15:41 UTC of the test's clock (1000 s - 60 s, and a tick).
            EXPECT_EQ(vistrak_test::count_of(messages, "answered RPRT -1"), 2) << messages;
            const std::string& status = ticks[ticks.size() / 2].report.status;
            EXPECT_NE(
                status.find("; answers RPRT -1 (invalid parameter) to P since 00:15:41 UTC, "),
                std::string::npos)
                << status;
            EXPECT_NE(status.find(" more"), std::string::npos) << status;
        }
        if (which == "never answers") {
            // Given up after a second, tried again every three: the lead
            // move goes again on each new connection until the rise.
            EXPECT_GE(daemon->connections(), 10);
            int leads = 0;
            for (const auto& line : daemon->lines()) leads += line.text == "P 300.00 0.00";
            EXPECT_GE(leads, 2);
            EXPECT_NE(messages.find("rotator: connected to"), std::string::npos);
        }
    }
}

// rotctld stopped in the middle of the pass and started again half a
// minute later: the driver says so, tries again, and is back on the track
// at its first tick with the daemon.
TEST(RotatorDriver, ComesBackWhenRotctldComesBack) {
    std::string program = vistrak_test::program_on_path("rotctld");
    if (program.empty()) GTEST_SKIP() << "rotctld not found: install libhamlib-utils";
    vistrak_test::DaemonProcess daemon(program, vistrak_test::free_loopback_port());
    ASSERT_TRUE(daemon.start());
    RotatorSettings settings = settings_for(daemon.port());
    settings.park_wait_s = 5.0;  // as above: the dummy turns in real time
    RotatorDriver driver(settings);
    FollowedPass pass = hand_pass();
    const double gone = rise + 100.0, back = rise + 130.0;
    bool restarted = true;
    std::vector<Tick> ticks = run(driver, pass, rise - 70.0, set + 10.0, [&](double t) {
        if (t == gone) daemon.stop();
        if (t == back) restarted = daemon.start();
    });
    ASSERT_TRUE(restarted);
    std::string messages = all_messages(ticks);
    EXPECT_NE(messages.find("the daemon closed the connection"), std::string::npos) << messages;
    // Connected at the start, and again after the daemon came back.
    std::size_t first = messages.find("rotator: connected to");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(messages.find("rotator: connected to", first + 1), std::string::npos) << messages;
    for (const Tick& t : ticks) EXPECT_LT(t.took_s, 0.5) << t.utc_s;
    // Down from the stop until a try after the start (every 3 s); up
    // within 3 s of the daemon's return.
    bool up_again = false;
    for (const Tick& t : ticks) {
        if (t.utc_s > gone + 1.0 && t.utc_s < back) {
            EXPECT_NE(t.report.status.find("not connected"), std::string::npos) << t.utc_s;
        }
        if (t.utc_s >= back + 3.0 && t.utc_s <= back + 4.0)
            up_again = t.report.status.find("rotator: connected to") == 0;
    }
    EXPECT_TRUE(up_again);
    EXPECT_TRUE(ticks.back().report.pass_done);
}

// After the set the driver keeps reading the position until the rotator is
// at the park (within the step), and only then is the pass done: a rotator
// that turns there slowly is waited for, one that never gets there is given
// up after the wait (real seconds; here the test clock's), and one that
// cannot say where it is is taken as parked once the park is accepted.
TEST(RotatorDriver, ThePassIsDoneWhenTheRotatorIsReadBackAtThePark) {
    struct Case {
        const char* what;
        double degrees_per_read;  // how far the rotator turns between two reads; 0: stuck
        bool reads_refused;
        double done_after_set_s;  // the least and most the pass takes past its set
        double done_by_s;
        const char* says;  // empty: no message expected
    };
    const Case cases[] = {
        {"a rotator that turns", 10.0, false, 3.0, 40.0, ""},
        {"a rotator that is stuck", 0.0, false, 20.0, 23.0, "rotator: not at the park after 20 s"},
        {"a rotator that cannot be read", 10.0, true, 1.0, 3.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rotator's own state: where it points and where it was told.
        double at_az = 60.0, at_el = 0.0, to_az = 60.0, to_el = 0.0;
        vistrak_test::FakeDaemon daemon([&](const std::string& line) -> std::optional<std::string> {
            double az = 0.0, el = 0.0;
            if (std::sscanf(line.c_str(), "P %lf %lf", &az, &el) == 2) {
                to_az = az;
                to_el = el;
                return std::string("RPRT 0\n");
            }
            if (line == "p") {
                if (c.reads_refused) return std::string("RPRT -11\n");
                auto turn = [&](double& from, double to) {
                    from += std::clamp(to - from, -c.degrees_per_read, c.degrees_per_read);
                };
                turn(at_az, to_az);
                turn(at_el, to_el);
                char text[64];
                std::snprintf(text, sizeof text, "%.6f\n%.6f\n", at_az, at_el);
                return std::string(text);
            }
            return std::string("RPRT 0\n");
        });
        ASSERT_TRUE(daemon.ok());
        RotatorSettings settings = settings_for(daemon.port());  // parks at 180, 45
        settings.park_wait_s = 20.0;
        RotatorDriver driver(settings);
        const FollowedPass pass = hand_pass();
        const std::vector<Tick> ticks = run(driver, pass, set - 20.0, set + 60.0);
        double done_at = -1.0;
        for (const Tick& t : ticks)
            if (t.report.pass_done) {
                done_at = t.utc_s;
                break;
            }
        ASSERT_GT(done_at, 0.0) << all_messages(ticks);
        EXPECT_GE(done_at - set, c.done_after_set_s);
        EXPECT_LE(done_at - set, c.done_by_s);
        const std::string messages = all_messages(ticks);
        if (*c.says != '\0') {
            EXPECT_NE(messages.find(c.says), std::string::npos) << messages;
        } else {
            EXPECT_EQ(messages.find("not at the park"), std::string::npos) << messages;
        }
        if (c.degrees_per_read > 0.0 && !c.reads_refused) {
            // Read at the park at the end, and shown there.
            EXPECT_NE(ticks.back().report.status.find("at az 180.0 el 45.0"), std::string::npos)
                << ticks.back().report.status;
        }
    }
}

// The range rotctld gives, against --rotator-limits or without them: every
// command of the pass stays inside what the rotator takes, and a range that
// differs from the limits given is said once.
TEST(RotatorDriver, KeepsToTheRangeRotctldGives) {
    std::string program = vistrak_test::program_on_path("rotctld");
    if (program.empty()) GTEST_SKIP() << "rotctld not found: install libhamlib-utils";
    struct Case {
        const char* range;   // rotctld's -C
        const char* limits;  // --rotator-limits; nullptr: not given
        double az_min, az_max;
        bool said;
    } cases[] = {
        {"min_az=0,max_az=360", "0,450,90", 0.0, 360.0, true},
        {"min_az=-180,max_az=180", nullptr, -180.0, 180.0, false},
        {"min_az=-90,max_az=450", "0,450,90", 0.0, 450.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        vistrak_test::DaemonProcess daemon(program, vistrak_test::free_loopback_port(),
                                           {"-C", c.range});
        ASSERT_TRUE(daemon.start());
        vistrak_test::LineRelay relay(daemon.port());
        RotatorSettings settings = settings_for(relay.port(), c.limits ? c.limits : "0,360,90");
        settings.limits_given = c.limits != nullptr;
        settings.pacing.park.reset();
        RotatorDriver driver(settings);
        FollowedPass pass = hand_pass();
        std::vector<Tick> ticks = run(driver, pass, rise - 70.0, set + 2.0);
        std::string messages = all_messages(ticks);
        EXPECT_EQ(messages.find("RPRT"), std::string::npos) << messages;
        EXPECT_EQ(vistrak_test::count_of(messages, "rotator: rotctld gives azimuth"),
                  c.said ? 1 : 0)
            << messages;
        EXPECT_EQ(driver.limits().az_min_deg, c.az_min);
        EXPECT_EQ(driver.limits().az_max_deg, c.az_max);
        int points = 0;
        for (const Command& cmd : commands_of(relay.lines(), ticks)) {
            if (!cmd.point) continue;
            ++points;
            EXPECT_GE(cmd.az, c.az_min) << cmd.text;
            EXPECT_LE(cmd.az, c.az_max) << cmd.text;
        }
        EXPECT_GE(points, 60);
    }
}

// Another rotator behind the same port after a reconnect, with a narrower
// range: the pass is planned again within it, and said so.
TEST(RotatorDriver, PlansThePassAgainWhenTheRangeChanges) {
    std::atomic<bool> narrow{false};
    vistrak_test::FakeDaemon daemon(
        [&narrow](const std::string& line) -> std::optional<std::string> {
            if (line == "\\dump_state")
                return std::string("1\n1\nmin_az=0\nmax_az=") + (narrow ? "360" : "450") +
                       "\nmin_el=0\nmax_el=90\ndone\n";
            if (line == "p") return std::string("0.00\n0.00\n");
            return std::string("RPRT 0\n");
        });
    RotatorSettings settings = settings_for(daemon.port(), "0,450,90");
    settings.pacing.park.reset();
    RotatorDriver driver(settings);
    FollowedPass pass = hand_pass();
    const double swap = rise + 30.0;
    double back_at = 0.0;
    std::vector<Tick> ticks = run(driver, pass, rise - 70.0, set + 2.0, [&](double t) {
        if (t == swap) {
            narrow = true;
            daemon.close_all();
        }
        if (t > swap && back_at == 0.0 && driver.line().connected() &&
            driver.line().connections_made() == 2)
            back_at = t;
    });
    ASSERT_GT(back_at, 0.0) << "the daemon was not connected again";
    std::string messages = all_messages(ticks);
    EXPECT_EQ(vistrak_test::count_of(messages, "rotator: rotctld gives azimuth 0 to 360"), 1)
        << messages;
    EXPECT_EQ(
        vistrak_test::count_of(messages, "followed through the overlap from azimuth 300 to 420"), 1)
        << messages;
    EXPECT_EQ(driver.limits().az_max_deg, 360.0);
    for (const Command& cmd : commands_of(daemon.lines(), ticks)) {
        if (!cmd.point) continue;
        if (cmd.utc_s > back_at) {
            EXPECT_LE(cmd.az, 360.0) << cmd.text;
        }
    }
}

// The moment the antenna turns round is said in UTC and, for a station
// given, on its clock: the hand-built pass crosses north half way, 150 s
// after its rise at 1970-01-01 00:16:40 UTC, so at 00:19:10 UTC.
TEST(RotatorDriver, SaysWhenTheAntennaTurnsRoundInUtcAndLocalTime) {
    struct Case {
        const char* what;
        int utc_offset;
        double later_s;  // the hand-built pass moved this much later
        const char* says;
    };
    const Case cases[] = {
        {"a station whose clock plus 5 hours is UTC", 5, 0.0,
         "the antenna turns round at 00:19:10 UTC (19:19:10 local)"},
        // Both clocks show the second the turn falls in: a crossing at
        // 0.6 s past the whole second is 00:19:10 in UTC and, on a clock
        // that is UTC, 00:19:10 too, never the next second.
        {"a crossing 0.6 s past the second, on a clock that is UTC", 0, 0.6,
         "the antenna turns round at 00:19:10 UTC (00:19:10 local)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RotatorSettings settings = settings_for(vistrak_test::free_loopback_port(), "0,360,90");
        vistrak::Station site;
        site.utc_offset = c.utc_offset;
        site.utc_from_zone = false;
        settings.site = site;
        RotatorDriver driver(settings);
        FollowedPass pass = hand_pass();
        pass.rise_utc_s += c.later_s;
        pass.set_utc_s += c.later_s;
        for (TrackSample& sample : pass.track) sample.utc_s += c.later_s;
        const RotatorReport report = driver.tick(rise - 100.0, 0.0, look_at(rise - 100.0), &pass);
        EXPECT_NE(report.plan.find(c.says), std::string::npos) << report.plan;
    }
}

}  // namespace
