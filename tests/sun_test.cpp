// The Sun and the earth's shadow: the low-precision Sun against published
// worked examples and against python3-ephem's full theory, the sidereal
// time against Meeus's examples, and the shadow's two cones against their
// own geometry (apex, half-angle, radius at a distance behind the earth).
#include "sun/sun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "child_process.h"
#include "clock/sidereal.h"
#include "core_test_support.h"
#include "orbit/model.h"
#include "orbit/table.h"
#include "passes/pass_search.h"
#include "records/records.h"
#include "sun/shadow.h"

namespace {

using namespace vistrak;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr const char* kPython = "/usr/bin/python3";

class SunCore : public coretest::CoreTest {};

double angle_apart(double a_deg, double b_deg) {
    return std::fabs(std::remainder(a_deg - b_deg, 360.0));
}

// Meeus, Astronomical Algorithms, example 25.b: 1992 October 13.0 TD
// (23:58:59 UT on the 12th), apparent alpha 198.378178, delta -7.783871,
// R 0.99760775 from the full theory; the low-precision formula is to be
// within its 0.01 degree of them.
TEST(SunPlace, MeeusWorkedExample) {
    const double t = utc_seconds_of(1992, 10, 13, 0, 0, 0.0) - 59.0;
    const SunPlace p = sun_place(t);
    EXPECT_LE(angle_apart(p.right_ascension_deg, 198.378178) * std::cos(-7.78 * kRad), 0.01);
    EXPECT_NEAR(p.declination_deg, -7.783871, 0.01);
    EXPECT_NEAR(p.distance_au, 0.99760775, 0.0002);
    const double r =
        std::sqrt(p.equatorial.x_km * p.equatorial.x_km + p.equatorial.y_km * p.equatorial.y_km +
                  p.equatorial.z_km * p.equatorial.z_km);
    EXPECT_NEAR(r / astronomical_unit_km, p.distance_au, 1e-12);
}

// The Sun crosses the equator northwards at the March equinox and stands
// furthest north at the June solstice (times from the published tables).
TEST(SunPlace, EquinoxAndSolstice) {
    struct Case {
        int year, month, day, hour, minute;
        double longitude_deg;
    };
    const Case cases[] = {
        {2000, 3, 20, 7, 35, 0.0},     {2000, 6, 21, 1, 48, 90.0}, {2000, 9, 22, 17, 27, 180.0},
        {2000, 12, 21, 13, 37, 270.0}, {2026, 3, 20, 14, 46, 0.0}, {2026, 6, 21, 8, 24, 90.0},
    };
    for (const Case& c : cases) {
        const SunPlace p = sun_place(utc_seconds_of(c.year, c.month, c.day, c.hour, c.minute, 0.0));
        // A minute of the Sun's motion is 0.0007 degree.
        EXPECT_LE(angle_apart(p.longitude_deg, c.longitude_deg), 0.01)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

// Meeus, examples 12.a and 12.b: 1987 April 10 at 0h UT, 13h10m46.3668s;
// at 19h21m00s UT, 8h34m57.0896s.
TEST(SiderealTime, MeeusWorkedExamples) {
    struct Case {
        int hour, minute;
        double gmst_deg;
    };
    const Case cases[] = {{0, 0, (13 + 10 / 60.0 + 46.3668 / 3600.0) * 15.0},
                          {19, 21, (8 + 34 / 60.0 + 57.0896 / 3600.0) * 15.0}};
    for (const Case& c : cases) {
        const double theta =
            gmst_rad(julian_date_of(utc_seconds_of(1987, 4, 10, c.hour, c.minute, 0.0)));
        EXPECT_LE(angle_apart(theta / kRad, c.gmst_deg), 1e-6) << c.hour << ":" << c.minute;
    }
}

// The table model's own earth rotation (the epoch year's sidereal time and
// the sidereal ratio) and the sidereal time of the Sun's turn stay within
// 0.001 degree from 1990 to 2040, so a satellite's earth-fixed place and
// the Sun's share one frame.
TEST_F(SunCore, TableRotationAndSiderealTimeAgree) {
    build_sidereal_table();
    for (int year : {1990, 2000, 2013, 2026, 2040}) {
        ElementSet set;
        set.epoch_year = static_cast<std::int16_t>(year - 1900);
        set.epoch_day = 1.0;
        set.mean_motion = 15.5;
        SecularPropagator model(set);
        for (double days : {1.0, 100.25, 300.7}) {
            const double t = year_start_utc_s(set.epoch_year) + days * seconds_per_day;
            const double a = model.earth_rotation_angle(days) / kRad;
            EXPECT_LE(angle_apart(a, gmst_rad(julian_date_of(t)) / kRad), 0.001)
                << year << " " << days;
        }
    }
}

// Against python3-ephem: the place every 37 days from 1950 to 2050 within
// 0.015 degree on the sky (the formula's 0.01 degree, and the nutation of
// up to 0.005 degree in longitude that ephem's place of date holds and the
// formula leaves out), the distance within 0.0002 AU, and
// the elevation at five stations within 0.01 degree.
TEST_F(SunCore, SunAgreesWithEphem) {
    if (vistrak_test::run_child(kPython, {"-c", "import ephem"}).status != 0)
        GTEST_SKIP() << "python3-ephem is not installed for " << kPython
                     << " (apt-get install python3-ephem)";
    const vistrak_test::Outcome reference = vistrak_test::run_child(
        kPython, {std::string(VISTRAK_TEST_REFERENCE) + "/sun_reference.py"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::istringstream lines(reference.out);
    double worst_place = 0.0, worst_distance = 0.0, worst_elevation = 0.0;
    int places = 0, skies = 0;
    std::string buffer;
    while (std::getline(lines, buffer)) {
        std::istringstream in(buffer);
        std::string kind;
        in >> kind;
        if (kind == "place") {
            double t = 0, ra = 0, dec = 0, au = 0;
            in >> t >> ra >> dec >> au;
            ASSERT_FALSE(in.fail()) << buffer;
            const SunPlace p = sun_place(t);
            const double sky =
                std::hypot(angle_apart(p.right_ascension_deg, ra) * std::cos(dec * kRad),
                           p.declination_deg - dec);
            worst_place = std::fmax(worst_place, sky);
            worst_distance = std::fmax(worst_distance, std::fabs(p.distance_au - au));
            ++places;
        } else if (kind == "sky") {
            double t = 0, elevation = 0;
            reset_records();
            in >> station.latitude >> station.longitude >> station.height_m >> t >> elevation;
            ASSERT_FALSE(in.fail()) << buffer;
            setup_station();
            worst_elevation =
                std::fmax(worst_elevation, std::fabs(sun_elevation_deg(station, t) - elevation));
            ++skies;
        }
    }
    EXPECT_GT(places, 900);
    EXPECT_GT(skies, 300);
    std::printf(
        "Sun against python3-ephem: %d places, worst %.5f deg on the sky, %.6f AU; "
        "%d elevations, worst %.5f deg\n",
        places, worst_place, worst_distance, skies, worst_elevation);
    EXPECT_LE(worst_place, 0.015);
    EXPECT_LE(worst_distance, 0.0002);
    EXPECT_LE(worst_elevation, 0.01);
}

// The cones from their own geometry. With the Sun at distance D along +x,
// the umbra's apex stands L = R_e D / (R_s - R_e) behind the earth's
// centre, its half-angle a with sin a = (R_s - R_e) / D, so its radius x
// behind the centre is (L - x) tan a; the penumbra's apex stands
// R_e D / (R_s + R_e) towards the Sun, with sin b = (R_s + R_e) / D.
TEST(Shadow, EdgesOfTheTwoCones) {
    const double re = shadow_earth_radius_km, rs = sun_radius_km;
    const double d = astronomical_unit_km;
    const Vector3 sun{d, 0.0, 0.0};
    const double sin_a = (rs - re) / d, sin_b = (rs + re) / d;
    const double l_umbra = re / sin_a, l_penumbra = re / sin_b;
    const double tan_a = sin_a / std::sqrt(1.0 - sin_a * sin_a);
    const double tan_b = sin_b / std::sqrt(1.0 - sin_b * sin_b);
    const double step = 0.001;  // 1 m either side of a cone
    for (double behind : {6700.0, 7000.0, 12000.0, 26600.0, 42164.0, 400000.0}) {
        const double umbra = (l_umbra - behind) * tan_a;
        const double penumbra = (l_penumbra + behind) * tan_b;
        // The edge crosses the satellite's orbit sphere where the cone's
        // radius is reached: points at (-behind, y, 0).
        struct Probe {
            double y;
            Shadow expected;
        };
        const Probe probes[] = {{0.0, Shadow::umbra},
                                {umbra - step, Shadow::umbra},
                                {umbra + step, Shadow::penumbra},
                                {0.5 * (umbra + penumbra), Shadow::penumbra},
                                {penumbra - step, Shadow::penumbra},
                                {penumbra + step, Shadow::sunlit}};
        for (const Probe& p : probes) {
            for (double sign : {1.0, -1.0}) {
                // The same point turned about the shadow's axis.
                const Vector3 sat{-behind, sign * p.y * 0.6, sign * p.y * 0.8};
                const ShadowLook look = shadow_look(sat, sun);
                EXPECT_EQ(shadow_of(look), p.expected) << behind << " km behind, " << p.y << " off";
                EXPECT_EQ(sunlit(look), p.expected != Shadow::umbra);
            }
        }
        // The margins change sign on the cones.
        EXPECT_LT(umbra_margin(shadow_look({-behind, umbra - step, 0.0}, sun)), 0.0);
        EXPECT_GT(umbra_margin(shadow_look({-behind, umbra + step, 0.0}, sun)), 0.0);
        EXPECT_LT(penumbra_margin(shadow_look({-behind, penumbra - step, 0.0}, sun)), 0.0);
        EXPECT_GT(penumbra_margin(shadow_look({-behind, penumbra + step, 0.0}, sun)), 0.0);
    }
    // In front of the earth and above its limb: lit; inside the earth: dark.
    EXPECT_EQ(shadow_of(shadow_look({7000.0, 0.0, 0.0}, sun)), Shadow::sunlit);
    EXPECT_EQ(shadow_of(shadow_look({0.0, 7000.0, 0.0}, sun)), Shadow::sunlit);
    EXPECT_EQ(shadow_of(shadow_look({-3000.0, 0.0, 0.0}, sun)), Shadow::umbra);
    // Beyond the umbra's apex only the penumbra is left (an annular eclipse).
    EXPECT_EQ(shadow_of(shadow_look({-1.5e6, 0.0, 0.0}, sun)), Shadow::penumbra);
}

}  // namespace
