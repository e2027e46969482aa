// From a parsed set to the element line: names, decimal texts, the line itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tle_core.h"

namespace vistrak::tle {
namespace {

TEST(ShortName, OneWordOfAtMostNineCharacters) {
    const struct {
        const char* source;
        std::int64_t catalogue;
        const char* name;
    } cases[] = {
        {"ISS (ZARYA)", 25544, "ISS"},
        {"NOAA 19", 33591, "NOAA-19"},
        {"  NOAA   19  ", 33591, "NOAA-19"},         // runs of blanks, edge blanks
        {"GOES 9 [P]", 23581, "GOES-9"},             // CelesTrak status mark
        {"COSMOS 2251 DEB", 34427, "COSMOS-22"},     // cut to 9
        {"SAUDISAT 1C (SO-50)", 27607, "SAUDISAT"},  // no "-" left last by the cut
        {"HUBBLE SPACE TELESCOPE", 20580, "HUBBLE-SP"},
        {"AO-7", 7530, "AO-7"},
        {"", 5, "5"},  // no name: the catalogue number
        {"(NONAME)", 148493, "148493"},
        {";COMMENT", 1, "_COMMENT"},  // would read as a comment line
        {"|SHOWN", 1, "_SHOWN"},
        {"SAT\x01X", 1, "SAT_X"},
        {"\xC3\x85SAT", 1, "__SAT"},  // bytes outside ASCII
        {"A\tB", 1, "A-B"},
    };
    for (const auto& c : cases) EXPECT_EQ(short_name(c.source, c.catalogue), c.name) << c.source;
}

TEST(NormalizeDecimal, KeepsTheDigitsAndMakesTheLeadingZeroExplicit) {
    const struct {
        const char* in;
        const char* out;  // nullptr: refused
    } cases[] = {
        {"15.72125391", "15.72125391"},
        {".0006703", "0.0006703"},
        {"-.00000123", "-0.00000123"},
        {"+.5", "0.5"},
        {"-2.182e-5", "-2.182e-5"},
        {"1E5", "1E5"},
        {"7", "7"},
        {"130.5360", "130.5360"},
        {"0.", "0."},
        {"", nullptr},
        {".", nullptr},
        {"-", nullptr},
        {"1e", nullptr},
        {"1.2.3", nullptr},
        {" 1", nullptr},
        {"1 ", nullptr},
        {"0x10", nullptr},
        {"nan", nullptr},
        {"1e+", nullptr},
        {"--1", nullptr},
    };
    for (const auto& c : cases) {
        std::string out;
        bool ok = normalize_decimal(c.in, out);
        EXPECT_EQ(ok, c.out != nullptr) << c.in;
        if (ok && c.out) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
}

TEST(ElementLine, TwelveFieldsInTheOrderOfVistrakDat) {
    SourceSet s;
    s.catalogue = 25544;
    s.epoch_year = 2008;
    s.epoch_day = "264.51782528";
    s.inclination = "51.6416";
    s.raan = "247.4627";
    s.eccentricity = "0.0006703";
    s.arg_perigee = "130.5360";
    s.mean_anomaly = "325.0288";
    s.mean_motion = "15.72125391";
    s.decay = "-0.00002182";
    s.epoch_orbit = "56353";
    std::string line = element_line(s, "ISS", "145.800");
    EXPECT_EQ(line,
              "ISS 108 264.51782528 51.6416 247.4627 0.0006703 130.5360 325.0288 15.72125391 "
              "-0.00002182 56353 145.800");
    // The line scans with vistrak's element format into twelve fields whose
    // values are those of the texts.
    char name[32];
    int year = 0;
    double v[10];
    int n =
        std::sscanf(line.c_str(), "%31s %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", name, &year,
                    &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(year, 108);
    EXPECT_EQ(v[3], 0.0006703);
    EXPECT_EQ(v[7], -0.00002182);

    s.epoch_year = 1999;
    EXPECT_EQ(element_line(s, "X", "0").substr(0, 6), "X 99 2");
    s.epoch_year = 2026;
    EXPECT_EQ(element_line(s, "X", "0").substr(0, 7), "X 126 2");
}

TEST(EpochDays, CountFromJanuary0Of1970) {
    // 1970-01-01 0h is day 1.0 of 1970; 2000-01-01 is 10957 days after it
    // (30 years of 365 days and 7 leap days 1972..1996).
    EXPECT_EQ(days_to_jan0(1970), -1);
    EXPECT_EQ(days_to_jan0(2000), 10957 - 1);
    EXPECT_EQ(days_to_jan0(2001), 10957 + 366 - 1);
    SourceSet s;
    s.epoch_year = 2000;
    s.epoch_day = "1.5";
    EXPECT_DOUBLE_EQ(epoch_days_since_1970(s), 10957.5);
}

}  // namespace
}  // namespace vistrak::tle
