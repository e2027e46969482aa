// The fast OMM JSON reader against the event parser: for good documents,
// for documents whose faults the fast reader must hand over (and whose
// messages come from the event parser), and for odd but valid shapes, both
// give the same sets, field by field, and the same messages, line for line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_text.h"
#include "tle_core.h"

namespace vistrak::tle {
namespace {

const std::string record =
    R"j({"OBJECT_NAME":"ISS (ZARYA)","NORAD_CAT_ID":25544,"EPOCH":"2008-09-20T12:25:40.104192",)j"
    R"j("MEAN_MOTION":15.72125391,"ECCENTRICITY":0.0006703,"INCLINATION":51.6416,)j"
    R"j("RA_OF_ASC_NODE":247.4627,"ARG_OF_PERICENTER":130.536,"MEAN_ANOMALY":325.0288,)j"
    R"j("REV_AT_EPOCH":56353,"MEAN_MOTION_DOT":-2.182e-5})j";

// The record with one of its keys written otherwise.
std::string with_key(std::string text, const std::string& key, const std::string& written) {
    const std::size_t at = text.find('"' + key + '"');
    return text.replace(at + 1, key.size(), written);
}

TEST(JsonReaders, GiveTheSameSetsAndMessages) {
    const std::vector<std::pair<const char*, std::string>> documents = {
        {"one object", record},
        {"array over lines", "[\n" + record + ",\n\n" + record + "\n]\n"},
        {"byte order mark", "\xEF\xBB\xBF[\n" + record + "]"},
        {"nested objects and arrays inside a record",
         R"j([{"USER":{"MEAN_MOTION":9,"X":[1,{"EPOCH":2}]},)j" + record.substr(1) + "]"},
        {"arrays inside the array hold no records", "[[" + record + "]," + record + "]"},
        {"scalars beside the records", "[1,\"x\",null,true," + record + "]"},
        {"escapes, -0, exponents, big integers",
         R"j([{"OBJECT_NAME":"A\u00e9\"B","NORAD_CAT_ID":-0,"EPOCH":"2008-09-20T12:25:40",)j"
         R"j("MEAN_MOTION":1.5E+1,"ECCENTRICITY":0.1,"INCLINATION":12345678901234567890123,)j"
         R"j("RA_OF_ASC_NODE":-0.0,"ARG_OF_PERICENTER":0e0,"MEAN_ANOMALY":1,"REV_AT_EPOCH":false}])j"},
        {"escapes in keys", R"j([{"OBJECT\u005fNAME":"X","N\u004fRAD_CAT_ID":5,"\t":1,"":2}])j"},
        {"bad escape in a key", R"j([{"OBJECT\qNAME":"X"}])j"},
        {"null and empty values are absent",
         R"j({"OBJECT_NAME":null,"NORAD_CAT_ID":"  ","EPOCH":""})j"},
        {"keys that change from record to record at the same place",
         "[" + record + "," + with_key(record, "OBJECT_NAME", "OBJECT_NAMES") + "," +
             with_key(record, "OBJECT_NAME", "OBJECT_NAM") + "," +
             with_key(record, "NORAD_CAT_ID", "norad_cat_id") + "," +
             with_key(record, "OBJECT_NAME", "OBJECT\\u005fNAME") + "," +
             with_key(record, "OBJECT_NAME", " OBJECT_NAME") + "," + record + "]"},
        {"empty array", "[]"},
        {"text after the document", record + " x"},
        {"two documents", record + record},
        {"cut off", "[" + record + ",\n{\"NORAD_CAT_ID\":5,\n\"EPOCH\":"},
        {"bad word inside a skipped array", R"j([{"X":[1,tru]},)j" + record + "]"},
        {"null misspelled", R"j([{"X":nul},)j" + record + "]"},
        {"number followed by letters", R"j([{"MEAN_MOTION":12abc}])j"},
        {"number with a leading zero", R"j([{"MEAN_MOTION":012}])j"},
        {"number out of range", R"j([{"MEAN_MOTION":1e999}])j"},
        {"numbers near the largest double",
         R"j([{"MEAN_MOTION":1.7e308,"X":-17976931348623157e292,"Y":1e-999,"Z":0.1e309}])j"},
        {"integer beyond a double", "[{\"MEAN_MOTION\":" + std::string(400, '9') + "}]"},
        {"lone surrogate", R"j([{"OBJECT_NAME":"\ud800"}])j"},
        {"control character in a string", "[{\"OBJECT_NAME\":\"A\tB\"}]"},
        {"line end in a string", "[{\"OBJECT_NAME\":\"A\nB\"}]"},
        {"bad UTF-8", "[{\"OBJECT_NAME\":\"\xC3\x28\"}]"},
        {"deep nesting", std::string(2000, '[') + std::string(2000, ']')},
        {"lone number", "42"},
        {"colon after a string in the array", R"j(["A":1])j"},
        {"colon and a brace after a string in the array", R"j(["":}])j"},
        {"the same inside a record's array",
         std::string("[").append(record, 0, record.size() - 1).append(R"j(,"X":["a":}]}])j")},
    };
    for (const auto& [what, text] : documents) {
        const ParseResult events = parse_omm_json_events(text.data(), text.size(), "in.json");
        const ParseResult fast = parse_omm_json(text.data(), text.size(), "in.json");
        EXPECT_EQ(text_of(fast), text_of(events)) << what;
        // With room after the bytes the reader reads them in place.
        std::string roomy = text;
        roomy.reserve(text.size() + 64);
        const ParseResult in_place =
            parse_omm_json(roomy.data(), roomy.size(), "in.json", roomy.capacity() - roomy.size());
        EXPECT_EQ(text_of(in_place), text_of(events)) << what << ", read in place";
    }
}

// The readers' results are compared above; here the shared result itself is
// pinned, so that both cannot drift together: the ISS set with its digits.
TEST(JsonReaders, KeepTheDigitsAsPublished) {
    const std::string text = "[\n" + record + "]";
    const ParseResult r = parse_omm_json(text.data(), text.size(), "gp.json");
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].line, 2);
    EXPECT_EQ(r.sets[0].mean_motion, "15.72125391");
    EXPECT_EQ(r.sets[0].arg_perigee, "130.536");
    EXPECT_EQ(r.sets[0].epoch_orbit, "56353");
    EXPECT_EQ(r.sets[0].catalogue, 25544);
}

}  // namespace
}  // namespace vistrak::tle
