// The sky chart's sunlight and mask: the eclipsed stretch of a track is
// drawn dashed in its own colour and named in the legend, the mask is a
// filled band whose inner edge stands at the mask's elevation.
#include <gtest/gtest.h>

#include <string>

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
    };
    const Case cases[] = {{false, {}},
                          {true, {}},
                          {false, {{0.0, 0.0}, {90.0, 5.0}, {180.0, 15.0}}},
                          {true, {{0.0, 30.0}, {180.0, 30.0}}}};
    for (const Case& c : cases) {
        const std::string svg = sky_chart_svg(pass_with(c.eclipsed, c.mask));
        const std::string dashed = std::string("stroke=\"") + sky_eclipsed_colour +
                                   "\" stroke-width=\"3\" stroke-dasharray";
        EXPECT_EQ(count(svg, dashed), c.eclipsed ? 1u : 0u);
        EXPECT_EQ(count(svg, "Dashed grey: in the earth"), c.eclipsed ? 1u : 0u);
        EXPECT_EQ(count(svg, "fill-rule=\"evenodd\""), c.mask.empty() ? 0u : 1u);
        EXPECT_EQ(count(svg, "the horizon mask"), c.mask.empty() ? 0u : 1u);
        // One note line each makes the picture 20 px taller.
        const int notes = (c.eclipsed ? 1 : 0) + (c.mask.empty() ? 0 : 1);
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
