// The sky chart and the ground-track map: well-formed XML for any name,
// rendered by a real renderer, and pixels in the rendered picture that put
// the pass and the station where they belong.
#include "pictures/pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "picture_support.h"
#include "temp_folder.h"

namespace {

using vistrak::ChartPoint;
using vistrak::GroundPoint;
using vistrak::MapPass;
using vistrak::MapPeriod;
using vistrak::SkyPass;
using vistrak_test::Image;
using vistrak_test::Rgb;
using vistrak_test::TempFolder;

constexpr double pi = 3.14159265358979323846;
constexpr double rise_utc = 1797921691.0;  // 2026-12-22T06:41:31Z (Python's datetime)

// A pass along one great circle of the sky: up from the horizon at
// azimuth culmination_az - 90 (or + 90), highest at culmination_az and
// max_el, one sample every step_s over duration_s. Directions are built as
// unit vectors (east, north, up) and turned into azimuth and elevation here,
// apart from the chart's own arithmetic.
SkyPass great_circle_pass(double culmination_az, double max_el, double duration_s,
                          double step_s = 5.0) {
    const double a = culmination_az * pi / 180.0, e = max_el * pi / 180.0;
    const double u[3] = {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
    const double v[3] = {std::cos(a), -std::sin(a), 0.0};  // horizontal, across the culmination
    // Along the circle the elevation's sine is sin(max_el) cos(s): the
    // horizon is a quarter turn either side of the culmination.
    const double s_max = pi / 2.0;
    SkyPass pass;
    pass.satellite = "TEST";
    pass.station = "HOME";
    const double half = duration_s / 2.0;
    for (double t = -half; t <= half + 1e-9; t += step_s) {
        const double s = s_max * t / half;
        double d[3];
        for (int k = 0; k < 3; ++k) d[k] = u[k] * std::cos(s) + v[k] * std::sin(s);
        double az = std::atan2(d[0], d[1]) * 180.0 / pi;
        if (az < 0.0) az += 360.0;
        const double el = std::asin(std::clamp(d[2], -1.0, 1.0)) * 180.0 / pi;
        pass.track.push_back({rise_utc + t + half, az, std::max(el, 0.0)});
    }
    pass.rise = pass.track.front();
    pass.set = pass.track.back();
    pass.culmination = {rise_utc + half, culmination_az, max_el};
    return pass;
}

struct Rendered {
    std::string svg;
    vistrak_test::XmlReading xml;
    Image image;
    std::string problem;  // "" when the picture parsed and rendered
};

Rendered render(const TempFolder& folder, const std::string& name, const std::string& svg) {
    Rendered r;
    r.svg = svg;
    folder.write(name + ".svg", svg);
    r.xml = vistrak_test::read_xml(svg);
    if (!r.xml.error.empty()) {
        r.problem = "not well-formed: " + r.xml.error;
        return r;
    }
    r.problem = vistrak_test::render_png(folder.file(name + ".svg"), folder.file(name + ".png"));
    if (!r.problem.empty()) return r;
    r.image = vistrak_test::decode_png(vistrak_test::read_bytes(folder.file(name + ".png")));
    r.problem = r.image.error;
    return r;
}

bool has_text(const Rendered& r, const std::string& text) {
    return std::find(r.xml.texts.begin(), r.xml.texts.end(), text) != r.xml.texts.end();
}

bool any_text_contains(const Rendered& r, const std::string& part) {
    return std::any_of(r.xml.texts.begin(), r.xml.texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Grey, and darker than limit in every channel.
bool dark_grey(Rgb c, int limit = 0x70) {
    return c.r < limit && c.g < limit && c.b < limit && std::abs(c.r - c.b) < 20 &&
           std::abs(c.r - c.g) < 20;
}

// The horizon circle as the rendered picture shows it, from two chords:
// from a point inside, the first dark grey pixels to either side along a
// row above the centre and along a column right of it. Each chord's middle
// gives one coordinate of the centre. The chords meet the circle at
// azimuths near 37, 53, 143 and 307 degrees, where no test puts a mark.
struct Circle {
    double x = 0.0, y = 0.0, radius = 0.0;
};

Circle find_horizon(const Image& image) {
    const int guess_x = static_cast<int>(vistrak::sky_centre_x);
    const int guess_y = static_cast<int>(vistrak::sky_centre_y);
    const int offset = static_cast<int>(0.6 * vistrak::sky_radius_px);
    const auto edge = [&](int x, int y, int dx, int dy) {
        while (x >= 0 && y >= 0 && x < image.width && y < image.height &&
               !dark_grey(image.at(x, y)))
            x += dx, y += dy;
        return dx != 0 ? x : y;
    };
    const int row = guess_y - offset, column = guess_x + offset;
    const int left = edge(guess_x, row, -1, 0), right = edge(guess_x, row, 1, 0);
    const int top = edge(column, guess_y, 0, -1), bottom = edge(column, guess_y, 0, 1);
    Circle c;
    c.x = (left + right) / 2.0;
    c.y = (top + bottom) / 2.0;
    c.radius = std::hypot(right - c.x, row - c.y);
    return c;
}

// ---------------------------------------------------------------------------
// The sky chart.

TEST(SkyChart, ZenithPassCrossesTheCentreFromNorthToSouth) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    const SkyPass pass = great_circle_pass(90.0, 90.0, 600.0);  // straight over, N to S
    // Sanity of the fixture: up in the north, down in the south.
    ASSERT_NEAR(std::remainder(pass.rise.azimuth, 360.0), 0.0, 1e-6);
    ASSERT_NEAR(pass.set.azimuth, 180.0, 1e-6);
    const Rendered r = render(folder, "zenith", vistrak::sky_chart_svg(pass));
    ASSERT_EQ(r.problem, "");
    const Circle horizon = find_horizon(r.image);
    ASSERT_NEAR(horizon.radius, vistrak::sky_radius_px, 3.0);
    const Rgb track = vistrak_test::hex_colour(vistrak::sky_track_colour);
    const Rgb top = vistrak_test::hex_colour(vistrak::sky_culmination_colour);
    const int cx = static_cast<int>(std::lround(horizon.x));
    const int cy = static_cast<int>(std::lround(horizon.y));
    // The track runs through the centre on the north-south line...
    for (int d : {14, 60, 150, 250}) {
        SCOPED_TRACE(d);
        EXPECT_GT(r.image.blob(cx, cy - d, 2, track).count, 0);
        EXPECT_GT(r.image.blob(cx, cy + d, 2, track).count, 0);
        EXPECT_EQ(r.image.blob(cx - d, cy, 2, track).count, 0);
        EXPECT_EQ(r.image.blob(cx + d, cy, 2, track).count, 0);
    }
    // ... and culminates on it.
    const Image::Blob mark = r.image.blob(cx, cy, 12, top);
    ASSERT_GT(mark.count, 20);
    EXPECT_NEAR(mark.x, horizon.x, 1.5);
    EXPECT_NEAR(mark.y, horizon.y, 1.5);
}

TEST(SkyChart, SouthernCulminationAtThirtyDegreesSitsOnTheThirtyDegreeRing) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    const SkyPass pass = great_circle_pass(180.0, 30.0, 720.0);
    const Rendered r = render(folder, "south30", vistrak::sky_chart_svg(pass));
    ASSERT_EQ(r.problem, "");
    const Circle horizon = find_horizon(r.image);
    const int cx = static_cast<int>(std::lround(horizon.x));
    const int cy = static_cast<int>(std::lround(horizon.y));
    // The rings, found in the picture on the clear northern side: going up
    // from the centre (beside the hairline), the 60-degree ring first, then
    // the 30-degree ring; their thin lines show lighter than their colour.
    const auto next_ring = [&](int from) {
        int y = from;
        while (y > 0 && !dark_grey(r.image.at(cx - 3, y), 0xC8)) --y;
        return y;
    };
    const int ring_60 = next_ring(cy - 12);
    const int ring_30 = next_ring(ring_60 - 4);
    const double ring_radius = cy - ring_30;
    EXPECT_NEAR(ring_radius, horizon.radius * 60.0 / 90.0, 2.0);
    EXPECT_NEAR(cy - ring_60, horizon.radius * 30.0 / 90.0, 2.0);
    // The same ring below the centre, where the pass culminates.
    const double ring_y = cy + ring_radius;
    const Rgb top = vistrak_test::hex_colour(vistrak::sky_culmination_colour);
    const Image::Blob mark = r.image.blob(cx, static_cast<int>(ring_y), 14, top);
    ASSERT_GT(mark.count, 20);
    EXPECT_NEAR(mark.x, horizon.x, 1.5);
    EXPECT_NEAR(mark.y, ring_y, 1.5);
    // Not mirrored into the north.
    EXPECT_EQ(r.image.blob(cx, cy - (static_cast<int>(ring_y) - cy), 14, top).count, 0);
}

TEST(SkyChart, RiseAndSetMarksStandOnTheHorizonAtTheirAzimuths) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    const SkyPass pass = great_circle_pass(90.0, 45.0, 600.0);  // rises N, sets S, east side
    const Rendered r = render(folder, "east", vistrak::sky_chart_svg(pass));
    ASSERT_EQ(r.problem, "");
    const Circle horizon = find_horizon(r.image);
    struct Case {
        const char* colour;
        double azimuth;
    };
    for (const Case& c : {Case{vistrak::sky_rise_colour, pass.rise.azimuth},
                          Case{vistrak::sky_set_colour, pass.set.azimuth}}) {
        SCOPED_TRACE(c.colour);
        const double a = c.azimuth * pi / 180.0;
        const double x = horizon.x + horizon.radius * std::sin(a);
        const double y = horizon.y - horizon.radius * std::cos(a);
        const Image::Blob mark = r.image.blob(static_cast<int>(x), static_cast<int>(y), 10,
                                              vistrak_test::hex_colour(c.colour));
        ASSERT_GT(mark.count, 15);
        EXPECT_NEAR(mark.x, x, 2.0);
        EXPECT_NEAR(mark.y, y, 2.0);
    }
    // The track bows to the east: at the culmination's azimuth, 45 degrees up.
    const Rgb top = vistrak_test::hex_colour(vistrak::sky_culmination_colour);
    const Image::Blob mark = r.image.blob(static_cast<int>(horizon.x + horizon.radius / 2.0),
                                          static_cast<int>(horizon.y), 12, top);
    ASSERT_GT(mark.count, 20);
    EXPECT_NEAR(mark.x, horizon.x + horizon.radius / 2.0, 1.5);
}

TEST(SkyChart, HorizonOfThePassListIsDrawnOnlyWhenNotZero) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    const Rgb brown{0x8d, 0x6e, 0x63};
    for (double horizon : {0.0, 10.0, 25.0}) {
        SCOPED_TRACE(horizon);
        SkyPass pass = great_circle_pass(200.0, 70.0, 500.0);
        pass.horizon = horizon;
        const Rendered r = render(folder, "horizon", vistrak::sky_chart_svg(pass));
        ASSERT_EQ(r.problem, "");
        const Circle edge = find_horizon(r.image);
        const double radius = edge.radius * (90.0 - (horizon == 0.0 ? 10.0 : horizon)) / 90.0;
        int brown_points = 0;
        for (int k = 0; k < 360; ++k) {
            const double a = k * pi / 180.0;
            const Image::Blob b =
                r.image.blob(static_cast<int>(edge.x + radius * std::sin(a)),
                             static_cast<int>(edge.y - radius * std::cos(a)), 1, brown, 30);
            brown_points += b.count > 0;
        }
        if (horizon == 0.0) {
            EXPECT_EQ(brown_points, 0);
        } else {
            EXPECT_GT(brown_points, 180);  // a dashed circle: more line than gap
        }
    }
}

TEST(SkyChart, TitleLegendAndMinuteLabelsSayWhatAndWhen) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    // 06:41:31 to 06:51:31 UTC.
    SkyPass pass = great_circle_pass(300.0, 40.0, 600.0);
    pass.satellite = "ISS";
    pass.station = "W1AW";
    {
        const Rendered r = render(folder, "utc", vistrak::sky_chart_svg(pass));
        ASSERT_EQ(r.problem, "");
        EXPECT_TRUE(any_text_contains(r, "ISS over W1AW"));
        EXPECT_TRUE(any_text_contains(r, "2026-12-22"));
        EXPECT_TRUE(any_text_contains(r, "UTC"));
        for (const char* minute : {"06:42", "06:46", "06:51"})
            EXPECT_TRUE(has_text(r, minute)) << minute;
        EXPECT_FALSE(has_text(r, "06:41"));    // before the rise
        EXPECT_FALSE(has_text(r, "06:52"));    // after the set
        EXPECT_TRUE(has_text(r, "06:41:31"));  // the rise, to the second
        EXPECT_TRUE(has_text(r, "06:46:31"));  // the culmination
        EXPECT_TRUE(has_text(r, "06:51:31"));  // the set
        EXPECT_TRUE(any_text_contains(r, "elevation 40.0\u00B0, azimuth 300\u00B0 WNW"));
        EXPECT_TRUE(any_text_contains(r, "duration 10:00"));
    }
    // Local time five hours behind UTC, the evening before.
    pass.scale = {-5 * 3600.0, "local time (UTC-05:00)"};
    const Rendered r = render(folder, "local", vistrak::sky_chart_svg(pass));
    ASSERT_EQ(r.problem, "");
    EXPECT_TRUE(any_text_contains(r, "Pass of 2026-12-22, highest"));
    EXPECT_TRUE(has_text(r, "Times in local time (UTC-05:00)"));
    EXPECT_TRUE(has_text(r, "01:42"));
    EXPECT_TRUE(has_text(r, "01:41:31"));
    EXPECT_FALSE(has_text(r, "06:42"));
}

TEST(SkyChart, LongPassStaysUnderTheSizeCapWithFewerTicks) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    // Twelve hours of samples a second apart: far more than the chart draws.
    const SkyPass pass = great_circle_pass(150.0, 80.0, 12 * 3600.0, 1.0);
    const Rendered r = render(folder, "long", vistrak::sky_chart_svg(pass));
    ASSERT_EQ(r.problem, "");
    EXPECT_LT(r.svg.size(), vistrak::max_picture_bytes);
    EXPECT_TRUE(any_text_contains(r, "A tick every 10 minutes"));
}

TEST(SkyChart, PassUnderWayAtTheStartOrEndSaysSo) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    SkyPass pass = great_circle_pass(90.0, 50.0, 600.0);
    pass.rise_at_start = true;
    pass.set_at_end = true;
    const Rendered r = render(folder, "edges", vistrak::sky_chart_svg(pass));
    ASSERT_EQ(r.problem, "");
    EXPECT_TRUE(has_text(r, "Up at start"));
    EXPECT_TRUE(has_text(r, "Up at end"));
    EXPECT_FALSE(has_text(r, "Rise"));
}

// ---------------------------------------------------------------------------
// Names that are not plain words.

TEST(PictureText, EveryNameGivesAWellFormedDocumentThatReadsBack) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    struct Case {
        std::string name;
        std::string read_back;  // what an XML reader sees
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"A&B<C>", "A&B<C>"},
        {"\"Q'", "\"Q'"},
        {"]]>&amp;", "]]>&amp;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},            // UTF-8 kept
        {"\xF0\x9F\x9B\xB0", "\xF0\x9F\x9B\xB0"},  // four bytes, kept
        {"a\xFFz", "a" + fffd + "z"},              // not UTF-8
        {"\xC0\xAF", fffd + fffd},                 // an overlong '/'
        {"\xED\xA0\x80", fffd + fffd + fffd},      // a surrogate
        {"\xE2\x82", fffd + fffd},                 // cut short
        {std::string("t\x01\x1Fz", 4), "t" + fffd + fffd + "z"},
        {"\xEF\xBF\xBE", fffd},  // U+FFFE
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vistrak_test::read_xml("<t>" + vistrak::xml_text(c.name) + "</t>").error, "");
        SkyPass pass = great_circle_pass(180.0, 60.0, 300.0);
        pass.satellite = c.name;
        pass.station = c.name;
        const Rendered chart = render(folder, "name", vistrak::sky_chart_svg(pass));
        ASSERT_EQ(chart.problem, "");
        EXPECT_TRUE(has_text(chart, c.read_back + " over " + c.read_back));

        MapPeriod period;
        period.station = c.name;
        MapPass map_pass;
        map_pass.satellite = c.name;
        map_pass.orbit = {{0.0, 0.0}, {10.0, 20.0}};
        period.passes = {map_pass};
        const Rendered map = render(folder, "map", vistrak::ground_map_svg(period, {}));
        ASSERT_EQ(map.problem, "");
        EXPECT_TRUE(has_text(map, c.read_back));
    }
    // Every single byte, and all of them in one name.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        ASSERT_EQ(vistrak_test::read_xml("<t a=\"" + vistrak::xml_text(one) + "\">" +
                                         vistrak::xml_text(one) + "</t>")
                      .error,
                  "")
            << b;
    }
    EXPECT_EQ(vistrak_test::read_xml("<t>" + vistrak::xml_text(all) + "</t>").error, "");
}

TEST(PictureText, FileNamesKeepLettersDigitsDashesAndDots) {
    struct Case {
        std::string satellite;
        double rise_utc_s;
        std::string name;
    };
    // Times from Python's datetime: 2026-12-22T06:41:31Z = 1797921691,
    // 2026-12-31T23:59:59Z = 1798761599, 2028-02-29T12:00:00Z = 1835438400.
    const std::vector<Case> cases = {
        {"ISS", 1797921691.0, "ISS-20261222T064131Z.svg"},
        {"ISS", 1797921691.49, "ISS-20261222T064131Z.svg"},
        {"ISS", 1797921690.5, "ISS-20261222T064131Z.svg"},  // to the nearest second
        {"NOAA 19", 1798761599.6, "NOAA_19-20270101T000000Z.svg"},
        {"AO-7.b", 1835438400.0, "AO-7.b-20280229T120000Z.svg"},
        {"../x/y", 1835438400.0, ".._x_y-20280229T120000Z.svg"},
        {"A&B<C>", 1835438400.0, "A_B_C_-20280229T120000Z.svg"},
        {"caf\xC3\xA9", 1835438400.0, "caf__-20280229T120000Z.svg"},
        {"", 1835438400.0, "-20280229T120000Z.svg"},
        // The clock's calendar, which the pass list shows, keeps a leap day in
        // every fourth year, 2100 too: Python's 2100-03-01T12:00:00Z =
        // 4107585600 falls on that calendar's 29 February.
        {"ISS", 4107585600.0, "ISS-21000229T120000Z.svg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vistrak::sky_chart_file_name(c.satellite, c.rise_utc_s), c.name);
    }
    EXPECT_EQ(vistrak::ground_map_file_name(951868800.0), "ground-track-20000301T000000Z.svg");
}

// ---------------------------------------------------------------------------
// The map.

// The map's frame as the rendered picture shows it: its left, right and top
// edges, the first dark pixels from outside in on a row and a column clear
// of labels (the frame's thin line is lighter than its colour where it
// falls between pixels; the grid inside is lighter still). The height
// follows from the projection: half the width.
struct Frame {
    double left = 0.0, right = 0.0, top = 0.0;
    double x(double lon_east) const { return left + (lon_east + 180.0) / 360.0 * (right - left); }
    double y(double lat) const { return top + (90.0 - lat) / 180.0 * (right - left) / 2.0; }
};

Frame find_frame(const Image& image) {
    const int row = static_cast<int>(vistrak::map_plot_top + 40.0);
    const int column = static_cast<int>(vistrak::map_plot_left + 30.0);
    Frame f;
    int x = 0;
    // The line is 1.2 px wide about the frame's edge, which falls between
    // the two pixels it darkens.
    constexpr int frame_grey = 0xA8;
    while (x < image.width && !dark_grey(image.at(x, row), frame_grey)) ++x;
    f.left = x + 1.0;
    x = image.width - 1;
    while (x > 0 && !dark_grey(image.at(x, row), frame_grey)) --x;
    f.right = x;
    int y = 0;
    while (y < image.height && !dark_grey(image.at(column, y), frame_grey)) ++y;
    f.top = y + 1.0;
    return f;
}

MapPeriod w1aw_period() {
    MapPeriod period;
    period.station = "W1AW";
    period.station_point = {41.7147, -72.7272};  // 72.7272 west
    period.from_utc_s = rise_utc;
    period.to_utc_s = rise_utc + 86400.0;
    return period;
}

TEST(GroundMap, StationMarkerStandsAtItsLatitudeAndLongitude) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    struct Case {
        double lat, lon_east;
    };
    for (const Case& c : {Case{41.7147, -72.7272}, Case{-33.9, 18.4}, Case{64.8, -147.7}}) {
        SCOPED_TRACE(c.lon_east);
        MapPeriod period = w1aw_period();
        period.station_point = {c.lat, c.lon_east};
        const Rendered r = render(folder, "station", vistrak::ground_map_svg(period, {}));
        ASSERT_EQ(r.problem, "");
        const Frame frame = find_frame(r.image);
        EXPECT_NEAR(frame.right - frame.left, vistrak::map_plot_width_px, 2.0);
        const Rgb black = vistrak_test::hex_colour(vistrak::station_colour);
        const Image::Blob mark = r.image.blob(static_cast<int>(frame.x(c.lon_east)),
                                              static_cast<int>(frame.y(c.lat)), 10, black, 30);
        ASSERT_GT(mark.count, 40);
        EXPECT_NEAR(mark.x, frame.x(c.lon_east), 1.5);
        EXPECT_NEAR(mark.y, frame.y(c.lat), 1.5);
        // East is to the right: nothing at the mirrored longitude.
        EXPECT_EQ(r.image
                      .blob(static_cast<int>(frame.x(-c.lon_east)),
                            static_cast<int>(frame.y(c.lat)), 6, black, 30)
                      .count,
                  0);
    }
}

TEST(GroundMap, TrackBreaksAtLongitude180AndKeepsEastToTheRight) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    MapPeriod period = w1aw_period();
    MapPass pass;
    pass.satellite = "CROSS";
    for (double lon = 150.0; lon <= 210.0; lon += 2.0) pass.orbit.push_back({-20.0, lon});
    pass.above = {{-20.0, 160.0}, {-20.0, 170.0}};
    period.passes = {pass};
    const Rendered r = render(folder, "cross", vistrak::ground_map_svg(period, {}));
    ASSERT_EQ(r.problem, "");
    const Frame frame = find_frame(r.image);
    // The first satellite's colour; the thin line covers no pixel whole, so
    // anything clearly blue counts (grey, beige and white do not).
    const Rgb first = vistrak_test::hex_colour("#1f77b4");
    constexpr int bluish = 100;
    const int y = static_cast<int>(std::lround(frame.y(-20.0)));
    for (double lon : {155.0, 175.0, 179.0, -179.0, -175.0, -155.0}) {
        SCOPED_TRACE(lon);
        EXPECT_GT(r.image.blob(static_cast<int>(frame.x(lon)), y, 2, first, bluish).count, 0);
    }
    // No line across the map between the two halves.
    for (double lon : {-135.0, -75.0, -15.0, 45.0, 105.0}) {
        SCOPED_TRACE(lon);
        EXPECT_EQ(r.image.blob(static_cast<int>(frame.x(lon)), y, 3, first, bluish).count, 0);
    }
}

TEST(GroundMap, LandFromNaturalEarthWhereItIsAndNowhereElse) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    const auto& land = vistrak::built_in_land();
    ASSERT_GT(land.size(), 100u);
    TempFolder folder;
    const Rendered r = render(folder, "land", vistrak::ground_map_svg(w1aw_period(), land));
    ASSERT_EQ(r.problem, "");
    EXPECT_LT(r.svg.size(), vistrak::max_picture_bytes);
    const Frame frame = find_frame(r.image);
    const Rgb beige{0xeb, 0xe5, 0xd3};
    const Rgb white{0xff, 0xff, 0xff};
    struct Place {
        const char* name;
        double lat, lon_east;
        bool land;
    };
    const Place places[] = {
        {"Congo basin", 2.0, 22.0, true},
        {"Siberia", 62.0, 100.0, true},
        {"Chukotka, east of 180", 66.0, -175.0, true},
        {"Chukotka, west of 180", 67.0, 175.0, true},
        {"Brazil", -10.0, -50.0, true},
        {"Antarctica near the pole", -88.0, 100.0, true},
        {"Antarctica at 180", -85.0, -179.5, true},
        {"South Pacific", -35.0, -130.0, false},
        {"North Atlantic", 40.0, -40.0, false},
        {"Indian Ocean", -20.0, 75.0, false},
        {"Bering Sea", 57.0, -178.0, false},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const int x = static_cast<int>(frame.x(p.lon_east)), y = static_cast<int>(frame.y(p.lat));
        const Rgb c = r.image.at(x, y);
        EXPECT_TRUE(r.image.near(x, y, p.land ? beige : white, 6))
            << x << "," << y << ": " << c.r << " " << c.g << " " << c.b;
    }
    // Without the data: the grid alone, and the legend says so.
    const Rendered bare = render(folder, "bare", vistrak::ground_map_svg(w1aw_period(), {}));
    ASSERT_EQ(bare.problem, "");
    EXPECT_TRUE(
        bare.image.near(static_cast<int>(frame.x(22.0)), static_cast<int>(frame.y(0.5)), white, 6));
    EXPECT_TRUE(any_text_contains(bare, "the grid alone"));
}

TEST(GroundMap, LegendAndGridLabelsNameEastAndWest) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    const Rendered r = render(folder, "labels", vistrak::ground_map_svg(w1aw_period(), {}));
    ASSERT_EQ(r.problem, "");
    for (const char* label : {"150\u00B0W", "30\u00B0W", "0\u00B0", "30\u00B0E", "180\u00B0",
                              "60\u00B0N", "30\u00B0S"}) {
        EXPECT_TRUE(has_text(r, label)) << label;
    }
    EXPECT_TRUE(any_text_contains(r, "East is to the right"));
    EXPECT_TRUE(any_text_contains(r, "positive to the west"));
    EXPECT_TRUE(any_text_contains(r, "W1AW"));
    EXPECT_TRUE(any_text_contains(r, "2026-12-22 06:41:31 to 2026-12-23 06:41:31 UTC"));
}

TEST(GroundMap, CrowdedPeriodStaysUnderTheSizeCap) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    // A month of 20 satellites: far more than one map can carry.
    MapPeriod period = w1aw_period();
    for (int k = 0; k < 2400; ++k) {
        MapPass pass;
        pass.satellite = "SAT-" + std::to_string(k % 20);
        for (int i = 0; i < 560; ++i) {
            pass.orbit.push_back({60.0 * std::sin(i / 90.0), std::fmod(k * 7.0 + i * 0.7, 360.0)});
        }
        pass.above.assign(pass.orbit.begin(), pass.orbit.begin() + 40);
        pass.culmination = pass.orbit[20];
        pass.visibility_radius_deg = 22.0;
        period.passes.push_back(std::move(pass));
    }
    TempFolder folder;
    const Rendered r =
        render(folder, "crowded", vistrak::ground_map_svg(period, vistrak::built_in_land()));
    ASSERT_EQ(r.problem, "");
    EXPECT_LT(r.svg.size(), vistrak::max_picture_bytes);
    EXPECT_TRUE(any_text_contains(r, "2400 passes, the first"));
}

TEST(GroundGeometry, VisibilityRadiusMatchesTheTangentCone) {
    // acos(R cos h / (R + altitude)) - h with R = 6378.16 km, by Python.
    struct Case {
        double altitude_km, horizon_deg, radius_deg;
    };
    for (const Case& c :
         {Case{420.0, 0.0, 20.245490099926183}, Case{35786.0, 0.0, 81.29948507689066},
          Case{420.0, 10.0, 12.487210982121946}, Case{850.0, 5.0, 23.47243657160447}}) {
        EXPECT_NEAR(vistrak::visibility_radius_deg(c.altitude_km, c.horizon_deg), c.radius_deg,
                    1e-9);
    }
    EXPECT_EQ(vistrak::visibility_radius_deg(0.0, 0.0), 0.0);
    EXPECT_EQ(vistrak::visibility_radius_deg(-10.0, 0.0), 0.0);
    EXPECT_EQ(vistrak::visibility_radius_deg(420.0, 90.0), 0.0);
}

TEST(GroundGeometry, CirclePointsLieAtTheRadiusByTheHaversine) {
    struct Case {
        double lat, lon, radius;
    };
    for (const Case& c : {Case{0.0, 0.0, 20.0}, Case{41.7, -72.7, 23.5}, Case{80.0, 170.0, 25.0},
                          Case{-60.0, -179.0, 81.3}}) {
        const auto points = vistrak::ground_circle({c.lat, c.lon}, c.radius, 36);
        ASSERT_EQ(points.size(), 36u);
        if (c.lat + c.radius < 90.0) {
            EXPECT_GT(points[0].latitude, c.lat);  // due north first
        }
        for (const GroundPoint& p : points) {
            const double p1 = c.lat * pi / 180.0, p2 = p.latitude * pi / 180.0;
            const double dl = (p.longitude_east - c.lon) * pi / 180.0;
            const double h = std::pow(std::sin((p2 - p1) / 2.0), 2) +
                             std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2.0), 2);
            EXPECT_NEAR(2.0 * std::asin(std::sqrt(h)) * 180.0 / pi, c.radius, 1e-9);
            EXPECT_GE(p.longitude_east, -180.0);
            EXPECT_LT(p.longitude_east, 180.0);
        }
    }
}

TEST(LandRings, ParsedFromHundredthsAndDifferences) {
    const auto rings = vistrak::parse_land_rings(
        "# comment\n"
        "100 200 50 0 0 -25 -50 25\n"
        "not numbers\n"
        "1 2 3\n"  // odd count
        "\n"
        "-18000 -9000 36000 0 0 100\n");
    ASSERT_EQ(rings.size(), 2u);
    ASSERT_EQ(rings[0].points.size(), 4u);
    EXPECT_DOUBLE_EQ(rings[0].points[0].longitude_east, 1.0);
    EXPECT_DOUBLE_EQ(rings[0].points[0].latitude, 2.0);
    EXPECT_DOUBLE_EQ(rings[0].points[1].longitude_east, 1.5);
    EXPECT_DOUBLE_EQ(rings[0].points[2].latitude, 1.75);
    EXPECT_DOUBLE_EQ(rings[0].points[3].longitude_east, 1.0);
    EXPECT_DOUBLE_EQ(rings[1].points[1].longitude_east, 180.0);
    EXPECT_DOUBLE_EQ(rings[1].points[2].latitude, -89.0);
}

// ---------------------------------------------------------------------------
// Files in the picture folder.

TEST(PictureFiles, FolderMadeFilesReplacedNothingElseTouched) {
    TempFolder folder;
    const std::string dir = folder.file("a/b/pictures");
    EXPECT_EQ(vistrak::write_picture(dir, "one.svg", "first"), "");
    EXPECT_EQ(vistrak_test::read_bytes(dir + "/one.svg"), "first");
    folder.write("a/b/pictures/other.txt", "keep me");
    EXPECT_EQ(vistrak::write_picture(dir, "one.svg", "second, shorter? no, longer"), "");
    EXPECT_EQ(vistrak::write_picture(dir + "/", "one.svg", "third"), "");
    EXPECT_EQ(vistrak_test::read_bytes(dir + "/one.svg"), "third");
    EXPECT_EQ(vistrak_test::read_bytes(dir + "/other.txt"), "keep me");
}

TEST(PictureFiles, RefusesLinksSpecialFilesAndFoldersThatAreNot) {
    TempFolder folder;
    folder.write("target.txt", "precious");
    ASSERT_EQ(::symlink(folder.file("target.txt").c_str(), folder.file("link.svg").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("nowhere").c_str(), folder.file("dangling.svg").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file("sub.svg").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(folder.file("fifo.svg").c_str(), 0644), 0);
    folder.write("plain", "a file");
    struct Case {
        std::string folder, name, message_part;
    };
    const std::vector<Case> cases = {
        {folder.path(), "link.svg", "symbolic link"},
        {folder.path(), "dangling.svg", "symbolic link"},
        {folder.path(), "sub.svg", "not a regular file"},
        {folder.path(), "fifo.svg", "not a regular file"},
        {folder.file("plain"), "x.svg", "not a folder"},
        {folder.file("plain/deeper"), "x.svg", "not a folder"},
        {"", "x.svg", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.folder);
        const std::string message = vistrak::write_picture(c.folder, c.name, "<svg/>");
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
    EXPECT_EQ(vistrak_test::read_bytes(folder.file("target.txt")), "precious");
    EXPECT_EQ(::access(folder.file("nowhere").c_str(), F_OK), -1);
    EXPECT_EQ(vistrak_test::read_bytes(folder.file("plain")), "a file");
}

}  // namespace
