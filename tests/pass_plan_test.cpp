// The pass plan: the sets of one orbit (the vehicles docked at a space
// station) are one satellite with the others beside it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "passes/plan.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;

ElementSet named(ElementSet set, const char* name, long long catalogue, double epoch_orbit,
                 double beacon) {
    std::snprintf(set.name, sizeof set.name, "%s", name);
    set.catalogue = catalogue;
    set.epoch_orbit = epoch_orbit;
    set.beacon = beacon;
    return set;
}

std::vector<std::string> names(const std::vector<PlannedSet>& sets) {
    std::vector<std::string> out;
    for (const PlannedSet& s : sets) out.push_back(s.set.name);
    return out;
}

// A station with three visitors (each its own catalogue number, orbit
// count and beacon), a second station with one, a set a hair off the
// first station's orbit and one whose epoch alone differs: the visitors
// go beside their station, every other set is a satellite of its own, and
// the station's passes are those it has alone.
TEST(PassPlan, SetsOfOneOrbitAreOneSatelliteWithTheOthersBesideIt) {
    ElementSet station_set = test_orbits::iss_like;
    station_set.has_drag_term = true;
    station_set.drag_term = 0.00031;
    station_set.catalogue = 25544;
    ElementSet css = test_orbits::make_set("CSS", 126, 355.25, 41.47, 300.0, 0.0004, 20.0, 150.0,
                                           15.60, 0.0001, 9000.0);
    ElementSet off = station_set;
    off.mean_anomaly = std::nextafter(off.mean_anomaly, 20.0);
    ElementSet later = station_set;
    later.epoch_day += 0.25;
    const std::vector<PlannedSet> sets = {
        {1, station_set},
        {2, named(station_set, "PROGRESS", 60000, 12.0, 0.0)},
        {3, css},
        {4, named(station_set, "CYGNUS", 60001, 300.0, 0.0)},
        {5, named(css, "SHENZHOU", 60002, 40.0, 0.0)},
        {6, named(off, "OFF", 60003, 48000.0, 0.0)},
        {7, named(station_set, "DRAGON", -1, 48000.0, 437.0)},
        {8, named(later, "LATER", 60004, 48000.0, 0.0)},
    };
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    PassPeriod period;
    period.from_utc_s = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 0, 0, 0}));
    period.to_utc_s = period.from_utc_s + 86400.0;
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        const PassPlan plan = plan_passes(site, sets, period, OrbitModel::sgp4, jobs);
        ASSERT_EQ(plan.satellites.size(), 4u);
        const std::vector<int> slots = {plan.satellites[0]->slot, plan.satellites[1]->slot,
                                        plan.satellites[2]->slot, plan.satellites[3]->slot};
        EXPECT_EQ(slots, (std::vector<int>{1, 3, 6, 8}));
        EXPECT_EQ(names(plan.satellites[0]->same_orbit),
                  (std::vector<std::string>{"PROGRESS", "CYGNUS", "DRAGON"}));
        EXPECT_EQ(names(plan.satellites[1]->same_orbit), (std::vector<std::string>{"SHENZHOU"}));
        EXPECT_TRUE(plan.satellites[2]->same_orbit.empty());
        EXPECT_TRUE(plan.satellites[3]->same_orbit.empty());
        EXPECT_EQ(plan.satellites[0]->same_orbit[0].set.catalogue, 60000);
        EXPECT_EQ(plan.satellites[0]->same_orbit[0].slot, 2);

        // The station's passes are the ones it has alone, bit for bit.
        const PassPlan alone = plan_passes(site, {sets[0]}, period, OrbitModel::sgp4, 1);
        const std::vector<Pass>& with = plan.satellites[0]->passes;
        const std::vector<Pass>& without = alone.satellites[0]->passes;
        ASSERT_GE(without.size(), 3u);
        ASSERT_EQ(with.size(), without.size());
        for (std::size_t k = 0; k < with.size(); ++k) {
            EXPECT_EQ(with[k].rise.utc_s, without[k].rise.utc_s);
            EXPECT_EQ(with[k].culmination.look.elevation, without[k].culmination.look.elevation);
            EXPECT_EQ(with[k].set.utc_s, without[k].set.utc_s);
        }
        // Each pass of the list once: the station's, the CSS's and the two
        // others', none of the visitors'.
        std::size_t passes = 0;
        for (const auto& sat : plan.satellites) passes += sat->passes.size();
        EXPECT_EQ(plan.listed.size(), passes);
    }
    // The rule itself: the name, the catalogue number, the orbit count and
    // the beacon aside, bit for bit.
    EXPECT_TRUE(same_orbit(station_set, named(station_set, "X", 1, 2.0, 3.0)));
    EXPECT_FALSE(same_orbit(station_set, off));
    EXPECT_FALSE(same_orbit(station_set, later));
    ElementSet without_drag = station_set;
    without_drag.has_drag_term = false;
    EXPECT_FALSE(same_orbit(station_set, without_drag));
}

// A plan without the light (for the plain table, which shows none of it)
// has the same passes, bit for bit, and leaves their light empty, at fewer
// evaluations of the orbit; a plan of only visible passes needs the light
// and has it either way.
TEST(PassPlan, TheLightIsComputedOnlyWhenAskedFor) {
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    PassPeriod period;
    period.from_utc_s = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 0, 0, 0}));
    period.to_utc_s = period.from_utc_s + 2.0 * 86400.0;
    const std::vector<PlannedSet> sets = {{1, test_orbits::iss_like},
                                          {2, test_orbits::sun_synchronous}};
    for (const bool visible_only : {false, true}) {
        SCOPED_TRACE(visible_only ? "visible passes only" : "every pass");
        period.visible_only = visible_only;
        period.light = true;
        const PassPlan lit = plan_passes(site, sets, period, OrbitModel::secular);
        period.light = false;
        const PassPlan plain = plan_passes(site, sets, period, OrbitModel::secular);
        ASSERT_EQ(lit.listed.size(), plain.listed.size());
        ASSERT_GE(lit.listed.size(), visible_only ? 1u : 10u);
        bool any_sunlit = false;
        for (std::size_t k = 0; k < lit.listed.size(); ++k) {
            const Pass& a = *lit.listed[k].pass;
            const Pass& b = *plain.listed[k].pass;
            EXPECT_EQ(a.rise.utc_s, b.rise.utc_s);
            EXPECT_EQ(a.culmination.look.elevation, b.culmination.look.elevation);
            EXPECT_EQ(a.set.utc_s, b.set.utc_s);
            any_sunlit = any_sunlit || a.light.sunlit_rise || a.light.sunlit_set;
            if (visible_only) {
                EXPECT_EQ(a.light.visible.size(), b.light.visible.size());
                EXPECT_FALSE(b.light.visible.empty());
            } else {
                EXPECT_FALSE(b.light.sunlit_rise || b.light.sunlit_culmination ||
                             b.light.sunlit_set || !b.light.visible.empty() ||
                             !b.light.enters_shadow.empty() || !b.light.leaves_shadow.empty());
            }
        }
        EXPECT_TRUE(any_sunlit);
        if (visible_only)
            EXPECT_EQ(plain.evaluations, lit.evaluations);
        else
            EXPECT_LT(plain.evaluations, lit.evaluations);
    }
}

// The texts of many items made on several threads come out in the order
// of the items, the same as on one, across the blocks they are made in;
// an emit that says stop ends it there.
TEST(PassPlan, TextsMadeOnThreadsComeOutInOrder) {
    const auto piece = [](std::size_t i, std::string& text) {
        text += std::to_string(i * 7919 % 10007);
        text += i % 3 == 0 ? ",\n" : ",";
    };
    std::string one;
    for (std::size_t i = 0; i < 20000; ++i) piece(i, one);
    for (const int jobs : {1, 2, 3, 8}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{20000}}) {
            SCOPED_TRACE(std::to_string(jobs) + " jobs, " + std::to_string(count) + " items");
            std::string made;
            std::size_t emitted = 0;
            EXPECT_TRUE(format_in_order(count, jobs, piece, [&](const std::string& text) {
                made += text;
                ++emitted;
                return true;
            }));
            EXPECT_EQ(emitted, count);
            std::string expected;
            for (std::size_t i = 0; i < count; ++i) piece(i, expected);
            EXPECT_EQ(made, expected);
        }
        // Stopped after the 5000th: nothing after it is given.
        std::size_t emitted = 0;
        EXPECT_FALSE(format_in_order(20000, jobs, piece,
                                     [&](const std::string&) { return ++emitted < 5000; }));
        EXPECT_EQ(emitted, 5000u);
    }
}

}  // namespace
