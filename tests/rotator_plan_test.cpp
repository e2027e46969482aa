// The rotator's path through a pass and the pacing of its moves, on
// hand-built sky tracks: passes that cross north (and south) against each
// kind of rotator range.
#include "follow/rotator_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "follow/rotator_pacing.h"

namespace {

using vistrak::follow::aim_for;
using vistrak::follow::PathKind;
using vistrak::follow::plan_rotator_path;
using vistrak::follow::RotatorAim;
using vistrak::follow::RotatorLimits;
using vistrak::follow::RotatorPath;
using vistrak::follow::TrackSample;

constexpr double pi = 3.14159265358979323846;

// A pass from rise_s to rise_s + length_s whose azimuth runs evenly from
// az_from to az_to (continuous numbers: 300 to 420 crosses north going
// east, 60 to -60 crosses it going west) and whose elevation climbs to
// top_el as a half sine, one sample every step_s.
std::vector<TrackSample> hand_pass(double az_from, double az_to, double top_el,
                                   double rise_s = 1000.0, double length_s = 600.0,
                                   double step_s = 5.0) {
    std::vector<TrackSample> pass;
    for (double t = 0.0; t <= length_s + 1e-9; t += step_s) {
        double f = t / length_s;
        double az = std::fmod(az_from + f * (az_to - az_from) + 720.0, 360.0);
        pass.push_back({rise_s + t, az, top_el * std::sin(pi * f)});
    }
    return pass;
}

// The sky direction a rotator aim looks at: a flipped aim (elevation over
// 90) looks the other way round.
TrackSample sky_of(const RotatorAim& aim) {
    double az = aim.azimuth_deg, el = aim.elevation_deg;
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

TEST(RotatorLimits, ReadsThreeNumbers) {
    struct Case {
        const char* text;
        double az_min, az_max, el_max;
    } cases[] = {
        {"0,360,90", 0, 360, 90},         {"-180,180,90", -180, 180, 90},
        {"0,450,90", 0, 450, 90},         {"0,360,180", 0, 360, 180},
        {"-180,540,180", -180, 540, 180}, {"0.5,360.5,90.5", 0.5, 360.5, 90.5},
    };
    for (const Case& c : cases) {
        RotatorLimits limits;
        std::string problem;
        ASSERT_TRUE(vistrak::follow::parse_rotator_limits(c.text, limits, problem))
            << c.text << ": " << problem;
        EXPECT_EQ(limits.az_min_deg, c.az_min) << c.text;
        EXPECT_EQ(limits.az_max_deg, c.az_max) << c.text;
        EXPECT_EQ(limits.el_max_deg, c.el_max) << c.text;
    }
}

// The rotator's stop is named by its cardinal point, and only on one: the
// 16-point compass is the pass list's, not the rotator's.
TEST(RotatorLimits, AStopIsNamedOnlyOnACardinalPoint) {
    struct {
        double azimuth;
        const char* word;
    } const cases[] = {{0.0, "north"},   {360.0, "north"},     {-360.0, "north"}, {90.0, "east"},
                       {180.0, "south"}, {-90.0, "west"},      {270.0, "west"},   {630.0, "west"},
                       {45.0, ""},       {0.001, ""},          {359.999, ""},     {179.5, ""},
                       {1e-7, "north"},  {270.0000001, "west"}};
    for (const auto& c : cases)
        EXPECT_EQ(vistrak::follow::cardinal_word(c.azimuth), c.word) << c.azimuth;
}

TEST(RotatorLimits, RefusesWhatNoRotatorHas) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "three numbers"},
        {"0,360", "three numbers"},
        {"0,360,90,5", "three numbers"},
        {"a,360,90", "three numbers"},
        {"0, 360,90", "three numbers"},
        {"0,360,nan", "three numbers"},
        {"0,360,", "three numbers"},
        {"0,300,90", "span 360 to 720"},
        {"0,720.5,90", "within -360 to 720"},
        {"-360,400,90", "span 360 to 720"},
        {"-400,0,90", "within -360 to 720"},
        {"360,0,90", "span 360 to 720"},
        {"0,360,80", "from 90 to 180"},
        {"0,360,181", "from 90 to 180"},
    };
    for (const Case& c : cases) {
        RotatorLimits limits{1, 2, 3};
        std::string problem;
        EXPECT_FALSE(vistrak::follow::parse_rotator_limits(c.text, limits, problem)) << c.text;
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.text << ": " << problem;
        EXPECT_EQ(limits.az_min_deg, 1) << c.text;
    }
}

// The path of each pass against each range: its kind, where it starts and
// ends in the rotator's own frame, and what it says before the rise.
TEST(RotatorPath, FollowsEachPassWithoutTurningRoundWhereTheRangeAllows) {
    struct Case {
        const char* name;
        double az_from, az_to, top_el;
        RotatorLimits limits;
        PathKind kind;
        double first_az, last_az;  // the rotator's azimuth at rise and set
        const char* says;
    } cases[] = {
        {"no stop crossed",
         100,
         200,
         40,
         {0, 360, 90},
         PathKind::plain,
         100,
         200,
         "rotator: follows the pass from azimuth 100 to 200"},
        {"north, 0..360",
         300,
         420,
         40,
         {0, 360, 90},
         PathKind::turn_round,
         300,
         60,
         "rotator: the pass crosses the stop at 0 (north) and the range 0..360 has no room "
         "past it: the antenna turns round at 00:21:40 UTC"},
        {"north going east, overlap",
         300,
         420,
         40,
         {0, 450, 90},
         PathKind::overlap,
         300,
         420,
         "rotator: the pass crosses the stop at 0 (north); followed through the overlap from "
         "azimuth 300 to 420"},
        {"north going west, overlap",
         60,
         -60,
         40,
         {0, 450, 90},
         PathKind::overlap,
         420,
         300,
         "rotator: the pass crosses the stop at 0 (north); followed through the overlap from "
         "azimuth 420 to 300"},
        {"north, -180..180",
         300,
         420,
         40,
         {-180, 180, 90},
         PathKind::plain,
         -60,
         60,
         "rotator: follows the pass from azimuth -60 to 60"},
        {"south, -180..180",
         150,
         210,
         40,
         {-180, 180, 90},
         PathKind::turn_round,
         150,
         -150,
         "rotator: the pass crosses the stop at 180 (south) and the range -180..180 has no "
         "room past it: the antenna turns round at 00:21:40 UTC"},
        {"north, flip mount",
         300,
         420,
         40,
         {0, 360, 180},
         PathKind::flip,
         120,
         240,
         "rotator: the pass crosses the stop at 0 (north); followed flipped (elevation over "
         "90) from azimuth 120 to 240"},
        {"no stop crossed, flip mount",
         100,
         200,
         40,
         {0, 360, 180},
         PathKind::plain,
         100,
         200,
         "rotator: follows the pass"},
        {"overlap before flip",
         300,
         420,
         40,
         {0, 450, 180},
         PathKind::overlap,
         300,
         420,
         "followed through the overlap"},
        {"wider than the overlap",
         250,
         460,
         80,
         {0, 450, 90},
         PathKind::turn_round,
         250,
         100,
         "the antenna turns round at"},
        {"wider than the overlap, flip",
         250,
         460,
         80,
         {0, 450, 180},
         PathKind::flip,
         70,
         280,
         "followed flipped"},
        {"south, -180..180 flip",
         150,
         210,
         40,
         {-180, 180, 180},
         PathKind::flip,
         -30,
         30,
         "rotator: the pass crosses the stop at 180 (south); followed flipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TrackSample> pass = hand_pass(c.az_from, c.az_to, c.top_el);
        RotatorPath path = plan_rotator_path(pass, c.limits);
        EXPECT_EQ(path.kind, c.kind);
        EXPECT_EQ(path.flipped, c.kind == PathKind::flip);
        ASSERT_EQ(path.aims.size(), pass.size());
        EXPECT_NEAR(path.aims.front().azimuth_deg, c.first_az, 1e-9);
        EXPECT_NEAR(path.aims.back().azimuth_deg, c.last_az, 1e-9);
        EXPECT_NE(path.text.find(c.says), std::string::npos) << path.text;
        int turns = 0;
        for (std::size_t i = 0; i < pass.size(); ++i) {
            const RotatorAim& aim = path.aims[i];
            // Inside the rotator's range, and looking where the satellite is.
            EXPECT_GE(aim.azimuth_deg, c.limits.az_min_deg);
            EXPECT_LE(aim.azimuth_deg, c.limits.az_max_deg);
            EXPECT_GE(aim.elevation_deg, 0.0);
            EXPECT_LE(aim.elevation_deg, c.limits.el_max_deg);
            TrackSample sky = sky_of(aim);
            EXPECT_LT(azimuth_gap(sky.azimuth_deg, pass[i].azimuth_deg), 1e-9) << i;
            EXPECT_NEAR(sky.elevation_deg, pass[i].elevation_deg, 1e-9) << i;
            // The samples are 5 s apart: the azimuth moves by less than 10
            // degrees between two, unless the antenna turns round.
            if (i > 0 && std::fabs(aim.azimuth_deg - path.aims[i - 1].azimuth_deg) > 10.0) ++turns;
        }
        EXPECT_EQ(turns, c.kind == PathKind::turn_round ? 1 : 0);
    }
}

TEST(RotatorPath, StartsNearTheRotatorWhenTwoTurnsFit) {
    RotatorLimits overlap{0, 450, 90};
    std::vector<TrackSample> pass = hand_pass(20, 80, 30);
    struct Case {
        std::optional<double> current;
        double first_az;
    } cases[] = {{std::nullopt, 20}, {10.0, 20}, {200.0, 20}, {400.0, 380}, {445.0, 380}};
    for (const Case& c : cases) {
        RotatorPath path = plan_rotator_path(pass, overlap, c.current);
        EXPECT_EQ(path.kind, PathKind::plain);
        EXPECT_NEAR(path.aims.front().azimuth_deg, c.first_az, 1e-9)
            << (c.current ? *c.current : -1.0);
    }
}

// Looks at times between the samples, and a little off the planned track,
// are aimed on the path's own turn of the azimuth.
TEST(RotatorPath, AimsLooksBetweenTheSamplesOnThePlannedTurn) {
    struct Case {
        double az_from, az_to;
        RotatorLimits limits;
    } cases[] = {
        {300, 420, {0, 450, 90}},     {60, -60, {0, 450, 90}},     {300, 420, {0, 360, 180}},
        {150, 210, {-180, 180, 180}}, {300, 420, {-180, 180, 90}},
    };
    for (const Case& c : cases) {
        std::vector<TrackSample> pass = hand_pass(c.az_from, c.az_to, 60);
        RotatorPath path = plan_rotator_path(pass, c.limits);
        for (std::size_t i = 0; i + 1 < pass.size(); ++i) {
            // Halfway between two samples, off by a degree in azimuth.
            double t = 0.5 * (pass[i].utc_s + pass[i + 1].utc_s);
            double f = (t - 1000.0) / 600.0;
            double sky_az = std::fmod(c.az_from + f * (c.az_to - c.az_from) + 721.0, 360.0);
            double sky_el = 60 * std::sin(pi * f);
            RotatorAim aim = aim_for(path, {t, sky_az, sky_el});
            double planned = 0.5 * (path.aims[i].azimuth_deg + path.aims[i + 1].azimuth_deg);
            EXPECT_NEAR(aim.azimuth_deg, planned + 1.0, 1e-6) << c.az_from << " " << t;
            TrackSample sky = sky_of(aim);
            EXPECT_LT(azimuth_gap(sky.azimuth_deg, sky_az), 1e-9);
            EXPECT_NEAR(sky.elevation_deg, sky_el, 1e-9);
        }
    }
}

// The pacing over a whole pass, ticked every half second from two minutes
// before the rise to a minute after the set.
TEST(RotatorPacing, LeadsTracksByStepAndPeriodAndParks) {
    using vistrak::follow::MoveKind;
    struct Case {
        double step_deg, period_s, lead_s;
        bool park;
    } cases[] = {
        {2.0, 1.0, 60.0, true},
        {0.5, 3.0, 30.0, false},
        {10.0, 0.5, 90.0, true},
        {2.0, 1.0, 0.0, true},
    };
    const double rise = 1000.0, set = 1600.0;
    std::vector<TrackSample> pass = hand_pass(300, 420, 70, rise, set - rise, 1.0);
    RotatorPath path = plan_rotator_path(pass, {0, 450, 90});
    auto look_at = [&](double t) {
        double f = (t - rise) / (set - rise);
        double el = 70 * std::sin(pi * f);  // below the horizon outside the pass
        return TrackSample{t, std::fmod(300 + f * 120 + 720, 360), el};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step_deg << " period " << c.period_s);
        vistrak::follow::RotatorPacing pacing;
        pacing.step_deg = c.step_deg;
        pacing.period_s = c.period_s;
        pacing.lead_s = c.lead_s;
        if (c.park) pacing.park = RotatorAim{180.0, 90.0};
        vistrak::follow::PacedPass paced{rise, set, 0.0, path};
        vistrak::follow::PacingMemory memory;
        struct Sent {
            double t;
            vistrak::follow::RotatorMove move;
        };
        std::vector<Sent> sent;
        for (double t = rise - 120.0; t <= set + 60.0; t += 0.5) {
            TrackSample look = look_at(t);
            auto move = vistrak::follow::next_move(pacing, paced, t, look, memory);
            if (move) {
                sent.push_back({t, *move});
                vistrak::follow::remember_move(memory, *move, t);
                continue;
            }
            // Nothing held back: with the period over and the satellite up,
            // the aim is within a step of the last one sent.
            bool period_over = sent.empty() || t - sent.back().t >= c.period_s;
            if (period_over && t >= rise && t <= set && memory.last_aim) {
                EXPECT_LT(vistrak::follow::aim_change(aim_for(path, look), *memory.last_aim),
                          c.step_deg)
                    << t;
            }
        }
        ASSERT_FALSE(sent.empty());
        std::size_t k = 0;
        if (c.lead_s > 0.0) {
            EXPECT_EQ(sent[0].move.kind, MoveKind::lead);
            EXPECT_DOUBLE_EQ(sent[0].t, rise - c.lead_s);
            EXPECT_NEAR(sent[0].move.aim.azimuth_deg, 300.0, 1e-9);
            EXPECT_EQ(sent[0].move.aim.elevation_deg, 0.0);
            k = 1;
        }
        std::size_t tracks = 0;
        for (; k < sent.size() && sent[k].move.kind == MoveKind::track; ++k, ++tracks) {
            EXPECT_GE(sent[k].t, rise);
            EXPECT_LE(sent[k].t, set);
            if (k > 0) {
                EXPECT_GE(sent[k].t - sent[k - 1].t, c.period_s - 1e-9);
                EXPECT_GE(vistrak::follow::aim_change(sent[k].move.aim, sent[k - 1].move.aim),
                          c.step_deg);
            }
            // On the pass's own track, through the overlap.
            RotatorAim expected = aim_for(path, look_at(sent[k].t));
            EXPECT_NEAR(sent[k].move.aim.azimuth_deg, expected.azimuth_deg, 1e-9);
            EXPECT_GE(sent[k].move.aim.azimuth_deg, 300.0 - 1e-9);
            EXPECT_LE(sent[k].move.aim.azimuth_deg, 420.0 + 1e-9);
        }
        EXPECT_GT(tracks, 120.0 / (c.step_deg + 2.0)) << "the azimuth alone runs 120 degrees";
        if (c.park) {
            ASSERT_EQ(k + 1, sent.size());
            EXPECT_EQ(sent[k].move.kind, MoveKind::park);
            EXPECT_GT(sent[k].t, set);
            EXPECT_LE(sent[k].t, set + std::max(c.period_s, 0.5) + 1e-9);
            EXPECT_EQ(sent[k].move.aim.azimuth_deg, 180.0);
        } else {
            EXPECT_EQ(k, sent.size());
        }
    }
}

// Every command of a whole pass (the lead, each step, the park) at each
// kind of range: the azimuth from AZMIN to AZMAX and the elevation from 0
// to ELMAX, whatever the pass does and wherever the park was asked for.
// The parks outside are for a range that changed after start-up (which
// refuses them); the negative horizon brings looks below 0 degrees.
TEST(RotatorPacing, EveryCommandStaysWithinTheRange) {
    using vistrak::follow::MoveKind;
    struct Range {
        const char* what;
        RotatorLimits limits;
    } ranges[] = {
        {"0..360, to 90", {0, 360, 90}},
        {"0..450 overlap, to 90", {0, 450, 90}},
        {"-180..180, to 90", {-180, 180, 90}},
        {"0..360 flip mount, to 180", {0, 360, 180}},
        {"-180..540 with both, to 180", {-180, 540, 180}},
        {"10..370, to 120", {10, 370, 120}},
    };
    struct PassCase {
        const char* what;
        double az_from, az_to, top_el;
    } passes[] = {
        {"across north going east", 300, 420, 70},
        {"across south going west", 240, 120, 40},
        {"overhead", 10, 190, 89.9},
        {"across the 10 degree stop", 350, 30, 20},
        {"low in the west", 200, 340, 3},
    };
    struct ParkCase {
        const char* what;
        std::optional<RotatorAim> park;
    } parks[] = {
        {"no park", std::nullopt},
        {"park inside", RotatorAim{180.0, 45.0}},
        {"park past the azimuth stops", RotatorAim{400.0, 95.0}},
        {"park below them", RotatorAim{-300.0, 10.0}},
        {"park past the top", RotatorAim{90.0, 179.0}},
    };
    const double rise = 1000.0, set = 1600.0, horizon = -2.0;
    for (const Range& r : ranges) {
        for (const PassCase& p : passes) {
            std::vector<TrackSample> pass = hand_pass(p.az_from, p.az_to, p.top_el, rise, 600, 1);
            // Past the horizon on either side: a half sine that starts 2
            // degrees below it.
            for (TrackSample& s : pass) s.elevation_deg += horizon;
            const RotatorPath path = plan_rotator_path(pass, r.limits);
            for (const ParkCase& k : parks) {
                SCOPED_TRACE(testing::Message() << r.what << ", " << p.what << ", " << k.what);
                vistrak::follow::RotatorPacing pacing;
                pacing.park = k.park;
                vistrak::follow::PacedPass paced{rise, set, horizon, path};
                vistrak::follow::PacingMemory memory;
                int leads = 0, tracks = 0, parked = 0;
                for (double t = rise - 90.0; t <= set + 30.0; t += 1.0) {
                    const std::size_t i = static_cast<std::size_t>(
                        std::clamp(t - rise, 0.0, static_cast<double>(pass.size() - 1)));
                    const TrackSample look{t, pass[i].azimuth_deg, pass[i].elevation_deg};
                    const auto move = vistrak::follow::next_move(pacing, paced, t, look, memory);
                    if (!move) continue;
                    vistrak::follow::remember_move(memory, *move, t);
                    leads += move->kind == MoveKind::lead;
                    tracks += move->kind == MoveKind::track;
                    parked += move->kind == MoveKind::park;
                    EXPECT_GE(move->aim.azimuth_deg, r.limits.az_min_deg) << t;
                    EXPECT_LE(move->aim.azimuth_deg, r.limits.az_max_deg) << t;
                    EXPECT_GE(move->aim.elevation_deg, 0.0) << t;
                    EXPECT_LE(move->aim.elevation_deg, r.limits.el_max_deg) << t;
                }
                EXPECT_EQ(leads, 1);
                EXPECT_GT(tracks, 0);
                EXPECT_EQ(parked, k.park ? 1 : 0);
            }
        }
    }
}

}  // namespace
