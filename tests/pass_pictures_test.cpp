// Pictures of found passes: one chart per pass and one map, named after the
// passes, drawn through the same satellite tracks that found them.
#include "pictures/pass_pictures.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "passes/pass_search.h"
#include "picture_support.h"
#include "temp_folder.h"
#include "test_orbits.h"

namespace {

using vistrak::ListedPass;
using vistrak::PicturePlan;
using vistrak_test::TempFolder;

constexpr double pi = 3.14159265358979323846;

// 2026-12-22 00:00:00 UTC, by the C library's timegm.
double start_utc() {
    struct tm t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    return static_cast<double>(timegm(&t));
}

// "HH:MM:SS" of a UTC moment to the nearest second, by gmtime_r.
std::string clock_text(double utc_s) {
    const time_t whole = static_cast<time_t>(std::floor(utc_s + 0.5));
    struct tm t;
    gmtime_r(&whole, &t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Great-circle angle between two ground points, degrees (haversine).
double ground_angle(vistrak::GroundPoint a, vistrak::GroundPoint b) {
    const double p1 = a.latitude * pi / 180.0, p2 = b.latitude * pi / 180.0;
    const double dl = (b.longitude_east - a.longitude_east) * pi / 180.0;
    const double h = std::pow(std::sin((p2 - p1) / 2.0), 2) +
                     std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2.0), 2);
    return 2.0 * std::asin(std::sqrt(std::min(1.0, h))) * 180.0 / pi;
}

// A station under the geostationary test satellite, which sees it all day.
test_orbits::Site under_geostationary() {
    const vistrak::SecularPropagator model(test_orbits::geostationary);
    const vistrak::Station greenwich = test_orbits::station_at(test_orbits::equator_greenwich);
    vistrak::SkyPoint start;
    vistrak::SkyTrack(model, greenwich).at(start_utc(), start);
    const double west = start.look.sub_lon;  // degrees west, 0..360
    return {"under the geostationary satellite", 30.0, west > 180.0 ? west - 360.0 : west, 0.0};
}

class PassPictures : public coretest::CoreTest {
  protected:
    // The passes of one satellite over the site in a day from start_utc().
    void find(const vistrak::ElementSet& set, const test_orbits::Site& site, double horizon = 0.0) {
        site_ = test_orbits::station_at(site);
        vistrak::ModelStatus status;
        model_ = vistrak::make_propagator(vistrak::OrbitModel::secular, set, status);
        ASSERT_EQ(status, vistrak::ModelStatus::ok);
        track_ = std::make_unique<vistrak::SkyTrack>(*model_, site_);
        plan_.window = {start_utc(), start_utc() + 86400.0, horizon};
        plan_.station = "HOME";
        plan_.station_point = {site_.latitude, -site_.longitude};
        plan_.folder = folder_.file("pictures");
        std::vector<vistrak::Pass> found;
        ASSERT_EQ(vistrak::find_passes(*track_, plan_.window, found), vistrak::ModelStatus::ok);
        for (const vistrak::Pass& p : found) listed_.push_back({set.name, track_.get(), p});
    }

    TempFolder folder_;
    vistrak::Station site_;
    std::unique_ptr<vistrak::OrbitPropagator> model_;
    std::unique_ptr<vistrak::SkyTrack> track_;
    PicturePlan plan_;
    std::vector<ListedPass> listed_;
};

TEST_F(PassPictures, OneChartPerPassAndOneMapEveryOneWellFormedAndRendered) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    struct Case {
        const vistrak::ElementSet* set;
        test_orbits::Site site;
    };
    for (const Case& c : {Case{&test_orbits::iss_like, test_orbits::cambridge},
                          Case{&test_orbits::twelve_hour, test_orbits::boulder},
                          Case{&test_orbits::geostationary, under_geostationary()}}) {
        SCOPED_TRACE(c.set->name);
        listed_.clear();
        find(*c.set, c.site);
        ASSERT_FALSE(listed_.empty());
        const long before = track_->evaluations();
        const vistrak::PicturesWritten written = vistrak::write_pass_pictures(plan_, listed_);
        EXPECT_TRUE(written.problems.empty()) << written.problems.front();
        EXPECT_GT(track_->evaluations(), before);  // sampled through the same track
        ASSERT_EQ(written.files.size(), listed_.size() + 1);
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            EXPECT_EQ(written.files[i],
                      vistrak::sky_chart_file_name(c.set->name, listed_[i].pass.rise.utc_s));
        }
        EXPECT_EQ(written.files.back(), vistrak::ground_map_file_name(start_utc()));
        for (const std::string& name : written.files) {
            SCOPED_TRACE(name);
            const std::string path = plan_.folder + "/" + name;
            const std::string svg = vistrak_test::read_bytes(path);
            EXPECT_LT(svg.size(), vistrak::max_picture_bytes);
            const vistrak_test::XmlReading xml = vistrak_test::read_xml(svg);
            ASSERT_EQ(xml.error, "");
            EXPECT_EQ(vistrak_test::render_png(path, folder_.file("out.png")), "");
        }
        // Each chart names its pass's culmination to the second.
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            const std::string svg = vistrak_test::read_bytes(plan_.folder + "/" + written.files[i]);
            const auto texts = vistrak_test::read_xml(svg).texts;
            const std::string tca = clock_text(listed_[i].pass.culmination.utc_s);
            EXPECT_NE(std::find(texts.begin(), texts.end(), tca), texts.end()) << tca;
        }
    }
}

TEST_F(PassPictures, ChartTrackRunsFromRiseToSetThroughTheCulmination) {
    find(test_orbits::iss_like, test_orbits::cambridge, 10.0);
    ASSERT_FALSE(listed_.empty());
    for (const ListedPass& listed : listed_) {
        std::string problem;
        const vistrak::SkyPass sky = vistrak::sky_pass_of(listed, plan_, problem);
        EXPECT_EQ(problem, "");
        ASSERT_GE(sky.track.size(), 3u);
        EXPECT_EQ(sky.track.front().utc_s, listed.pass.rise.utc_s);
        EXPECT_EQ(sky.track.back().utc_s, listed.pass.set.utc_s);
        double highest = -90.0;
        for (std::size_t i = 0; i < sky.track.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(sky.track[i].utc_s, sky.track[i - 1].utc_s);
                EXPECT_LE(sky.track[i].utc_s - sky.track[i - 1].utc_s, plan_.chart_step_s + 1e-9);
            }
            // Above the horizon of the list in between (to the search's tolerance).
            EXPECT_GE(sky.track[i].elevation, 10.0 - 0.01);
            highest = std::max(highest, sky.track[i].elevation);
        }
        EXPECT_DOUBLE_EQ(highest, listed.pass.culmination.look.elevation);
        EXPECT_EQ(sky.horizon, 10.0);
    }
}

TEST_F(PassPictures, MapTracksLieUnderThePassAndTheStationInsideItsCircle) {
    find(test_orbits::iss_like, test_orbits::cambridge);
    ASSERT_FALSE(listed_.empty());
    for (const ListedPass& listed : listed_) {
        std::string problem;
        const vistrak::MapPass map = vistrak::map_pass_of(listed, plan_, problem);
        EXPECT_EQ(problem, "");
        // One orbit from the rise: about 93 minutes of 30-second steps.
        EXPECT_NEAR(static_cast<double>(map.orbit.size()), 86400.0 / 15.5 / 30.0, 3.0);
        // The station sees the satellite above the horizon all through the
        // pass: every point of the bold part, and the culmination, lie
        // within the circle (the altitude hardly changes on this orbit; the
        // circle is drawn on a sphere, the horizon is the ellipsoid's).
        const double reach = map.visibility_radius_deg;
        EXPECT_NEAR(reach, 20.0, 1.5);  // about 410 km up
        EXPECT_LT(ground_angle(plan_.station_point, map.culmination), reach);
        for (const vistrak::GroundPoint& p : map.above) {
            EXPECT_LT(ground_angle(plan_.station_point, p), reach + 0.6);
        }
        // The point of the rise is on the circle's edge, at the horizon.
        EXPECT_NEAR(ground_angle(plan_.station_point, map.above.front()), reach, 0.6);
    }
}

TEST_F(PassPictures, SameNameAndRiseGetNumberedAndFailuresAreReported) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    find(test_orbits::iss_like, test_orbits::cambridge);
    ASSERT_FALSE(listed_.empty());
    std::vector<ListedPass> twice = {listed_.front(), listed_.front()};
    const auto written = vistrak::write_pass_pictures(plan_, twice);
    ASSERT_EQ(written.files.size(), 3u);
    const std::string first = written.files[0];
    EXPECT_EQ(written.files[1], first.substr(0, first.size() - 4) + "-2.svg");
    for (const std::string& name : written.files) {
        EXPECT_EQ(vistrak_test::render_png(plan_.folder + "/" + name, folder_.file("out.png")), "");
    }

    folder_.write("not-a-folder", "x");
    plan_.folder = folder_.file("not-a-folder");
    const auto refused = vistrak::write_pass_pictures(plan_, listed_);
    EXPECT_TRUE(refused.files.empty());
    // The folder's fault is said once, not once a picture.
    ASSERT_EQ(refused.problems.size(), 1u);
    EXPECT_NE(refused.problems.front().find("not a folder"), std::string::npos);
    EXPECT_EQ(refused.charts_wanted, listed_.size());
    EXPECT_EQ(refused.charts_written, 0u);
    EXPECT_FALSE(refused.map_written);
}

TEST_F(PassPictures, NoPassesStillGiveTheMapWithTheStation) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    find(test_orbits::geostationary, test_orbits::north_pole);  // never above the horizon
    EXPECT_TRUE(listed_.empty());
    const auto written = vistrak::write_pass_pictures(plan_, listed_);
    ASSERT_EQ(written.files.size(), 1u);
    const std::string svg = vistrak_test::read_bytes(plan_.folder + "/" + written.files[0]);
    EXPECT_EQ(vistrak_test::read_xml(svg).error, "");
    EXPECT_NE(svg.find("0 passes"), std::string::npos);
    EXPECT_EQ(
        vistrak_test::render_png(plan_.folder + "/" + written.files[0], folder_.file("out.png")),
        "");
}

}  // namespace

namespace {

// The list's two local scales: a fixed whole-hour correction, and the
// computer's time zone (here a POSIX rule, so no zone files are needed)
// whose offset follows summer time.
TEST_F(PassPictures, LocalTimeScaleFollowsTheCorrectionOrTheZone) {
    EXPECT_EQ(vistrak::station_time_scale(false, start_utc()).name, "UTC");
    EXPECT_EQ(vistrak::station_time_scale(false, start_utc()).offset_s, 0.0);

    vistrak::station.utc_offset = 5;  // US Eastern Standard Time: UTC = local + 5 h
    vistrak::TimeScale fixed = vistrak::station_time_scale(true, start_utc());
    EXPECT_EQ(fixed.name, "local time: UTC-05:00");
    EXPECT_EQ(fixed.offset_s, -5 * 3600.0);
    vistrak::station.utc_offset = -1;  // Central European Time
    fixed = vistrak::station_time_scale(true, start_utc());
    EXPECT_EQ(fixed.name, "local time: UTC+01:00");
    EXPECT_EQ(fixed.offset_s, 3600.0);

    const char* saved = std::getenv("TZ");
    const std::string saved_tz = saved ? saved : "";
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    vistrak::station.utc_from_zone = true;
    const double july = start_utc() - 160 * 86400.0;  // mid-July 2026, summer time
    EXPECT_EQ(vistrak::station_time_scale(true, start_utc()).offset_s, -5 * 3600.0);
    EXPECT_EQ(vistrak::station_time_scale(true, july).offset_s, -4 * 3600.0);
    EXPECT_EQ(vistrak::station_time_scale(true, july).name.rfind("local time: ", 0), 0u);
    if (saved) {
        setenv("TZ", saved_tz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
