// Orbit Mean-Elements Messages as JSON, CSV, XML and KVN: published sets
// converted field by field, epochs turned into days of the year, and bad
// records refused with their reason.
#include <gtest/gtest.h>

#include <string>

#include "tle_core.h"

namespace vistrak::tle {
namespace {

// The ISS set of the two-line element format's documentation (Wikipedia,
// epoch 08264.51782528) as CelesTrak writes OMM JSON: numbers bare, with the
// trailing zero of 130.5360 dropped and the small ones in exponent form.
const std::string iss_json = R"json([
  {
    "OBJECT_NAME": "ISS (ZARYA)",
    "OBJECT_ID": "1998-067A",
    "EPOCH": "2008-09-20T12:25:40.104192",
    "MEAN_MOTION": 15.72125391,
    "ECCENTRICITY": 0.0006703,
    "INCLINATION": 51.6416,
    "RA_OF_ASC_NODE": 247.4627,
    "ARG_OF_PERICENTER": 130.536,
    "MEAN_ANOMALY": 325.0288,
    "EPHEMERIS_TYPE": 0,
    "CLASSIFICATION_TYPE": "U",
    "NORAD_CAT_ID": 25544,
    "ELEMENT_SET_NO": 292,
    "REV_AT_EPOCH": 56353,
    "BSTAR": -1.1606e-5,
    "MEAN_MOTION_DOT": -2.182e-5,
    "MEAN_MOTION_DDOT": 0
  },
  {
    "OBJECT_NAME": "GOES 9", "NORAD_CAT_ID": 23581, "EPOCH": "2007-03-05T10:34:41.4264",
    "MEAN_MOTION": 1.00273272, "ECCENTRICITY": 0.0005013, "INCLINATION": 3.0539,
    "RA_OF_ASC_NODE": 81.7939, "ARG_OF_PERICENTER": 249.2363, "MEAN_ANOMALY": 150.1602,
    "REV_AT_EPOCH": 4316, "MEAN_MOTION_DOT": -1.13e-6, "USER_DEFINED": {"MEAN_MOTION": 9}
  }
])json";

// The GOES 9 example of the CCSDS Orbit Data Messages standard (502.0-B) in KVN.
const std::string goes_kvn = R"(CCSDS_OMM_VERS = 2.0
CREATION_DATE = 2007-065T16:00:00
ORIGINATOR = NOAA/USA
META_START
OBJECT_NAME = GOES 9
OBJECT_ID = 1995-025A
CENTER_NAME = EARTH
REF_FRAME = TEME
TIME_SYSTEM = UTC
MEAN_ELEMENT_THEORY = SGP/SGP4
META_STOP
COMMENT USAF SGP4 IS THE ONLY PROPAGATOR THAT SHOULD BE USED FOR THIS DATA
EPOCH = 2007-064T10:34:41.4264
MEAN_MOTION = 1.00273272 [rev/day]
ECCENTRICITY = 0.0005013
INCLINATION = 3.0539 [deg]
RA_OF_ASC_NODE = 81.7939 [deg]
ARG_OF_PERICENTER = 249.2363 [deg]
MEAN_ANOMALY = 150.1602 [deg]
GM = 398600.8 [km**3/s**2]
EPHEMERIS_TYPE = 0
CLASSIFICATION_TYPE = U
NORAD_CAT_ID = 23581
ELEMENT_SET_NO = 0925
REV_AT_EPOCH = 4316
BSTAR = 0.0001 [1/ER]
MEAN_MOTION_DOT = -0.00000113 [rev/day**2]
MEAN_MOTION_DDOT = 0.0 [rev/day**3]
)";

// The same GOES 9 message in the CCSDS NDM/XML form.
const std::string goes_xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ndm xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<omm id="CCSDS_OMM_VERS" version="2.0">
  <header><CREATION_DATE>2007-065T16:00:00</CREATION_DATE><ORIGINATOR>NOAA/USA</ORIGINATOR></header>
  <body><segment>
    <metadata>
      <OBJECT_NAME>GOES 9</OBJECT_NAME><OBJECT_ID>1995-025A</OBJECT_ID>
      <CENTER_NAME>EARTH</CENTER_NAME><REF_FRAME>TEME</REF_FRAME><TIME_SYSTEM>UTC</TIME_SYSTEM>
      <MEAN_ELEMENT_THEORY>SGP/SGP4</MEAN_ELEMENT_THEORY>
    </metadata>
    <data>
      <meanElements>
        <EPOCH>2007-064T10:34:41.4264</EPOCH>
        <MEAN_MOTION units="rev/day">1.00273272</MEAN_MOTION>
        <ECCENTRICITY>0.0005013</ECCENTRICITY>
        <INCLINATION units="deg">3.0539</INCLINATION>
        <RA_OF_ASC_NODE units="deg">81.7939</RA_OF_ASC_NODE>
        <ARG_OF_PERICENTER units="deg">249.2363</ARG_OF_PERICENTER>
        <MEAN_ANOMALY units="deg">150.1602</MEAN_ANOMALY>
      </meanElements>
      <tleParameters>
        <EPHEMERIS_TYPE>0</EPHEMERIS_TYPE><CLASSIFICATION_TYPE>U</CLASSIFICATION_TYPE>
        <NORAD_CAT_ID>23581</NORAD_CAT_ID><ELEMENT_SET_NO>0925</ELEMENT_SET_NO>
        <REV_AT_EPOCH>4316</REV_AT_EPOCH><BSTAR>0.0001</BSTAR>
        <MEAN_MOTION_DOT>-0.00000113</MEAN_MOTION_DOT><MEAN_MOTION_DDOT>0.0</MEAN_MOTION_DDOT>
      </tleParameters>
    </data>
  </segment></body>
</omm>
</ndm>
)";

// CelesTrak's CSV layout (its column order, numbers without a leading zero),
// holding the ISS set and a made-up quoted name with a comma.
const std::string iss_csv =
    "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
    "ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,"
    "ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n"
    "ISS (ZARYA),1998-067A,2008-09-20T12:25:40.104192,15.72125391,.0006703,51.6416,247.4627,"
    "130.536,325.0288,0,U,25544,292,56353,-.11606E-4,-.2182E-4,0\r\n"
    "\"GOES 9, EAST\",1995-025A,2007-03-05T10:34:41.4264,1.00273272,.0005013,3.0539,81.7939,"
    "249.2363,150.1602,0,U,23581,925,4316,.0001,-.113E-5,0\r\n";

// The values a test expects of one SourceSet. The numbers are text because the readers must keep
// the digits of the source: "130.536" and "130.5360" are different results here. The tests fill it
// by position, and the nine pointers from day to orbit have one type, so two values swapped by
// mistake still compile.
struct Fields {
    std::string name;
    std::int64_t catalogue;
    // The line is the one on which the record starts in its input, counted from 1.
    int line, year;
    const char *day, *incl, *raan, *ecc, *argp, *ma, *mm, *decay, *orbit;
};

// Uses EXPECT throughout, so one run shows every field that differs and not just the first.
void expect_fields(const SourceSet& s, const Fields& f) {
    EXPECT_EQ(s.source_name, f.name);
    EXPECT_EQ(s.catalogue, f.catalogue);
    EXPECT_EQ(s.line, f.line);
    EXPECT_EQ(s.epoch_year, f.year);
    EXPECT_EQ(s.epoch_day, f.day);
    EXPECT_EQ(s.inclination, f.incl);
    EXPECT_EQ(s.raan, f.raan);
    EXPECT_EQ(s.eccentricity, f.ecc);
    EXPECT_EQ(s.arg_perigee, f.argp);
    EXPECT_EQ(s.mean_anomaly, f.ma);
    EXPECT_EQ(s.mean_motion, f.mm);
    EXPECT_EQ(s.decay, f.decay);
    EXPECT_EQ(s.epoch_orbit, f.orbit);
}

// Epochs by hand: 2008-09-20 is day 244 + 20 = 264 of the leap year 2008,
// 12:25:40.104192 is 44740.104192 s = 0.51782528 day; 2007-03-05 and 2007-064
// are day 64, 10:34:41.4264 is 38081.4264 s = 0.44075725 day.
TEST(OmmJson, PublishedSetsKeepTheDigitsOfTheirNumbers) {
    ParseResult r = parse_omm_json(iss_json.data(), iss_json.size(), "gp.json");
    // The text of messages[0] is read only when the assertion fails, that is, when there is at
    // least one message.
    ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
    ASSERT_EQ(r.sets.size(), 2u);
    expect_fields(r.sets[0],
                  {"ISS (ZARYA)", 25544, 2, 2008, "264.51782528", "51.6416", "247.4627",
                   "0.0006703", "130.536", "325.0288", "15.72125391", "-2.182e-5", "56353"});
    // A nested object's keys are not the record's.
    expect_fields(r.sets[1],
                  {"GOES 9", 23581, 21, 2007, "64.44075725", "3.0539", "81.7939", "0.0005013",
                   "249.2363", "150.1602", "1.00273272", "-1.13e-6", "4316"});
}

// Numbers given as strings keep their trailing zeros, as in "97.4500", but are brought to a plain
// form: "+.5" loses its plus sign and gains a leading zero, giving "0.5". The catalogue number
// 270005 has six digits, one more than the column of a two-line set holds.
TEST(OmmJson, OneObjectWithNumbersAsStrings) {
    // Space-Track writes every value as a string, and NORAD_CAT_ID above 69999.
    const std::string text = R"({"OBJECT_NAME":"OBJECT A","NORAD_CAT_ID":"270005",
        "EPOCH":"2026-12-20T06:00:00.000000","MEAN_MOTION":"14.99987654","ECCENTRICITY":"0.00012340",
        "INCLINATION":"97.4500","RA_OF_ASC_NODE":"10.0000","ARG_OF_PERICENTER":"+.5",
        "MEAN_ANOMALY":"359.9999","REV_AT_EPOCH":"12","MEAN_MOTION_DOT":"0.00001234"})";
    ParseResult r = parse_omm_json(text.data(), text.size(), "one.json");
    ASSERT_TRUE(r.messages.empty()) << r.messages[0].text;
    ASSERT_EQ(r.sets.size(), 1u);
    // 2026-12-20: 334 days before December + 20 = 354; 06:00 is 0.25 day.
    expect_fields(r.sets[0], {"OBJECT A", 270005, 1, 2026, "354.25", "97.4500", "10.0000",
                              "0.00012340", "0.5", "359.9999", "14.99987654", "0.00001234", "12"});
}

// The same GOES 9 message as KVN and as XML must give equal fields apart from the line, and the
// CSV must give the ISS fields of the JSON test apart from how the derivative is written.
TEST(OmmOther, KvnXmlAndCsvGiveTheSameFieldsAsTheirSources) {
    ParseResult kvn = parse_omm_kvn(goes_kvn.data(), goes_kvn.size(), "goes.kvn");
    ASSERT_TRUE(kvn.messages.empty()) << kvn.messages[0].text;
    ASSERT_EQ(kvn.sets.size(), 1u);
    // The units in brackets, such as "[rev/day]", are not part of the values. The epoch is written
    // as day 064 of the year here, and must give the same day as the calendar date 2007-03-05 in
    // the JSON text.
    expect_fields(kvn.sets[0],
                  {"GOES 9", 23581, 1, 2007, "64.44075725", "3.0539", "81.7939", "0.0005013",
                   "249.2363", "150.1602", "1.00273272", "-0.00000113", "4316"});

    ParseResult xml = parse_omm_xml(goes_xml.data(), goes_xml.size(), "goes.xml");
    ASSERT_TRUE(xml.messages.empty()) << xml.messages[0].text;
    ASSERT_EQ(xml.sets.size(), 1u);
    expect_fields(xml.sets[0],
                  {"GOES 9", 23581, 3, 2007, "64.44075725", "3.0539", "81.7939", "0.0005013",
                   "249.2363", "150.1602", "1.00273272", "-0.00000113", "4316"});

    ParseResult csv = parse_omm_csv(iss_csv.data(), iss_csv.size(), "gp.csv");
    ASSERT_TRUE(csv.messages.empty()) << csv.messages[0].text;
    ASSERT_EQ(csv.sets.size(), 2u);
    expect_fields(csv.sets[0],
                  {"ISS (ZARYA)", 25544, 2, 2008, "264.51782528", "51.6416", "247.4627",
                   "0.0006703", "130.536", "325.0288", "15.72125391", "-0.2182E-4", "56353"});
    // The quotes around the name are removed, and the comma inside them does not split the field.
    expect_fields(csv.sets[1],
                  {"GOES 9, EAST", 23581, 3, 2007, "64.44075725", "3.0539", "81.7939", "0.0005013",
                   "249.2363", "150.1602", "1.00273272", "-0.113E-5", "4316"});
}

TEST(OmmOther, EveryCcsdsOmmVersLineStartsANewKvnRecord) {
    // The example message has 28 lines, so the second copy starts on line 29.
    std::string two = goes_kvn + goes_kvn;
    // rfind finds the number in the second copy, so only that record changes and the two can be
    // told apart below. The 20 is the length of "NORAD_CAT_ID = 23581"; the new text is one
    // character longer, which moves no line.
    two.replace(two.rfind("NORAD_CAT_ID = 23581"), 20, "NORAD_CAT_ID = 123456");
    ParseResult r = parse_omm_kvn(two.data(), two.size(), "two.kvn");
    ASSERT_TRUE(r.messages.empty());
    ASSERT_EQ(r.sets.size(), 2u);
    EXPECT_EQ(r.sets[0].catalogue, 23581);
    EXPECT_EQ(r.sets[0].line, 1);
    EXPECT_EQ(r.sets[1].catalogue, 123456);
    EXPECT_EQ(r.sets[1].line, 29);
}

// Covers the shapes that could be mistaken for one another. A byte order mark and a blank may
// stand before the JSON brace. A comma alone does not make a CSV file: "OBJECT_NAME,EPOCH" is a
// header row, while "ISS, THE STATION" is a satellite's name line. Empty input counts as
// element-set text.
TEST(OmmOther, FormatIsToldFromTheContent) {
    const struct {
        std::string text;
        InputFormat format;
    } cases[] = {
        {iss_json, InputFormat::omm_json},
        {"\xEF\xBB\xBF {\"a\":1}", InputFormat::omm_json},
        {goes_xml, InputFormat::omm_xml},
        {goes_kvn, InputFormat::omm_kvn},
        {iss_csv, InputFormat::omm_csv},
        {"OBJECT_NAME,EPOCH\nX,2000-01-01T00:00:00\n", InputFormat::omm_csv},
        {"ISS, THE STATION\n", InputFormat::tle},
        {"ISS (ZARYA)\n1 25544U", InputFormat::tle},
        {"", InputFormat::tle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detect_format(c.text.data(), c.text.size()), c.format) << c.text.substr(0, 20);
}

// One input with a single fault, the one error it must give, and how many good records of the same
// input must still come through.
struct BadRecord {
    const char* what;
    InputFormat format;
    std::string text;
    int line;
    std::string message;
    std::size_t sets_kept;
};

// Calls the reader of the given format under the input name "in". The switch has no default, so a
// compiler that checks enum switches can point out a format added later; tle leaves the switch and
// is read by the last line.
ParseResult parse_as(InputFormat f, const std::string& t) {
    switch (f) {
        case InputFormat::omm_json:
            return parse_omm_json(t.data(), t.size(), "in");
        case InputFormat::omm_csv:
            return parse_omm_csv(t.data(), t.size(), "in");
        case InputFormat::omm_xml:
            return parse_omm_xml(t.data(), t.size(), "in");
        case InputFormat::omm_kvn:
            return parse_omm_kvn(t.data(), t.size(), "in");
        case InputFormat::tle:
            break;
    }
    return parse_tle_text(t.data(), t.size(), "in");
}

// The eight required keys with REV_AT_EPOCH and MEAN_MOTION_DOT, without the braces, which the
// test below adds. The raw strings are joined by the compiler, so the comma at the end of each
// piece has to stay.
const char* const good_keys =
    R"("NORAD_CAT_ID":5,"EPOCH":"2000-06-27T18:50:19.733568","MEAN_MOTION":10.82419157,)"
    R"("ECCENTRICITY":0.1859667,"INCLINATION":34.2682,"RA_OF_ASC_NODE":348.7242,)"
    R"("ARG_OF_PERICENTER":331.7664,"MEAN_ANOMALY":19.3264,"REV_AT_EPOCH":41366,"MEAN_MOTION_DOT":2.3e-7)";

TEST(OmmBad, EachClassOfBadRecordIsRefusedWithItsReason) {
    std::string good = std::string("{") + good_keys + "}";
    std::string csv_head =
        "NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
        "ARG_OF_PERICENTER,MEAN_ANOMALY\n";
    const BadRecord cases[] = {
        {"JSON record without required keys", InputFormat::omm_json,
         "[" + good +
             ",\n{\"OBJECT_NAME\":\"ISS "
             "(ZARYA)\",\"NORAD_CAT_ID\":25544,\"EPOCH\":\"2008-09-20T00:00:00\"}]",
         2,
         "OMM record 2 (ISS (ZARYA)): has no MEAN_MOTION, ECCENTRICITY, INCLINATION, "
         "RA_OF_ASC_NODE, ARG_OF_PERICENTER, MEAN_ANOMALY",
         1},
        {"JSON null counts as absent", InputFormat::omm_json,
         R"([{"NORAD_CAT_ID":null,"EPOCH":"2000-06-27T18:50:19","MEAN_MOTION":10.8,)"
         R"("ECCENTRICITY":0.1,"INCLINATION":34,"RA_OF_ASC_NODE":348,"ARG_OF_PERICENTER":331,)"
         R"("MEAN_ANOMALY":19}])",
         1, "OMM record 1: has no NORAD_CAT_ID", 0},
        {"JSON number in a string that does not parse", InputFormat::omm_json,
         std::string("[") + good +
             R"(,{"NORAD_CAT_ID":5,"EPOCH":"2000-06-27T18:50:19","MEAN_MOTION":"15.7x",)"
             R"("ECCENTRICITY":0.1,"INCLINATION":34,"RA_OF_ASC_NODE":348,"ARG_OF_PERICENTER":331,)"
             R"("MEAN_ANOMALY":19}])",
         1, "OMM record 2: MEAN_MOTION '15.7x' is not a number", 1},
        {"JSON cut off inside the second record", InputFormat::omm_json,
         "[" + good + ",\n{\"NORAD_CAT_ID\":5,\n\"EPOCH\":", 3,
         "JSON does not parse: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal (inside OMM record 2)",
         1},
        {"catalogue number with a fraction", InputFormat::omm_json,
         R"({"NORAD_CAT_ID":25544.0,"EPOCH":"2000-06-27T18:50:19","MEAN_MOTION":10.8,)"
         R"("ECCENTRICITY":0.1,"INCLINATION":34,"RA_OF_ASC_NODE":348,"ARG_OF_PERICENTER":331,)"
         R"("MEAN_ANOMALY":19})",
         1, "OMM record 1: NORAD_CAT_ID '25544.0' is not a whole number of 1 to 9 digits", 0},
        {"epoch with a blank for the T", InputFormat::omm_csv,
         csv_head + "5,2000-06-27 18:50:19,10.8,0.1,34,348,331,19\n", 2,
         "OMM record 1: EPOCH '2000-06-27 18:50:19' is not YYYY-MM-DDThh:mm:ss or "
         "YYYY-DDDThh:mm:ss",
         0},
        {"CSV row short of fields", InputFormat::omm_csv,
         csv_head + "5,2000-06-27T18:50:19,10.8,0.1,34,348,331,19\n6,2000-06-27T18:50:19,10.8\n", 3,
         "OMM record 2: row has 3 fields, the header row has 8", 1},
        {"CSV without a MEAN_ANOMALY column", InputFormat::omm_csv,
         "NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_"
         "PERICENTER\n"
         "5,2000-06-27T18:50:19,10.8,0.1,34,348,331\n",
         2, "OMM record 1: has no MEAN_ANOMALY", 0},
        {"number beyond a double", InputFormat::omm_csv,
         csv_head + "5,2000-06-27T18:50:19,1e400,0.1,34,348,331,19\n", 2,
         "OMM record 1: MEAN_MOTION '1e400' is too large", 0},
        {"eccentricity of 1", InputFormat::omm_csv,
         csv_head + "5,2000-06-27T18:50:19,10.8,1.0,34,348,331,19\n", 2,
         "OMM record 1: ECCENTRICITY 1.0 is not between 0 and 1", 0},
        {"KVN line without '='", InputFormat::omm_kvn,
         goes_kvn.substr(0, goes_kvn.find("GM =")) + "GM 398600.8\n" +
             goes_kvn.substr(goes_kvn.find("EPHEMERIS_TYPE")),
         1, "OMM record 1 (GOES 9): line 20 is neither KEY = value nor COMMENT", 0},
        {"XML not well formed", InputFormat::omm_xml,
         goes_xml.substr(0, goes_xml.find("</MEAN_ANOMALY>")) + "</MEAN_ANOMALI>", 19,
         "XML does not parse: mismatched tag (inside OMM record 1)", 0},
        {"XML without an EPOCH element", InputFormat::omm_xml,
         goes_xml.substr(0, goes_xml.find("<EPOCH>")) +
             goes_xml.substr(goes_xml.find("<MEAN_MOTION")),
         3, "OMM record 1 (GOES 9): has no EPOCH", 0},
    };
    for (const BadRecord& c : cases) {
        SCOPED_TRACE(c.what);
        ParseResult r = parse_as(c.format, c.text);
        std::vector<Message> errors;
        // Warnings are left out, since good rows without a derivative or revolution number give
        // them. In the case of the short CSV row, record 1 is converted with two warnings and only
        // record 2 is an error.
        for (const Message& m : r.messages)
            if (m.severity == Severity::error) errors.push_back(m);
        // An ASSERT, because errors[0] is read next. It ends the whole test, so the cases after a
        // failing one are not run.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].line, c.line);
        EXPECT_EQ(errors[0].text, c.message);
        EXPECT_EQ(r.sets.size(), c.sets_kept);
    }
}

// A number is refused as too large exactly when strtod would make it
// infinite. The largest double is 1.7976931348623157e308; a text reaching
// halfway to the next power of two, 1.797693134862315807937...e308, rounds
// up to infinity. Texts near the bound are read in full, texts far below it
// are passed on their digit count and exponent: both kinds are here.
TEST(OmmBad, NumbersAreTooLargeExactlyWhereADoubleEnds) {
    // A text of 400 digits without a point, so its size comes from the digit count alone. With
    // "e-100" behind it the value is 10^299 and fits, which shows that neither the length nor the
    // exponent can decide by itself.
    const std::string ones_then_zeros = "1" + std::string(399, '0');  // 10^399
    const struct {
        std::string mean_anomaly;
        bool too_large;
    } cases[] = {
        {"1.7976931348623157e308", false},  // the largest double itself
        {"1.7976931348623158e308", false},  // below halfway: rounds down to it
        {"1.7976931348623159e308", true},   // beyond halfway: infinite
        {"1E+308", false},
        {"0.0001e312", false},               // 1e308 with few places before the point
        {"1000e305", false},                 // 1e308 with many
        {"2000e305", true},                  // 2e308
        {ones_then_zeros + "e-100", false},  // 1e299 of 400 digits
        {ones_then_zeros, true},             // 1e399 without an exponent
        {"0." + ones_then_zeros, false},     // 0.1 of 400 digits
        {"1e-99999999", false},              // an exponent past any count: 0
        {"1e99999999", true},
    };
    // The value under test goes into the last column, MEAN_ANOMALY, while the rest of the row
    // stays good. The accepted cases show that this column is not held to the range of an angle.
    for (const auto& c : cases) {
        const std::string text =
            "NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
            "ARG_OF_PERICENTER,MEAN_ANOMALY\n5,2000-06-27T18:50:19,10.8,0.1,34,348,331," +
            c.mean_anomaly + "\n";
        const ParseResult r = parse_omm_csv(text.data(), text.size(), "in.csv");
        // The longest values have over 400 characters, so the trace shows the first 40.
        SCOPED_TRACE(c.mean_anomaly.substr(0, 40));
        if (c.too_large) {
            EXPECT_TRUE(r.sets.empty());
            ASSERT_FALSE(r.messages.empty());
            EXPECT_EQ(r.messages[0].text,
                      "OMM record 1: MEAN_ANOMALY '" + c.mean_anomaly + "' is too large");
        } else {
            ASSERT_EQ(r.sets.size(), 1u);
            // An accepted number comes back exactly as written: "1000e305" is not turned into
            // "1e308".
            EXPECT_EQ(r.sets[0].mean_anomaly, c.mean_anomaly);
        }
    }
}

// Unlike the eight required columns, these two may be missing. The set is kept with "0" in both
// places, and each gives a warning of its own, the derivative before the revolution number.
TEST(OmmBad, MissingDerivativeAndRevolutionAreWrittenAsZeroWithAWarning) {
    const std::string text =
        "NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
        "ARG_OF_PERICENTER,MEAN_ANOMALY\n5,2000-06-27T18:50:19,10.8,0.1,34,348,331,19\n";
    ParseResult r = parse_omm_csv(text.data(), text.size(), "in.csv");
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].decay, "0");
    EXPECT_EQ(r.sets[0].epoch_orbit, "0");
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].severity, Severity::warning);
    EXPECT_EQ(r.messages[0].text, "OMM record 1: has no MEAN_MOTION_DOT; 0 written in its place");
    EXPECT_EQ(r.messages[1].text, "OMM record 1: has no REV_AT_EPOCH; 0 written in its place");
}

// Trailing zeros are dropped, but one decimal stays: midnight on 1 January is "1.0". With one
// decimal in the seconds, 64800.5 s is rounded to six: 0.750006. Five extra decimals keep the last
// moment of a day from rounding into the next: one step in the seconds' last place is 1/86400 =
// 0.0000115740 of that unit, more than one step of the result.
TEST(OmmEpoch, CalendarAndDayOfYearFormsGiveTheDayWithFraction) {
    // Fractions by hand: seconds of the day / 86400, rounded to five decimals
    // more than the seconds have.
    const struct {
        const char* epoch;
        int year;
        // Compared as text, so both the rounding and the number of decimals written are checked.
        const char* day;
    } cases[] = {
        {"2008-09-20T12:25:40.104192", 2008, "264.51782528"},  // 44740.104192 s
        {"2007-064T10:34:41.4264", 2007, "64.44075725"},       // 38081.4264 s
        {"2026-01-01T00:00:00", 2026, "1.0"},
        {"2024-12-31T12:00:00Z", 2024, "366.5"},       // leap year
        {"2023-03-01T06:00:00", 2023, "60.25"},        // 31 + 28 + 1
        {"2000-02-29T18:00:00.5", 2000, "60.750006"},  // 64800.5 s = 0.7500057870...
        {"2021-07-04T00:00:01", 2021, "185.00001"},    // 1 s = 0.0000115740...
        {"2021-07-04T00:00:54", 2021, "185.00063"},    // 54 s = 0.000625 exactly: a tie rounds up
        {"2100-03-01T00:00:00", 2100, "60.0"},         // 2100 is no leap year
        {"1999-12-31T23:59:59.999999", 1999, "365.99999999999"},  // 86399.999999 s
    };
    // The year and the strings are made anew for each epoch, so a result left over from the case
    // before cannot pass for this one.
    for (const auto& c : cases) {
        int year = 0;
        std::string day, reason;
        ASSERT_TRUE(omm_epoch_to_day(c.epoch, year, day, reason)) << c.epoch << ": " << reason;
        EXPECT_EQ(year, c.year) << c.epoch;
        EXPECT_EQ(day, c.day) << c.epoch;
    }
    // Each text breaks one rule: a 29 February or day 366 in the ordinary year 2023, month 13,
    // hour 24, minute 60, a blank for the T, a decimal point without digits, missing separators or
    // seconds, or a letter after the end. The empty text must be refused too.
    const char* const bad[] = {"2023-02-29T00:00:00",
                               "2023-13-01T00:00:00",
                               "2023-366T00:00:00",
                               "2023-01-01 00:00:00",
                               "2023-01-01T24:00:00",
                               "2023-01-01T00:00:00.",
                               "20230101T000000",
                               "2023-01-01T00:00",
                               "2023-01-01T00:00:00x",
                               "2023-001T00:60:00",
                               ""};
    for (const char* epoch : bad) {
        int year = 0;
        std::string day, reason;
        EXPECT_FALSE(omm_epoch_to_day(epoch, year, day, reason)) << epoch;
        // The reason has to quote the epoch after its key, and this holds for the empty text as
        // well.
        EXPECT_NE(reason.find("EPOCH '"), std::string::npos) << epoch;
    }
}

// Gives each input to all four OMM readers, so most of them meet text of another format. Only the
// absence of sets is checked; which messages come is left open.
TEST(OmmBad, AnyBytesGiveAResultWithoutCrashing) {
    // The 100000 open brackets would exhaust the stack of a reader that calls itself for each
    // level. The string of three zero bytes needs its length given, since otherwise it would end
    // at the first and repeat the empty case.
    const std::string inputs[] = {"",
                                  "[",
                                  "{",
                                  "[[[[[[[[[[",
                                  std::string(100000, '['),
                                  "{\"EPOCH\":1e999}",
                                  "<",
                                  "<omm>",
                                  "<omm><omm></omm>",
                                  std::string("\0\0\0", 3),
                                  "\"",
                                  "a,b\n\"",
                                  "CCSDS_OMM_VERS"};
    for (const std::string& in : inputs) {
        for (InputFormat f : {InputFormat::omm_json, InputFormat::omm_csv, InputFormat::omm_xml,
                              InputFormat::omm_kvn}) {
            ParseResult r = parse_as(f, in);
            EXPECT_TRUE(r.sets.empty());
        }
    }
}

}  // namespace
}  // namespace vistrak::tle
