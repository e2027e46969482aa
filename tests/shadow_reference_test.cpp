// The earth's shadow against a chain that shares no code with vistrak:
// tests/reference/shadow_reference.py finds the crossings of the umbra and
// penumbra cones (written there from their apex and half-angle) of
// python3-sgp4's orbits in python3-ephem's Sun, over two days of seven
// orbits: in December, at the March equinox, at the June solstice, two
// never in shadow then, and a geostationary one at the September equinox.
// vistrak's SGP4, low-precision Sun and disks seen from the satellite must
// find every crossing, the same way, within a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_test_support.h"
#include "orbit/sgp4_propagator.h"
#include "orbit/table.h"
#include "passes/pass_search.h"
#include "passes/pass_sky.h"
#include "records/records.h"
#include "sun/shadow.h"
#include "sun/sun.h"

namespace {

using namespace vistrak;

constexpr const char* kPython = "/usr/bin/python3";

class ShadowReference : public coretest::CoreTest {};

struct Change {
    double t = 0.0;
    bool entering = false;
};

// The crossings of g's sign in [from, to], each with the side it goes to.
std::vector<Change> crossings(const std::function<double(double)>& g, double from, double to) {
    std::vector<Change> out;
    for (const TimeSpan& s : positive_spans(g, from, to, 20.0)) {
        if (s.from_utc_s > from) out.push_back({s.from_utc_s, false});
        if (s.to_utc_s < to) out.push_back({s.to_utc_s, true});
    }
    std::sort(out.begin(), out.end(), [](const Change& a, const Change& b) { return a.t < b.t; });
    return out;
}

TEST_F(ShadowReference, ConesAgreeWithEphemsSun) {
    if (vistrak_test::run_child(kPython, {"-c", "import ephem, sgp4.api"}).status != 0)
        GTEST_SKIP() << "python3-ephem or python3-sgp4 is not installed for " << kPython
                     << " (apt-get install python3-ephem python3-sgp4)";
    const vistrak_test::Outcome reference = vistrak_test::run_child(
        kPython, {std::string(VISTRAK_TEST_REFERENCE) + "/shadow_reference.py"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::vector<std::string> lines;
    {
        std::istringstream text(reference.out);
        std::string line;
        while (std::getline(text, line)) lines.push_back(line + "\n");
    }
    station.latitude = 41.7147;
    station.longitude = 72.7272;
    station.height_m = 50.0;
    setup_station();

    double worst[2] = {0.0, 0.0};      // umbra, penumbra: of the tolerance
    double worst_low[2] = {0.0, 0.0};  // of the low orbits, seconds
    int sets = 0, compared[2] = {0, 0};
    for (std::size_t k = 0; k < lines.size();) {
        std::istringstream in(lines[k++]);
        std::string kind, name;
        int yy = 0;
        std::size_t count[2] = {0, 0};
        double from = 0, to = 0;
        ElementSet set;
        in >> kind >> name >> yy >> set.epoch_day >> set.inclination >> set.raan >>
            set.eccentricity >> set.arg_perigee >> set.mean_anomaly >> set.mean_motion >>
            set.drag_term >> from >> to >> count[0] >> count[1];
        ASSERT_TRUE(!in.fail() && kind == "set") << lines[k - 1];
        std::snprintf(set.name, sizeof set.name, "%s", name.c_str());
        set.epoch_year = static_cast<std::int16_t>(yy);
        set.has_drag_term = true;
        const Sgp4Propagator model(set);
        const SkyTrack track(model, station);
        const auto look = [&](double t) {
            SkyPoint p;
            EXPECT_EQ(track.at(t, p), ModelStatus::ok);
            return shadow_look(p.look.earth_fixed, sun_earth_fixed_km(t));
        };
        const std::vector<Change> mine[2] = {
            crossings([&](double t) { return umbra_margin(look(t)); }, from, to),
            crossings([&](double t) { return penumbra_margin(look(t)); }, from, to)};
        for (int cone = 0; cone < 2; ++cone) {
            // Every crossing found, none made up, each the same way.
            EXPECT_EQ(mine[cone].size(), count[cone])
                << name << (cone == 0 ? " umbra" : " penumbra");
            for (std::size_t c = 0; c < count[cone]; ++c, ++k) {
                ASSERT_LT(k, lines.size());
                std::istringstream line(lines[k]);
                double t = 0;
                int entering = 0;
                line >> kind >> t >> entering;
                ASSERT_TRUE(!line.fail() && kind == (cone == 0 ? "umbra" : "penumbra")) << lines[k];
                if (c >= mine[cone].size()) continue;
                EXPECT_EQ(mine[cone][c].entering, entering != 0) << name << " " << t;
                // The Sun's 0.015 degree, in the time the satellite takes
                // to turn that far about the earth's centre (0.23 s for a
                // low orbit, 3.6 s for a geostationary one).
                const double tolerance = 0.015 / (360.0 * set.mean_motion / 86400.0);
                const double apart = std::fabs(mine[cone][c].t - t);
                EXPECT_LE(apart, tolerance) << name << " " << lines[k];
                worst[cone] = std::fmax(worst[cone], apart / tolerance);
                if (set.mean_motion > 10.0) worst_low[cone] = std::fmax(worst_low[cone], apart);
                ++compared[cone];
            }
        }
        ++sets;
    }
    std::printf(
        "Shadow against python3-ephem's Sun and python3-sgp4: %d sets, %d umbra and %d "
        "penumbra crossings; low orbits worst %.3f s (umbra) and %.3f s (penumbra) "
        "apart; worst of all %.2f and %.2f of the tolerance\n",
        sets, compared[0], compared[1], worst_low[0], worst_low[1], worst[0], worst[1]);
    EXPECT_EQ(sets, 7);
    EXPECT_GT(compared[0], 200);
    EXPECT_GT(compared[1], 200);
}

}  // namespace
