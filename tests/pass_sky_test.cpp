// Passes in sunlight and behind the terrain: the span finder on functions
// whose roots are known, the light of every pass of a table of seasons and
// stations against a dense sampling that uses the shadow cones' own
// geometry, and the horizon mask's cases (a wall that hides a rise, a dip
// behind a tree, a mask above the culmination) against a dense sampling of
// elevation and mask.
#include "passes/pass_sky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core_test_support.h"
#include "horizon/horizon_mask.h"
#include "orbit/model.h"
#include "passes/pass_search.h"
#include "passes/plan.h"
#include "sun/shadow.h"
#include "sun/sun.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;

constexpr double kPi = 3.14159265358979323846;

class PassSky : public coretest::CoreTest {};

// Each function goes through both finders, which must agree on the spans in time order. A span is
// cut at the ends of the window: the sine is positive from 0 to 100 and from 200 to 300, then
// negative until 350, so no third span opens.
TEST(PositiveSpans, FindsEveryCrossingOfKnownFunctions) {
    struct Case {
        const char* what;
        std::function<double(double)> g;
        double from, to, step;
        std::vector<TimeSpan> expected;
    };
    // The short cases have roots that the signs at the scan points alone would miss. For the dip,
    // |t - 51| - 2 is 9 at t = 40 and 7 at t = 60, yet negative from 49 to 53. In the case that
    // ends at 100 with a step of 30, the step does not divide the window, and the crossing at 99
    // lies in the remainder.
    const Case cases[] = {
        {"a sine, roots at whole multiples of 100",
         [](double t) { return std::sin(kPi * t / 100.0); },
         0.0,
         350.0,
         20.0,
         {{0.0, 100.0}, {200.0, 300.0}}},
        {"always above", [](double) { return 1.0; }, 10.0, 50.0, 5.0, {{10.0, 50.0}}},
        {"never above", [](double) { return -1.0; }, 10.0, 50.0, 5.0, {}},
        {"zero is not above", [](double) { return 0.0; }, 10.0, 50.0, 5.0, {}},
        // A dip of 4 s between scan points 20 s apart, and a touch above.
        {"a short dip",
         [](double t) { return std::fabs(t - 51.0) - 2.0; },
         0.0,
         100.0,
         20.0,
         {{0.0, 49.0}, {53.0, 100.0}}},
        {"a short bump",
         [](double t) { return 1.5 - std::fabs(t - 133.0); },
         0.0,
         200.0,
         20.0,
         {{131.5, 134.5}}},
        {"a bump at the very end",
         [](double t) { return t - 99.0; },
         0.0,
         100.0,
         30.0,
         {{99.0, 100.0}}},
        {"a dip inside the first step",
         [](double t) { return std::fabs(t - 3.0) - 1.0; },
         0.0,
         60.0,
         20.0,
         {{0.0, 2.0}, {4.0, 60.0}}},
    };
    for (const Case& c : cases) {
        // The scan with its extrema, and the walk of certified steps (every
        // function here changes by at most 1 a second).
        for (const std::vector<TimeSpan>& spans :
             {positive_spans(c.g, c.from, c.to, c.step), certified_spans(c.g, c.from, c.to, 1.0)}) {
            // The counts must match before the loop below indexes both lists, so a mismatch ends
            // the test here.
            ASSERT_EQ(spans.size(), c.expected.size()) << c.what;
            for (std::size_t k = 0; k < spans.size(); ++k) {
                EXPECT_NEAR(spans[k].from_utc_s, c.expected[k].from_utc_s, 0.001) << c.what;
                EXPECT_NEAR(spans[k].to_utc_s, c.expected[k].to_utc_s, 0.001) << c.what;
            }
        }
    }
    // A walk far from 0 takes few points: |g| / rate a step.
    int calls = 0;
    // The function counts its own calls. Steps of |g| / rate from 0 land on 1000, 3000 and 7000,
    // since g there is 2000, 4000 and 8000, and the next step passes the end at 10000. With both
    // ends that makes the five calls allowed below.
    const auto far = [&](double t) {
        ++calls;
        return 1000.0 + t;
    };
    EXPECT_EQ(certified_spans(far, 0.0, 10000.0, 1.0).size(), 1u);
    EXPECT_LE(calls, 5);
}

// Whether a satellite is lit, from the umbra cone's apex and half-angle
// (a formulation apart from the disks that the program compares).
bool lit_by_cone(const Vector3& sat, const Vector3& sun) {
    const double d = std::sqrt(sun.x_km * sun.x_km + sun.y_km * sun.y_km + sun.z_km * sun.z_km);
    const double ux = sun.x_km / d, uy = sun.y_km / d, uz = sun.z_km / d;
    // The distance along the axis from the earth's centre away from the Sun, the negated dot
    // product with the unit vector to the Sun. At 0 or less the satellite is level with the centre
    // or on the sunward side, where the umbra cannot reach it.
    const double x = -(sat.x_km * ux + sat.y_km * uy + sat.z_km * uz);  // behind the earth
    if (x <= 0.0) return true;
    const double r2 = sat.x_km * sat.x_km + sat.y_km * sat.y_km + sat.z_km * sat.z_km;
    // The distance from the shadow axis, by Pythagoras. Close to the axis, rounding can make r2 -
    // x * x slightly negative, and fmax keeps the square root from returning NaN.
    const double rho = std::sqrt(std::fmax(0.0, r2 - x * x));
    // The umbra cone touches both the Sun and the earth, so the sine of its half-angle is the
    // difference of the radii over the distance between the centres. The apex then lies the
    // earth's radius over that sine behind the centre, over a million kilometres away.
    const double sin_a = (sun_radius_km - shadow_earth_radius_km) / d;
    const double apex = shadow_earth_radius_km / sin_a;
    // The cone's radius at x is (apex - x) times the tangent of the half-angle. Past the apex it
    // is negative, so the satellite counts as lit there. A satellite in the penumbra also counts
    // as lit.
    return rho > (apex - x) * sin_a / std::sqrt(1.0 - sin_a * sin_a);
}

struct Season {
    const char* what;
    test_orbits::Site site;
    vistrak::ElementSet set;
    coretest::Civil from;
    double hours;
    // Selects extra checks for stations where the Sun's height settles the answer for every pass;
    // any adds none.
    enum Sky { any, never_dark, always_dark } sky;
    // Only true is checked, over all passes of the season together; false demands nothing, not
    // even that there be no crossings.
    bool crossings;  // some pass enters or leaves the shadow
};

// Changes its own copy, so the shared orbits stay as they are. The day counts from 1 on 1 January:
// 79.0 is 20 March and 172.0 is 21 June, which puts the epoch at the start of the season's window.
ElementSet at_day(ElementSet set, double day) {
    set.epoch_day = day;
    return set;
}

// Longitudes are in degrees west, so these eastern stations, Svalbard and Hobart, have negative
// ones.
constexpr test_orbits::Site svalbard{"Svalbard", 78.2232, -15.6267, 20.0};
constexpr test_orbits::Site w1aw{"W1AW", 41.7147, 72.7272, 50.0};
constexpr test_orbits::Site hobart{"Hobart", -42.88, -147.33, 50.0};

TEST_F(PassSky, SunlightOfEveryPassAgreesWithADenseSampling) {
    using test_orbits::iss_like;
    using test_orbits::sun_synchronous;
    const Season seasons[] = {
        {"March equinox, W1AW",
         w1aw,
         at_day(iss_like, 79.0),
         {2026, 3, 20, 0, 0, 0},
         48.0,
         Season::any,
         true},
        {"June solstice, W1AW",
         w1aw,
         at_day(iss_like, 172.0),
         {2026, 6, 21, 0, 0, 0},
         48.0,
         Season::any,
         true},
        {"September equinox, Hobart",
         hobart,
         at_day(iss_like, 265.0),
         {2026, 9, 22, 0, 0, 0},
         48.0,
         Season::any,
         true},
        {"December solstice, Cambridge",
         test_orbits::cambridge,
         at_day(iss_like, 355.0),
         {2026, 12, 21, 0, 0, 0},
         48.0,
         Season::any,
         true},
        {"summer at Svalbard: never dark",
         svalbard,
         at_day(sun_synchronous, 172.0),
         {2026, 6, 21, 0, 0, 0},
         24.0,
         Season::never_dark,
         false},
        {"winter at Svalbard: always dark",
         svalbard,
         at_day(sun_synchronous, 355.0),
         {2026, 12, 21, 0, 0, 0},
         24.0,
         Season::always_dark,
         true},
    };
    for (const Season& season : seasons) {
        SCOPED_TRACE(season.what);
        const Station site = test_orbits::station_at(season.site);
        PassPeriod period;
        period.from_utc_s = static_cast<double>(coretest::utc_seconds(season.from));
        period.to_utc_s = period.from_utc_s + season.hours * 3600.0;
        // The plan searches the passes and works out their light; the test then samples the plan's
        // own track, so both sides see the satellite in the same places and differ only in how
        // they judge the light.
        const PassPlan plan = plan_passes(site, {{1, season.set}}, period, OrbitModel::secular);
        ASSERT_EQ(plan.satellites.size(), 1u);
        const SatellitePasses& sat = *plan.satellites[0];
        // A season with too few passes would let the loop below succeed without testing much.
        ASSERT_GE(sat.passes.size(), 4u);
        int crossings = 0;
        for (const Pass& p : sat.passes) {
            const double rise = p.rise.utc_s, set = p.set.utc_s;
            const auto lit = [&](double t) {
                SkyPoint s;
                EXPECT_EQ(sat.track->at(t, s), ModelStatus::ok);
                // Both vectors are earth-fixed and taken at the same t, as the dot product in the
                // cone test needs.
                return lit_by_cone(s.look.earth_fixed, sun_earth_fixed_km(t));
            };
            // Darkness depends on the station and the time alone, not on the satellite; a pass is
            // visible when it is both sunlit and dark.
            const auto dark = [&](double t) {
                return sun_elevation_deg(site, t) < default_twilight_deg;
            };
            // The dense flips of sunlight, every half second.
            std::vector<double> flips;
            double visible_s = 0.0, listed_s = 0.0;
            // Starts from the state at the rise, so a satellite already in shadow when it rises
            // does not count as a crossing.
            bool before = lit(rise);
            for (double t = rise + 0.5; t < set; t += 0.5) {
                const bool now = lit(t);
                // The change happened somewhere in the last half second, so its middle is at most
                // 0.25 s off. A flip seen at t = 10.0 is recorded as 9.75.
                if (now != before) flips.push_back(t - 0.25);
                before = now;
                // Each sample that is sunlit and dark stands for half a second, so the sum can be
                // off by a fraction of a second at each edge, which the 2 s tolerance below allows
                // for.
                if (now && dark(t)) visible_s += 0.5;
            }
            for (const TimeSpan& s : p.light.visible) listed_s += s.to_utc_s - s.from_utc_s;
            // The dense flips do not record their direction, so entries and exits are merged and
            // sorted by time to pair them one to one.
            std::vector<double> found = p.light.enters_shadow;
            found.insert(found.end(), p.light.leaves_shadow.begin(), p.light.leaves_shadow.end());
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found.size(), flips.size()) << "pass rising " << rise;
            for (std::size_t k = 0; k < flips.size(); ++k) EXPECT_NEAR(found[k], flips[k], 0.5);
            crossings += static_cast<int>(flips.size());
            // Sunlit at the three moments (a moment on an edge is left alone).
            const auto near_flip = [&](double t) {
                // Within a second of a flip the two methods may rightly disagree about a single
                // moment, so such moments are not compared.
                for (double f : flips)
                    if (std::fabs(f - t) < 1.0) return true;
                return false;
            };
            if (!near_flip(rise)) {
                EXPECT_EQ(p.light.sunlit_rise, lit(rise));
            }
            if (!near_flip(p.culmination.utc_s)) {
                EXPECT_EQ(p.light.sunlit_culmination, lit(p.culmination.utc_s));
            }
            if (!near_flip(set)) {
                EXPECT_EQ(p.light.sunlit_set, lit(set));
            }
            EXPECT_NEAR(listed_s, visible_s, 2.0) << "pass rising " << rise;
            // The same function at the same moment, so only rounding may separate the two values.
            EXPECT_NEAR(p.light.sun_elevation_culmination,
                        sun_elevation_deg(site, p.culmination.utc_s), 1e-9);
            // The midsummer Sun at 78.2 N stays above 90 - 78.2 - ... the
            // solstice's 23.44 - 11.78 = 11.66 degrees; at midwinter below
            // -11.66.
            if (season.sky == Season::never_dark) {
                // The satellite may well be sunlit, but without a dark sky nothing may be listed
                // as visible.
                EXPECT_TRUE(p.light.visible.empty());
                EXPECT_GT(p.light.sun_elevation_culmination, 11.5);
            }
            if (season.sky == Season::always_dark) {
                // With the sky dark throughout, the visible time must equal the sunlit time,
                // summed here without asking about darkness.
                EXPECT_LT(p.light.sun_elevation_culmination, -11.5);
                double sunlit_s = 0.0;
                for (double t = rise + 0.5; t < set; t += 0.5) sunlit_s += lit(t) ? 0.5 : 0.0;
                EXPECT_NEAR(listed_s, sunlit_s, 2.0);
            }
        }
        if (season.crossings) {
            EXPECT_GT(crossings, 0);
        }
    }
}

// A pass of the sun-synchronous orbit over Cambridge that rises in the
// north and sets in the south, high enough to climb over the masks below.
struct Chosen {
    // Members are destroyed in reverse order, so the track goes before the model it was built
    // from. The model sits behind a pointer and keeps its address when the struct is moved.
    Station site;
    std::unique_ptr<OrbitPropagator> model;
    std::unique_ptr<SkyTrack> track;
    Pass pass;
};

// Takes the first match in three days. The culmination above 40 degrees leaves the pass well clear
// of the 25 degree wall in the cases below.
Chosen north_to_south_pass() {
    Chosen c;
    c.site = test_orbits::station_at(test_orbits::cambridge);
    ModelStatus status = ModelStatus::ok;
    c.model = make_propagator(OrbitModel::secular, test_orbits::sun_synchronous, status);
    c.track = std::make_unique<SkyTrack>(*c.model, c.site);
    const double from = static_cast<double>(coretest::utc_seconds({2026, 12, 16, 0, 0, 0}));
    std::vector<Pass> found;
    EXPECT_EQ(find_passes(*c.track, {from, from + 3.0 * 86400.0, 0.0}, found), ModelStatus::ok);
    for (const Pass& p : found) {
        const double a = p.rise.look.azimuth, b = p.set.look.azimuth;
        // Azimuth wraps at north, so the northern sector needs an "or": 350 and 20 both qualify.
        // The southern sector is a plain range.
        if ((a > 330.0 || a < 30.0) && b > 150.0 && b < 210.0 &&
            p.culmination.look.elevation > 40.0) {
            c.pass = p;
            return c;
        }
    }
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // the function still returns.
    ADD_FAILURE() << "no pass from north to south";
    return c;
}

// Degrees above the mask at t, positive when in view. The mask is read at the satellite's own
// azimuth, so the height to clear changes along the path.
double over_mask(const SkyTrack& track, const HorizonMask& mask, double t) {
    SkyPoint p;
    EXPECT_EQ(track.at(t, p), ModelStatus::ok);
    return p.look.elevation - mask.elevation_at(p.look.azimuth);
}

// The spans above the mask, from samples every 0.1 s.
std::vector<TimeSpan> dense_spans(const SkyTrack& track, const HorizonMask& mask, double from,
                                  double to) {
    std::vector<TimeSpan> spans;
    // A satellite already in view at the start opens its span at from, and one still in view at
    // the end is closed at to. A path that never clears the mask gives an empty list.
    bool up = over_mask(track, mask, from) > 0.0;
    double start = from;
    for (double t = from + 0.1; t <= to; t += 0.1) {
        const bool now = over_mask(track, mask, t) > 0.0;
        // Half a sample back, so a crossing is at most 0.05 s off, inside the 0.1 s tolerance of
        // the comparisons.
        if (now && !up) start = t - 0.05;
        if (!now && up) spans.push_back({start, t - 0.05});
        up = now;
    }
    if (up) spans.push_back({start, to});
    return spans;
}

HorizonMask mask_of(std::vector<MaskPoint> points) { return HorizonMask(std::move(points)); }

TEST_F(PassSky, HorizonMaskCases) {
    const Chosen c = north_to_south_pass();
    ASSERT_NE(c.track, nullptr);
    const Pass& flat = c.pass;
    // Where the pass stands two thirds of the way from culmination to set.
    SkyPoint down;
    ASSERT_EQ(
        c.track->at(flat.culmination.utc_s + 0.6 * (flat.set.utc_s - flat.culmination.utc_s), down),
        ModelStatus::ok);
    // The tree stands on the satellite's own azimuth at that moment and 10 degrees higher, so the
    // path must run behind it on the way down.
    const double tree_az = down.look.azimuth, tree_el = down.look.elevation + 10.0;

    struct Case {
        const char* what;
        HorizonMask mask;
        std::size_t spans;  // 0: no pass
        bool rise_moves, set_moves;
    };
    // The wall's points run from 290 through north to 70, so this case also needs the mask to wrap
    // at 360. The pass sets between 150 and 210, clear of it.
    const Case cases[] = {
        {"a wall to the north hides the rise, not the set",
         mask_of({{290.0, 0.0}, {300.0, 25.0}, {60.0, 25.0}, {70.0, 0.0}}), 1, true, false},
        {"a tree it dips behind and comes out of: one pass, one gap",
         mask_of({{tree_az - 6.0, 0.0},
                  {tree_az - 4.0, tree_el},
                  {tree_az + 4.0, tree_el},
                  {tree_az + 6.0, 0.0}}),
         2, false, false},
        {"a mask above the culmination: no pass",
         mask_of({{0.0, flat.culmination.look.elevation + 1.0},
                  {180.0, flat.culmination.look.elevation + 1.0}}),
         0, false, false},
        {"a mask below the flat horizon: an earlier rise, a later set",
         mask_of({{0.0, -2.0}, {180.0, -2.0}}), 1, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Pass> found;
        // The search horizon comes from the mask because shaping works on the pass it is given:
        // with a mask at -2 degrees, a search at 0 would begin too late to contain the earlier
        // rise.
        const double horizon = search_horizon_deg(k.mask, 0.0);
        // Fifteen minutes on each side leave room for a rise or set that moves outwards, while the
        // window must still hold just one pass.
        const double from = flat.rise.utc_s - 900.0, to = flat.set.utc_s + 900.0;
        ASSERT_EQ(find_passes(*c.track, {from, to, horizon}, found), ModelStatus::ok);
        ASSERT_EQ(found.size(), 1u);
        Pass shaped;
        // Returns false when the satellite never clears the mask; the shaped pass is not read in
        // that case.
        const bool kept = shape_pass(*c.track, found[0], k.mask, 0.0, shaped);
        const std::vector<TimeSpan> dense =
            dense_spans(*c.track, k.mask, found[0].rise.utc_s, found[0].set.utc_s);
        ASSERT_EQ(dense.size(), k.spans);
        if (k.spans == 0) {
            EXPECT_FALSE(kept);
            continue;
        }
        ASSERT_TRUE(kept);
        EXPECT_NEAR(shaped.rise.utc_s, dense.front().from_utc_s, 0.1);
        EXPECT_NEAR(shaped.set.utc_s, dense.back().to_utc_s, 0.1);
        // Spans in view are separated by gaps, so n spans leave n - 1: the tree gives two spans
        // and one gap. Gap g runs from the end of span g to the start of span g + 1.
        ASSERT_EQ(shaped.behind_mask.size(), k.spans - 1);
        for (std::size_t g = 0; g + 1 < k.spans; ++g) {
            EXPECT_NEAR(shaped.behind_mask[g].from_utc_s, dense[g].to_utc_s, 0.1);
            EXPECT_NEAR(shaped.behind_mask[g].to_utc_s, dense[g + 1].from_utc_s, 0.1);
        }
        // Compares two truth values, so a rise that moves when it should not fails just as one
        // that stays when it should move.
        EXPECT_EQ(std::fabs(shaped.rise.utc_s - flat.rise.utc_s) > 1.0, k.rise_moves);
        EXPECT_EQ(std::fabs(shaped.set.utc_s - flat.set.utc_s) > 1.0, k.set_moves);
        // The flat horizon's crossings stay those of the flat search.
        ASSERT_TRUE(shaped.above_flat_horizon);
        EXPECT_NEAR(shaped.flat_rise.utc_s, flat.rise.utc_s, 0.05);
        EXPECT_NEAR(shaped.flat_set.utc_s, flat.set.utc_s, 0.05);
        // The culmination is the highest point between rise and set.
        EXPECT_GE(shaped.culmination.utc_s, shaped.rise.utc_s);
        EXPECT_LE(shaped.culmination.utc_s, shaped.set.utc_s);
        // No mask that keeps the pass covers its top, so the highest point must be the one of the
        // flat search.
        EXPECT_NEAR(shaped.culmination.look.elevation, flat.culmination.look.elevation, 0.001);
        // Visible only while in view: no visible time behind the mask.
        Pass lit = shaped;
        // Works on a copy that already carries the gaps. Cases without a gap have nothing to
        // compare, so the tree is the case that tests this.
        light_pass(*c.track, default_twilight_deg, lit);
        for (const TimeSpan& v : lit.light.visible)
            for (const TimeSpan& gap : shaped.behind_mask)
                EXPECT_TRUE(v.to_utc_s <= gap.from_utc_s || v.from_utc_s >= gap.to_utc_s);
    }
}

// The spans over the mask from the corners of the mask and points 20 s
// apart (mask_spans) against the same spans from points every 2 s
// (positive_spans), which it stands in for, and against samples every
// 0.1 s: on a house and a tree, a ridge of spikes, a mask of a point every
// 0.1 degree and one below the horizon, for every pass of two days of a
// low orbit and of a sun-synchronous one. Every span of the samples longer
// than a second is there and no span is made up; where the points every
// 2 s see the same spans, the crossings are theirs, bit for bit where the
// points show them between two points of opposite sides.
TEST_F(PassSky, MaskSpansFromTheMasksCornersAgreeWithADenseScan) {
    std::vector<MaskPoint> ridge, fine;
    const double ridge_heights[] = {0, 2, 30, 0, 5, 45, 15, 0, 2, 0, 30, 5};
    for (int k = 0; k < 36; ++k) ridge.push_back({k * 10.0 + (k % 3) * 1.5, ridge_heights[k % 12]});
    for (int k = 0; k < 3600; ++k)
        fine.push_back({k * 0.1, 5.0 + 4.0 * std::sin(k * 0.1 * full_pi / 7.0) +
                                     3.0 * std::sin(k * 0.1 * full_pi / 1.3)});
    const struct {
        const char* what;
        HorizonMask mask;
    } masks[] = {
        {"a house and a tree", mask_of({{280, 0},
                                        {290, 25},
                                        {330, 25},
                                        {340, 0},
                                        {111, 0},
                                        {112.5, 45},
                                        {116, 45},
                                        {117.5, 0}})},
        {"a ridge of spikes", mask_of(ridge)},
        {"a point every 0.1 degree", mask_of(fine)},
        {"below the horizon in parts",
         mask_of({{0, -2}, {90, 3}, {91, 20}, {93, -1}, {180, 5}, {270, -3}})},
    };
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    const double from = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 0, 0, 0}));
    int spans_seen = 0, same_crossings = 0, crossings = 0;
    for (const ElementSet& set : {test_orbits::iss_like, test_orbits::sun_synchronous}) {
        const SecularPropagator model(set);
        const SkyTrack track(model, site);
        for (const auto& m : masks) {
            SCOPED_TRACE(std::string(set.name) + ", " + m.what);
            std::vector<Pass> found;
            ASSERT_EQ(
                find_passes(track, {from, from + 2.0 * 86400.0, search_horizon_deg(m.mask, 0.0)},
                            found),
                ModelStatus::ok);
            ASSERT_GE(found.size(), 4u);
            for (const Pass& p : found) {
                const double a = p.rise.utc_s, b = p.set.utc_s;
                const std::vector<TimeSpan> fast = mask_spans(track, m.mask, a, b);
                const std::vector<TimeSpan> grid = positive_spans(
                    [&](double t) { return over_mask(track, m.mask, t); }, a, b, 2.0);
                const std::vector<TimeSpan> dense = dense_spans(track, m.mask, a, b);
                // Every span of the samples longer than a second is one of
                // them, its ends within the samples' step.
                for (const TimeSpan& d : dense) {
                    if (d.to_utc_s - d.from_utc_s < 1.0) continue;
                    ++spans_seen;
                    const auto hit = std::find_if(fast.begin(), fast.end(), [&](const TimeSpan& f) {
                        return std::fabs(f.from_utc_s - d.from_utc_s) < 0.1 &&
                               std::fabs(f.to_utc_s - d.to_utc_s) < 0.1;
                    });
                    EXPECT_NE(hit, fast.end()) << "a span of the samples from " << d.from_utc_s - a
                                               << " s to " << d.to_utc_s - a << " s is lost";
                }
                // None made up: each holds a point the samples see over the mask.
                for (const TimeSpan& f : fast)
                    EXPECT_GT(over_mask(track, m.mask, 0.5 * (f.from_utc_s + f.to_utc_s)), -1e-6)
                        << f.from_utc_s - a;
                // The crossings of the points every 2 s, where they agree.
                if (grid.size() == fast.size()) {
                    for (std::size_t k = 0; k < grid.size(); ++k) {
                        EXPECT_NEAR(fast[k].from_utc_s, grid[k].from_utc_s, 0.005);
                        EXPECT_NEAR(fast[k].to_utc_s, grid[k].to_utc_s, 0.005);
                        same_crossings += (fast[k].from_utc_s == grid[k].from_utc_s) +
                                          (fast[k].to_utc_s == grid[k].to_utc_s);
                        ++crossings;
                    }
                }
            }
        }
    }
    std::printf(
        "mask spans: %d of the samples found; %d of %d crossings bit for bit those "
        "of the points every 2 s\n",
        spans_seen, same_crossings, 2 * crossings);
    EXPECT_GT(spans_seen, 100);
    // Those found between two points of opposite sides (most of them).
    EXPECT_GT(same_crossings, crossings);
}

// The spans over the mask from the walk of certified steps against the
// same spans from the grid's points every 2 s (positive_spans), which it
// stands in for: the same crossings, bit for bit, on passes and masks made
// to put a crossing where a step could jump over one. A pass grazing a peak
// just under its culmination and just over it, one that dips behind a tree
// mid-pass, a wall whose edge stands at north (0 and 360 degrees), a pass
// through the zenith under a ridge, a mast it passes behind just after the
// zenith, where the azimuth turns fastest, and the long passes of a navigation
// orbit and of a twelve-hour one under a house and a tree.
TEST_F(PassSky, MaskSpansOfCertifiedStepsAreThoseOfTheGrid) {
    const Chosen c = north_to_south_pass();
    ASSERT_NE(c.track, nullptr);
    const Pass& flat = c.pass;
    SkyPoint mid;
    ASSERT_EQ(
        c.track->at(flat.culmination.utc_s + 0.6 * (flat.set.utc_s - flat.culmination.utc_s), mid),
        ModelStatus::ok);
    const double top_az = flat.culmination.look.azimuth, top_el = flat.culmination.look.elevation;

    // A station under the orbit of the ISS-like set at a moment: the pass
    // then goes through its zenith.
    const double t0 = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 3, 0, 0}));
    const SecularPropagator iss(test_orbits::iss_like);
    SkyPoint below;
    {
        const SkyTrack from_cambridge(iss, c.site);
        ASSERT_EQ(from_cambridge.at(t0, below), ModelStatus::ok);
    }
    const test_orbits::Site under{"under the orbit", below.look.sub_lat, below.look.sub_lon, 0.0};
    const Station zenith_site = test_orbits::station_at(under);
    const SkyTrack zenith_track(iss, zenith_site);
    std::vector<Pass> overhead;
    ASSERT_EQ(find_passes(zenith_track, {t0 - 900.0, t0 + 900.0, 0.0}, overhead), ModelStatus::ok);
    ASSERT_EQ(overhead.size(), 1u);
    EXPECT_GT(overhead[0].culmination.look.elevation, 89.0);
    // Where it stands high after the zenith, its azimuth still turning fast.
    SkyPoint high;
    ASSERT_EQ(zenith_track.at(overhead[0].culmination.utc_s + 4.0, high), ModelStatus::ok);
    ASSERT_GT(high.look.elevation, 80.0);

    const SecularPropagator navigation(test_orbits::make_set("NAV", 126, 355.5, 55.5, 30.0, 0.005,
                                                             40.0, 300.0, 2.0057, 0.0, 900.0));
    const SecularPropagator twelve_hour(test_orbits::twelve_hour);
    // And under the navigation orbit: a slow pass through the zenith, and
    // a mast it passes behind at a high elevation, where the step is long
    // and the azimuth moves several times as far as the elevation.
    SkyPoint below_navigation;
    {
        const SkyTrack from_cambridge(navigation, c.site);
        ASSERT_EQ(from_cambridge.at(t0, below_navigation), ModelStatus::ok);
    }
    const test_orbits::Site under_navigation{"under the navigation orbit",
                                             below_navigation.look.sub_lat,
                                             below_navigation.look.sub_lon, 0.0};
    const Station navigation_zenith_site = test_orbits::station_at(under_navigation);
    const SkyTrack navigation_zenith(navigation, navigation_zenith_site);
    SkyPoint slow_high;
    ASSERT_EQ(navigation_zenith.at(t0 + 1200.0, slow_high), ModelStatus::ok);
    const Station cambridge = test_orbits::station_at(test_orbits::cambridge);
    const SkyTrack navigation_track(navigation, cambridge), twelve_track(twelve_hour, cambridge);
    const HorizonMask house_and_tree = mask_of(
        {{280, 0}, {290, 25}, {330, 25}, {340, 0}, {111, 0}, {112.5, 45}, {116, 45}, {117.5, 0}});
    const double day = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 0, 0, 0}));

    const struct Case {
        const char* what;
        const SkyTrack* track;
        HorizonMask mask;
        double from, to;              // where its passes are searched
        std::size_t fewest_spans;     // of a pass, 0: the mask may hide one
        std::size_t passes_at_least;  // searched
    } cases[] = {
        {"a peak just under the culmination", c.track.get(),
         mask_of({{top_az - 3.0, 0.0}, {top_az, top_el - 0.05}, {top_az + 3.0, 0.0}}),
         flat.rise.utc_s - 60.0, flat.set.utc_s + 60.0, 1, 1},
        {"a peak just over the culmination: a moment behind it", c.track.get(),
         mask_of({{top_az - 3.0, 0.0}, {top_az, top_el + 0.05}, {top_az + 3.0, 0.0}}),
         flat.rise.utc_s - 60.0, flat.set.utc_s + 60.0, 2, 1},
        {"a tree it dips behind mid-pass", c.track.get(),
         mask_of({{mid.look.azimuth - 5.0, 0.0},
                  {mid.look.azimuth - 3.0, mid.look.elevation + 8.0},
                  {mid.look.azimuth + 3.0, mid.look.elevation + 8.0},
                  {mid.look.azimuth + 5.0, 0.0}}),
         flat.rise.utc_s - 60.0, flat.set.utc_s + 60.0, 2, 1},
        {"a wall whose edge stands at north", c.track.get(),
         mask_of({{359.9, 0.0}, {0.0, 30.0}, {40.0, 30.0}, {41.0, 0.0}}), day - 86400.0 * 6.0,
         day - 86400.0 * 4.0, 0, 4},
        {"the same edge the other way round", c.track.get(),
         mask_of({{320.0, 0.0}, {321.0, 30.0}, {359.9, 30.0}, {0.0, 0.0}}), day - 86400.0 * 6.0,
         day - 86400.0 * 4.0, 0, 4},
        {"through the zenith under a ridge", &zenith_track,
         mask_of({{0.0, 5.0}, {60.0, 40.0}, {61.0, 5.0}, {200.0, 70.0}, {202.0, 3.0}}), t0 - 900.0,
         t0 + 900.0, 0, 1},
        {"a mast it passes behind just after the zenith, its azimuth turning fast", &zenith_track,
         mask_of({{high.look.azimuth - 2.0, 0.0},
                  {high.look.azimuth, high.look.elevation + 0.5},
                  {high.look.azimuth + 2.0, 0.0}}),
         t0 - 900.0, t0 + 900.0, 2, 1},
        {"a mast a slow pass goes behind high in the sky", &navigation_zenith,
         mask_of({{slow_high.look.azimuth - 1.0, 0.0},
                  {slow_high.look.azimuth, slow_high.look.elevation + 0.3},
                  {slow_high.look.azimuth + 1.0, 0.0}}),
         t0 - 6.0 * 3600.0, t0 + 6.0 * 3600.0, 2, 1},
        {"the long passes of a navigation orbit", &navigation_track, house_and_tree, day,
         day + 2.0 * 86400.0, 0, 2},
        {"the long passes of a twelve-hour orbit", &twelve_track, house_and_tree, day,
         day + 2.0 * 86400.0, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Pass> found;
        const double horizon = search_horizon_deg(k.mask, 0.0);
        ASSERT_EQ(find_passes(*k.track, {k.from, k.to, horizon}, found), ModelStatus::ok);
        ASSERT_GE(found.size(), k.passes_at_least);
        for (const Pass& p : found) {
            const double a = p.rise.utc_s, b = p.set.utc_s;
            const std::vector<TimeSpan> fast = mask_spans(*k.track, k.mask, a, b, horizon);
            const std::vector<TimeSpan> grid =
                positive_spans([&](double t) { return over_mask(*k.track, k.mask, t); }, a, b, 2.0);
            ASSERT_GE(grid.size(), k.fewest_spans) << "the case does not put the pass where meant";
            ASSERT_EQ(fast.size(), grid.size()) << "the pass from " << a;
            for (std::size_t g = 0; g < grid.size(); ++g) {
                EXPECT_EQ(fast[g].from_utc_s, grid[g].from_utc_s) << g;
                EXPECT_EQ(fast[g].to_utc_s, grid[g].to_utc_s) << g;
            }
        }
    }
}

// The culmination of a pass the mask cuts before or after its highest
// point, against the scan it stands in for: the higher end of the span
// over the mask, then each local maximum of points every 2 s searched by
// golden section between its neighbours where higher still. Walls that
// hide one half of the sky or the other, and a house and a tree, over four
// days of a sun-synchronous orbit, a low one, a navigation orbit and a
// twelve-hour one: the same instant, bit for bit.
TEST_F(PassSky, CulminationOfACutPassIsThatOfTheScanEvery2s) {
    const auto golden_top = [](const std::function<double(double)>& f, double a, double b) {
        const double r = 0.61803398874989485;
        double x1 = b - r * (b - a), x2 = a + r * (b - a);
        double f1 = -f(x1), f2 = -f(x2);
        for (int k = 0; k < 30; ++k) {
            if (f1 < f2) {
                b = x2;
                x2 = x1;
                f2 = f1;
                x1 = b - r * (b - a);
                f1 = -f(x1);
            } else {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + r * (b - a);
                f2 = -f(x2);
            }
        }
        return f1 < f2 ? std::pair<double, double>{x1, -f1} : std::pair<double, double>{x2, -f2};
    };
    const auto scanned_top = [&](const SkyTrack& track, double rise, double set) {
        const auto elevation = [&](double t) {
            SkyPoint p;
            return track.at(t, p) == ModelStatus::ok ? p.look.elevation : -1000.0;
        };
        std::pair<double, double> best{rise, elevation(rise)};
        if (elevation(set) > best.second) best = {set, elevation(set)};
        const double count = std::max(1.0, std::ceil((set - rise) / 2.0));
        const auto at = [&](double k) { return rise + (set - rise) * (k / count); };
        for (double k = 1.0; k < count; k += 1.0) {
            const double e = elevation(at(k));
            if (e >= elevation(at(k - 1.0)) && e >= elevation(at(k + 1.0))) {
                const auto top = golden_top(elevation, at(k - 1.0), at(k + 1.0));
                if (top.second > best.second) best = top;
            }
        }
        return best.first;
    };
    const Station cambridge = test_orbits::station_at(test_orbits::cambridge);
    const SecularPropagator sso(test_orbits::sun_synchronous), heo(test_orbits::twelve_hour),
        iss(test_orbits::iss_like);
    const SecularPropagator navigation(test_orbits::make_set("NAV", 126, 355.5, 55.5, 30.0, 0.005,
                                                             40.0, 300.0, 2.0057, 0.0, 900.0));
    const struct {
        const char* what;
        HorizonMask mask;
    } masks[] = {
        {"a wall over the east", mask_of({{0.0, 0.0}, {1.0, 50.0}, {179.0, 50.0}, {180.0, 0.0}})},
        {"a wall over the west", mask_of({{180.0, 0.0}, {181.0, 50.0}, {359.0, 50.0}})},
        {"a house and a tree", mask_of({{280, 0},
                                        {290, 25},
                                        {330, 25},
                                        {340, 0},
                                        {111, 0},
                                        {112.5, 45},
                                        {116, 45},
                                        {117.5, 0}})},
    };
    const double from = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 0, 0, 0}));
    int cut = 0;
    for (const OrbitPropagator* model :
         {static_cast<const OrbitPropagator*>(&sso), static_cast<const OrbitPropagator*>(&iss),
          static_cast<const OrbitPropagator*>(&navigation),
          static_cast<const OrbitPropagator*>(&heo)}) {
        const SkyTrack track(*model, cambridge);
        for (const auto& m : masks) {
            SCOPED_TRACE(std::string(model->elements().name) + ", " + m.what);
            const double horizon = search_horizon_deg(m.mask, 0.0);
            std::vector<Pass> found;
            ASSERT_EQ(find_passes(track, {from, from + 4.0 * 86400.0, horizon}, found),
                      ModelStatus::ok);
            for (const Pass& p : found) {
                Pass shaped;
                if (!shape_pass(track, p, m.mask, 0.0, shaped)) continue;
                if (p.culmination.utc_s >= shaped.rise.utc_s &&
                    p.culmination.utc_s <= shaped.set.utc_s)
                    continue;
                ++cut;
                EXPECT_EQ(shaped.culmination.utc_s,
                          scanned_top(track, shaped.rise.utc_s, shaped.set.utc_s))
                    << "the pass from " << p.rise.utc_s;
            }
        }
    }
    EXPECT_GE(cut, 10) << "too few passes cut before or after their highest point";
}

}  // namespace
