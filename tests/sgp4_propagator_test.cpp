// SGP4 behind the orbit core's seam: the orbit count and phase that the
// table shows, counted from the model's own mean anomaly.
#include "orbit/sgp4_propagator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "orbit/sgp4/constants.h"
#include "records/records.h"

namespace {

using namespace vistrak;

ElementSet set_of(double ecc, double incl, double mean_anomaly, double rev_per_day, double bstar) {
    ElementSet s;
    std::strncpy(s.name, "TEST", name_chars);
    s.epoch_year = 126;
    s.epoch_day = 350.25;
    s.inclination = incl;
    s.raan = 40.0;
    s.eccentricity = ecc;
    s.arg_perigee = 120.0;
    s.mean_anomaly = mean_anomaly;
    s.mean_motion = rev_per_day;
    s.epoch_orbit = 12345.0;
    s.has_drag_term = true;
    s.drag_term = bstar;
    return s;
}

// At the epoch the count is the epoch orbit plus the mean anomaly's share
// of a turn, as the secular model has it; a week later it has grown by the
// published mean motion times seven days, within the difference between
// the anomalistic and the published rate (a few hundredths of a turn), the
// whole turns counted through every perigee.
TEST(Sgp4Propagator, OrbitCountFollowsTheModelsMeanAnomaly) {
    struct Case {
        const char* what;
        ElementSet set;
        double tolerance_rev;  // after 7 days
    };
    const Case cases[] = {
        {"low orbit with drag", set_of(0.0005, 51.6, 300.0, 15.5, 0.0002), 0.3},
        {"sun-synchronous", set_of(0.0014, 98.7, 10.0, 14.2, 0.0001), 0.2},
        {"twelve-hour e 0.72 (deep space)", set_of(0.72, 63.4, 180.0, 2.0064, 0.0), 0.05},
        {"geostationary (resonant)", set_of(0.0002, 0.05, 90.0, 1.0027, 0.0), 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sgp4Propagator model(c.set);
        OrbitState at_epoch, week;
        ASSERT_EQ(model.state_at(c.set.epoch_day, at_epoch), ModelStatus::ok);
        ASSERT_EQ(model.state_at(c.set.epoch_day + 7.0, week), ModelStatus::ok);
        EXPECT_NEAR(at_epoch.orbit_real, 12345.0 + c.set.mean_anomaly / 360.0, 1e-9);
        EXPECT_EQ(at_epoch.orbit_number, 12345.0);
        EXPECT_EQ(at_epoch.phase, std::floor(c.set.mean_anomaly / 360.0 * 256.0));
        EXPECT_NEAR(week.orbit_real - at_epoch.orbit_real, 7.0 * c.set.mean_motion,
                    c.tolerance_rev);
        EXPECT_EQ(week.orbit_number, std::floor(week.orbit_real));
        EXPECT_GE(week.phase, 0.0);
        EXPECT_LT(week.phase, 256.0);

        // Step through a day: the count never goes back and never jumps by
        // more than the step's share of a turn.
        double last = at_epoch.orbit_real;
        const double step = 0.01;  // days
        for (int k = 1; k <= 100; ++k) {
            OrbitState s;
            ASSERT_EQ(model.state_at(c.set.epoch_day + k * step, s), ModelStatus::ok);
            const double grown = s.orbit_real - last;
            EXPECT_GT(grown, 0.0) << "at step " << k;
            EXPECT_LT(grown, 1.5 * step * c.set.mean_motion) << "at step " << k;
            last = s.orbit_real;
        }
    }
}

// The model's own rounding of whole turns stands beside std::round: the
// same double, bit for bit, at the halves, just beside them, at the sign's
// edges, where doubles are whole numbers already, and for NaN and the
// infinities.
TEST(Sgp4Propagator, WholeTurnRoundingIsTheLibrarysBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double below_half = std::nextafter(0.5, 0.0);  // 0.49999999999999994
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            below_half,
                            -below_half,
                            std::nextafter(0.5, 1.0),
                            1.5,
                            -1.5,
                            2.5,
                            -2.5,
                            0.3,
                            -0.3,
                            std::nextafter(2.5, 0.0),
                            std::nextafter(-2.5, 0.0),
                            4503599627370495.5,  // the last halves before 2^52
                            -4503599627370495.5,
                            4503599627370497.0,
                            9007199254740993.0,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::min(),
                            inf,
                            -inf};
    for (const double x : cases) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sgp4::round_half_away(x)),
                  std::bit_cast<std::uint64_t>(std::round(x)))
            << "x = " << x;
    }
    EXPECT_TRUE(std::isnan(sgp4::round_half_away(std::numeric_limits<double>::quiet_NaN())));

    // Whole turns as the model counts them: a few hundred thousand values
    // spread over 10^5 turns either way, each beside its halves.
    std::uint64_t seed = 20261222;
    for (int k = 0; k < 200000; ++k) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double turns = (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 2e5;
        const double x = k % 2 == 0 ? turns : std::floor(turns) + 0.5;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(sgp4::round_half_away(x)),
                  std::bit_cast<std::uint64_t>(std::round(x)))
            << "x = " << x;
    }
}

// The propagator keeps the Julian Date of its epoch's year start; its
// earth rotation angle is sgp4_earth_rotation_rad's, bit for bit, from the
// first sets of 1957 to 2056, before the epoch, after it and years on.
TEST(Sgp4Propagator, EarthRotationAngleIsTheFreeFunctionsBitForBit) {
    // A sum grouped otherwise rounds twice and moves the last bit now and
    // then: a few thousand days of every year, with all their bits.
    const double days[] = {1.0, 0.5, 350.25, 365.99999, 366.5, -12.75, 1000.125, 3652.4375};
    std::uint64_t seed = 1957;
    for (int year_yy = 57; year_yy <= 156; ++year_yy) {
        ElementSet set = set_of(0.001, 51.6, 10.0, 15.5, 0.0001);
        set.epoch_year = static_cast<std::int16_t>(year_yy);
        const Sgp4Propagator model(set);
        const auto expect_same = [&](double d) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(model.earth_rotation_angle(d)),
                      std::bit_cast<std::uint64_t>(sgp4_earth_rotation_rad(year_yy, d)))
                << "year " << 1900 + year_yy << ", day " << d;
        };
        for (const double d : days) expect_same(d);
        for (int k = 0; k < 2000; ++k) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            expect_same((static_cast<double>(seed >> 11) / 9007199254740992.0) * 400.0 - 20.0);
        }
    }
}

}  // namespace
