// The operator's dial on a linear transponder and the pace of the Doppler
// commands in SSB: a dial turned by 5 kHz moves the point by 5 kHz at the
// satellite and the uplink by 5 kHz the other way on an inverting
// transponder (the same way on a non-inverting one), the leading dial is
// left alone until it has held a second, a point past the passband is held
// at its edge; the commands come as often as a 20 Hz tolerance asks, on a
// steady ramp to the millisecond and over a whole 88-degree pass.
#include "radio/dial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "radio/doppler_pacing.h"

namespace {

using namespace vistrak::radio;

constexpr double c_km_s = 299792.458;  // CODATA, the speed of light

// RS-44 (inverting) and AO-7 mode A (not), as published.
const Passbands rs44{145935000.0, 145995000.0, 435610000.0, 435670000.0, true};
const Passbands ao7_a{145850000.0, 145950000.0, 29400000.0, 29500000.0, false};

TEST(Dial, ATurnMovesThePointAndTheUplinkAtOnceAndWaitsForTheHandToRest) {
    struct Reading {
        double utc_s;
        double offset_hz;  // from what was commanded, on the ground
        DialChange change;
        bool turning;
    };
    struct Case {
        const char* name;
        Passbands plan;
        double point_hz;
        double rate_km_s;
        std::vector<Reading> readings;
        double point_after_hz;   // hand-worked
        double uplink_after_hz;  // hand-worked
    };
    // At a range rate of 0 the ground and the satellite agree; at -6 km/s a
    // 5 kHz turn on the ground is 5000 / (1 + 6 / c) at the satellite.
    const double shrink = 1.0 / (1.0 + 6.0 / c_km_s);
    const Case cases[] = {
        {"inverting, a turn of 5 kHz held",
         rs44,
         435640000.0,
         0.0,
         {{0, 0, DialChange::none, false},
          {1, 5000, DialChange::turned, true},
          {1.5, 5000, DialChange::none, true},
          {2, 5000, DialChange::settled, false}},
         435645000.0,
         145960000.0},
        {"not inverting, the same turn",
         ao7_a,
         29450000.0,
         0.0,
         {{0, 0, DialChange::none, false},
          {1, 5000, DialChange::turned, true},
          {2, 5000, DialChange::settled, false}},
         29455000.0,
         145905000.0},
        {"a turn in two movements waits for the second to rest",
         rs44,
         435640000.0,
         0.0,
         {{1, -2000, DialChange::turned, true},
          {2, -5000, DialChange::turned, true},
          {2.9, -5000, DialChange::none, true},
          {3, -5000, DialChange::settled, false}},
         435635000.0,
         145970000.0},
        {"within the step is no turn",
         rs44,
         435640000.0,
         0.0,
         {{1, 10, DialChange::none, false}, {2, -10, DialChange::none, false}},
         435640000.0,
         145965000.0},
        {"the Doppler taken off the reading",
         rs44,
         435640000.0,
         -6.0,
         {{1, 5000, DialChange::turned, true}, {2, 5000, DialChange::settled, false}},
         435640000.0 + 5000.0 * shrink,
         145965000.0 - 5000.0 * shrink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialFollower dial(c.plan, c.point_hz, 10.0, LeadingDial::downlink);
        const double k = 1.0 - c.rate_km_s / c_km_s;
        const double commanded = c.point_hz * k;  // sent before the hand came
        for (const Reading& r : c.readings) {
            SCOPED_TRACE(r.utc_s);
            EXPECT_EQ(dial.reading(r.utc_s, commanded + r.offset_hz, commanded, c.rate_km_s),
                      r.change);
            EXPECT_EQ(dial.turning(), r.turning);
        }
        EXPECT_NEAR(dial.point_hz(), c.point_after_hz, 1e-3);
        EXPECT_NEAR(dial.uplink_hz(), c.uplink_after_hz, 1e-3);
        EXPECT_TRUE(dial.take_edge_note().empty());
    }
}

TEST(Dial, TheTransmitDialCanLead) {
    // The uplink turned up by 5 kHz: on RS-44 the point comes down by 5 kHz.
    DialFollower dial(rs44, 435640000.0, 10.0, LeadingDial::uplink);
    const double commanded = 145965000.0;
    EXPECT_EQ(dial.reading(1, commanded + 5000, commanded, 0.0), DialChange::turned);
    EXPECT_DOUBLE_EQ(dial.point_hz(), 435635000.0);
    EXPECT_DOUBLE_EQ(dial.uplink_hz(), 145970000.0);
    // An uplink reading is the ground frequency: the satellite hears it
    // lower while it recedes, f (1 - rr / c).
    DialFollower receding(rs44, 435640000.0, 10.0, LeadingDial::uplink);
    const double rr = 5.0, k = 1.0 - rr / c_km_s;
    const double sent = 145965000.0 / k;
    EXPECT_EQ(receding.reading(1, sent + 5000, sent, rr), DialChange::turned);
    EXPECT_NEAR(receding.uplink_hz(), 145965000.0 + 5000.0 * k, 1e-3);
}

TEST(Dial, APointPastThePassbandIsHeldAtItsEdge) {
    struct Case {
        const char* name;
        double start_hz;
        double turn_hz;  // on the ground, at a range rate of 0
        double move_hz;  // then by hand
        double point_hz;
        bool noted;
    };
    const Case cases[] = {
        {"a start above", 435700000.0, 0, 0, 435670000.0, true},
        {"a start below", 435600000.0, 0, 0, 435610000.0, true},
        {"a turn past the top", 435640000.0, 40000, 0, 435670000.0, true},
        {"a turn past the bottom", 435640000.0, -40000, 0, 435610000.0, true},
        {"keys past the top", 435665000.0, 0, 10000, 435670000.0, true},
        {"keys inside", 435640000.0, 0, -1000, 435639000.0, false},
        {"the edge itself", 435670000.0, 0, 0, 435670000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialFollower dial(rs44, c.start_hz, 10.0, LeadingDial::downlink);
        if (c.turn_hz != 0) dial.reading(1, 435640000.0 + c.turn_hz, 435640000.0, 0.0);
        if (c.move_hz != 0) dial.move(c.move_hz);
        EXPECT_DOUBLE_EQ(dial.point_hz(), c.point_hz);
        const std::string note = dial.take_edge_note();
        EXPECT_EQ(!note.empty(), c.noted) << note;
        if (c.noted) {
            EXPECT_NE(note.find("passband 435.610000-435.670000 MHz"), std::string::npos) << note;
        }
        EXPECT_TRUE(dial.take_edge_note().empty());  // said once
    }
}

TEST(DopplerPacing, ACommandIsDueWhenTheValueHasMovedByTheTolerance) {
    struct Case {
        double slope_hz_s;
        double expected_gap_s;  // 20 Hz / slope, within the shortest and longest gaps
    };
    const Case cases[] = {
        {171.0, 20.0 / 171.0}, {-171.0, 20.0 / 171.0},
        {945.0, 20.0 / 945.0}, {4.0, 5.0},
        {1.0, 10.0},           {0.0, 10.0},
        {5000.0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slope_hz_s);
        const double from = 1000.0;
        auto value = [&](double t) { return 435e6 + c.slope_hz_s * (t - from); };
        const double due = next_command_s(value, from, 435e6, 20.0);
        EXPECT_LE(due - from, c.expected_gap_s + 1e-9);
        EXPECT_GE(due - from, c.expected_gap_s - 0.001);
    }
}

// A circular orbit 420 km up over a station on a sphere, the earth's turn
// left out (a few per cent of the Doppler's rate): where the satellite
// stands at t seconds from its highest point, and the range rate there.
struct HighPass {
    static constexpr double earth_km = 6378.137, height_km = 420.0;
    static constexpr double mu_km3_s2 = 398600.4418;
    double orbit_km = earth_km + height_km;
    double omega_rad_s = std::sqrt(mu_km3_s2 / (orbit_km * orbit_km * orbit_km));
    double beta_rad = 0.0;  // the station's angle from the orbit's plane

    explicit HighPass(double highest_deg) {
        // sin(el) = (r cos b - R) / |d| at the highest point: bisect on b.
        double lo = 0.0, hi = 0.3;
        for (int i = 0; i < 100; ++i) {
            const double b = (lo + hi) / 2.0;
            (elevation_deg(b, 0.0) > highest_deg ? lo : hi) = b;
        }
        beta_rad = (lo + hi) / 2.0;
    }
    double elevation_deg(double b, double t) const {
        const double th = omega_rad_s * t;
        const double dx = orbit_km * std::cos(th) - earth_km * std::cos(b);
        const double dy = orbit_km * std::sin(th), dz = -earth_km * std::sin(b);
        const double up = dx * std::cos(b) + dz * std::sin(b);
        return std::asin(up / std::sqrt(dx * dx + dy * dy + dz * dz)) * 180.0 / M_PI;
    }
    double rate_km_s(double t) const {
        const double th = omega_rad_s * t;
        const double dx = orbit_km * std::cos(th) - earth_km * std::cos(beta_rad);
        const double dy = orbit_km * std::sin(th), dz = -earth_km * std::sin(beta_rad);
        const double v = orbit_km * omega_rad_s;
        return (dx * -v * std::sin(th) + dy * v * std::cos(th)) /
               std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    double half_pass_s() const {
        double lo = 0.0, hi = 1200.0;
        for (int i = 0; i < 100; ++i) {
            const double t = (lo + hi) / 2.0;
            (elevation_deg(beta_rad, t) > 0.0 ? lo : hi) = t;
        }
        return lo;
    }
};

TEST(DopplerPacing, TheLargestErrorBetweenCommandsOnAnEightyEightDegreePass) {
    const HighPass pass(88.0);
    ASSERT_NEAR(pass.elevation_deg(pass.beta_rad, 0.0), 88.0, 1e-6);
    const double half = pass.half_pass_s();
    std::printf("    MHz     largest error  commands  most in a second\n");
    for (const double mhz : {145.0, 435.0, 1268.0, 2400.0}) {
        SCOPED_TRACE(mhz);
        auto doppler = [&](double t) { return mhz * 1e6 * (1.0 - pass.rate_km_s(t) / c_km_s); };
        double t = -half, sent = doppler(t), worst = 0.0;
        std::vector<double> commands;
        while (t < half) {
            const double next = next_command_s(doppler, t, sent, fine_aim_hz);
            for (double u = t; u < std::min(next, half); u += 0.0005)
                worst = std::max(worst, std::fabs(doppler(u) - sent));
            t = next;
            sent = doppler(t);
            commands.push_back(t);
        }
        int busiest = 0;
        for (std::size_t i = 0, j = 0; i < commands.size(); ++i) {
            while (commands[i] - commands[j] >= 1.0) ++j;
            busiest = std::max(busiest, static_cast<int>(i - j + 1));
        }
        std::printf("    %6.0f  %8.1f Hz    %6zu  %8d\n", mhz, worst, commands.size(), busiest);
        // The radio driver's aim, within the tolerance; and not far more
        // often than needed.
        EXPECT_LE(worst, fine_tolerance_hz);
        EXPECT_GT(worst, 0.9 * fine_aim_hz);
        // At the top the range rate changes by v^2 / range a second (v the
        // orbital speed, the range 420 km / sin 88): f / c times that, over
        // the 15 Hz aimed at, commands a second (the most in any one second a little
        // fewer, the peak's neighbours slower): within 5 per cent and one.
        const double v = pass.orbit_km * pass.omega_rad_s;
        const double top_range_km = HighPass::height_km / std::sin(88.0 * M_PI / 180.0);
        const double top_hz_s = mhz * 1e6 / c_km_s * v * v / top_range_km;
        const double expected = top_hz_s / fine_aim_hz;
        EXPECT_NEAR(busiest, expected, 0.05 * expected + 1.0);
    }
}

}  // namespace
