// Look angles under SGP4 against a chain that shares no code with vistrak:
// tests/reference/sgp4_look_angles.py propagates with python3-sgp4 (as a
// black box) and turns the state into azimuth, elevation and range with its
// own sidereal time, earth-fixed turn, station and topocentric frame. Each
// of its lines gives an element set, a station, a time and the expected
// angles; vistrak's SGP4 propagator and look angles must agree within
// 0.01 degree and 0.1 km.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "child_process.h"
#include "core_test_support.h"
#include "orbit/sgp4_propagator.h"
#include "orbit/table.h"
#include "records/records.h"

namespace {

using namespace vistrak;

constexpr double kAngleToleranceDeg = 0.01;
constexpr double kRangeToleranceKm = 0.1;
constexpr const char* kPython = "/usr/bin/python3";

std::string script() { return std::string(VISTRAK_TEST_REFERENCE) + "/sgp4_look_angles.py"; }

class Sgp4LookAngles : public coretest::CoreTest {};

TEST_F(Sgp4LookAngles, AgreeWithAnIndependentChain) {
    using vistrak_test::run_child;
    if (run_child(kPython, {"-c", "import sgp4.api"}).status != 0) {
        GTEST_SKIP() << "python3-sgp4 is not installed for " << kPython << " (.ci/run installs it)";
    }
    const vistrak_test::Outcome reference = run_child(kPython, {script()});
    ASSERT_EQ(reference.status, 0) << "the reference script failed: " << reference.err;
    std::istringstream lines(reference.out);

    double worst_angle = 0.0, worst_range = 0.0;
    std::string worst_angle_case, worst_range_case;
    int cases = 0, visible = 0;
    std::string buffer;
    while (std::getline(lines, buffer)) {
        std::istringstream in(buffer);
        std::string name;
        int yy = 0;
        ElementSet set;
        double lat = 0, lon_west = 0, height = 0, days = 0, az = 0, el = 0, range = 0;
        in >> name >> yy >> set.epoch_day >> set.inclination >> set.raan >> set.eccentricity >>
            set.arg_perigee >> set.mean_anomaly >> set.mean_motion >> set.drag_term >> lat >>
            lon_west >> height >> days >> az >> el >> range;
        ASSERT_FALSE(in.fail()) << buffer;
        std::snprintf(set.name, sizeof set.name, "%s", name.c_str());
        set.epoch_year = static_cast<std::int16_t>(yy);
        set.has_drag_term = true;

        reset_records();
        station.latitude = lat;
        station.longitude = lon_west;
        station.height_m = height;
        setup_station();

        const Sgp4Propagator model(set);
        OrbitState state;
        ASSERT_EQ(model.state_at(days, state), ModelStatus::ok) << buffer;
        const LookAngles look = look_angles(state, station, model.earth_rotation_angle(days));

        const double daz = std::remainder(look.azimuth - az, 360.0);
        // An azimuth error shows on the sky shrunk by the cosine of the elevation.
        const double sky_az = std::fabs(daz) * std::cos(el * full_deg_to_rad);
        const double del = std::fabs(look.elevation - el);
        const double dr = std::fabs(look.range_km - range);
        const std::string label =
            name + " from " + std::to_string(lat) + " at day " + std::to_string(days);
        EXPECT_LE(std::fabs(daz), kAngleToleranceDeg) << label;
        EXPECT_LE(del, kAngleToleranceDeg) << label;
        EXPECT_LE(dr, kRangeToleranceKm) << label;
        if (std::max(sky_az, del) > worst_angle) {
            worst_angle = std::max(sky_az, del);
            worst_angle_case = label;
        }
        if (dr > worst_range) worst_range = dr, worst_range_case = label;
        ++cases;
        if (el > 0.0) ++visible;
    }
    EXPECT_GT(cases, 100);
    EXPECT_GT(visible, 80);
    std::printf(
        "look angles: %d cases (%d above the horizon); worst angle %.2g deg (%s), "
        "worst range %.2g km (%s)\n",
        cases, visible, worst_angle, worst_angle_case.c_str(), worst_range,
        worst_range_case.c_str());
}

}  // namespace
