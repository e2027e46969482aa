// The pass search against a dense sampling of the same model
// (dense_passes.h), which shares nothing with the search but the model's
// look angles.

#include "passes/pass_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "dense_passes.h"
#include "orbit/model.h"
#include "orbit/propagator.h"
#include "records/records.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;
using coretest::Civil;
using dense::dense_passes;
using dense::ReferencePass;
using test_orbits::Site;

// What the search promises against the dense sampling.
constexpr double crossing_tolerance_s = 1.0;
constexpr double culmination_tolerance_s = 2.0;
constexpr double max_elevation_tolerance_deg = 0.01;

double utc(const Civil& c) { return static_cast<double>(coretest::utc_seconds(c)); }

// Compares the search's passes with the dense ones; returns the largest
// differences seen, for the closing figures.
struct Agreement {
    double crossing_s = 0.0, culmination_s = 0.0, elevation_deg = 0.0;
};

Agreement expect_same_passes(const std::vector<Pass>& found,
                             const std::vector<ReferencePass>& expected, const char* what) {
    Agreement worst;
    EXPECT_EQ(found.size(), expected.size()) << what;
    const std::size_t n = std::min(found.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Pass& p = found[i];
        const ReferencePass& r = expected[i];
        EXPECT_NEAR(p.rise.utc_s, r.rise, crossing_tolerance_s) << what << ", pass " << i;
        EXPECT_NEAR(p.set.utc_s, r.set, crossing_tolerance_s) << what << ", pass " << i;
        EXPECT_NEAR(p.culmination.utc_s, r.culmination, culmination_tolerance_s)
            << what << ", pass " << i;
        EXPECT_NEAR(p.culmination.look.elevation, r.max_elevation, max_elevation_tolerance_deg)
            << what << ", pass " << i;
        EXPECT_EQ(p.rise_at_start, r.rise_at_start) << what << ", pass " << i;
        EXPECT_EQ(p.set_at_end, r.set_at_end) << what << ", pass " << i;
        EXPECT_LE(p.rise.utc_s, p.culmination.utc_s) << what;
        EXPECT_LE(p.culmination.utc_s, p.set.utc_s) << what;
        worst.crossing_s = std::max(
            {worst.crossing_s, std::fabs(p.rise.utc_s - r.rise), std::fabs(p.set.utc_s - r.set)});
        worst.culmination_s =
            std::max(worst.culmination_s, std::fabs(p.culmination.utc_s - r.culmination));
        worst.elevation_deg = std::max(worst.elevation_deg,
                                       std::fabs(p.culmination.look.elevation - r.max_elevation));
    }
    return worst;
}

struct SearchCase {
    const char* what;
    ElementSet set;
    Site site;
    Civil from;
    double hours;
    double horizon_deg;
    int least_passes;  // the case is only a case if it has passes to find
};

ElementSet with_epoch(ElementSet set, int epoch_yy, double epoch_day) {
    set.epoch_year = static_cast<std::int16_t>(epoch_yy);
    set.epoch_day = epoch_day;
    return set;
}

const SearchCase cases[] = {
    {"ISS-like from Cambridge",
     test_orbits::iss_like,
     test_orbits::cambridge,
     {2026, 12, 22, 0, 0, 0},
     24.0,
     0.0,
     4},
    {"ISS-like, horizon 10 degrees",
     test_orbits::iss_like,
     test_orbits::cambridge,
     {2026, 12, 22, 0, 0, 0},
     24.0,
     10.0,
     2},
    {"sun-synchronous from McMurdo",
     test_orbits::sun_synchronous,
     test_orbits::mcmurdo,
     {2026, 12, 21, 6, 0, 0},
     24.0,
     0.0,
     10},
    {"sun-synchronous from the north pole",
     test_orbits::sun_synchronous,
     test_orbits::north_pole,
     {2026, 12, 21, 0, 0, 0},
     24.0,
     0.0,
     10},
    {"twelve-hour e = 0.7 from Cambridge",
     test_orbits::twelve_hour,
     test_orbits::cambridge,
     {2026, 12, 22, 0, 0, 0},
     72.0,
     0.0,
     3},
    {"twelve-hour e = 0.7 from Boulder",
     test_orbits::twelve_hour,
     test_orbits::boulder,
     {2026, 12, 22, 0, 0, 0},
     72.0,
     0.0,
     3},
    {"retrograde from Boulder",
     test_orbits::retrograde,
     test_orbits::boulder,
     {2026, 12, 21, 12, 0, 0},
     24.0,
     0.0,
     3},
    {"ISS-like from the equator",
     test_orbits::iss_like,
     test_orbits::equator_greenwich,
     {2026, 12, 22, 0, 0, 0},
     24.0,
     0.0,
     2},
    {"epoch in the year before",
     with_epoch(test_orbits::iss_like, 125, 364.25),
     test_orbits::cambridge,
     {2026, 1, 1, 6, 0, 0},
     24.0,
     0.0,
     4},
    {"across the end of a month and a year",
     with_epoch(test_orbits::iss_like, 126, 364.75),
     test_orbits::boulder,
     {2026, 12, 31, 12, 0, 0},
     24.0,
     0.0,
     4},
};

TEST(PassSearchTest, FindsThePassesOfADenseSampling) {
    Agreement worst;
    for (const SearchCase& c : cases) {
        const Station site = test_orbits::station_at(c.site);
        const SecularPropagator model(c.set);
        const SkyTrack reference_track(model, site), search_track(model, site);
        const double from = utc(c.from), to = from + c.hours * 3600.0;
        const std::vector<ReferencePass> expected =
            dense_passes(reference_track, from, to, c.horizon_deg);
        ASSERT_GE(static_cast<int>(expected.size()), c.least_passes) << c.what;

        std::vector<Pass> found;
        ASSERT_EQ(find_passes(search_track, {from, to, c.horizon_deg}, found), ModelStatus::ok)
            << c.what;
        const Agreement a = expect_same_passes(found, expected, c.what);
        worst.crossing_s = std::max(worst.crossing_s, a.crossing_s);
        worst.culmination_s = std::max(worst.culmination_s, a.culmination_s);
        worst.elevation_deg = std::max(worst.elevation_deg, a.elevation_deg);

        // A twentieth of the evaluations of a scan every second, at most.
        EXPECT_LT(search_track.evaluations() * 20.0, to - from) << c.what;
    }
    std::printf(
        "worst against the dense sampling: crossing %.3f s, culmination %.3f s, "
        "highest elevation %.1e deg\n",
        worst.crossing_s, worst.culmination_s, worst.elevation_deg);
}

// The twelve-hour orbit's long passes near apogee: the elevation rises and
// falls more than once while the satellite stays up, and it is still one
// pass, culminating at the highest maximum.
TEST(PassSearchTest, APassWithSeveralMaximaIsOnePass) {
    const Station site = test_orbits::station_at({"40 N 90 W", 40.0, 90.0, 0.0});
    const SecularPropagator model(test_orbits::twelve_hour);
    const SkyTrack track(model, site);
    const double from = utc({2026, 12, 22, 0, 0, 0}), to = from + 72.0 * 3600.0;
    const std::vector<ReferencePass> expected = dense_passes(track, from, to, 0.0);
    const bool several = std::any_of(expected.begin(), expected.end(),
                                     [](const ReferencePass& r) { return r.local_maxima > 1; });
    ASSERT_TRUE(several) << "no pass of this case has two maxima; choose another";
    std::vector<Pass> found;
    ASSERT_EQ(find_passes(track, {from, to, 0.0}, found), ModelStatus::ok);
    expect_same_passes(found, expected, "several maxima");
}

// A window that opens and closes in the middle of passes: the first pass
// rises at the start, the last sets at the end.
TEST(PassSearchTest, PassesUnderWayAtTheStartAndTheEnd) {
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    const SecularPropagator model(test_orbits::iss_like);
    const SkyTrack track(model, site);
    const double day = utc({2026, 12, 22, 0, 0, 0});
    const std::vector<ReferencePass> day_passes = dense_passes(track, day, day + 86400.0, 0.0);
    ASSERT_GE(day_passes.size(), 4u);
    // From the middle of the second pass to the middle of the fourth.
    const double from = std::floor((day_passes[1].rise + day_passes[1].set) / 2.0);
    const double to = std::floor((day_passes[3].rise + day_passes[3].set) / 2.0);
    const std::vector<ReferencePass> expected = dense_passes(track, from, to, 0.0);
    ASSERT_TRUE(expected.front().rise_at_start);
    ASSERT_TRUE(expected.back().set_at_end);

    std::vector<Pass> found;
    ASSERT_EQ(find_passes(track, {from, to, 0.0}, found), ModelStatus::ok);
    expect_same_passes(found, expected, "under way");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().rise.utc_s, from);
    EXPECT_EQ(found.back().set.utc_s, to);
}

// A pass that barely clears the horizon, up for well under the scan step:
// the horizon is put just below the top of a low pass.
TEST(PassSearchTest, AGrazingPassOfSecondsIsFound) {
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    const SecularPropagator model(test_orbits::iss_like);
    const SkyTrack track(model, site);
    const double from = utc({2026, 12, 22, 0, 0, 0}), to = from + 86400.0;
    const std::vector<ReferencePass> passes = dense_passes(track, from, to, 0.0);
    auto lowest = std::min_element(passes.begin(), passes.end(),
                                   [](const ReferencePass& a, const ReferencePass& b) {
                                       return a.max_elevation < b.max_elevation;
                                   });
    ASSERT_NE(lowest, passes.end());

    for (double below_top_deg : {0.02, 0.002}) {
        const double horizon = lowest->max_elevation - below_top_deg;
        const std::vector<ReferencePass> expected = dense_passes(track, from, to, horizon);
        // The lowest pass is now up for seconds, far less than a scan step.
        const bool grazing =
            std::any_of(expected.begin(), expected.end(),
                        [](const ReferencePass& r) { return r.set - r.rise < 30.0; });
        ASSERT_TRUE(grazing) << below_top_deg;
        std::vector<Pass> found;
        ASSERT_EQ(find_passes(track, {from, to, horizon}, found), ModelStatus::ok);
        expect_same_passes(found, expected, "grazing");
    }
}

// A geostationary satellite: always up from a station below it (one pass
// with both flags), never from the far side of the earth.
TEST(PassSearchTest, GeostationaryIsAlwaysUpOrNeverUp) {
    const SecularPropagator model(test_orbits::geostationary);
    const double from = utc({2026, 12, 22, 0, 0, 0}), to = from + 48.0 * 3600.0;

    // Where it stands over the earth at the start.
    const Station greenwich = test_orbits::station_at(test_orbits::equator_greenwich);
    SkyPoint start;
    ASSERT_EQ(SkyTrack(model, greenwich).at(from, start), ModelStatus::ok);
    const double west = start.look.sub_lon;  // degrees west, 0..360

    const Site below{"below it", 30.0, west > 180.0 ? west - 360.0 : west, 0.0};
    const Station near_site = test_orbits::station_at(below);
    const SkyTrack near_track(model, near_site);
    std::vector<Pass> found;
    ASSERT_EQ(find_passes(near_track, {from, to, 0.0}, found), ModelStatus::ok);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].rise_at_start);
    EXPECT_TRUE(found[0].set_at_end);
    EXPECT_EQ(found[0].rise.utc_s, from);
    EXPECT_EQ(found[0].set.utc_s, to);
    // Up all the time: the pass has no rise of its own.
    EXPECT_TRUE(std::isnan(found[0].own_rise_utc_s));
    expect_same_passes(found, dense_passes(near_track, from, to, 0.0), "geostationary below");

    const Site far{"the far side", -20.0, west > 180.0 ? west - 180.0 : west + 180.0, 0.0};
    const Station far_site = test_orbits::station_at(far);
    const SkyTrack far_track(model, far_site);
    found.clear();
    ASSERT_EQ(find_passes(far_track, {from, to, 0.0}, found), ModelStatus::ok);
    EXPECT_TRUE(found.empty());
    // Far away, the search skips ahead: a few hundred evaluations for two days.
    EXPECT_LT(far_track.evaluations(), 1000);
    EXPECT_TRUE(dense_passes(far_track, from, to, 0.0).empty());
}

// A model failure ends the search for that satellite: the passes that set
// before it stand, the one under way is dropped, nothing after it is made up.
TEST(PassSearchTest, AModelFailureKeepsThePassesBeforeIt) {
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    // A negative decay runs the mean motion down to 0: 15.5 rev/day less
    // 2 * 0.25 rev/day^2 per day is 0 at 31 days after the epoch.
    ElementSet set = test_orbits::iss_like;
    set.decay = -0.25;
    const SecularPropagator model(set);
    const SkyTrack track(model, site);
    const double epoch = year_start_utc_s(set.epoch_year) + set.epoch_day * 86400.0;
    const double zero = epoch + 31.0 * 86400.0;
    const double from = zero - 4.0 * 86400.0;

    std::vector<ReferencePass> expected = dense_passes(track, from, zero - 1.0, 0.0);
    if (!expected.empty() && expected.back().set_at_end) expected.pop_back();
    ASSERT_FALSE(expected.empty());

    std::vector<Pass> found;
    EXPECT_EQ(find_passes(track, {from, zero + 86400.0, 0.0}, found),
              ModelStatus::mean_motion_not_positive);
    expect_same_passes(found, expected, "before the failure");
}

TEST(PassSearchTest, UtcSecondsFollowTheCalendar) {
    // Every day from 1970 to 2099 at a time of day that changes with it,
    // against the C library's calendar.
    for (std::int64_t day = 0; day < 47482; day += 1) {
        const std::int64_t t = day * 86400 + (day * 7919) % 86400;
        const Civil c = coretest::utc_civil(t);
        ASSERT_EQ(utc_seconds_of(c.year, c.month, c.day, c.hour, c.minute, c.second),
                  static_cast<double>(t));
        const DateTime u = utc_fields_of(static_cast<double>(t) + 0.75);
        ASSERT_EQ((Civil{u.year, u.month, u.day, u.hour, u.minute, u.second}), c);
    }
    // Jan 0.0 of 2026 is 31 December 2025, 0h UT; of 1988, 31 December 1987.
    EXPECT_EQ(year_start_utc_s(126), utc({2025, 12, 31, 0, 0, 0}));
    EXPECT_EQ(year_start_utc_s(88), utc({1987, 12, 31, 0, 0, 0}));
}

}  // namespace

namespace {

// The search's work grows at most linearly with the period, whatever the
// orbit: for orbits at the edges of what a set may be (skimming the
// surface, near parabolic, the slowest, up all the time), ten times the
// period costs at most twelve times the orbit model evaluations. (An
// orbit through the earth once cost the square of the period; such a set
// is left out of every list now.)
TEST(PassSearchTest, EvaluationsGrowLinearlyWithThePeriodOnDegenerateOrbits) {
    using test_orbits::make_set;
    const struct {
        const char* what;
        ElementSet set;
        double horizon_deg;
    } orbits[] = {
        // a = 6,392 km: perigee 6 km above the equator.
        {"skimming, 17 rev/day",
         make_set("SKIM", 126, 355.5, 51.6, 10.0, 0.001, 60.0, 300.0, 17.0, 0.0, 100.0), 0.0},
        // a = 149,600 km: perigee 7,480 km from the centre.
        {"near parabolic, e 0.95",
         make_set("NEARPARAB", 126, 355.5, 63.4, 10.0, 0.95, 270.0, 10.0, 0.15, 0.0, 100.0), 0.0},
        {"the slowest, 0.01 rev/day, e 0.9",
         make_set("SLOW", 126, 355.5, 30.0, 10.0, 0.9, 90.0, 180.0, 0.01, 0.0, 1.0), 0.0},
        {"up all the time", test_orbits::geostationary, -90.0},
        {"a twelve-hour orbit low on the horizon", test_orbits::twelve_hour, 5.0},
    };
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    const double from = utc({2026, 12, 22, 0, 0, 0});
    for (const auto& c : orbits) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(perigee_inside_earth(c.set));
        long evaluations[2] = {0, 0};
        const double hours[2] = {24.0, 240.0};
        for (int k = 0; k < 2; ++k) {
            const SecularPropagator model(c.set);
            const SkyTrack track(model, site);
            std::vector<Pass> found;
            find_passes(track, {from, from + hours[k] * 3600.0, c.horizon_deg}, found);
            evaluations[k] = track.evaluations();
        }
        EXPECT_GT(evaluations[0], 0);
        EXPECT_LE(evaluations[1], 12 * evaluations[0])
            << evaluations[0] << " then " << evaluations[1];
    }
}

}  // namespace

namespace {

// A pass cut by the start or the end of the period culminates at the
// highest point of its part inside the period: its own culmination when
// that lies inside, else the edge it falls away from. Each case takes a
// high pass listed whole and cuts it with an edge a little before, at and
// a little after its culmination, on a low orbit and on a twelve-hour one,
// on both models; the cut pass is held against the whole one and against a
// dense sampling of the cut period.
TEST(PassSearchTest, ACutPassCulminatesAtTheHighestPointInsideThePeriod) {
    using test_orbits::make_set;
    ElementSet leo = test_orbits::iss_like;
    leo.has_drag_term = true;
    leo.drag_term = 0.0002;
    // A navigation orbit: 2 rev/day, nearly round, passes of hours.
    ElementSet meo =
        make_set("MEO", 126, 355.0, 55.0, 40.0, 0.004, 30.0, 100.0, 2.0057, 0.0, 500.0);
    meo.has_drag_term = true;
    const struct {
        const char* what;
        ElementSet set;
        double scale_s;  // about one scan step of the orbit
        double hours;    // the whole day searched for its highest pass
    } orbits[] = {{"low orbit", leo, 90.0, 24.0}, {"twelve-hour orbit", meo, 700.0, 48.0}};
    // Where the edge stands from the culmination, in scale_s; the pass is
    // cut at the start (the period starts there) and at the end (it ends
    // there).
    const double offsets[] = {-1.5, -0.6, -0.25, -0.1, 0.0, 0.1, 0.25, 0.6, 1.5};
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    const double day = utc({2026, 12, 22, 0, 0, 0});
    int cut_inside = 0, cut_at_edge = 0;
    for (const auto& o : orbits) {
        for (const OrbitModel which : {OrbitModel::secular, OrbitModel::sgp4}) {
            SCOPED_TRACE(std::string(o.what) +
                         (which == OrbitModel::sgp4 ? ", SGP4" : ", secular"));
            ModelStatus status = ModelStatus::ok;
            const auto model = make_propagator(which, o.set, status);
            ASSERT_NE(model, nullptr);
            const SkyTrack track(*model, site);
            std::vector<Pass> whole_day;
            ASSERT_EQ(find_passes(track, {day, day + o.hours * 3600.0, 0.0}, whole_day),
                      ModelStatus::ok);
            const auto highest = std::max_element(
                whole_day.begin(), whole_day.end(), [](const Pass& a, const Pass& b) {
                    return a.culmination.look.elevation < b.culmination.look.elevation;
                });
            ASSERT_NE(highest, whole_day.end());
            ASSERT_FALSE(highest->rise_at_start || highest->set_at_end);
            const Pass whole = *highest;
            ASSERT_GT(whole.culmination.look.elevation, 20.0);
            const double top = whole.culmination.utc_s;
            const double before = whole.rise.utc_s - 600.0, after = whole.set.utc_s + 600.0;
            for (const double offset : offsets) {
                const double edge = offset == 0.0 ? top : std::round(top + offset * o.scale_s);
                for (const bool at_start : {true, false}) {
                    SCOPED_TRACE(std::string(at_start ? "start" : "end") + " at " +
                                 std::to_string(offset) + " steps from the culmination");
                    const double from = at_start ? edge : before;
                    const double to = at_start ? after : edge;
                    std::vector<Pass> found;
                    ASSERT_EQ(find_passes(track, {from, to, 0.0}, found), ModelStatus::ok);
                    ASSERT_FALSE(found.empty());
                    const Pass& cut = at_start ? found.front() : found.back();
                    ASSERT_EQ(at_start ? cut.rise_at_start : cut.set_at_end, true);
                    if (top >= from && top <= to) {
                        ++cut_inside;
                        EXPECT_NEAR(cut.culmination.utc_s, top, culmination_tolerance_s);
                        EXPECT_NEAR(cut.culmination.look.elevation,
                                    whole.culmination.look.elevation, 1e-4);
                    } else {
                        // Past its culmination: the elevation falls away from
                        // the edge, which is the highest point inside.
                        ++cut_at_edge;
                        SkyPoint at_edge;
                        ASSERT_EQ(track.at(edge, at_edge), ModelStatus::ok);
                        EXPECT_NEAR(cut.culmination.utc_s, edge, 0.05);
                        EXPECT_NEAR(cut.culmination.look.elevation, at_edge.look.elevation, 1e-3);
                        EXPECT_LT(cut.culmination.look.elevation, whole.culmination.look.elevation);
                    }
                    // Its own rise is the whole pass's, found before the
                    // period when the period cuts it there, to the second.
                    EXPECT_NEAR(cut.own_rise_utc_s, whole.rise.utc_s, 0.05);
                    EXPECT_EQ(rise_second(track, cut.own_rise_utc_s, 0.0),
                              rise_second(track, whole.rise.utc_s, 0.0));
                    const std::vector<ReferencePass> dense = dense_passes(track, from, to, 0.0);
                    ASSERT_FALSE(dense.empty());
                    const ReferencePass& r = at_start ? dense.front() : dense.back();
                    EXPECT_NEAR(cut.culmination.utc_s, r.culmination, culmination_tolerance_s);
                    EXPECT_NEAR(cut.culmination.look.elevation, r.max_elevation,
                                max_elevation_tolerance_deg);
                }
            }
        }
    }
    EXPECT_GT(cut_inside, 0);
    EXPECT_GT(cut_at_edge, 0);
}

}  // namespace
