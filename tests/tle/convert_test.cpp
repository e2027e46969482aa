// From a parsed set to the element line: names, decimal texts, the line itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "published_sets.h"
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
        {"  NOAA   19  ", 33591, "NOAA-19"},          // runs of blanks, edge blanks
        {"GOES 9 [P]", 23581, "GOES-9"},              // CelesTrak status mark
        {"COSMOS 2251 DEB", 34427, "C2251-DEB"},      // cut, its number and DEB kept
        {"SAUDISAT 1C", 27607, "SAUDISA1C"},          // cut, the number at its end kept
        {"HUBBLE SPACE TELESCOPE", 20580, "HUBBLE"},  // words without digits dropped
        {"AO-7", 7530, "AO-7"},
        {"", 5, "5"},  // no name: the catalogue number
        {"(NONAME)", 148493, "148493"},
        {";COMMENT", 1, "_COMMENT"},  // would read as a comment line
        {"|SHOWN", 1, "_SHOWN"},
        {"SAT\x01X", 1, "SAT_X"},
        {"\xC3\x85SAT", 1, "ASAT"},  // a letter with a mark, in UTF-8
        {"\xC5SAT", 1, "ASAT"},      // the same in Latin-1
        {"A\tB", 1, "A-B"},
    };
    for (const auto& c : cases) EXPECT_EQ(short_name(c.source, c.catalogue), c.name) << c.source;
}

// Names of the amateur group of a public catalogue, and the names hams call
// these satellites by: the designation in parentheses where there is one,
// the name before the parentheses where the part in them is no designation.
TEST(ShortName, AmateurDesignationInParenthesesBecomesTheName) {
    const struct {
        const char* source;
        std::int64_t catalogue;
        const char* name;
    } cases[] = {
        {"OSCAR 7 (AO-7)", 7530, "AO-7"},
        {"UOSAT 2 (UO-11)", 14781, "UO-11"},
        {"JAS-2 (FO-29)", 24278, "FO-29"},
        {"TECHSAT 1B (GO-32)", 25397, "GO-32"},
        {"SAUDISAT 1C (SO-50)", 27607, "SO-50"},
        {"CUBESAT XI-IV (CO-57)", 27848, "CO-57"},
        {"DELFI-C3 (DO-64)", 32789, "DO-64"},
        {"FUNCUBE-1 (AO-73)", 39444, "AO-73"},
        {"NAYIF-1 (EO-88)", 42017, "EO-88"},
        {"RADFXSAT (FOX-1B)", 43017, "FOX-1B"},
        {"FOX-1CLIFF (AO-95)", 43770, "AO-95"},
        {"JY1SAT (JO-97)", 43803, "JO-97"},
        {"DOSAAF-85 (RS-44)", 44909, "RS-44"},
        {"HUSKYSAT-1 (HO-107)", 45119, "HO-107"},
        {"GREENCUBE (IO-117)", 53106, "IO-117"},
        // Parts in parentheses that are no designation are dropped as before.
        {"ISS (ZARYA)", 25544, "ISS"},
        {"CSS (TIANHE)", 48274, "CSS"},
        {"PRISM (HITOMI)", 33493, "PRISM"},
        {"KKS-1 (KISEKI)", 33499, "KKS-1"},
        {"EXOCUBE (CP10)", 40025, "EXOCUBE"},        // no dash or blank before the digits
        {"CAS-3H (LILACSAT 2)", 40908, "CAS-3H"},    // a word, not two to four letters
        {"CAS-4A (ZHUHAI-1 01)", 42761, "CAS-4A"},   // more after the digits
        {"OSCAR 7 (AO 7)", 7530, "AO-7"},            // a blank in place of the dash
        {"OSCAR 7 (AO-7) [+]", 7530, "AO-7"},        // a status mark after it
        {"XW-2F (CAS-3F) (SPARE)", 40910, "XW-2F"},  // only the last part counts
    };
    for (const auto& c : cases) EXPECT_EQ(short_name(c.source, c.catalogue), c.name) << c.source;
}

// Names as catalogues and users write them, and what each becomes: too long
// for 9 characters, in other scripts, with rocket-body words.
TEST(ShortName, RealNamesThatDoNotFitBecomeNamesThatTellThemApart) {
    const struct {
        const char* source;
        std::int64_t catalogue;
        const char* name;
    } cases[] = {
        {"LILACSAT-2", 40908, "LILACSAT2"},             // the dash goes, not the 2
        {"RS-44 & BREEZE-KM R/B", 44910, "RS-44-R/B"},  // R/B dropped last
        {"DIWATA-2B", 43678, "DIWATA-2B"},
        {"METEOR-M 2-3", 57166, "METEORM23"},
        {"METEOR-M2 4", 59051, "METEORM24"},
        {"SL-16 R/B", 22285, "SL-16-R/B"},
        {"CZ-4C R/B", 40879, "CZ-4C-R/B"},
        {"FALCON 9 R/B", 48275, "FALC9-R/B"},
        {"STARLINK-1234", 44971, "STARL1234"},
        {"TIANQI-12", 53955, "TIANQI-12"},
        {"ZHUHAI-1 01", 42761, "ZHUHAI101"},
        {"CUBESAT XI-IV", 27848, "CUBESAT"},
        {"\xC3\x85LAND-S\xC3\x84T", 1, "ALAND-SAT"},  // ÅLAND-SÄT, hand-written
        {"\xC3\x98RSTED", 25635, "ORSTED"},           // ØRSTED
        {"\xC3\x9F\xC3\x86", 1, "ssAE"},              // two letters each
        {"\xD0\x9C\xD0\x95\xD0\xA2\xD0\x95\xD0\x9E\xD0\xA0-\xD0\x9C 2", 40069, "METEORM2"},
        {"\xD0\xAE\xD0\x91\xD0\x98\xD0\x9B\xD0\x95\xD0\x99\xD0\x9D\xD0\xAB\xD0\x99", 32953,
         "YUBILEYNY"},                                                  // ЮБИЛЕЙНЫЙ
        {"\xD0\xAF\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBE-1", 1, "Yarilo-1"},  // Ярило-1
        {"\xD0\xA9\xD0\xB8\xD1\x82", 1, "Shchit"},                      // Щит
        {"\xE5\xA4\xA9\xE5\xAE\xAB", 48274, "SAT-48274"},               // 天宫: no spelling
        {"\xE5\xA4\xA9 1", 148493, "SAT148493"},                        // six digits
        {"\xE5\xA4\xA9 2", 235815013, "235815013"},                     // OMM's nine digits
        {"CSS (\xE5\xA4\xA9\xE5\xAE\xAB)", 48274, "CSS"},  // dropped with its parentheses
    };
    for (const auto& c : cases) {
        const std::string name = short_name(c.source, c.catalogue);
        EXPECT_EQ(name, c.name) << c.source;
        EXPECT_LE(name.size(), 9u) << c.source;
        for (char ch : name) EXPECT_TRUE(ch > ' ' && ch < 0x7f) << c.source;
    }
}

TEST(AmateurDesignation, OscarNumbersEndTheirLettersInO) {
    const struct {
        const char* text;
        bool oscar;
    } cases[] = {{"AO-91", true},  {"PO-101", true},    {"SO-50", true},  {"IO-117", true},
                 {"RS-44", false}, {"FOX-1B", false},   {"XW-2A", false}, {"O-7", false},
                 {"AO91", false},  {"DIWATA-2B", false}};
    for (const auto& c : cases) EXPECT_EQ(oscar_designation(c.text), c.oscar) << c.text;
}

TEST(AmateurDesignation, LettersThenDashOrBlankThenDigits) {
    for (const char* yes : {"AO-7", "SO-50", "RS-44", "IO-117", "FOX-1B", "XW-2A", "QO-100", "A-1",
                            "AO 7", "ao-7", "CAS-10AB"})
        EXPECT_TRUE(amateur_designation(yes)) << yes;
    for (const char* no : {"", "ZARYA", "AO7", "AO--7", "AO-", "-7", "ABCDE-1", "AO-1234",
                           "FOX-1ABC", "AO-7 ", " AO-7", "AO- 7", "1A-7", "ZHUHAI-1 01", "AO_7"})
        EXPECT_FALSE(amateur_designation(no)) << no;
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
        // The same as a view: of the text itself where it is already in that
        // form, else of the room, and the room is written only then.
        const std::string_view in = c.in;
        std::string room = "untouched";
        std::string_view normal;
        EXPECT_EQ(normal_decimal(in, room, normal), c.out != nullptr) << c.in;
        if (c.out == nullptr) continue;
        EXPECT_EQ(normal, c.out) << c.in;
        if (in == c.out) {
            EXPECT_EQ(normal.data(), in.data()) << c.in;
            EXPECT_EQ(room, "untouched") << c.in;
        } else {
            EXPECT_EQ(normal.data(), room.data()) << c.in;
        }
    }
}

// The bound checks and the epoch arithmetic read decimal texts with
// decimal_value; whatever the text, it must give strtod's value bit for bit
// (the texts reach it unchecked from --name, --beacon and every source).
TEST(DecimalText, ValueIsStrtodsForEveryText) {
    // clang-format off
    const char* const cases[] = {
        "0", "-0", "0.0006703", "264.51782528", "15.72125391", "-.5", "5.", ".", "-", "",
        "+1.5", " 7", "\t7", "1e5", "1E-5", "1e", "1e+", "1.5x", "12abc",
        "0x10", "-0x1p3", "0X1.8p1", "inf", "-infinity", "nan", "-nan", "nan(1)",
        "1e999", "-1e999", "1e-400", "4.9e-324", "2.2250738585072011e-308",
        "9007199254740993", "0.1000000000000000055511151231257827",
        "123456789012345678901234567890", "1.7976931348623157e308", "1.7976931348623159e308",
        "00000001.50", "1,5", "\xff" "1", "-0.0", "-00", "0.", "-.0",
        "123456789012345", "1234567890123456", "0.123456789012345", "0.1234567890123456",
        "999999999999999", "9999999999999999", "-0.000000000000001", "0.30000000000000004",
        "4503599627370497.5", "0.1", "0.2", "0.7", "354.74593378", "1.2.3", "1..2", "1-",
    };
    // clang-format on
    for (const char* text : cases) {
        const double expected = std::strtod(text, nullptr);
        const double got = decimal_value(text);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << "'" << text << "': " << got << " against " << expected;
    }
}

// Most bound checks settle on a field's whole part; the answer must be
// the one strtod's value gives, at each edge of every bound the element
// fields have, whatever the text.
TEST(DecimalText, WithinABoundAsStrtodsValueIs) {
    const limits::Range* const ranges[] = {&limits::epoch_day,
                                           &limits::inclination_deg,
                                           &limits::angle_deg,
                                           &limits::eccentricity,
                                           &limits::mean_motion_rev_per_day,
                                           &limits::decay_rev_per_day2,
                                           &limits::epoch_orbit,
                                           &limits::beacon};
    // clang-format off
    const char* const cases[] = {
        "0", "-0", "-0.0", "0.5", "1", "1.0", "0.9999999", "367", "367.0", "367.00000001",
        "366.99999999", "180", "180.0000", "180.0001", "179.9999", "-180", "360", "360.0",
        "360.00000001", "-360", "-360.0000", "-360.0001", "-359.9999", "0.01", "0.0099999",
        "0.0100001", "20", "20.00000000", "20.00000001", "19.99999999", "-1", "-1.0",
        "-1.00000001", "-0.99999999", "1.00000001", "0.99999999", "10000000", "10000000.0",
        "10000000.1", "9999999.9", "1000000000000", "1000000000000.5", "999999999999.9",
        "-5", "1e2", "1e3", "-1e-400", "inf", "nan", "", ".", "-", "+5", " 5", "5.", ".5",
        "-.5", "123456789012345", "1234567890123456", "0.99999999999999999",
        "0.999999999999999", "1.5x", "12..5",
    };
    // clang-format on
    for (const limits::Range* range : ranges)
        for (const char* text : cases)
            EXPECT_EQ(decimal_within(text, *range), range->holds(std::strtod(text, nullptr)))
                << "'" << text << "' against " << range->requirement;
}

TEST(ElementLine, FieldsOfEveryLengthAreWrittenWhole) {
    // Fields are copied in pieces of fixed size that overlap: every length
    // from 0 to 40 characters, in every field, must come out as it went in.
    const std::string digits = "1234567890123456789012345678901234567890";
    for (std::size_t length = 0; length <= digits.size(); ++length) {
        SourceSet s = published::iss_fields();
        const std::string text = digits.substr(0, length);
        s.inclination = text;
        s.bstar = text;
        const std::string name = "N" + text;
        const std::string expected = name + " 108 264.51782528 " + text +
                                     " 247.4627 0.0006703 130.5360 325.0288 15.72125391 "
                                     "-0.00002182 56353 " +
                                     text + (text.empty() ? "" : " " + text);
        EXPECT_EQ(element_line(s, name, text), expected) << "length " << length;
    }
}

TEST(ElementLine, TwelveFieldsInTheOrderOfVistrakDat) {
    SourceSet s = published::iss_fields();
    s.catalogue = 25544;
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
