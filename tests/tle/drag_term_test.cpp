// The drag term B* as the last field of an element line: from a two-line
// set's columns 54-61 or from OMM's BSTAR, written as vistrak reads it.
#include <gtest/gtest.h>

#include <string>

#include "tle_core.h"

namespace vistrak::tle {
namespace {

// A line 1 with the given B* columns (54-61) and its checksum: the ISS set
// of the format's documentation otherwise.
std::string line1_with_bstar(const std::string& columns_54_61) {
    std::string l =
        "1 25544U 98067A   08264.51782528 -.00002182  00000-0 " + columns_54_61 + " 0  292";
    return l + static_cast<char>('0' + tle_checksum(l + "0"));
}
const char* const iss_2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

ParseResult parse_two(const std::string& line1) {
    const std::string text = line1 + "\n" + iss_2 + "\n";
    return parse_tle_text(text.data(), text.size(), "sets.tle");
}

// Expected texts by hand: the five digits after an implied point, times ten
// to the power in columns 60-61.
TEST(ConverterDragTerm, TwoLineColumnsGiveBstarWithItsImpliedPointAndPower) {
    struct Case {
        const char* columns;
        const char* bstar;
    };
    const Case cases[] = {
        {"-11606-4", "-0.11606e-4"},  // ISS of the format's documentation
        {" 28098-4", "0.28098e-4"},   // set 00005 of the SGP4 verification file
        {" 12808-3", "0.12808e-3"},   // set 06251
        {" 14311-1", "0.14311e-1"},   // set 11801
        {" 00000+0", "0"},            // set 09998: no drag
        {" 00000-0", "0"},           {"+50000+0", "0.50000"},  // a power of 0 written without one
        {" 12345+1", "0.12345e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        const ParseResult r = parse_two(line1_with_bstar(c.columns));
        ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
        ASSERT_EQ(r.sets.size(), 1u);
        EXPECT_EQ(r.sets[0].bstar, c.bstar);
    }
}

TEST(ConverterDragTerm, BadColumnsAreRefusedWithTheirPlace) {
    for (const char* columns : {"-1x606-4", "-11606*4", "*11606-4", "-11606-x"}) {
        SCOPED_TRACE(columns);
        const ParseResult r = parse_two(line1_with_bstar(columns));
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].column, 54);
        EXPECT_EQ(r.messages[0].text,
                  std::string("BSTAR '") + columns + "' in columns 54-61 does not parse");
        EXPECT_TRUE(r.sets.empty());
    }
}

TEST(ConverterDragTerm, OmmBstarIsKeptAsWrittenAndAnAbsentOneWritesNoField) {
    const std::string base =
        R"j("OBJECT_NAME":"ISS (ZARYA)","NORAD_CAT_ID":25544,"EPOCH":"2008-09-20T12:25:40.104192",)j"
        R"j("MEAN_MOTION":15.72125391,"ECCENTRICITY":0.0006703,"INCLINATION":51.6416,)j"
        R"j("RA_OF_ASC_NODE":247.4627,"ARG_OF_PERICENTER":130.536,"MEAN_ANOMALY":325.0288,)j"
        R"j("REV_AT_EPOCH":56353,"MEAN_MOTION_DOT":-2.182e-5)j";
    struct Case {
        const char* what;
        std::string extra;
        const char* bstar;
    };
    const Case cases[] = {
        {"number", R"j(,"BSTAR":-1.1606e-5)j", "-1.1606e-5"},
        {"string", R"j(,"BSTAR":"0.00012")j", "0.00012"},
        {"absent", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "[{" + base + c.extra + "}]";
        const ParseResult r = parse_omm_json(text.data(), text.size(), "gp.json");
        ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
        ASSERT_EQ(r.sets.size(), 1u);
        EXPECT_EQ(r.sets[0].bstar, c.bstar);
        const std::string line = element_line(r.sets[0], "ISS", "0");
        const std::string tail = std::string(" 56353 0") + (*c.bstar ? " " : "") + c.bstar;
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    }
    const std::string bad = "[{" + base + R"j(,"BSTAR":"lots"}])j";
    const ParseResult r = parse_omm_json(bad.data(), bad.size(), "gp.json");
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, "OMM record 1 (ISS (ZARYA)): BSTAR 'lots' is not a number");
    EXPECT_TRUE(r.sets.empty());
}

}  // namespace
}  // namespace vistrak::tle
