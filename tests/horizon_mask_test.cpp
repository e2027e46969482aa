// The horizon mask: its reading (every kind of bad line named with its
// number) and its elevation between the points, round the closed circle.
#include "horizon/horizon_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using namespace vistrak;

// The text mixes a CRLF ending, an empty line, leading blanks and a tab as separator, so a
// successful reading shows that none of these makes a line bad.
TEST(HorizonMask, LinearBetweenPointsAndClosedAcrossNorth) {
    // A wall in the north-east and a hill in the south.
    const MaskReading r = read_horizon_mask(
        "; survey of 2026-12-01\n"
        "|garden mask\n"
        "30 20\r\n"
        "\n"
        "   90\t20\n"
        "180 10\n"
        "350 0\n");
    ASSERT_TRUE(r.ok) << r.problem;
    // The size is asserted, since r.shown[0] below would be undefined on an empty vector. The text
    // holds one ';' line and one '|' line, and just the second comes back, without its bar.
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0], "garden mask");
    struct Case {
        double azimuth, elevation;
    };
    // Hand values: (350, 0) to (30, 20) spans 40 degrees across north.
    const Case cases[] = {
        {30.0, 20.0},
        {60.0, 20.0},
        {90.0, 20.0},
        {135.0, 15.0},
        {180.0, 10.0},
        {265.0, 5.0},
        {350.0, 0.0},
        {0.0, 5.0},
        {360.0, 5.0},
        {10.0, 10.0},
        {-10.0, 0.0},
        {370.0, 10.0},
        {349.0, 0.0588235294117647},
        {720.0 + 90.0, 20.0},
    };
    // 265 lies 85 of the 170 degrees from (180, 10) to (350, 0), which gives 5. 349 lies one
    // degree before 350, which gives 10/170 = 0.0588. Azimuths outside the circle are folded
    // first: -10 to 350, 370 to 10 and 810 to 90.
    for (const Case& c : cases)
        EXPECT_NEAR(r.mask.elevation_at(c.azimuth), c.elevation, 1e-9) << c.azimuth;
    EXPECT_DOUBLE_EQ(r.mask.lowest_deg(), 0.0);
    EXPECT_DOUBLE_EQ(r.mask.highest_deg(), 20.0);
}

// The lowest and highest over an arc bound the mask there (sampled every
// 0.01 degree) and are no wider than the whole degrees the arc touches:
// arcs inside a feature, across north both ways, of no width, and of the
// whole circle.
TEST(HorizonMask, RangeOverAnArcBoundsTheMaskThere) {
    const HorizonMask mask({{355.5, 8.0},
                            {2.0, 30.0},
                            {10.0, 30.0},
                            {12.0, -2.0},
                            {111.0, 0.0},
                            {112.5, 45.0},
                            {116.0, 45.0},
                            {117.5, 0.0}});
    // Every 0.01 degree and at the mask's points on the arc: between them
    // the mask is a straight line.
    const auto sampled = [&](double from, double width, bool lowest) {
        std::vector<double> at;
        const int steps = static_cast<int>(std::ceil(width / 0.01));
        for (int i = 0; i <= steps; ++i)
            at.push_back(from + (steps == 0 ? 0.0 : width * i / steps));
        for (const MaskPoint& p : mask.points()) {
            const double d = std::fmod(std::fmod(p.azimuth_deg - from, 360.0) + 360.0, 360.0);
            if (d <= width) at.push_back(p.azimuth_deg);
        }
        double v = mask.elevation_at(from);
        for (const double a : at)
            v = lowest ? std::min(v, mask.elevation_at(a)) : std::max(v, mask.elevation_at(a));
        return v;
    };
    const struct {
        double from, width;
    } arcs[] = {
        {113.0, 2.0}, {100.0, 11.5}, {117.9, 0.05}, {350.0, 20.0}, {-5.0, 8.0},   {359.0, 1.5},
        {200.0, 0.0}, {11.0, 100.0}, {0.0, 359.0},  {40.0, 360.0}, {725.0, 10.0}, {111.2, 0.3},
    };
    for (const auto& a : arcs) {
        SCOPED_TRACE("from " + std::to_string(a.from) + " over " + std::to_string(a.width));
        const MaskRange r = mask.range_over(a.from, a.width);
        EXPECT_LE(r.lowest_deg, sampled(a.from, a.width, true));
        EXPECT_GE(r.highest_deg, sampled(a.from, a.width, false));
        // Not wider than the whole degrees it touches.
        const double start = std::floor(a.from);
        const double touched = std::min(std::floor(a.from + a.width) - start + 1.0, 360.0);
        EXPECT_GE(r.lowest_deg, sampled(start, touched, true));
        EXPECT_LE(r.highest_deg, sampled(start, touched, false));
        // No slope on the arc steeper than its steepest.
        for (double d = 0.0; d + 0.01 <= a.width; d += 0.01) {
            const double rise =
                mask.elevation_at(a.from + d + 0.01) - mask.elevation_at(a.from + d);
            EXPECT_LE(std::fabs(rise) / 0.01, r.steepest + 1e-6) << d;
        }
    }
    // Inside the maple's flat top; on its side (45 degrees over 1.5), the
    // steepest of all; the wall's far side (32 over 2) and its side across
    // north (22 over 6.5).
    EXPECT_EQ(mask.range_over(113.0, 2.0).steepest, 0.0);
    EXPECT_DOUBLE_EQ(mask.range_over(111.2, 0.3).steepest, 30.0);
    EXPECT_DOUBLE_EQ(mask.range_over(0.0, 360.0).steepest, 30.0);
    EXPECT_DOUBLE_EQ(mask.range_over(10.5, 1.0).steepest, 16.0);
    EXPECT_DOUBLE_EQ(mask.range_over(357.0, 3.5).steepest, 22.0 / 6.5);
    EXPECT_EQ(mask.range_over(40.0, 360.0).lowest_deg, -2.0);
    EXPECT_EQ(mask.range_over(40.0, 360.0).highest_deg, 45.0);
    // Between 117.5 (0) and 355.5 (8 degrees): 200 is in the degree from
    // 200 to 201, whose ends the bound takes.
    EXPECT_DOUBLE_EQ(mask.range_over(200.0, 0.0).lowest_deg, 8.0 * 82.5 / 238.0);
    EXPECT_DOUBLE_EQ(mask.range_over(200.0, 0.0).highest_deg, 8.0 * 83.5 / 238.0);
    const MaskRange none = HorizonMask().range_over(0.0, 10.0);
    EXPECT_EQ(none.lowest_deg, 0.0);
    EXPECT_EQ(none.highest_deg, 0.0);
}

TEST(HorizonMask, TwoPointsAnd360AsNorth) {
    const MaskReading r = read_horizon_mask("360 10\n180 30\n0 10\n");
    ASSERT_TRUE(r.ok) << r.problem;
    // 360 and 0 are one azimuth, and both lines give it elevation 10, so three lines leave two
    // points. With different elevations the reading fails, as a case in the next test shows.
    EXPECT_EQ(r.mask.points().size(), 2u);
    // 90 and 270 are the middles of the two half circles between the points, so both give (10 +
    // 30) / 2 = 20.
    EXPECT_NEAR(r.mask.elevation_at(90.0), 20.0, 1e-12);
    EXPECT_NEAR(r.mask.elevation_at(270.0), 20.0, 1e-12);
    EXPECT_NEAR(r.mask.elevation_at(0.0), 10.0, 1e-12);
    EXPECT_TRUE(HorizonMask().empty());
    EXPECT_EQ(HorizonMask().elevation_at(123.0), 0.0);
}

TEST(HorizonMask, BadFilesNameTheLine) {
    struct Case {
        const char* text;
        long line;
        const char* says;
    };
    const Case cases[] = {
        {"0 5\n361 5\n", 2, "azimuth 361, outside 0 to 360"},
        {"0 5\n-1 5\n", 2, "azimuth -1, outside 0 to 360"},
        {"0 5\n10 91\n", 2, "elevation 91, outside -90 to 90"},
        {"0 5\n10 -90.5\n", 2, "elevation -90.5, outside -90 to 90"},
        {"0 5\n; note\n10 nan\n", 3, "\"nan\" for an elevation"},
        {"inf 5\n10 5\n", 1, "\"inf\" for an azimuth"},
        {"0x10 5\n10 5\n", 1, "\"0x10\" for an azimuth"},
        {"north 5\n10 5\n", 1, "\"north\" for an azimuth"},
        {"0 5\n10 high\n", 2, "\"high\" for an elevation"},
        {"0 5\n10\n", 2, "\"10\" alone"},
        {"0 5\n10 5 tree\n", 2, "\"tree\" after the azimuth"},
        {"0 5\n10 1e999\n", 2, "\"1e999\" for an elevation"},
        {"0 5\n90 0\n90 25\n", 3, "second elevation (line 2 has it)"},
        {"0 5\n360 6\n", 2, "azimuth 0 a second elevation"},
        {"; nothing\n", 0, "no point"},
        {"", 0, "no point"},
        {"45 5\n\n", 0, "one point"},
        {"0 5\n360 5\n0 5\n", 0, "one point"},  // 360 and a repeat are the same point
    };
    for (const Case& c : cases) {
        const MaskReading r = read_horizon_mask(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_NE(r.problem.find(c.says), std::string::npos) << c.text << " -> " << r.problem;
    }
    // A NUL byte inside a line.
    const MaskReading nul = read_horizon_mask(std::string_view("0 5\n1\0 5\n", 9));
    // The length 9 is passed explicitly, because a view built from the bare literal would end at
    // the NUL.
    EXPECT_FALSE(nul.ok);
    EXPECT_EQ(nul.line, 2);
    EXPECT_NE(nul.problem.find("NUL"), std::string::npos) << nul.problem;
}

TEST(HorizonMask, TooManyPointsAndFiles) {
    std::string many;
    // The loop includes the limit itself, so one point too many is written. The step of 0.03 keeps
    // the azimuths distinct and below 360 only while max_mask_points is under 12000; a higher
    // limit needs a smaller step.
    for (std::size_t k = 0; k <= max_mask_points; ++k)
        many += std::to_string(static_cast<double>(k) * 0.03) + " 1\n";
    const MaskReading r = read_horizon_mask(many);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, static_cast<long>(max_mask_points) + 1);

    vistrak_test::TempFolder folder;
    const std::string good = folder.path() + "/mask.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(good) << "0 5\n180 15\n";
    const MaskReading read = read_horizon_mask_file(good);
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_NEAR(read.mask.elevation_at(90.0), 10.0, 1e-12);

    const MaskReading missing = read_horizon_mask_file(folder.path() + "/none.txt");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.problem.find("cannot be opened"), std::string::npos) << missing.problem;
    const MaskReading directory = read_horizon_mask_file(folder.path());
    EXPECT_FALSE(directory.ok);
    EXPECT_NE(directory.problem.find("cannot be read"), std::string::npos) << directory.problem;
    const std::string large = folder.path() + "/large.txt";
    // One byte over the limit. The content is a single ';' note, so the text of the problem must
    // be checked: without the size limit the reading would still fail, but for want of points.
    std::ofstream(large) << std::string(max_mask_file_bytes + 1, ';');
    const MaskReading big = read_horizon_mask_file(large);
    EXPECT_FALSE(big.ok);
    EXPECT_NE(big.problem.find("larger than"), std::string::npos) << big.problem;
}

}  // namespace
