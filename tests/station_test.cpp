// Station geometry: the derived angle constants, the flattening, the
// station's trigonometric terms, radius and earth-fixed position.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core_test_support.h"
#include "orbit/table.h"
#include "records/records.h"

namespace {

using namespace vistrak;

// The tests write the station's inputs through setup_at and read the derived fields back from the
// shared station record. A test that sets up more than one station calls reset_records in between,
// so that nothing derived for one place carries into the next.
class StationTest : public coretest::CoreTest {};

// Wide enough for the shortened pi: the cosine of 90 degrees comes out near 4.5e-11 instead of 0,
// which over 6378 km is about 3e-7 km.
constexpr double millimetre_km = 1e-6;

// Fills the three inputs before setup_station derives the rest from them. Longitude is positive to
// the west and height is in metres, although the derived lengths are in kilometres.
void setup_at(double latitude, double longitude_west, double height_m) {
    station.latitude = latitude;
    station.longitude = longitude_west;
    station.height_m = height_m;
    setup_station();
}

// Distance of the station from the earth's centre, taken from the coordinates alone and so
// independent of radius_km. At latitude 45, x 4517.578 and z 4487.326 give 6367.464, which is the
// radius.
double position_length_km() {
    return std::sqrt(station.x_km * station.x_km + station.y_km * station.y_km +
                     station.z_km * station.z_km);
}

TEST_F(StationTest, AngleConstantsComeFromTheTenDecimalPi) {
    setup_at(0.0, 0.0, 0.0);
    EXPECT_EQ(two_pi, 6.283185307);
    // 3.1415926535 / 180 = 0.01745329251944444...
    EXPECT_NEAR(deg_to_rad, 0.0174532925194444444, 1e-18);
    // Guards against a switch to the full-precision pi, which would shift the last digits of the
    // values compared bit for bit further down.
    EXPECT_NE(two_pi, 2.0 * M_PI);
    EXPECT_EQ(flattening, 1.0 / 298.16);
}

// Exact comparison works here because the sine and cosine of zero are exactly 0 and 1, so no
// rounding enters.
TEST_F(StationTest, EquatorAtGreenwich) {
    setup_at(0.0, 0.0, 0.0);
    EXPECT_EQ(station.radius_km, 6378.16);
    EXPECT_EQ(station.x_km, 6378.16);
    EXPECT_EQ(station.y_km, 0.0);
    EXPECT_EQ(station.z_km, 0.0);
    EXPECT_EQ(station.sin_lon, 0.0);
    EXPECT_EQ(station.cos_lon, 1.0);
    EXPECT_EQ(station.sin_lat, 0.0);
    EXPECT_EQ(station.cos_lat, 1.0);
}

// At the poles the radius is the polar semi-axis 6378.16 * (1 - 1/298.16).
TEST_F(StationTest, Poles) {
    const double polar_km = 6378.16 * (1.0 - 1.0 / 298.16);  // about 6356.768 km
    for (double latitude : {90.0, -90.0}) {
        reset_records();
        setup_at(latitude, 30.0, 0.0);
        EXPECT_NEAR(station.radius_km, polar_km, millimetre_km) << latitude;
        EXPECT_NEAR(station.radius_km, 6356.768, 5e-4) << latitude;
        // The radius is the same at both poles, so only the sign of z tells north from south.
        EXPECT_NEAR(station.z_km, latitude > 0 ? polar_km : -polar_km, millimetre_km) << latitude;
        EXPECT_LT(std::fabs(station.x_km), millimetre_km) << latitude;
        EXPECT_LT(std::fabs(station.y_km), millimetre_km) << latitude;
    }
}

// Worked to three decimals of a km, the geocentric latitude to four decimals
// of a degree.
TEST_F(StationTest, Latitude45) {
    setup_at(45.0, 0.0, 0.0);
    EXPECT_NEAR(station.radius_km, 6367.464, 5e-4);
    EXPECT_NEAR(station.x_km, 4517.578, 5e-4);
    EXPECT_NEAR(station.z_km, 4487.326, 5e-4);
    // The flattening pulls the geocentric latitude below the geodetic 45 degrees: z / x is
    // 4487.326 / 4517.578 = 0.993303, whose arc tangent is 44.8075 degrees.
    EXPECT_NEAR(std::atan2(station.z_km, station.x_km) * 180.0 / M_PI, 44.8075, 5e-5);
    EXPECT_EQ(station.y_km, 0.0);
}

// The x axis points to Greenwich and the y axis to 90 degrees east, so a positive, western
// longitude must give a negative sine and a negative y.
TEST_F(StationTest, LongitudesCountWestward) {
    setup_at(0.0, 90.0, 0.0);  // 90 degrees west
    EXPECT_LT(station.sin_lon, 0.0);
    EXPECT_LT(station.y_km, 0.0);
    EXPECT_NEAR(station.y_km, -6378.16, millimetre_km);
    reset_records();
    setup_at(0.0, -90.0, 0.0);  // 90 degrees east
    EXPECT_GT(station.sin_lon, 0.0);
    EXPECT_GT(station.y_km, 0.0);
    EXPECT_NEAR(station.y_km, 6378.16, millimetre_km);
    reset_records();
    setup_at(0.0, 180.0, 0.0);
    EXPECT_NEAR(station.x_km, -6378.16, millimetre_km);
    EXPECT_NEAR(station.cos_lon, -1.0, 1e-15);
}

TEST_F(StationTest, HeightLengthensThePositionWithoutTurningIt) {
    setup_at(52.2053, -0.1218, 0.0);
    const double r0 = station.radius_km;
    // Copied out now because the second setup overwrites the same record.
    const double x0 = station.x_km, y0 = station.y_km, z0 = station.z_km;
    const double len0 = position_length_km();
    reset_records();
    setup_at(52.2053, -0.1218, 1000.0);
    // 1000 m must arrive as 1 km. The tolerance is about one rounding step of a double near 6365,
    // the finest such a difference can resolve.
    EXPECT_NEAR(station.radius_km - r0, 1.0, 1e-12);
    EXPECT_NEAR(position_length_km() - len0, 1.0, 1e-12);
    // Equal ratios of coordinate to length mean an equal direction, so the height is added along
    // the line from the earth's centre.
    EXPECT_NEAR(station.x_km / position_length_km(), x0 / len0, 1e-15);
    EXPECT_NEAR(station.y_km / position_length_km(), y0 / len0, 1e-15);
    EXPECT_NEAR(station.z_km / position_length_km(), z0 / len0, 1e-15);
}

// Three stations in three quarters of the globe, every derived field
// against tests/reference/core_reference.py (17 significant digits).
TEST_F(StationTest, DerivedFieldsMatchTheReferenceEvaluationBitForBit) {
    struct Expected {
        const char* name;
        double latitude, longitude_west, height_m;
        double sin_lat, cos_lat, sin_lon, cos_lon, radius_km, x_km, y_km, z_km;
    };
    // The rows cover both signs of latitude and longitude. Boulder, at 105.2705 degrees west, has
    // a negative sine and cosine of longitude, hence negative x and y. The -0.0 entries also match
    // a positive zero, since the two compare equal.
    const Expected cases[] = {
        {"cambridge", 52.2053, -0.1218, 24.0, 0.79021170438339183, 0.61283395977662247,
         0.0021258094277529912, 0.99999774046458567, 6364.8262612313501, 3916.9310781147356,
         8.3266678281158342, 5016.8311643468787},
        {"boulder", 40.015, 105.2705, 1655.0, 0.64298813760721185, 0.76587613547910549,
         -0.96469315149588086, -0.26337639122925488, 6370.9709344792391, -1288.6728451227059,
         -4720.141628512446, 4080.3009635327749},
        {"south_west", -33.9249, 18.4241, 42.0, -0.55810576882024521, 0.82976981796734628,
         -0.31604812935890875, 0.94874315804053866, 6371.5388582409969, 5026.3803907189767,
         -1674.4027152869917, -3539.5456116442801},
        {"lat45", 45.0, 0.0, 0.0, 0.70710678117067416, 0.70710678120242088, -0.0, 1.0,
         6367.4641320101391, 4517.5777721092409, -0.0, 4487.325544840729},
    };
    for (const Expected& e : cases) {
        reset_records();
        setup_at(e.latitude, e.longitude_west, e.height_m);
        EXPECT_EQ(station.sin_lat, e.sin_lat) << e.name;
        EXPECT_EQ(station.cos_lat, e.cos_lat) << e.name;
        EXPECT_EQ(station.sin_lon, e.sin_lon) << e.name;
        EXPECT_EQ(station.cos_lon, e.cos_lon) << e.name;
        EXPECT_EQ(station.radius_km, e.radius_km) << e.name;
        EXPECT_EQ(station.x_km, e.x_km) << e.name;
        EXPECT_EQ(station.y_km, e.y_km) << e.name;
        EXPECT_EQ(station.z_km, e.z_km) << e.name;
    }
}

// The radius to first order in the flattening, against the exact radius of
// the ellipsoid at the geocentric latitude (a b / sqrt(b^2 cos^2 + a^2 sin^2)):
// the two differ by terms of the order f^2 a (about 72 m), so within 0.1 km.
TEST_F(StationTest, RadiusAgreesWithTheEllipsoid) {
    const double a = 6378.16, b = a * (1.0 - 1.0 / 298.16);
    // A step of 7.5 is exact in binary, so the loop lands on both poles and on the equator, 25
    // latitudes in all.
    for (double latitude = -90.0; latitude <= 90.0; latitude += 7.5) {
        reset_records();
        setup_at(latitude, 10.0, 0.0);
        // hypot merges x and y into the distance from the axis, so the longitude of 10 degrees
        // drops out.
        const double psi = std::atan2(station.z_km, std::hypot(station.x_km, station.y_km));
        const double exact = a * b /
                             std::sqrt(b * b * std::cos(psi) * std::cos(psi) +
                                       a * a * std::sin(psi) * std::sin(psi));
        EXPECT_NEAR(station.radius_km, exact, 0.1) << latitude;
        // Geocentric latitude: tan psi = (1 - f)^2 tan phi.
        if (std::fabs(latitude) < 89.0) {
            // Only the two poles are skipped, where the tangent grows without useful bound. The
            // tolerance scales with the tangent because this angle uses M_PI and the station's the
            // shorter pi, a difference that steep latitudes magnify.
            const double phi = latitude * M_PI / 180.0;
            EXPECT_NEAR(std::tan(psi), (b / a) * (b / a) * std::tan(phi),
                        1e-9 * (1.0 + std::fabs(std::tan(phi))))
                << latitude;
        }
    }
}

}  // namespace
