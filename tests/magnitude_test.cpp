// How bright a pass is: the diffuse sphere's phase law and the range on
// hand-worked values, the phase angle of known geometries, the file of
// standard magnitudes, and the magnitudes of the example's ISS over
// Cambridge against python3-ephem's own satellite, Sun and geometry
// (tests/reference/magnitude_reference.py).
#include "passes/magnitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_test_support.h"
#include "orbit/sgp4_propagator.h"
#include "orbit/table.h"
#include "passes/pass_sky.h"
#include "records/records.h"

namespace {

using namespace vistrak;

constexpr const char* kPython = "/usr/bin/python3";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

TEST(Magnitude, TheDiffuseSpheresLawAndTheRangeOnHandWorkedValues) {
    // F(p) = sin p + (pi - p) cos p, by hand: 60 degrees gives
    // 0.8660254 + (2 pi / 3)(0.5) = 0.8660254 + 1.0471976 = 1.9132230.
    struct PhaseCase {
        double degrees, light;
    };
    for (const PhaseCase& c :
         {PhaseCase{0.0, kPi}, PhaseCase{60.0, 1.9132230}, PhaseCase{90.0, 1.0},
          PhaseCase{120.0, 0.3424266}, PhaseCase{180.0, 0.0}}) {
        // 120 degrees: 0.8660254 + (pi / 3)(-0.5) = 0.8660254 - 0.5235988.
        EXPECT_NEAR(diffuse_sphere_phase(c.degrees * kDeg), c.light, 1e-7) << c.degrees;
    }
    // m = standard + 5 log10(range / 1000) - 2.5 log10 F, worked by hand:
    // 5 log10 2 = 5 (0.3010300) = 1.5051500, 2.5 log10 pi = 2.5 (0.4971499)
    // = 1.2428747, 2.5 log10 1.9132230 = 2.5 (0.2817656) = 0.7044140,
    // 2.5 log10 0.3424266 = 2.5 (-0.4654325) = -1.1635813.
    struct Case {
        double standard, range_km, degrees, magnitude;
    };
    for (const Case& c : {
             Case{-1.8, 1000.0, 90.0, -1.8},  // the standard conditions themselves
             Case{-1.8, 2000.0, 90.0, -1.8 + 1.5051500},
             Case{-1.8, 500.0, 90.0, -1.8 - 1.5051500},
             Case{-1.8, 1000.0, 0.0, -1.8 - 1.2428747},  // full phase
             Case{4.0, 500.0, 60.0, 4.0 - 1.5051500 - 0.7044140},
             Case{4.0, 2000.0, 120.0, 4.0 + 1.5051500 + 1.1635813},
         }) {
        EXPECT_NEAR(apparent_magnitude(c.standard, c.range_km, c.degrees * kDeg), c.magnitude, 2e-7)
            << c.standard << " " << c.range_km << " " << c.degrees;
    }
    // No light at new phase, no sense at no range: never a number.
    EXPECT_TRUE(std::isinf(apparent_magnitude(-1.8, 1000.0, kPi)));
    EXPECT_TRUE(std::isinf(apparent_magnitude(-1.8, 0.0, kDeg)));
}

TEST(Magnitude, ThePhaseAngleIsTheAngleAtTheSatellite) {
    const Vector3 satellite{7378.0, 0.0, 0.0};  // 1,000 km over the station
    const Vector3 observer{6378.0, 0.0, 0.0};
    const double au = 149597870.7;
    struct Case {
        Vector3 sun;
        double degrees;
    };
    for (const Case& c : {
             Case{{-au, 0.0, 0.0}, 0.0},   // the Sun behind the observer: full phase
             Case{{au, 0.0, 0.0}, 180.0},  // the Sun behind the satellite: new
             Case{{7378.0, au, 0.0}, 90.0},
             Case{{7378.0 - au, au, 0.0}, 45.0},
             Case{{7378.0 + au, 0.0, au}, 135.0},
         }) {
        EXPECT_NEAR(phase_angle_rad(satellite, observer, c.sun) / kDeg, c.degrees, 1e-9)
            << c.degrees;
    }
}

TEST(Magnitude, TheFileOfStandardMagnitudes) {
    const std::string file =
        "# catalogue, standard magnitude at 1,000 km and half phase\n"
        "25544, -1.8\n"
        "20580 2.0   # blanks too, and a comment after\n"
        "\n"
        "   43017\t4.5\r\n"
        "27607 ,3.8\n"
        "5 1\n"
        "5 2.5\n"         // given twice: the last
        "44909\n"         // one field
        "ISS -1.8\n"      // no catalogue number
        "25545 bright\n"  // no magnitude
        "25546 -1.8 extra\n"
        "25547 99\n"  // out of any list's range
        "-4 1.0\n"
        "25548 nan\n";
    StandardMagnitudes magnitudes;
    std::vector<std::string> problems;
    read_standard_magnitudes(file, "mags.txt", magnitudes, problems);
    const std::vector<std::pair<std::int64_t, double>> expected = {
        {25544, -1.8}, {20580, 2.0}, {43017, 4.5}, {27607, 3.8}, {5, 2.5}};
    EXPECT_EQ(magnitudes.by_catalogue.size(), expected.size());
    for (const auto& [catalogue, magnitude] : expected) {
        ASSERT_EQ(magnitudes.by_catalogue.count(catalogue), 1u) << catalogue;
        EXPECT_EQ(magnitudes.by_catalogue.at(catalogue), magnitude) << catalogue;
    }
    const std::vector<std::string> lines_refused = {
        "mags.txt:9: ",  "mags.txt:10: ", "mags.txt:11: ", "mags.txt:12: ",
        "mags.txt:13: ", "mags.txt:14: ", "mags.txt:15: "};
    ASSERT_EQ(problems.size(), lines_refused.size());
    for (std::size_t i = 0; i < problems.size(); ++i)
        EXPECT_EQ(problems[i].rfind(lines_refused[i], 0), 0u) << problems[i];
    EXPECT_NE(problems[0].find("two fields"), std::string::npos) << problems[0];
    EXPECT_NE(problems[4].find("from -30 to 30"), std::string::npos) << problems[4];

    // A set without a catalogue number, or one the file lacks: unknown.
    ElementSet set;
    EXPECT_TRUE(std::isnan(magnitudes.of(set)));
    set.catalogue = 25544;
    EXPECT_EQ(magnitudes.of(set), -1.8);
    set.catalogue = 1;
    EXPECT_TRUE(std::isnan(magnitudes.of(set)));
}

class MagnitudeReference : public coretest::CoreTest {};

// The example's ISS (tests/tle's set of 2008) over Cambridge on the evening
// pass of 2008-09-25 from 18:53:31 UTC, of standard magnitude -1.8.
TEST_F(MagnitudeReference, TheIssOverCambridgeAgreesWithEphem) {
    if (vistrak_test::run_child(kPython, {"-c", "import ephem"}).status != 0)
        GTEST_SKIP() << "python3-ephem is not installed for " << kPython
                     << " (apt-get install python3-ephem)";
    station.latitude = 52.21;
    station.longitude = -0.09;  // west positive: 0.09 E
    station.height_m = 20.0;
    setup_station();
    ElementSet set;
    std::snprintf(set.name, sizeof set.name, "ISS");
    set.epoch_year = 108;
    set.epoch_day = 264.51782528;
    set.inclination = 51.6416;
    set.raan = 247.4627;
    set.eccentricity = 0.0006703;
    set.arg_perigee = 130.5360;
    set.mean_anomaly = 325.0288;
    set.mean_motion = 15.72125391;
    set.drag_term = -0.11606e-4;
    set.has_drag_term = true;
    const Sgp4Propagator model(set);
    const SkyTrack track(model, station);
    std::vector<Pass> passes;
    // 2008-09-25 18:50 to 19:10 UTC.
    ASSERT_EQ(find_passes(track, {1222368600.0, 1222369800.0, 0.0}, passes), ModelStatus::ok);
    ASSERT_EQ(passes.size(), 1u);
    Pass& pass = passes[0];
    light_pass(track, -6.0, pass);
    ASSERT_FALSE(pass.light.visible.empty()) << "the evening pass is to be a visible one";
    const double from = pass.light.visible.front().from_utc_s;
    const double to = pass.light.visible.back().to_utc_s;

    // Every second of the visible part.
    std::vector<std::string> args = {
        std::string(VISTRAK_TEST_REFERENCE) + "/magnitude_reference.py",
        "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
        "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
        "52.21",
        "0.09",
        "20",
        "-1.8"};
    std::vector<double> times;
    for (double t = std::ceil(from); t <= to; t += 1.0) times.push_back(t);
    for (double t : times) args.push_back(std::to_string(static_cast<long long>(t)));
    const vistrak_test::Outcome reference = vistrak_test::run_child(kPython, args);
    if (reference.status == 77) GTEST_SKIP() << "python3-ephem is not installed";
    ASSERT_EQ(reference.status, 0) << reference.err;

    std::istringstream lines(reference.out);
    double least = 1e9, worst = 0.0;
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double t = 0.0, m = 0.0, phase = 0.0;
        fields >> t;
        if (line.find("shadow") != std::string::npos) {
            // ephem's "eclipsed" begins at the penumbra, which is some 8 s
            // wide for a low orbit, where vistrak's shadow is the umbra.
            EXPECT_TRUE(t - from < 10.0 || to - t < 10.0) << line;
            continue;
        }
        fields >> m >> phase;
        ASSERT_FALSE(fields.fail()) << line;
        SkyPoint p;
        ASSERT_EQ(track.at(t, p), ModelStatus::ok);
        const double mine = magnitude_at(station, p, -1.8);
        // Two SGP4s a few metres apart and two Suns a hundredth of a
        // degree apart: a hundredth of a magnitude.
        EXPECT_NEAR(mine, m, 0.01) << line;
        worst = std::fmax(worst, std::fabs(mine - m));
        least = std::fmin(least, m);
        ++compared;
    }
    EXPECT_GT(compared, 60);
    // The brightest of the pass: ephem's least magnitude of every second
    // (the magnitude changes by under 0.05 a second here).
    double brightest = 0.0, at_top = 0.0;
    pass_magnitudes(track, pass, -1.8, brightest, at_top);
    EXPECT_LE(brightest, least + 0.01);
    EXPECT_GE(brightest, least - 0.05);
    EXPECT_NEAR(at_top, magnitude_at(station, pass.culmination, -1.8), 1e-12);
    // Without a standard magnitude: unknown, never a guess.
    pass_magnitudes(track, pass, std::numeric_limits<double>::quiet_NaN(), brightest, at_top);
    EXPECT_TRUE(std::isnan(brightest));
    EXPECT_TRUE(std::isnan(at_top));
    std::printf("Magnitude against python3-ephem: %d seconds, worst %.4f apart\n", compared, worst);
}

}  // namespace
