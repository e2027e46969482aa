// The pure orbit core: the state's velocity and the range rate against an
// independent formulation, and the model's refusals.
//
// The independent formulation, written here: the same secular orbit put
// together from the true anomaly and the argument of latitude, with
// Kepler's equation solved to 1e-14 rad (the model stops at a residual of
// 1e-06 rad, several metres), its velocity and range rate taken as central
// differences over plus and minus half a second.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core_test_support.h"
#include "orbit/model.h"
#include "orbit/table.h"
#include "records/records.h"
#include "test_orbits.h"

namespace {

using namespace vistrak;

// 1 m/s: the agreement asked of the range rate (a Doppler shift of about
// 0.5 Hz at 145 MHz). The central difference over one second is good to
// about 0.1 m/s even at the closest approach of a LEO pass.
constexpr double velocity_km_s = 1e-3;
constexpr double half_step_s = 0.5;

struct Orbit {
    const char* what;
    ElementSet set;
};

const Orbit orbit_cases[] = {
    {"LEO near-circular", test_orbits::iss_like},
    {"sun-synchronous", test_orbits::sun_synchronous},
    {"twelve-hour e = 0.7", test_orbits::twelve_hour},
    {"geostationary", test_orbits::geostationary},
    {"decaying LEO", test_orbits::decaying},
    {"retrograde", test_orbits::retrograde},
};

using test_orbits::Site;
using test_orbits::station_at;

const Site sites[] = {test_orbits::equator_greenwich, test_orbits::cambridge, test_orbits::mcmurdo,
                      test_orbits::north_pole};

// Times after the epoch, days; the twelve-hour orbit passes perigee near
// some of them, the decaying one has lost much of its period by the last.
const double offsets_days[] = {0.0, 0.0417, 0.37, 1.111, 2.91, 6.53};

double rad(double degrees) { return degrees * M_PI / 180.0; }

// The secular orbit from its elements with Kepler's equation solved to
// 1e-14 rad; node and perigee in the textbook arrangement of the drift.
Vector3 exact_position(const ElementSet& s, double days) {
    const double dt = days - s.epoch_day;
    const double n = s.mean_motion + 2.0 * s.decay * dt;
    const double a = std::cbrt(7.5369793e13 / (n * n));
    const double e = s.eccentricity;
    const double k = 9.95 * std::pow(6378.16 / a, 3.5) / ((1.0 - e * e) * (1.0 - e * e));
    const double ci = std::cos(rad(s.inclination));
    const double node = rad(s.raan - k * ci * dt);
    const double perigee = rad(s.arg_perigee + k * (5.0 * ci * ci - 1.0) / 2.0 * dt);

    const double orbits =
        (s.mean_motion + s.decay * dt) * dt + s.mean_anomaly / 360.0 + s.epoch_orbit;
    const double mean = 2.0 * M_PI * (orbits - std::floor(orbits));
    double ecc = e < 0.8 ? mean : M_PI;
    for (int i = 0; i < 100; ++i) {
        const double step = (ecc - e * std::sin(ecc) - mean) / (1.0 - e * std::cos(ecc));
        ecc -= step;
        if (std::fabs(step) < 1e-14) break;
    }
    const double nu = 2.0 * std::atan2(std::sqrt(1.0 + e) * std::sin(ecc / 2.0),
                                       std::sqrt(1.0 - e) * std::cos(ecc / 2.0));
    const double r = a * (1.0 - e * std::cos(ecc));
    const double u = perigee + nu, i = rad(s.inclination);
    return {r * (std::cos(node) * std::cos(u) - std::sin(node) * std::sin(u) * std::cos(i)),
            r * (std::sin(node) * std::cos(u) + std::cos(node) * std::sin(u) * std::cos(i)),
            r * std::sin(u) * std::sin(i)};
}

// Range from the station, the earth turned by the model's sidereal angle.
double exact_range_km(const ElementSet& s, const Station& site, double g0_rev, double days) {
    const Vector3 p = exact_position(s, days);
    const double g = days * 1.0027379093 + g0_rev;
    const double theta = 2.0 * M_PI * (g - std::floor(g));
    const double xe = p.x_km * std::cos(theta) + p.y_km * std::sin(theta);
    const double ye = -p.x_km * std::sin(theta) + p.y_km * std::cos(theta);
    return std::hypot(xe - site.x_km, ye - site.y_km, p.z_km - site.z_km);
}

TEST(OrbitStateTest, VelocityIsTheDerivativeOfThePosition) {
    for (const Orbit& o : orbit_cases) {
        const SecularPropagator model(o.set);
        for (double offset : offsets_days) {
            const double days = o.set.epoch_day + offset;
            OrbitState state;
            ASSERT_EQ(model.state_at(days, state), ModelStatus::ok) << o.what;
            const double h = half_step_s / 86400.0;
            const Vector3 before = exact_position(o.set, days - h);
            const Vector3 after = exact_position(o.set, days + h);
            const double span = 2.0 * half_step_s;
            EXPECT_NEAR(state.velocity.x_km_s, (after.x_km - before.x_km) / span, velocity_km_s)
                << o.what << " at +" << offset << " d";
            EXPECT_NEAR(state.velocity.y_km_s, (after.y_km - before.y_km) / span, velocity_km_s)
                << o.what << " at +" << offset << " d";
            EXPECT_NEAR(state.velocity.z_km_s, (after.z_km - before.z_km) / span, velocity_km_s)
                << o.what << " at +" << offset << " d";
        }
    }
}

TEST(OrbitStateTest, RangeRateIsTheDerivativeOfTheRangeFromTheTurningEarth) {
    for (const Site& site : sites) {
        const Station here = station_at(site);
        for (const Orbit& o : orbit_cases) {
            const SecularPropagator model(o.set);
            const double g0 = gmst_rev_at_year_start(o.set.epoch_year + 1900);
            for (double offset : offsets_days) {
                const double days = o.set.epoch_day + offset;
                OrbitState state;
                ASSERT_EQ(model.state_at(days, state), ModelStatus::ok);
                const LookAngles look = look_angles(state, here, sidereal_angle_rad(g0, days));
                const double h = half_step_s / 86400.0;
                const double expected = (exact_range_km(o.set, here, g0, days + h) -
                                         exact_range_km(o.set, here, g0, days - h)) /
                                        (2.0 * half_step_s);
                EXPECT_NEAR(look.range_rate_km_s, expected, velocity_km_s)
                    << o.what << " from " << site.what << " at +" << offset << " d";
                // The range itself agrees to the metres of the model's
                // Kepler tolerance.
                EXPECT_NEAR(look.range_km, exact_range_km(o.set, here, g0, days), 0.05)
                    << o.what << " from " << site.what;
            }
        }
    }
}

// A geostationary satellite barely moves against the turning earth: its
// range rate is tiny, though its inertial speed is 3 km/s. Forgetting the
// earth's rotation would show it as the full 3 km/s projected on the line
// of sight.
TEST(OrbitStateTest, GeostationaryRangeRateIsNearZero) {
    const Station here = station_at(sites[1]);
    const Orbit& geo = orbit_cases[3];
    const SecularPropagator model(geo.set);
    const double g0 = gmst_rev_at_year_start(geo.set.epoch_year + 1900);
    for (double offset : offsets_days) {
        OrbitState state;
        ASSERT_EQ(model.state_at(geo.set.epoch_day + offset, state), ModelStatus::ok);
        const LookAngles look =
            look_angles(state, here, sidereal_angle_rad(g0, geo.set.epoch_day + offset));
        // 0.0027 rev/day off the earth's rate and e = 0.0002: under 10 m/s.
        EXPECT_LT(std::fabs(look.range_rate_km_s), 0.01) << "at +" << offset << " d";
    }
}

TEST(OrbitStateTest, TheModelRefusesElementsOutsideItsRange) {
    struct Case {
        const char* what;
        double eccentricity, mean_motion, decay, offset_days;
        ModelStatus expected;
    };
    const Case cases[] = {
        {"e = 1", 1.0, 15.0, 0.0, 0.0, ModelStatus::eccentricity_out_of_range},
        {"e below 0", -0.01, 15.0, 0.0, 0.0, ModelStatus::eccentricity_out_of_range},
        {"e not a number", std::nan(""), 15.0, 0.0, 0.0, ModelStatus::eccentricity_out_of_range},
        {"mean motion 0", 0.001, 0.0, 0.0, 0.0, ModelStatus::mean_motion_not_positive},
        {"decay runs n below 0 before the epoch", 0.001, 15.0, 0.5, -20.0,
         ModelStatus::mean_motion_not_positive},
        // An orbit of no size lies inside the earth.
        {"mean motion infinite", 0.001, INFINITY, 0.0, 0.0, ModelStatus::decayed},
        // From 16.9 revolutions a day at e 0.001 the perigee a (1 - e)
        // reaches the earth's radius at 17.018 (Kepler's third law, worked
        // by hand): 118 days on at a decay of 0.0005, 118 days back at
        // -0.0005.
        {"decay 100 days short of the ground", 0.001, 16.9, 0.0005, 100.0, ModelStatus::ok},
        {"decay 140 days on, under the ground", 0.001, 16.9, 0.0005, 140.0, ModelStatus::decayed},
        {"negative decay 140 days back, under the ground", 0.001, 16.9, -0.0005, -140.0,
         ModelStatus::decayed},
    };
    for (const Case& c : cases) {
        ElementSet set = orbit_cases[0].set;
        set.eccentricity = c.eccentricity;
        set.mean_motion = c.mean_motion;
        set.decay = c.decay;
        const SecularPropagator model(set);
        OrbitState state;
        state.radius_km = -1.0;
        EXPECT_EQ(model.state_at(set.epoch_day + c.offset_days, state), c.expected) << c.what;
        if (c.expected == ModelStatus::ok) {
            EXPECT_GT(state.radius_km, 6378.135) << c.what << ": above the ground";
            continue;
        }
        EXPECT_EQ(state.radius_km, -1.0) << c.what << ": state left as it was";
        EXPECT_STRNE(model_status_text(c.expected), "ok") << c.what;
    }
}

// The table's operation and the pure core are one computation: the slot's
// row fields equal the state and look angles of the same time.
TEST(OrbitStateTest, TableOperationIsTheCoreReadFromTheRecords) {
    const Site& site = sites[1];
    const Orbit& o = orbit_cases[0];
    const Station here = station_at(site);
    build_sidereal_table();
    element_table.sets[1] = o.set;
    element_table.next_slot = 2;
    settings.realtime = 0;
    coretest::set_clock({2026, 12, 22, 6, 41, 31});
    compute_pass(1);

    const SecularPropagator model(o.set);
    OrbitState state;
    ASSERT_EQ(model.state_at(pass_result.days, state), ModelStatus::ok);
    const double g0 = epoch_year_gmst_rev(o.set.epoch_year);
    const LookAngles look = look_angles(state, here, sidereal_angle_rad(g0, pass_result.days));
    // 22 December 06:41:31 is day 356 + 6h41m31s of 2026.
    EXPECT_DOUBLE_EQ(pass_result.days, 356.0 + (6.0 * 3600.0 + 41.0 * 60.0 + 31.0) / 86400.0);
    EXPECT_EQ(pass_result.orbit_real, state.orbit_real);
    EXPECT_EQ(pass_result.radius_km, state.radius_km);
    EXPECT_EQ(pass_result.azimuth, look.azimuth);
    EXPECT_EQ(pass_result.elevation, look.elevation);
    EXPECT_EQ(pass_result.range_km, look.range_km);
    EXPECT_EQ(pass_result.sub_lat, look.sub_lat);
    EXPECT_EQ(pass_result.sub_lon, look.sub_lon);
}

}  // namespace
