// Secular propagation, Kepler's equation, the earth-fixed rotation, look
// angles and the sub-satellite point.
//
// Expected values come from three independent sources:
//  - tests/reference/core_reference.py, a Python evaluation of the same
//    formulas in the same order (compared bit for bit);
//  - other formulations of the same geometry written here (position from
//    the true anomaly and the argument of latitude, sidereal angle from the
//    IAU 1982 expression at the instant, look angles from the geodetic
//    normal with atan2 and asin), compared within physical tolerances;
//  - hand-worked values for chosen elements (exact binary fractions).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "clock/clock.h"
#include "core_test_support.h"
#include "orbit/table.h"
#include "records/limits.h"
#include "records/records.h"
#include "test_orbits.h"

namespace {

using coretest::Civil;
using coretest::set_clock;
using namespace vistrak;

// ---------------------------------------------------------------------------
// Named tolerances.

constexpr double millimetre_km = 1e-6;        // position identities, km
constexpr double kepler_residual_rad = 1e-6;  // Newton iteration's stopping test
// The model's sidereal angle (Jan 0.0 value plus days times 1.0027379093)
// against the IAU 1982 expression at the instant: within 1e-7 revolution
// over a year, about 0.5 m at 7000 km. Angles derived from it are checked
// to 1e-4 degree (about 10 m at 7000 km) and distances to 10 m.
constexpr double sidereal_agreement_rev = 1e-7;
constexpr double look_angle_tolerance_deg = 1e-4;
constexpr double range_tolerance_km = 0.01;

// ---------------------------------------------------------------------------
// Element sets and stations of the reference script.

struct Elements {
    const char* name;
    int epoch_yy;
    double epoch_day, inclination, raan, eccentricity, arg_perigee, mean_anomaly, mean_motion,
        decay, epoch_orbit;
};

// A low-earth orbit with a 1988 epoch: sidereal time from the table.
const Elements leo1988{"LEO88", 88,    123.45678, 51.6,    200.5, 0.0012,
                       85.3,    275.1, 15.55,     0.00012, 4500.0};
// A sun-synchronous low-earth orbit with a 2026 epoch: sidereal time computed.
const Elements leo2026{"LEO26", 126,  354.75, 97.45,   58.25,  0.00085,
                       301.7,   58.3, 15.19,  0.00004, 31234.0};
// An eccentric orbit whose epoch year (1987) is the year before the clock's.
const Elements molniya1987{"MOLNIYA", 87,   350.125, 62.9, 110.0, 0.72,
                           270.0,     15.0, 2.0058,  0.0,  900.0};

struct Site {
    double latitude, longitude_west, height_m;
};
const Site cambridge{52.2053, -0.1218, 24.0};
const Site boulder{40.015, 105.2705, 1655.0};
const Site south_west{-33.9249, 18.4241, 42.0};

void put_elements(int slot, const Elements& e) {
    element_table.sets[slot] = test_orbits::make_set(
        e.name, e.epoch_yy, e.epoch_day, e.inclination, e.raan, e.eccentricity, e.arg_perigee,
        e.mean_anomaly, e.mean_motion, e.decay, e.epoch_orbit, 145.8);
    if (element_table.next_slot <= slot)
        element_table.next_slot = static_cast<std::int16_t>(slot + 1);
}

class OrbitTest : public coretest::CoreTest {
  protected:
    // Station, constants and table as at start-up; prediction mode so that
    // the clock stays where the test puts it.
    void start(const Site& site) {
        station.latitude = site.latitude;
        station.longitude = site.longitude_west;
        station.height_m = site.height_m;
        setup_station();
        build_sidereal_table();
        settings.realtime = 0;
    }
};

// The full outcome of one computation, as printed by the reference script.
struct Outcome {
    double days, orbit_real, orbit_number, phase, mean_anomaly_rad, ecc_anomaly, sin_ecc_anomaly,
        cos_ecc_anomaly, radius_km, x_km, y_km, z_km, range_km, elevation, azimuth, sub_lat,
        sub_lon;
};

// python3 tests/reference/core_reference.py, section "== passes".
const Outcome leo1988_at_cambridge{
    .days = 126.59973379629629,
    .orbit_real = 4549.6382835781023,
    .orbit_number = 4549,
    .phase = 163,
    .mean_anomaly_rad = 4.0104539996320465,
    .ecc_anomaly = 4.0095383965752553,
    .sin_ecc_anomaly = -0.76300268577658958,
    .cos_ecc_anomaly = -0.64639531364151381,
    .radius_km = 6785.2867842429278,
    .x_km = -5845.8912204557055,
    .y_km = 1829.2002528958437,
    .z_km = -2918.852346013141,
    .range_km = 10484.695957598096,
    .elevation = -51.531941709978184,
    .azimuth = 111.25157929023351,
    .sub_lat = -25.478588055319701,
    .sub_lon = 276.95169461648641,
};
const Outcome leo2026_at_boulder{
    .days = 356.14583333333331,
    .orbit_real = 31255.364730711804,
    .orbit_number = 31255,
    .phase = 93,
    .mean_anomaly_rad = 2.2916706494213148,
    .ecc_anomaly = 2.2923088357630284,
    .sin_ecc_anomaly = 0.75080754434477892,
    .cos_ecc_anomaly = -0.66052103021399922,
    .radius_km = 6890.7880669200013,
    .x_km = 2008.9194879656861,
    .y_km = 1786.9510564188063,
    .z_km = 6344.6046839848477,
    .range_km = 3168.7446973553847,
    .elevation = -4.2814853999768969,
    .azimuth = 3.1599194933597117,
    .sub_lat = 67.034089757868855,
    .sub_lon = 101.55603723689694,
};
const Outcome molniya_at_south_west{
    .days = 367.25,
    .orbit_real = 934.39099166666665,
    .orbit_number = 934,
    .phase = 100,
    .mean_anomaly_rad = 2.4566730951593394,
    .ecc_anomaly = 2.7388633120113117,
    .sin_ecc_anomaly = 0.39193077880758892,
    .cos_ecc_anomaly = -0.91999470901917524,
    .radius_km = 44151.136895669588,
    .x_km = -21082.576883235695,
    .y_km = 769.17021227282112,
    .z_km = 38784.742081483077,
    .range_km = 45187.087308879221,
    .elevation = -13.547282696606107,
    .azimuth = 2.5076063814589138,
    .sub_lat = 61.45642706070393,
    .sub_lon = 13.196883747824188,
};

void expect_outcome(const Vector3& r, const Outcome& o, const char* what) {
    const PassResult& p = pass_result;
    EXPECT_EQ(p.days, o.days) << what;
    EXPECT_EQ(p.orbit_real, o.orbit_real) << what;
    EXPECT_EQ(p.orbit_number, o.orbit_number) << what;
    EXPECT_EQ(p.phase, o.phase) << what;
    EXPECT_EQ(p.mean_anomaly_rad, o.mean_anomaly_rad) << what;
    EXPECT_EQ(p.ecc_anomaly, o.ecc_anomaly) << what;
    EXPECT_EQ(p.sin_ecc_anomaly, o.sin_ecc_anomaly) << what;
    EXPECT_EQ(p.cos_ecc_anomaly, o.cos_ecc_anomaly) << what;
    EXPECT_EQ(p.radius_km, o.radius_km) << what;
    EXPECT_EQ(r.x_km, o.x_km) << what;
    EXPECT_EQ(r.y_km, o.y_km) << what;
    EXPECT_EQ(r.z_km, o.z_km) << what;
}

void expect_look_angles(const Outcome& o, const char* what) {
    const PassResult& p = pass_result;
    EXPECT_EQ(p.range_km, o.range_km) << what;
    EXPECT_EQ(p.elevation, o.elevation) << what;
    EXPECT_EQ(p.azimuth, o.azimuth) << what;
    EXPECT_EQ(p.sub_lat, o.sub_lat) << what;
    EXPECT_EQ(p.sub_lon, o.sub_lon) << what;
}

struct ReferenceCase {
    const char* what;
    const Elements* elements;
    const Site* site;
    Civil clock;
    const Outcome* outcome;
};

const ReferenceCase reference_cases[] = {
    {"LEO, 1988 epoch, table sidereal time",
     &leo1988,
     &cambridge,
     {1988, 5, 5, 14, 23, 37},
     &leo1988_at_cambridge},
    {"LEO, 2026 epoch, computed sidereal time",
     &leo2026,
     &boulder,
     {2026, 12, 22, 3, 30, 0},
     &leo2026_at_boulder},
    {"eccentric, epoch year before the clock's",
     &molniya1987,
     &south_west,
     {1988, 1, 2, 6, 0, 0},
     &molniya_at_south_west},
};

TEST_F(OrbitTest, PropagationMatchesTheReferenceEvaluationBitForBit) {
    for (const ReferenceCase& c : reference_cases) {
        reset_records();
        start(*c.site);
        put_elements(1, *c.elements);
        set_clock(c.clock);
        const Vector3 r = propagate(1);
        expect_outcome(r, *c.outcome, c.what);
    }
}

TEST_F(OrbitTest, PassMatchesTheReferenceEvaluationBitForBit) {
    for (const ReferenceCase& c : reference_cases) {
        reset_records();
        start(*c.site);
        put_elements(1, *c.elements);
        set_clock(c.clock);
        compute_pass(1);
        expect_outcome({c.outcome->x_km, c.outcome->y_km, c.outcome->z_km}, *c.outcome, c.what);
        expect_look_angles(*c.outcome, c.what);
    }
}

// Realtime: the same instant read from the computer's clock as local time
// two hours ahead of UTC gives the same pass.
DateTime leo1988_local_reading() { return DateTime{1988, 5, 5, 16, 23, 37}; }

TEST_F(OrbitTest, RealtimePassReadsTheClockSource) {
    start(cambridge);
    put_elements(1, leo1988);
    settings.realtime = 1;
    station.utc_offset = -2;
    local_clock_source = leo1988_local_reading;
    compute_pass(1);
    EXPECT_EQ(coretest::clock_fields(), (Civil{1988, 5, 5, 14, 23, 37}));
    expect_look_angles(leo1988_at_cambridge, "realtime");
    EXPECT_EQ(pass_result.days, leo1988_at_cambridge.days);
}

// ---------------------------------------------------------------------------
// Other formulations of the same geometry.

double deg(double rad) { return rad * 180.0 / M_PI; }
double rad(double degrees) { return degrees * M_PI / 180.0; }
double fold_360(double degrees) { return degrees - 360.0 * std::floor(degrees / 360.0); }
double angle_difference_deg(double a, double b) {
    const double d = fold_360(a - b);
    return d > 180.0 ? d - 360.0 : d;
}

// Mean motion, node and perigee at the clock time in the usual textbook
// arrangement of the oblateness drift, K = 9.95 (R/a)^3.5 / (1 - e^2)^2
// degrees per day: the node regresses by K cos i, the perigee advances by
// K (5 cos^2 i - 1) / 2.
struct Drifted {
    double a_km, node_deg, perigee_deg;
};
Drifted drifted_orbit(const Elements& e, double dt_days) {
    const double n = e.mean_motion + 2.0 * e.decay * dt_days;
    const double a = std::cbrt(7.5369793e13 / (n * n));
    const double one_minus_e2 = 1.0 - e.eccentricity * e.eccentricity;
    const double k = 9.95 * std::pow(6378.16 / a, 3.5) / (one_minus_e2 * one_minus_e2);
    const double ci = std::cos(rad(e.inclination));
    return {a, e.raan - k * ci * dt_days,
            e.arg_perigee + k * (5.0 * ci * ci - 1.0) / 2.0 * dt_days};
}

// Inertial position from the eccentric anomaly through the true anomaly and
// the argument of latitude u = perigee + true anomaly.
Vector3 position_from_true_anomaly(const Elements& e, const Drifted& d, double ecc_anomaly) {
    const double ecc = e.eccentricity;
    const double nu = 2.0 * std::atan2(std::sqrt(1.0 + ecc) * std::sin(ecc_anomaly / 2.0),
                                       std::sqrt(1.0 - ecc) * std::cos(ecc_anomaly / 2.0));
    const double r = d.a_km * (1.0 - ecc * std::cos(ecc_anomaly));
    const double u = rad(d.perigee_deg) + nu;
    const double node = rad(d.node_deg), i = rad(e.inclination);
    return {r * (std::cos(node) * std::cos(u) - std::sin(node) * std::sin(u) * std::cos(i)),
            r * (std::sin(node) * std::cos(u) + std::cos(node) * std::sin(u) * std::cos(i)),
            r * std::sin(u) * std::sin(i)};
}

// Greenwich mean sidereal time at a UT Julian Day, IAU 1982, in radians:
// 67310.54841 s + (876600 h + 8640184.812866 s) T + 0.093104 s T^2 - 6.2e-6 s T^3.
double iau1982_gmst_rad(double jd_ut) {
    const double t = (jd_ut - 2451545.0) / 36525.0;
    const double seconds = 67310.54841 + (876600.0 * 3600.0 + 8640184.812866) * t +
                           0.093104 * t * t - 6.2e-6 * t * t * t;
    const double rev = seconds / 86400.0;
    return (rev - std::floor(rev)) * 2.0 * M_PI;
}

TEST_F(OrbitTest, PropagationAgreesWithTheTrueAnomalyFormulation) {
    for (const ReferenceCase& c : reference_cases) {
        reset_records();
        start(*c.site);
        put_elements(1, *c.elements);
        set_clock(c.clock);
        const Vector3 r = propagate(1);
        const PassResult& p = pass_result;
        const Elements& e = *c.elements;
        const double dt = p.days - e.epoch_day;
        const Drifted d = drifted_orbit(e, dt);

        // Kepler's equation holds for the returned E and M.
        EXPECT_LT(std::fabs(p.ecc_anomaly - e.eccentricity * std::sin(p.ecc_anomaly) -
                            p.mean_anomaly_rad),
                  kepler_residual_rad)
            << c.what;
        // Radius: r = a (1 - e cos E), and the length of the position vector.
        EXPECT_NEAR(p.radius_km, d.a_km * (1.0 - e.eccentricity * std::cos(p.ecc_anomaly)),
                    millimetre_km)
            << c.what;
        EXPECT_NEAR(std::sqrt(r.x_km * r.x_km + r.y_km * r.y_km + r.z_km * r.z_km), p.radius_km,
                    millimetre_km)
            << c.what;
        // Orbit count: n t + decay t^2 from the epoch's count.
        const double count =
            e.epoch_orbit + e.mean_anomaly / 360.0 + e.mean_motion * dt + e.decay * dt * dt;
        EXPECT_NEAR(p.orbit_real, count, 1e-9) << c.what;
        EXPECT_EQ(p.orbit_number, std::floor(count)) << c.what;
        EXPECT_EQ(p.phase, std::floor((count - std::floor(count)) * 256.0)) << c.what;
        // Mean anomaly is the fraction of the orbit times two_pi (ten-decimal pi).
        EXPECT_NEAR(p.mean_anomaly_rad, (count - std::floor(count)) * 6.283185307, 1e-8) << c.what;
        // The position itself. The ten-decimal pi turns angles by up to
        // 1e-10 relative, well below a millimetre at these distances.
        const Vector3 q = position_from_true_anomaly(e, d, p.ecc_anomaly);
        EXPECT_NEAR(r.x_km, q.x_km, millimetre_km * 10) << c.what;
        EXPECT_NEAR(r.y_km, q.y_km, millimetre_km * 10) << c.what;
        EXPECT_NEAR(r.z_km, q.z_km, millimetre_km * 10) << c.what;
    }
}

TEST_F(OrbitTest, LookAnglesAgreeWithTheGeodeticNormalFormulation) {
    for (const ReferenceCase& c : reference_cases) {
        reset_records();
        start(*c.site);
        put_elements(1, *c.elements);
        set_clock(c.clock);
        compute_pass(1);
        const PassResult p = pass_result;
        // Inertial position of the same instant, then the earth-fixed one by
        // the IAU sidereal angle at the instant.
        const Vector3 r = propagate(1);
        const double theta = iau1982_gmst_rad(coretest::julian_day(c.clock));
        const double xe = r.x_km * std::cos(theta) + r.y_km * std::sin(theta);
        const double ye = -r.x_km * std::sin(theta) + r.y_km * std::cos(theta);
        const double ze = r.z_km;

        // Sub-satellite point: west longitude and geocentric latitude.
        EXPECT_NEAR(angle_difference_deg(p.sub_lon, -deg(std::atan2(ye, xe))), 0.0,
                    look_angle_tolerance_deg)
            << c.what;
        EXPECT_NEAR(p.sub_lat, deg(std::asin(ze / p.radius_km)), look_angle_tolerance_deg)
            << c.what;

        // Station to satellite in the local frame of the geodetic vertical.
        const double phi = rad(c.site->latitude), lam = rad(-c.site->longitude_west);
        const double up_n[3] = {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam),
                                std::sin(phi)};
        const double north_n[3] = {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam),
                                   std::cos(phi)};
        const double east_n[3] = {-std::sin(lam), std::cos(lam), 0.0};
        const double v[3] = {xe - station.x_km, ye - station.y_km, ze - station.z_km};
        const double range = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const double up = v[0] * up_n[0] + v[1] * up_n[1] + v[2] * up_n[2];
        const double north = v[0] * north_n[0] + v[1] * north_n[1] + v[2] * north_n[2];
        const double east = v[0] * east_n[0] + v[1] * east_n[1] + v[2] * east_n[2];
        EXPECT_NEAR(p.range_km, range, range_tolerance_km) << c.what;
        EXPECT_NEAR(p.elevation, deg(std::asin(up / range)), look_angle_tolerance_deg) << c.what;
        EXPECT_NEAR(angle_difference_deg(p.azimuth, deg(std::atan2(east, north))), 0.0,
                    look_angle_tolerance_deg)
            << c.what;
        EXPECT_GE(p.azimuth, 0.0);
        EXPECT_LE(p.azimuth, 360.0);
        EXPECT_GE(p.sub_lon, 0.0);
        EXPECT_LE(p.sub_lon, 360.0);
    }
}

// The model's sidereal angle at the clock time against the IAU expression
// at the instant, seen through the sub-satellite longitude of a satellite
// at many instants of a year: a slipped sign in the rotation or a wrong
// Jan 0.0 value shows as degrees.
TEST_F(OrbitTest, SubSatelliteLongitudeFollowsTheEarthsRotationThroughTheYear) {
    for (const ReferenceCase& c : {reference_cases[0], reference_cases[1]}) {
        reset_records();
        start(*c.site);
        put_elements(1, *c.elements);
        const int year = c.elements->epoch_yy + 1900;
        const std::int64_t jan1 = coretest::utc_seconds({year, 1, 1, 0, 0, 0});
        for (int k = 0; k < 365; k += 11) {
            const Civil when =
                coretest::utc_civil(jan1 + std::int64_t{k} * 86400 + 3600 * (k % 24) + 61 * k);
            set_clock(when);
            compute_pass(1);
            const Vector3 r = propagate(1);
            const double theta = iau1982_gmst_rad(coretest::julian_day(when));
            const double xe = r.x_km * std::cos(theta) + r.y_km * std::sin(theta);
            const double ye = -r.x_km * std::sin(theta) + r.y_km * std::cos(theta);
            // 1e-7 revolution of sidereal angle is 3.6e-5 degree.
            EXPECT_NEAR(angle_difference_deg(pass_result.sub_lon, -deg(std::atan2(ye, xe))), 0.0,
                        sidereal_agreement_rev * 360.0 * 3)
                << c.what << " at " << when;
        }
    }
}

// ---------------------------------------------------------------------------
// Hand-worked edge cases.

// A circular orbit, 10 revolutions a day, no decay, epoch 1989 day 100.25
// (10 April 06:00): every orbit count below is a binary fraction.
Elements circular_elements() {
    return {"CIRC", 89, 100.25, 45.0, 30.0, 0.0, 60.0, 90.0, 10.0, 0.0, 1000.0};
}

TEST_F(OrbitTest, ZeroEccentricityGivesACircle) {
    start(cambridge);
    put_elements(1, circular_elements());
    set_clock({1989, 4, 11, 7, 13, 0});
    const Vector3 r = propagate(1);
    const PassResult& p = pass_result;
    EXPECT_EQ(p.ecc_anomaly, p.mean_anomaly_rad);
    EXPECT_EQ(p.sin_ecc_anomaly, std::sin(p.mean_anomaly_rad));
    EXPECT_EQ(p.cos_ecc_anomaly, std::cos(p.mean_anomaly_rad));
    const double a = std::cbrt(7.5369793e13 / 100.0);  // about 9670 km for 10 rev/day
    EXPECT_NEAR(p.radius_km, a, millimetre_km);
    EXPECT_NEAR(std::sqrt(r.x_km * r.x_km + r.y_km * r.y_km + r.z_km * r.z_km), a, millimetre_km);
}

TEST_F(OrbitTest, AtTheEpochTheElementsApplyUnchanged) {
    start(cambridge);
    const Elements e = circular_elements();
    put_elements(1, e);
    set_clock({1989, 4, 10, 6, 0, 0});  // day 100.25 of 1989: dt = 0
    const Vector3 r = propagate(1);
    const PassResult& p = pass_result;
    EXPECT_EQ(p.days, 100.25);
    EXPECT_EQ(p.orbit_real, 1000.25);  // 90 / 360 + 1000
    EXPECT_EQ(p.orbit_number, 1000.0);
    EXPECT_EQ(p.phase, 64.0);  // a quarter of 256
    EXPECT_EQ(p.mean_anomaly_rad, pi / 2.0);
    // Node and perigee undrifted: the true-anomaly position with the epoch's
    // node and perigee.
    const Drifted d{std::cbrt(7.5369793e13 / 100.0), e.raan, e.arg_perigee};
    const Vector3 q = position_from_true_anomaly(e, d, p.ecc_anomaly);
    EXPECT_NEAR(r.x_km, q.x_km, millimetre_km * 10);
    EXPECT_NEAR(r.y_km, q.y_km, millimetre_km * 10);
    EXPECT_NEAR(r.z_km, q.z_km, millimetre_km * 10);
}

// A whole orbit count puts the satellite at perigee; with node and perigee
// at 0 that is on the inertial x axis at a (1 - e).
TEST_F(OrbitTest, WholeOrbitCountIsAtPerigee) {
    start(cambridge);
    put_elements(1, {"PERI", 89, 100.25, 63.4, 0.0, 0.25, 0.0, 0.0, 10.0, 0.0, 500.0});
    set_clock({1989, 4, 10, 6, 0, 0});
    const Vector3 r = propagate(1);
    const PassResult& p = pass_result;
    const double a = std::cbrt(7.5369793e13 / 100.0);
    EXPECT_EQ(p.orbit_real, 500.0);
    EXPECT_EQ(p.phase, 0.0);
    EXPECT_EQ(p.mean_anomaly_rad, 0.0);
    EXPECT_EQ(p.ecc_anomaly, 0.0);
    EXPECT_NEAR(p.radius_km, a * 0.75, millimetre_km);
    EXPECT_NEAR(r.x_km, a * 0.75, millimetre_km);
    EXPECT_EQ(r.y_km, 0.0);
    EXPECT_EQ(r.z_km, 0.0);
}

// Before the epoch the orbit number rounds toward minus infinity and the
// phase and mean anomaly stay in range. Three hours before the epoch at
// 10 rev/day from orbit 0.0: orbit_real = -1.25, orbit -2, phase 192.
TEST_F(OrbitTest, BeforeTheEpochTheOrbitNumberRoundsDown) {
    start(cambridge);
    put_elements(1, {"BACK", 89, 100.25, 45.0, 30.0, 0.0, 60.0, 0.0, 10.0, 0.0, 0.0});
    set_clock({1989, 4, 10, 3, 0, 0});
    propagate(1);
    EXPECT_EQ(pass_result.orbit_real, -1.25);
    EXPECT_EQ(pass_result.orbit_number, -2.0);
    EXPECT_EQ(pass_result.phase, 192.0);
    EXPECT_NEAR(pass_result.mean_anomaly_rad, pi * 1.5, 1e-12);

    // Every 7 minutes over the five days before the epoch, with decay.
    put_elements(1, {"BACK", 89, 100.25, 45.0, 30.0, 0.01, 60.0, 17.0, 14.2, 0.0003, 3.0});
    const std::int64_t epoch_s = coretest::utc_seconds({1989, 4, 10, 6, 0, 0});
    for (int minutes = 0; minutes <= 5 * 1440; minutes += 7) {
        set_clock(coretest::utc_civil(epoch_s - std::int64_t{minutes} * 60));
        propagate(1);
        const double dt = -minutes / 1440.0;
        const double count = 3.0 + 17.0 / 360.0 + 14.2 * dt + 0.0003 * dt * dt;
        const PassResult& p = pass_result;
        EXPECT_NEAR(p.orbit_real, count, 1e-9) << minutes;
        if (std::fabs(count - std::round(count)) > 1e-9) {
            EXPECT_EQ(p.orbit_number, std::floor(count)) << minutes;
        }
        EXPECT_GE(p.phase, 0.0) << minutes;
        EXPECT_LE(p.phase, 255.0) << minutes;
        EXPECT_EQ(p.phase, std::floor(p.phase)) << minutes;
        EXPECT_GE(p.mean_anomaly_rad, 0.0) << minutes;
        EXPECT_LT(p.mean_anomaly_rad, two_pi) << minutes;
    }
}

TEST_F(OrbitTest, RecomputingASatelliteAfterAnotherGivesTheSameResult) {
    start(cambridge);
    put_elements(1, leo1988);
    put_elements(2, molniya1987);
    set_clock({1988, 5, 5, 14, 23, 37});
    compute_pass(1);
    const PassResult first = pass_result;
    compute_pass(2);
    const PassResult other = pass_result;
    compute_pass(1);
    EXPECT_NE(other.range_km, first.range_km);
    EXPECT_EQ(std::memcmp(&first, &pass_result, sizeof first), 0);
    EXPECT_EQ(pass_result.azimuth, first.azimuth);
    EXPECT_EQ(pass_result.sub_lon, first.sub_lon);
}

// Kepler's equation converges below 1e-06 for eccentricities of the model,
// at every 1/256 of an orbit, and the stored sine and cosine belong to the
// final eccentric anomaly.
TEST_F(OrbitTest, KeplerSolutionSatisfiesTheEquation) {
    start(cambridge);
    for (double e : {0.0, 0.001, 0.1, 0.5, 0.72, 0.9, 0.99}) {
        for (int k = 0; k < 256; ++k) {
            put_elements(1,
                         {"KEP", 89, 100.0, 30.0, 0.0, e, 0.0, k * 360.0 / 256.0, 3.0, 0.0, 0.0});
            set_clock({1989, 4, 10, 0, 0, 0});  // day 100.0: dt = 0
            propagate(1);
            const PassResult& p = pass_result;
            EXPECT_EQ(p.phase, k) << e;
            EXPECT_LT(std::fabs(p.ecc_anomaly - e * std::sin(p.ecc_anomaly) - p.mean_anomaly_rad),
                      kepler_residual_rad)
                << "e " << e << " k " << k;
            EXPECT_EQ(p.sin_ecc_anomaly, std::sin(p.ecc_anomaly)) << "e " << e << " k " << k;
            EXPECT_EQ(p.cos_ecc_anomaly, std::cos(p.ecc_anomaly)) << "e " << e << " k " << k;
        }
    }
}

// Root of Kepler's equation by bisection, the independent solution: E - e
// sin E - M grows monotonically in E for e below 1 and changes sign on
// [M - 1, M + 1].
double kepler_root_by_bisection(double e, double mean_anomaly) {
    double lo = mean_anomaly - 1.0, hi = mean_anomaly + 1.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        if (mid - e * std::sin(mid) - mean_anomaly > 0.0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return lo;
}

// Eccentricities below 1 but close to it, at mean anomalies within a few
// degrees of perigee where Newton's method from the usual starting value
// wanders: it needs 268 to 10053 steps there (tests/reference/
// core_reference.py, section "Newton steps"), more than the bound of 200.
// The orbit is still inside the model, so the eccentric anomaly must still
// solve Kepler's equation to 1e-06 and lie at its one root.
TEST_F(OrbitTest, KeplerSolutionHoldsCloseToEccentricityOne) {
    start(cambridge);
    struct {
        double e;
        int k;  // mean anomaly k/4096 of an orbit
    } const cases[] = {{0.999, 9},    {0.999, 4089},      {0.999999, 16},
                       {0.999999, 7}, {1.0 - 1e-9, 4084}, {1.0 - 1e-9, 23}};
    set_clock({1989, 4, 10, 0, 0, 0});  // day 100.0: dt = 0
    for (const auto& c : cases) {
        put_elements(
            1, {"NEAR1", 89, 100.0, 30.0, 0.0, c.e, 0.0, c.k * 360.0 / 4096.0, 3.0, 0.0, 0.0});
        propagate(1);
        const PassResult& p = pass_result;
        ASSERT_EQ(p.orbit_real, c.k / 4096.0);
        const double root = kepler_root_by_bisection(c.e, p.mean_anomaly_rad);
        EXPECT_LT(std::fabs(p.ecc_anomaly - c.e * std::sin(p.ecc_anomaly) - p.mean_anomaly_rad),
                  kepler_residual_rad)
            << "e " << c.e << " k " << c.k << ": E " << p.ecc_anomaly << ", root " << root;
        // A residual of 1e-06 where 1 - e cos E is 0.05 or more leaves E
        // within 2e-05 rad of the root.
        EXPECT_NEAR(p.ecc_anomaly, root, 2e-5) << "e " << c.e << " k " << c.k;
        EXPECT_NEAR(p.radius_km, std::cbrt(7.5369793e13 / 9.0) * (1.0 - c.e * std::cos(root)), 0.5)
            << "e " << c.e << " k " << c.k;
    }
}

// The iteration always ends, whatever the elements. At e = 5 (outside the
// model, which the element file refuses) and 11/256 of an orbit Newton's
// method never settles (no convergence in 3e6 steps); at e = 1 - 1e-12 it
// meets near-zero slopes. Every call must return, with the orbit count,
// which does not depend on the eccentricity, right.
TEST_F(OrbitTest, KeplerIterationAlwaysEnds) {
    start(cambridge);
    set_clock({1989, 4, 10, 0, 0, 0});
    put_elements(1,
                 {"OUTSIDE", 89, 100.0, 30.0, 0.0, 5.0, 0.0, 11.0 * 360.0 / 256.0, 3.0, 0.0, 0.0});
    propagate(1);
    EXPECT_EQ(pass_result.phase, 11.0);
    EXPECT_EQ(pass_result.orbit_number, 0.0);

    for (int k = 0; k < 256; ++k) {
        put_elements(
            1, {"NEAR1", 89, 100.0, 30.0, 0.0, 1.0 - 1e-12, 0.0, k * 360.0 / 256.0, 3.0, 0.0, 0.0});
        propagate(1);
        EXPECT_EQ(pass_result.phase, k);
        EXPECT_TRUE(std::isfinite(pass_result.ecc_anomaly)) << k;
    }
}

// ---------------------------------------------------------------------------
// Quadrant rule and arcsine.

class AngleTest : public coretest::CoreTest {
  protected:
    void SetUp() override {
        coretest::CoreTest::SetUp();
        setup_station();  // two_pi and deg_to_rad
    }
};

// Angles of the compass points are whole multiples of the ten-decimal pi;
// the diagonals come from the one-argument arctangent, which uses the true
// pi, so they agree within twice the 9e-11 rad by which the ten-decimal pi
// falls short.
TEST_F(AngleTest, QuadrantRuleCoversTheCircle) {
    constexpr double ten_decimal_pi_rad = 3e-10;  // two_pi is 1.8e-10 short of 2 pi
    struct {
        double u, v, angle;
        const char* what;
    } const cases[] = {
        {1.0, 0.0, 0.0, "u > 0 on the axis"},
        {2.0, 2.0, M_PI / 4.0, "first quadrant"},
        {-2.0, 2.0, 3.0 * M_PI / 4.0, "second quadrant"},
        {-2.0, -2.0, 5.0 * M_PI / 4.0, "third quadrant"},
        {2.0, -2.0, 7.0 * M_PI / 4.0, "fourth quadrant"},
        {-1.0, 0.0, M_PI, "u < 0 on the axis"},
        {0.0, 1.0, M_PI / 2.0, "u = 0, v > 0"},
        {0.0, -1.0, 3.0 * M_PI / 2.0, "u = 0, v < 0"},
        {0.0, 0.0, M_PI / 2.0, "origin"},
        {1.0, -1e-300, 2.0 * M_PI, "just below the positive axis"},
        {std::sqrt(3.0), 1.0, M_PI / 6.0, "30 degrees"},
        {-1.0, -std::sqrt(3.0), 4.0 * M_PI / 3.0, "240 degrees"},
    };
    for (const auto& c : cases) {
        const double a = quadrant_angle(c.u, c.v);
        EXPECT_NEAR(a, c.angle, ten_decimal_pi_rad) << c.what;
        EXPECT_GE(a, 0.0) << c.what;
        EXPECT_LE(a, two_pi) << c.what;
    }
    EXPECT_EQ(quadrant_angle(0.0, 5.0), pi / 2.0);
    EXPECT_EQ(quadrant_angle(0.0, 0.0), pi / 2.0);
    EXPECT_EQ(quadrant_angle(0.0, -5.0), (pi * 3.0) / 2.0);
    EXPECT_EQ(quadrant_angle(-3.0, 0.0), pi);
    EXPECT_EQ(quadrant_angle(3.0, 0.0), 0.0);
}

// Azimuth and the westward sub-satellite longitude from the quadrant rule:
// azimuth = A / deg_to_rad with (north, east); longitude west =
// 360 - A / deg_to_rad with (xe, ye).
TEST_F(AngleTest, CompassPointsAndSubSatelliteLongitudes) {
    constexpr double deg_tolerance =
        1e-8;  // atan's true pi over the ten-decimal pi: 3e-11 relative
    struct {
        double u, v, azimuth, sub_lon;
        const char* what;
    } const cases[] = {
        {1.0, 0.0, 0.0, 360.0, "north / on the meridian of longitude 0"},
        {-1.0, 0.0, 180.0, 180.0, "south / longitude 180"},
        {0.0, 1.0, 90.0, 270.0, "east / 90 degrees east"},
        {0.0, -1.0, 270.0, 90.0, "west / 90 degrees west"},
        {0.0, 0.0, 90.0, 270.0, "overhead / over a pole"},
        {1.0, 1.0, 45.0, 315.0, "north-east / 45 degrees east"},
        {1.0, -1.0, 315.0, 45.0, "north-west / 45 degrees west"},
    };
    for (const auto& c : cases) {
        const double a = quadrant_angle(c.u, c.v);
        EXPECT_NEAR(a / deg_to_rad, c.azimuth, deg_tolerance) << c.what;
        EXPECT_NEAR(360.0 - a / deg_to_rad, c.sub_lon, deg_tolerance) << c.what;
    }
}

TEST_F(AngleTest, ArcsineNeverGivesNaN) {
    constexpr double deg_tolerance = 1e-8;  // the ten-decimal pi shifts degrees by 3e-11 relative
    const double just_above = std::nextafter(1.0, 2.0);
    const double just_below = std::nextafter(1.0, 0.0);
    struct {
        double s, degrees, tolerance;
    } const cases[] = {
        {0.0, 0.0, 0.0},
        {0.5, 30.0, deg_tolerance},
        {-0.5, -30.0, deg_tolerance},
        {std::sqrt(0.5), 45.0, deg_tolerance},
        {std::sqrt(3.0) / 2.0, 60.0, deg_tolerance},
        {1.0, 90.0, 0.0},
        {-1.0, -90.0, 0.0},
        {just_above, 90.0, 0.0},
        {-just_above, -90.0, 0.0},
        {1.5, 90.0, 0.0},
        {-1.5, -90.0, 0.0},
        {just_below, 90.0, 1e-5},  // asin(1 - 1.1e-16) is 90 - 8.5e-7 degrees
        {-just_below, -90.0, 1e-5},
    };
    for (const auto& c : cases) {
        const double v = arcsine_deg(c.s);
        EXPECT_FALSE(std::isnan(v)) << c.s;
        EXPECT_NEAR(v, c.degrees, c.tolerance) << c.s;
        EXPECT_LE(std::fabs(v), 90.0) << c.s;
    }
}

// A polar orbit seen from the north pole, every minute for a day: the
// satellite passes over the pole and near the zenith, and the elevation and
// sub-satellite latitude stay numbers within -90 to 90.
TEST_F(OrbitTest, PolarPassesStayWithinRange) {
    start({90.0, 0.0, 0.0});
    put_elements(1, {"POLAR", 89, 100.0, 90.0, 0.0, 0.0, 0.0, 0.0, 14.0, 0.0, 0.0});
    const std::int64_t s0 = coretest::utc_seconds({1989, 4, 10, 0, 0, 0});
    double highest = -90.0, northmost = -90.0;
    for (int minute = 0; minute < 1440; ++minute) {
        set_clock(coretest::utc_civil(s0 + std::int64_t{minute} * 60));
        compute_pass(1);
        const PassResult& p = pass_result;
        ASSERT_FALSE(std::isnan(p.elevation)) << minute;
        ASSERT_FALSE(std::isnan(p.sub_lat)) << minute;
        ASSERT_FALSE(std::isnan(p.azimuth)) << minute;
        ASSERT_FALSE(std::isnan(p.sub_lon)) << minute;
        EXPECT_LE(std::fabs(p.elevation), 90.0) << minute;
        EXPECT_LE(std::fabs(p.sub_lat), 90.0) << minute;
        highest = std::max(highest, p.elevation);
        northmost = std::max(northmost, p.sub_lat);
    }
    EXPECT_GT(highest, 85.0);
    EXPECT_GT(northmost, 85.0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Every set that the element file accepts gives finite rows at every clock
// time it can reach: the corners of the field bounds, at the first and last
// minutes of the clock's years, with epochs at both ends of those years.

TEST_F(OrbitTest, SetsAtTheCornersOfTheBoundsGiveFiniteRowsOverTheClocksYears) {
    namespace lim = vistrak::limits;
    const double below_one = std::nextafter(1.0, 0.0);
    const Site sites[] = {{lim::latitude_deg.high, lim::longitude_deg.low, lim::height_m.low},
                          {lim::latitude_deg.low, lim::longitude_deg.high, lim::height_m.high},
                          {0.0, 0.0, 0.0}};
    const Civil clocks[] = {
        {1900, 1, 1, 0, 0, 0}, {9999, 12, 31, 23, 59, 0}, {2026, 6, 1, 6, 0, 0}};
    const int epoch_years[] = {lim::epoch_year_lowest_yy, lim::epoch_year_highest_yy, 126};
    int rows = 0;
    for (const Site& site : sites) {
        start(site);
        for (const Civil& clock : clocks) {
            for (int epoch_yy : epoch_years) {
                for (double mean_motion :
                     {lim::mean_motion_rev_per_day.low, lim::mean_motion_rev_per_day.high}) {
                    for (double decay :
                         {lim::decay_rev_per_day2.low, 0.0, lim::decay_rev_per_day2.high, 1e-12}) {
                        for (double e : {0.0, 0.999, below_one}) {
                            for (double angle : {lim::angle_deg.low, lim::angle_deg.high}) {
                                for (double epoch_day : {lim::epoch_day.low, lim::epoch_day.high}) {
                                    put_elements(1,
                                                 {"CORNER", epoch_yy, epoch_day,
                                                  lim::inclination_deg.high, angle, e, angle, angle,
                                                  mean_motion, decay, lim::epoch_orbit.high});
                                    set_clock(clock);
                                    compute_pass(1);
                                    const PassResult& p = pass_result;
                                    for (double v :
                                         {p.azimuth, p.elevation, p.range_km, p.radius_km,
                                          p.sub_lat, p.sub_lon, p.orbit_number, p.phase}) {
                                        ASSERT_TRUE(std::isfinite(v))
                                            << "clock " << clock << " epoch " << epoch_yy << "/"
                                            << epoch_day << " n " << mean_motion << " decay "
                                            << decay << " e " << e << " angle " << angle
                                            << " height " << site.height_m;
                                    }
                                    ++rows;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(rows, 3 * 3 * 3 * 2 * 4 * 3 * 2 * 2);
}

// The decay term can bring the mean motion to exactly 0 at a whole minute:
// 1 rev/day with a decay of 0.5 a day before the epoch, where the
// semi-major axis would be gm / 0 and every coordinate nan. The orbit is
// held at the lowest mean motion there, 0.01 rev/day: a = (gm / 1e-4)^(1/3).
TEST_F(OrbitTest, MeanMotionThroughZeroIsHeldAtItsLowestBound) {
    start(cambridge);
    set_clock({2026, 1, 1, 0, 0, 0});  // day 1.0 of 2026
    put_elements(1, {"ZERO", 126, 2.0, 30.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.5, 0.0});
    compute_pass(1);
    EXPECT_NEAR(pass_result.radius_km, std::cbrt(7.5369793e13 / 1e-4), 1e-3);
    for (double v : {pass_result.azimuth, pass_result.elevation, pass_result.range_km,
                     pass_result.sub_lat, pass_result.sub_lon}) {
        EXPECT_TRUE(std::isfinite(v));
    }
}
