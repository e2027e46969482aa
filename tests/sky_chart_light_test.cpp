// The sky chart's sunlight and mask: the eclipsed stretch of a track is
// drawn dashed in its own colour and named in the legend, the mask is a
// filled band whose inner edge stands at the mask's elevation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pictures/pictures.h"

namespace {

using namespace vistrak;

SkyPass pass_with(bool eclipsed_middle, std::vector<ChartMaskPoint> mask) {
    SkyPass p;
    p.satellite = "ISS";
    p.station = "W1AW";
    for (int k = 0; k <= 60; ++k) {
        ChartPoint c{1797900000.0 + 10.0 * k, 300.0 + k, 10.0 + (k < 30 ? k : 60 - k)};
        c.sunlit = !(eclipsed_middle && k >= 20 && k <= 40);
        p.track.push_back(c);
    }
    p.rise = p.track.front();
    p.culmination = p.track[30];
    p.set = p.track.back();
    p.mask = std::move(mask);
    return p;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(SkyChartLight, EclipsedStretchAndMaskBand) {
    struct Case {
        bool eclipsed;
        std::vector<ChartMaskPoint> mask;
        std::size_t hidden;  // stretches of the track behind the mask
    };
    // The track climbs from 10 to 40 degrees and back: under a mask of 30
    // degrees its first 20 and its last 20 points are behind it.
    const Case cases[] = {{false, {}, 0},
                          {true, {}, 0},
                          {false, {{0.0, 0.0}, {90.0, 5.0}, {180.0, 15.0}}, 0},
                          {true, {{0.0, 30.0}, {180.0, 30.0}}, 2}};
    for (const Case& c : cases) {
        const std::string svg = sky_chart_svg(pass_with(c.eclipsed, c.mask));
        const std::string dashed = std::string("stroke=\"") + sky_eclipsed_colour +
                                   "\" stroke-width=\"3\" stroke-dasharray";
        EXPECT_EQ(count(svg, dashed), c.eclipsed ? 1u : 0u);
        EXPECT_EQ(count(svg, "Dashed grey: in the earth"), c.eclipsed ? 1u : 0u);
        EXPECT_EQ(count(svg, "fill-rule=\"evenodd\""), c.mask.empty() ? 0u : 1u);
        EXPECT_EQ(count(svg, "Shaded at the edge: the horizon mask"), c.mask.empty() ? 0u : 1u);
        // Behind the mask: dotted in its own colour, and said in the legend.
        const std::string dotted = std::string("stroke=\"") + sky_behind_mask_colour +
                                   "\" stroke-width=\"3\" stroke-dasharray";
        EXPECT_EQ(count(svg, dotted), c.hidden);
        EXPECT_EQ(count(svg, "Dotted brown: behind the horizon mask"), c.hidden > 0 ? 1u : 0u);
        // One note line each makes the picture 20 px taller.
        const int notes = (c.eclipsed ? 1 : 0) + (c.mask.empty() ? 0 : 1) + (c.hidden > 0 ? 1 : 0);
        const std::string height = "height=\"" + std::to_string(920 + 20 * notes) + "\"";
        EXPECT_NE(svg.find(height), std::string::npos) << height;
    }
    // The mask's inner edge: at azimuth 90 its 5 degrees stand at 300 px
    // (85 / 90) east of the zenith, 663.3 px; at 180 its 15 degrees 250 px
    // south of it, 690 px; at 45, half way to 90, 2.5 degrees.
    const std::string svg = sky_chart_svg(pass_with(false, cases[2].mask));
    EXPECT_NE(svg.find("L663.3,440 "), std::string::npos);
    EXPECT_NE(svg.find("L380,690 "), std::string::npos);
    // 380 + 300 (87.5 / 90) sin 45 = 586.2, 440 - that cos 45 = 233.8.
    EXPECT_NE(svg.find("L586.2,233.8 "), std::string::npos);
}

}  // namespace

namespace {

struct Label {
    double x = 0.0, y = 0.0;
    std::string anchor, text;
};

// Every <text> of the chart with its anchor point.
std::vector<Label> labels_of(const std::string& svg) {
    std::vector<Label> labels;
    for (std::size_t at = svg.find("<text "); at != std::string::npos;
         at = svg.find("<text ", at + 1)) {
        const std::size_t close = svg.find('>', at), end = svg.find("</text>", close);
        const std::string tag = svg.substr(at, close - at);
        const auto attribute = [&tag](const std::string& name) {
            const std::size_t b = tag.find(" " + name + "=\"");
            if (b == std::string::npos) return std::string();
            const std::size_t from = b + name.size() + 3;
            return tag.substr(from, tag.find('"', from) - from);
        };
        labels.push_back({std::stod(attribute("x")), std::stod(attribute("y")),
                          attribute("text-anchor"), svg.substr(close + 1, end - close - 1)});
    }
    return labels;
}

// The horizontal extent of a label of 13 or 14 px digits (at most 0.7 em
// a character, bold), from its anchor.
std::pair<double, double> extent(const Label& l) {
    const double width = 0.7 * 14.0 * static_cast<double>(l.text.size());
    if (l.anchor == "start") return {l.x, l.x + width};
    if (l.anchor == "end") return {l.x - width, l.x};
    return {l.x - width / 2.0, l.x + width / 2.0};
}

// Rise and set a few seconds off the whole minutes on both sides, so that
// a minute's tick stands right beside each: its label must give way.
TEST(SkyChartLight, MinuteLabelsKeepOffTheRiseAndSetLabels) {
    for (double offset_s : {5.0, 20.0, 40.0, 55.0}) {
        SkyPass p = pass_with(false, {});
        for (ChartPoint& c : p.track) c.utc_s += offset_s;
        p.rise = p.track.front();
        p.culmination = p.track[30];
        p.set = p.track.back();
        const std::vector<Label> labels = labels_of(sky_chart_svg(p));
        std::vector<Label> marks, minutes;
        for (const Label& l : labels) {
            if (l.text.size() == 8 && l.text[2] == ':' && l.text[5] == ':' && l.y < 780.0)
                marks.push_back(l);
            if (l.text.size() == 5 && l.text[2] == ':') minutes.push_back(l);
        }
        ASSERT_EQ(marks.size(), 3u) << offset_s;
        EXPECT_FALSE(minutes.empty());
        for (const Label& m : minutes) {
            for (const Label& k : marks) {
                const auto [m0, m1] = extent(m);
                const auto [k0, k1] = extent(k);
                const bool apart_across = m1 + 4.0 < k0 || k1 + 4.0 < m0;
                const bool apart_up_down = std::fabs(m.y - k.y) > 18.0;
                EXPECT_TRUE(apart_across || apart_up_down)
                    << offset_s << ": minute " << m.text << " at " << m.x << "," << m.y
                    << " beside " << k.text << " at " << k.x << "," << k.y;
            }
        }
    }
}

// The subtitle in two lines, each within the picture at 16 px: some 0.6 em
// a character, 760 px wide with a margin.
TEST(SkyChartLight, TheSubtitleFitsInTwoLines) {
    SkyPass p = pass_with(true, {});
    p.model = "SGP4";
    p.scale = {-5 * 3600.0, "local time: America/Argentina/ComodRivadavia (-03, UTC-03:00)"};
    const std::vector<Label> labels = labels_of(sky_chart_svg(p));
    int lines = 0;
    for (const Label& l : labels) {
        if (l.text.rfind("Pass of ", 0) == 0 || l.text.rfind("Times in ", 0) == 0) {
            ++lines;
            EXPECT_LE(0.6 * 16.0 * static_cast<double>(l.text.size()), 720.0) << l.text;
        }
    }
    EXPECT_EQ(lines, 2);
}

}  // namespace
