// The schedule of real passes against a plain reference computed from the
// pass list itself: every whole second of every pass looked at, and for
// each pass taken before, whether a part may end at that second ahead of it
// or start at that second after it; the longest part is then found by
// brute force over those flags. It shares nothing with the schedule but
// the order of taking (its definition) and the pass list's passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "passes/plan.h"
#include "schedule/pass_schedule.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;
using schedule::Rules;

// The outcome for one entry of the plan's listing. from and to are set only for a worked pass and
// stay 0 for a skipped one; gave_way_to stays -1 when the pass is whole.
struct Reference {
    bool skipped = false, whole = false;
    double from = 0.0, to = 0.0;
    int gave_way_to = -1;  // index in the plan's listing
};

struct Look {
    double az, el;
};

Look look_at(const ListEntry& e, double t) {
    SkyPoint p;
    EXPECT_EQ(e.satellite->track->at(t, p), ModelStatus::ok);
    return {p.look.azimuth, p.look.elevation};
}

// The turn of a rotator from 0 to 360 degrees of azimuth, which cannot turn
// across north, both axes at once.
double plain_gap(Look a, Look b, const Rules& r) {
    // Below the horizon counts as 0, so a turn from -5 to 30 degrees is 30. Azimuth is a plain
    // difference: 350 to 10 is 340 degrees, not 20, which at 3 degrees a second takes 113.3 s and
    // outlasts a lead of 60 s.
    const auto up = [](double el) { return std::clamp(el, 0.0, 90.0); };
    const double travel = std::max(std::fabs(a.az - b.az), std::fabs(up(a.el) - up(b.el)));
    return std::max(r.lead_s, travel / r.rotator_speed_deg_s);
}

// Takes the passes one at a time in order of priority and gives each the longest part that keeps
// clear of the parts already taken. An earlier choice is never changed by a later pass. The result
// is in the order of plan.listed, not in that of taking.
std::vector<Reference> reference_schedule(const PassPlan& plan, const std::vector<int>& priority_of,
                                          const Rules& rules) {
    const std::size_t n = plan.listed.size();
    // priority_of runs parallel to plan.satellites. A satellite it does not reach keeps 1, so an
    // empty list makes all priorities equal.
    std::vector<int> priority(n, 1);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t s = 0; s < plan.satellites.size() && s < priority_of.size(); ++s)
            if (plan.satellites[s].get() == plan.listed[i].satellite) priority[i] = priority_of[s];
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // The lower number goes first, then the higher culmination, then the earlier rise. The sort is
    // stable, so passes equal in all three stay in the listing's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const Pass &a = *plan.listed[x].pass, &b = *plan.listed[y].pass;
        if (priority[x] != priority[y]) return priority[x] < priority[y];
        if (a.culmination.look.elevation != b.culmination.look.elevation)
            return a.culmination.look.elevation > b.culmination.look.elevation;
        return a.rise.utc_s < b.rise.utc_s;
    });
    // Holds the worked part, not the full pass, with the look at both its ends: a turn towards it
    // ends at first and a turn away from it starts at last.
    struct Taken {
        std::size_t index;
        double from, to;
        Look first, last;
    };
    std::vector<Taken> taken;
    std::vector<Reference> out(n);
    for (const std::size_t i : order) {
        const ListEntry& e = plan.listed[i];
        const double rise = e.pass->rise.utc_s, set = e.pass->set.utc_s;
        // The exact rise, the whole seconds strictly between, and the exact set: 1000.25 to 1003.5
        // gives 1000.25, 1001, 1002, 1003 and 1003.5. No time comes twice, not even when rise and
        // set are equal.
        std::vector<double> grid{rise};
        for (double t = std::floor(rise) + 1.0; t < set; t += 1.0) grid.push_back(t);
        if (set > rise) grid.push_back(set);
        std::vector<Look> looks;
        for (double t : grid) looks.push_back(look_at(e, t));
        const std::size_t g = grid.size();
        // ahead[w][p]: a part may end at p ahead of taken[w]; behind: start at p after it.
        std::vector<std::vector<bool>> ahead(taken.size(), std::vector<bool>(g)),
            behind(taken.size(), std::vector<bool>(g));
        for (std::size_t w = 0; w < taken.size(); ++w)
            for (std::size_t p = 0; p < g; ++p) {
                // Both flags allow equality: a rotator that arrives exactly when the next part
                // starts is in time.
                ahead[w][p] = grid[p] + plain_gap(looks[p], taken[w].first, rules) <= taken[w].from;
                behind[w][p] = taken[w].to + plain_gap(taken[w].last, looks[p], rules) <= grid[p];
            }
        // For each start, the taken passes it does not follow clear of; the
        // end must come clear ahead of all of them: the latest such end.
        std::map<std::vector<bool>, long> latest_end;
        long best_a = -1, best_b = -1;
        for (std::size_t a = 0; a < g; ++a) {
            std::vector<bool> must(taken.size());
            for (std::size_t w = 0; w < taken.size(); ++w) must[w] = !behind[w][a];
            auto found = latest_end.find(must);
            // The latest end depends only on which taken parts must be kept ahead of, so it is
            // searched once for each such pattern and not for each start. The search runs back
            // from the set, so the first clear point is the latest; -1 means there is none.
            if (found == latest_end.end()) {
                long b = static_cast<long>(g) - 1;
                for (; b >= 0; --b) {
                    bool clear = true;
                    for (std::size_t w = 0; w < taken.size() && clear; ++w)
                        clear = !must[w] || ahead[w][static_cast<std::size_t>(b)];
                    if (clear) break;
                }
                found = latest_end.emplace(must, b).first;
            }
            const long b = found->second;
            // The latest clear end lies before this start, or there is none, so no part can start
            // here.
            if (b < static_cast<long>(a)) continue;
            // Strictly longer, so that of two parts of equal length the one with the earlier start
            // stays.
            if (best_a < 0 || grid[static_cast<std::size_t>(b)] - grid[a] >
                                  grid[static_cast<std::size_t>(best_b)] -
                                      grid[static_cast<std::size_t>(best_a)]) {
                best_a = static_cast<long>(a);
                best_b = b;
            }
        }
        Reference& r = out[i];
        r.whole = best_a == 0 && best_b == static_cast<long>(g) - 1;
        // Names the first pass, in the order of taking, that the full pass collides with: its set
        // is not clear ahead of that part and its rise is not clear after it.
        if (!r.whole)
            for (std::size_t w = 0; w < taken.size(); ++w)
                if (!ahead[w][g - 1] && !behind[w][0]) {
                    r.gave_way_to = static_cast<int>(taken[w].index);
                    break;
                }
        const bool found = best_a >= 0;
        const double length =
            found ? grid[static_cast<std::size_t>(best_b)] - grid[static_cast<std::size_t>(best_a)]
                  : 0.0;
        // The shortest part applies to cut passes alone. With 120 s, a remainder of 90 s is
        // skipped, but a pass that lasts only 50 s and is free from rise to set is still worked.
        r.skipped = !found || (!r.whole && length < rules.min_pass_s);
        // A skipped pass is not added to taken, so it takes no time away from the passes after it.
        if (r.skipped) continue;
        r.from = grid[static_cast<std::size_t>(best_a)];
        r.to = grid[static_cast<std::size_t>(best_b)];
        taken.push_back({i, r.from, r.to, looks[static_cast<std::size_t>(best_a)],
                         looks[static_cast<std::size_t>(best_b)]});
    }
    return out;
}

// Works on its own copy, so the shared element set stays unchanged.
ElementSet renamed(ElementSet set, const char* name, double mean_anomaly) {
    std::snprintf(set.name, sizeof set.name, "%s", name);
    set.mean_anomaly = mean_anomaly;
    return set;
}

TEST(ScheduleReference, RealPassesAgreeWithTheBruteForceReference) {
    using test_orbits::geostationary;
    using test_orbits::iss_like;
    using test_orbits::retrograde;
    using test_orbits::sun_synchronous;
    // Two satellites in nearly the same orbit, 4 and 10 minutes behind.
    const ElementSet twin = renamed(iss_like, "ISS-B", 25.0);
    const ElementSet far_twin = renamed(iss_like, "ISS-C", 49.0);
    struct Case {
        const char* what;
        std::vector<ElementSet> sets;
        bool all;
        Rules rules;
        double hours;
    };
    // At 1 degree a second a turn of 200 degrees takes 200 s, so turns decide most gaps; the quick
    // rules have no lead, so there the turn is the whole gap.
    Rules slow;
    slow.rotator_speed_deg_s = 1.0;
    slow.lead_s = 30.0;
    slow.min_pass_s = 200.0;
    Rules quick;
    quick.rotator_speed_deg_s = 6.0;
    quick.lead_s = 0.0;
    quick.min_pass_s = 30.0;
    const Case cases[] = {
        {"twins minutes apart", {twin, iss_like, far_twin}, false, Rules{}, 24.0},
        {"twins, slow rotator", {iss_like, twin, far_twin}, false, slow, 24.0},
        {"twins alike", {iss_like, twin, far_twin}, true, quick, 24.0},
        {"a geostationary last", {iss_like, sun_synchronous, geostationary}, false, Rules{}, 12.0},
        {"a geostationary first", {geostationary, iss_like, sun_synchronous}, false, slow, 12.0},
        {"low orbits alike", {sun_synchronous, retrograde, iss_like, twin}, true, Rules{}, 24.0},
    };
    int cut = 0, skipped = 0, whole = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Station site = test_orbits::station_at(test_orbits::cambridge);
        PassPeriod period;
        period.from_utc_s = static_cast<double>(coretest::utc_seconds({2026, 12, 22, 0, 0, 0}));
        period.to_utc_s = period.from_utc_s + c.hours * 3600.0;
        std::vector<PlannedSet> sets;
        std::vector<int> priorities;
        for (std::size_t i = 0; i < c.sets.size(); ++i) {
            sets.push_back({static_cast<int>(i) + 1, c.sets[i]});
            // With all set the priorities stay empty, which both sides must take as equal priority
            // for every satellite.
            if (!c.all) priorities.push_back(static_cast<int>(i) + 1);
        }
        const PassPlan plan = plan_passes(site, sets, period, OrbitModel::secular);
        ASSERT_GE(plan.listed.size(), 6u);
        const schedule::StationSchedule got = schedule::schedule_plan(plan, priorities, c.rules);
        const std::vector<Reference> want = reference_schedule(plan, priorities, c.rules);
        ASSERT_EQ(got.passes.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const schedule::Decision& d = got.passes[i].decision;
            const Reference& r = want[i];
            SCOPED_TRACE(std::string(plan.listed[i].satellite->set.name) + " rising at " +
                         std::to_string(plan.listed[i].pass->rise.utc_s));
            EXPECT_EQ(got.passes[i].entry.pass, plan.listed[i].pass);
            EXPECT_EQ(d.skipped, r.skipped);
            EXPECT_EQ(d.whole, r.whole);
            EXPECT_EQ(d.gave_way_to, r.gave_way_to);
            if (!r.skipped) {
                // Compared without a tolerance: the reference's ends are the pass's own rise or
                // set or a whole second, and the schedule must choose the very same ones.
                EXPECT_EQ(d.work_from_utc_s, r.from);
                EXPECT_EQ(d.work_to_utc_s, r.to);
            }
            if (r.skipped)
                ++skipped;
            else if (r.whole)
                ++whole;
            else
                ++cut;
        }
    }
    // The fixtures hold every kind of decision.
    EXPECT_GE(cut, 3);
    EXPECT_GE(skipped, 3);
    EXPECT_GE(whole, 10);
    std::printf("schedule reference: %d whole, %d cut, %d skipped\n", whole, cut, skipped);
}

}  // namespace
