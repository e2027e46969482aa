// The pass list written as it is found: the passes that stream_passes hands
// out, block by block of the period, are those of the whole plan in the
// same order with the same bits, on one thread or several, and the first
// of them goes out long before the search has come to the end of the
// period.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "passes/plan.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;

// count sets of a mix of orbits (low ones over many planes, sun-synchronous,
// twelve-hour Molniya, geostationary), each its own orbit, so that many
// passes rise within seconds of one another and some last all the period.
std::vector<PlannedSet> mixed_catalogue(int count) {
    std::vector<PlannedSet> sets;
    for (int i = 0; i < count; ++i) {
        const char* const name = "M";
        const double node = std::fmod(i * 37.0, 360.0), phase = std::fmod(i * 101.0, 360.0);
        ElementSet set;
        switch (i % 6) {
            case 0:
            case 1:
            case 2:
                set = test_orbits::make_set(name, 126, 355.5, 45.0 + (i * 7) % 55, node, 0.001,
                                            80.0, phase, 14.2 + (i % 13) * 0.1, 0.0001, 1000.0 + i);
                break;
            case 3:
                set = test_orbits::make_set(name, 126, 355.5, 98.2, node, 0.0012, 300.0, phase,
                                            14.3, 0.00001, 1000.0 + i);
                break;
            case 4:
                set = test_orbits::make_set(name, 126, 355.5, 63.4, node, 0.72, 270.0, phase, 2.006,
                                            0.0, 1000.0 + i);
                break;
            default:
                set = test_orbits::make_set(name, 126, 355.5, 0.05, node, 0.0002, 10.0, phase,
                                            1.0027, 0.0, 1000.0 + i);
                break;
        }
        std::snprintf(set.name, sizeof set.name, "M%hu", static_cast<unsigned short>(i + 1));
        set.beacon = i % 2 == 0 ? 145.9 : 0.0;
        sets.push_back({i + 1, set});
    }
    return sets;
}

// Every pass's bits that the outputs show, as one line.
std::string bits_of(int slot, const Pass& p) {
    char line[400];
    std::snprintf(line, sizeof line, "%d %a %a %a %a %a %a %a %d %d %a %zu %zu %a", slot,
                  p.rise.utc_s, p.rise.look.azimuth, p.culmination.utc_s,
                  p.culmination.look.elevation, p.set.utc_s, p.set.look.range_rate_km_s,
                  p.rise.orbit_number, p.rise_at_start, p.set_at_end, p.own_rise_utc_s,
                  p.light.visible.size(), p.behind_mask.size(),
                  p.light.visible.empty() ? 0.0 : p.light.visible.front().from_utc_s);
    return line;
}

// Over three days of 90 sets (some 2,600 passes, so the blocks of the
// period number many and change their length), with the rules of the
// period that leave passes out or reshape them: the list written as it
// is found is the whole plan's list, pass for pass and bit for bit, and
// each satellite's status and counts of what was left out are the plan's,
// for one thread and several.
TEST(PassStream, TheListWrittenAsFoundIsTheWholePlansList) {
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    const std::vector<PlannedSet> sets = mixed_catalogue(90);
    struct Case {
        const char* name;
        double horizon_deg, min_elevation_deg;
        bool visible_only, masked;
    };
    const Case cases[] = {
        {"every pass", 0.0, 0.0, false, false},
        {"above 5 degrees, those that climb to 30", 5.0, 30.0, false, false},
        {"visible passes", 0.0, 0.0, true, false},
        {"over a mask", 0.0, 10.0, false, true},
    };
    for (const Case& c : cases) {
        PassPeriod period;
        period.from_utc_s = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 3, 0, 0}));
        period.to_utc_s = period.from_utc_s + 3.0 * 86400.0;
        period.horizon_deg = c.horizon_deg;
        period.min_elevation_deg = c.min_elevation_deg;
        period.visible_only = c.visible_only;
        if (c.masked)
            period.mask = HorizonMask({{0.0, 2.0}, {90.0, 12.0}, {180.0, 4.0}, {270.0, 20.0}});
        const PassPlan whole = plan_passes(site, sets, period, OrbitModel::secular, 1);
        std::vector<std::string> expected;
        for (const ListEntry& l : whole.listed)
            expected.push_back(bits_of(l.satellite->slot, *l.pass));
        ASSERT_GE(expected.size(), c.visible_only ? 50u : 400u) << c.name;
        for (const int jobs : {1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(jobs) + " jobs");
            std::vector<std::string> got;
            PassStreamCalls calls;
            calls.text = [](const ListEntry& l, std::string& text) {
                text = bits_of(l.satellite->slot, *l.pass);
            };
            calls.write = [&got](const ListEntry& l, const std::string& text) {
                // The text made on the worker is that of the pass written.
                EXPECT_EQ(text, bits_of(l.satellite->slot, *l.pass));
                got.push_back(text);
                return true;
            };
            const PassPlan streamed =
                stream_passes(site, sets, period, OrbitModel::secular, jobs, calls);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], expected[k]) << k;
            ASSERT_EQ(streamed.satellites.size(), whole.satellites.size());
            EXPECT_TRUE(streamed.listed.empty());
            EXPECT_EQ(streamed.evaluations, whole.evaluations);
            for (std::size_t s = 0; s < whole.satellites.size(); ++s) {
                const SatellitePasses& a = *whole.satellites[s];
                const SatellitePasses& b = *streamed.satellites[s];
                EXPECT_EQ(b.slot, a.slot);
                EXPECT_EQ(b.status, a.status);
                EXPECT_EQ(b.streamed_passes, static_cast<long>(a.passes.size())) << a.slot;
                EXPECT_EQ(b.lower_passes, a.lower_passes);
                EXPECT_EQ(b.highest_lower_deg, a.highest_lower_deg);
                EXPECT_EQ(b.unseen_passes, a.unseen_passes);
            }
        }
    }
}

// A month of one low orbit: its first pass is written while its search
// has come a small part of the way (the orbit model's evaluations by then
// against the month's), and a write that says stop ends the list there.
TEST(PassStream, TheFirstPassGoesOutBeforeThePeriodIsSearched) {
    const Station site = test_orbits::station_at(test_orbits::cambridge);
    const std::vector<PlannedSet> sets = {{1, test_orbits::iss_like}};
    PassPeriod period;
    period.from_utc_s = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 0, 0, 0}));
    period.to_utc_s = period.from_utc_s + 30.0 * 86400.0;
    long at_first = -1;
    std::size_t written = 0;
    PassStreamCalls calls;
    calls.write = [&](const ListEntry& l, const std::string&) {
        if (at_first < 0) at_first = l.satellite->track->evaluations();
        ++written;
        return true;
    };
    const PassPlan all = stream_passes(site, sets, period, OrbitModel::secular, 2, calls);
    ASSERT_GE(written, 100u);
    ASSERT_GT(at_first, 0);
    EXPECT_LT(at_first * 20, all.evaluations) << at_first << " of " << all.evaluations;

    std::size_t given = 0;
    calls.write = [&given](const ListEntry&, const std::string&) { return ++given < 7; };
    const PassPlan stopped = stream_passes(site, sets, period, OrbitModel::secular, 2, calls);
    EXPECT_EQ(given, 7u);
    EXPECT_EQ(stopped.satellites.at(0)->streamed_passes, 7);
    EXPECT_LT(stopped.evaluations * 2, all.evaluations);
}

}  // namespace
