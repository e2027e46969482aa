// The schedule of several satellites' passes by priority, on hand-built
// passes whose pointings are constant or run evenly, so that every cut is
// worked out by hand in the comment beside its case.
#include "schedule/schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vistrak::schedule::Candidate;
using vistrak::schedule::Decision;
using vistrak::schedule::gap_seconds;
using vistrak::schedule::make_schedule;
using vistrak::schedule::Pointing;
using vistrak::schedule::Rules;
using vistrak::schedule::turn_seconds;

// A pass that stands still in the sky: the rotator's turn depends only on
// where the other pass stands.
Candidate still(const std::string& name, int priority, double rise, double set, double az,
                double el = 10.0, double top = 40.0) {
    return {name, priority, rise, set, top, [az, el](double) { return Pointing{az, el}; }};
}

TEST(ScheduleTurn, BothAxesAtOnceWithinTheRotatorsRange) {
    struct Case {
        const char* what;
        Pointing from, to;
        double azimuth_max;
        double seconds;  // by hand at 3 degrees a second
    };
    const Case cases[] = {
        {"a plain turn east", {10, 0}, {100, 0}, 360, 30.0},
        {"never across the stop at north", {350, 0}, {10, 0}, 360, 340.0 / 3.0},
        {"elevation alone", {200, 80}, {200, 10}, 360, 70.0 / 3.0},
        {"the larger axis counts", {200, 80}, {210, 20}, 360, 20.0},
        {"below the horizon taken at 0", {50, -5}, {50, 30}, 360, 10.0},
        // 0 to 450: azimuth 10 may be 10 or 370; from 370 the turn to 350
        // is 20, from 10 it is 340, and the rotator may be at either.
        {"an overlap range counts the longer start", {10, 0}, {350, 0}, 450, 340.0 / 3.0},
        // 100 is only 100 there (460 lies past the stop).
        {"one position in an overlap range", {100, 0}, {350, 0}, 450, 250.0 / 3.0},
    };
    for (const Case& c : cases) {
        Rules rules;
        rules.azimuth_max_deg = c.azimuth_max;
        EXPECT_NEAR(turn_seconds(c.from, c.to, rules), c.seconds, 1e-9) << c.what;
    }
    Rules rules;
    EXPECT_DOUBLE_EQ(gap_seconds({10, 0}, {40, 0}, rules), 60.0) << "a short turn: the lead";
    EXPECT_DOUBLE_EQ(gap_seconds({10, 0}, {310, 0}, rules), 100.0) << "a long turn: the turn";
}

TEST(Schedule, PassesGiveWayToHigherPriorityWithTheRotatorsTurn) {
    // ISS (priority 1) is worked from 1000 to 1600 s at azimuth 100 (00:16:40
    // to 00:26:40 UTC on 1970-01-01). Lead 60 s, 3 degrees a second.
    struct Case {
        const char* what;
        Candidate other;
        bool skipped;
        double from, to;
        const char* reason;
    };
    const Case cases[] = {
        {"clear of it by the lead: whole", still("AO-7", 2, 1660, 2200, 100), false, 1660, 2200,
         ""},
        {"overlapping, no turn: from its end and the lead", still("AO-7", 2, 1500, 2200, 100),
         false, 1660, 2200, "overlaps ISS 00:16-00:26, priority 1"},
        // From azimuth 100 to 310 is 210 degrees: 70 s at 3 degrees a second.
        {"a long turn takes longer than the lead", still("AO-7", 2, 1500, 2200, 310), false, 1670,
         2200, "overlaps ISS 00:16-00:26, priority 1"},
        {"ahead of it: up to the lead before it", still("AO-7", 2, 300, 1100, 100), false, 300, 940,
         "overlaps ISS 00:16-00:26, priority 1"},
        {"what is left is under the shortest part", still("AO-7", 2, 1550, 1750, 100), true, 0, 0,
         "overlaps ISS 00:16-00:26, priority 1; 90 s left clear, under 120 s"},
        {"inside it: nothing left", still("AO-7", 2, 1100, 1500, 100), true, 0, 0,
         "overlaps ISS 00:16-00:26, priority 1"},
        // 0 to 10000 around it: 0-940 and 1660-10000, the later is longer.
        {"around it: the longer side", still("GEO", 2, 0, 10000, 100), false, 1660, 10000,
         "overlaps ISS 00:16-00:26, priority 1"},
        {"a whole pass shorter than the shortest part is still worked",
         still("AO-7", 2, 2000, 2050, 100), false, 2000, 2050, ""},
    };
    for (const Case& c : cases) {
        const std::vector<Candidate> passes = {c.other, still("ISS", 1, 1000, 1600, 100)};
        const std::vector<Decision> d = make_schedule(passes, Rules{});
        ASSERT_EQ(d.size(), 2u);
        EXPECT_FALSE(d[1].skipped) << c.what;
        EXPECT_TRUE(d[1].whole) << c.what;
        EXPECT_EQ(d[0].skipped, c.skipped) << c.what;
        EXPECT_EQ(d[0].reason, c.reason) << c.what;
        EXPECT_EQ(d[0].gave_way_to, std::string(c.reason).empty() ? -1 : 1) << c.what;
        if (!c.skipped) {
            EXPECT_DOUBLE_EQ(d[0].work_from_utc_s, c.from) << c.what;
            EXPECT_DOUBLE_EQ(d[0].work_to_utc_s, c.to) << c.what;
            EXPECT_EQ(d[0].whole, std::string(c.reason).empty()) << c.what;
        }
    }
}

TEST(Schedule, AMovingPassIsCutWhereTheTurnFromThereFits) {
    // ISS at azimuth 90 from 1000 to 1600 s; the other rises at 1300 at
    // azimuth 90 and runs east at 0.2 degrees a second, so the turn from
    // ISS's end to it at a is (a - 1300) / 15 s. Lead 10 s: it starts at
    // the first whole second a with 1600 + (a - 1300) / 15 <= a, a >=
    // 1621.43: 1622.
    Rules rules;
    rules.lead_s = 10.0;
    const Candidate moving{
        "NOAA 19", 2,  1300,
        2500,      50, [](double t) { return Pointing{90.0 + (t - 1300.0) * 0.2, 20.0}; }};
    const std::vector<Decision> d =
        make_schedule({still("ISS", 1, 1000, 1600, 90, 20.0), moving}, rules);
    EXPECT_FALSE(d[1].skipped);
    EXPECT_DOUBLE_EQ(d[1].work_from_utc_s, 1622.0);
    EXPECT_DOUBLE_EQ(d[1].work_to_utc_s, 2500.0);
}

TEST(Schedule, PriorityOrderAndEqualPrioritiesByCulmination) {
    // Three passes over the same minutes; lower numbers take them first.
    {
        const std::vector<Decision> d =
            make_schedule({still("C", 3, 1000, 1600, 0), still("A", 1, 1000, 1600, 0),
                           still("B", 2, 1000, 1600, 0)},
                          Rules{});
        EXPECT_TRUE(d[0].skipped);
        EXPECT_TRUE(d[1].whole);
        EXPECT_TRUE(d[2].skipped);
        EXPECT_EQ(d[0].reason, "overlaps A 00:16-00:26, priority 1");
        EXPECT_EQ(d[2].reason, "overlaps A 00:16-00:26, priority 1");
    }
    {
        // Equal priority: the higher culmination first, whatever the order given.
        const std::vector<Decision> d = make_schedule(
            {still("LOW", 1, 1000, 1600, 0, 10, 30.0), still("HIGH", 1, 1200, 1800, 0, 10, 60.0)},
            Rules{});
        EXPECT_TRUE(d[1].whole);
        EXPECT_FALSE(d[0].skipped);
        EXPECT_DOUBLE_EQ(d[0].work_from_utc_s, 1000.0);
        EXPECT_DOUBLE_EQ(d[0].work_to_utc_s, 1140.0);
        EXPECT_EQ(d[0].reason, "overlaps HIGH 00:20-00:30, higher at 60.0 degrees");
    }
    {
        // A pass between two taken ones gets the room between, both gaps
        // kept: 1600 + 60 to 2400 - 60.
        const std::vector<Decision> d =
            make_schedule({still("MID", 2, 1500, 2500, 0), still("A", 1, 1000, 1600, 0),
                           still("B", 1, 2400, 3000, 0)},
                          Rules{});
        EXPECT_FALSE(d[0].skipped);
        EXPECT_DOUBLE_EQ(d[0].work_from_utc_s, 1660.0);
        EXPECT_DOUBLE_EQ(d[0].work_to_utc_s, 2340.0);
        EXPECT_EQ(d[0].gave_way_to, 1) << "the first taken of the two it gives way to";
    }
}

TEST(Schedule, FractionalRiseAndSetStayAsTheyAreWhenWhole) {
    const std::vector<Decision> d = make_schedule(
        {still("ISS", 1, 1000.25, 1600.75, 0), still("SO-50", 2, 1500.5, 2200.4, 0)}, Rules{});
    EXPECT_TRUE(d[0].whole);
    EXPECT_DOUBLE_EQ(d[0].work_from_utc_s, 1000.25);
    EXPECT_DOUBLE_EQ(d[0].work_to_utc_s, 1600.75);
    // The cut at a whole second: the first at or after 1660.75.
    EXPECT_DOUBLE_EQ(d[1].work_from_utc_s, 1661.0);
    EXPECT_DOUBLE_EQ(d[1].work_to_utc_s, 2200.4);
}

}  // namespace
