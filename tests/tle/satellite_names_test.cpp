// The names hams know: a list of satellites (SatNOGS DB JSON) gives the
// amateur designation of a set, --select finds sets by any of their names
// and suggests the nearest when a word matches none; --update refreshes the
// element sets of an existing vistrak.dat.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_process.h"
#include "names.h"
#include "radio/transmitters.h"
#include "satellite_list.h"

namespace vistrak::tle {
namespace {

using vistrak_test::Outcome;
using vistrak_test::TempFolder;

// Runs the converter with dir as its folder, which is why the tests below pass bare file names
// such as gp.json and can read back what it wrote there with dir.read.
Outcome tle(const TempFolder& dir, const std::vector<std::string>& args) {
    return vistrak_test::run_child(VISTRAK_TLE_BINARY, args, vistrak_test::in_folder(dir));
}

// The list as the SatNOGS DB gives it, cut down: a satellite known by its
// OSCAR number and another designation, one by its name alone, one whose
// names hold no designation, one not launched (no number), and one listed
// twice (a dead entry first).
const char* const satellites_json = R"([
  {"sat_id": "A", "norad_cat_id": 43017, "name": "Fox-1B", "names": "AO-91 RADFXSAT", "status": "alive"},
  {"sat_id": "B", "norad_cat_id": 43678, "name": "Diwata-2B", "names": "PO-101 DIWATA-2", "status": "alive"},
  {"sat_id": "C", "norad_cat_id": 44909, "name": "RS-44", "names": "DOSAAF-85", "status": "alive"},
  {"sat_id": "D", "norad_cat_id": 25544, "name": "ISS", "names": "ZARYA", "status": "alive"},
  {"sat_id": "E", "norad_cat_id": null, "name": "Future", "names": "XO-999", "status": "future"},
  {"sat_id": "F", "norad_cat_id": 7530, "name": "OSCAR 7", "names": "AO-07", "status": "dead"},
  {"sat_id": "G", "norad_cat_id": 7530, "name": "AO-7", "names": "OSCAR-7", "status": "alive"}
])";

// Two results must be kept apart here: find gives nullptr for a number that is not in the list
// (99999), but an entry with an empty designation for a satellite that is listed without one
// (25544).
TEST(SatelliteList, TheOscarNumberComesFirstThenOtherDesignations) {
    SatelliteList list;
    std::string reason;
    ASSERT_TRUE(list.read(satellites_json, reason)) << reason;
    const struct {
        std::int64_t catalogue;
        const char* designation;  // nullptr: not in the list
    } cases[] = {
        {43017, "AO-91"},                     // before FOX-1B, its name
        {43678, "PO-101"}, {44909, "RS-44"},  // DOSAAF-85 is no designation
        {25544, ""},                          // none: the catalogue's name stays
        {7530, "AO-7"},                       // the entry that is alive
        {99999, nullptr},
    };
    for (const auto& c : cases) {
        const KnownSatellite* known = list.find(c.catalogue);
        // The loop goes on to the next case here because the checks below dereference known, which
        // is expected to be null for this case.
        if (c.designation == nullptr) {
            EXPECT_EQ(known, nullptr) << c.catalogue;
            continue;
        }
        ASSERT_NE(known, nullptr) << c.catalogue;
        EXPECT_EQ(known->designation, c.designation) << c.catalogue;
    }
    // Seven entries give five satellites: the one with a null number is dropped, and the two with
    // number 7530 count as one.
    EXPECT_EQ(list.size(), 5u);  // the one without a number is passed over
    const KnownSatellite* fox = list.find(43017);
    ASSERT_NE(fox, nullptr);
    // The words of "names" come first, split at the blank, and "name" comes last. Each keeps its
    // own spelling: Fox-1B is put in capitals only when it serves as a designation.
    EXPECT_EQ(fox->names, (std::vector<std::string>{"AO-91", "RADFXSAT", "Fox-1B"}));
}

// Each reason is compared whole, since the converter puts it into its own error message. The
// second text is cut off in mid-object, so it fails as JSON before its shape matters; the third
// and fourth are valid JSON of the wrong shape.
TEST(SatelliteList, TextThatIsNoListOfSatellitesIsRefused) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "not JSON"},
        {"[{\"norad_cat_id\": 1", "not JSON"},
        {"{\"norad_cat_id\": 1}", "not a JSON array of satellites"},
        {"[1, 2]", "an element of the array is not an object"},
    };
    for (const auto& c : cases) {
        SatelliteList list;
        std::string reason;
        EXPECT_FALSE(list.read(c.text, reason)) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
    // An empty array is a valid list with no satellites, not an error.
    SatelliteList empty;
    std::string reason;
    EXPECT_TRUE(empty.read("[]", reason));
    EXPECT_EQ(empty.size(), 0u);
}

// Tests the choice of a designation on plain names, without any JSON around them. When no name
// qualifies, or there are no names at all, the result is an empty string.
TEST(SatelliteList, DesignationsFromNames) {
    const struct {
        std::vector<std::string> names;
        const char* designation;
    } cases[] = {
        {{"AO-91", "FOX-1B"}, "AO-91"},
        {{"FOX-1B", "AO-91"}, "AO-91"},  // the OSCAR number first, wherever it stands
        {{"fox-1b"}, "FOX-1B"},          // in capitals
        {{"RS-44", "DOSAAF-85"}, "RS-44"},
        {{"ISS", "ZARYA"}, ""},
        {{"IO-117", "GREENCUBE"}, "IO-117"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(designation_from(c.names), c.designation);
}

// One OMM record of the catalogue's JSON.
std::string omm(const std::string& name, int catalogue, const std::string& epoch,
                const std::string& mean_motion = "15.06") {
    // The texts are pasted in without escaping, so name and epoch must hold no quotes or
    // backslashes. mean_motion is a string because the update test expects its digits unchanged in
    // the written line: "15.5" must not become 15.500000. The fixed values reappear there too, as
    // 53.05 1 0.0001 2 3 before the mean motion and 1e-5 4 after it.
    return "{\"OBJECT_NAME\":\"" + name + "\",\"NORAD_CAT_ID\":" + std::to_string(catalogue) +
           ",\"EPOCH\":\"" + epoch + "\",\"MEAN_MOTION\":" + mean_motion +
           ",\"ECCENTRICITY\":0.0001,\"INCLINATION\":53.05,\"RA_OF_ASC_NODE\":1,"
           "\"ARG_OF_PERICENTER\":2,\"MEAN_ANOMALY\":3,\"REV_AT_EPOCH\":4,"
           "\"MEAN_MOTION_DOT\":1e-5}";
}

std::string gp_json(const std::vector<std::string>& records) {
    std::string json = "[";
    for (const std::string& r : records) json += (json.size() > 1 ? "," : "") + r;
    return json + "]";
}

// The first word of each line: the names written.
std::vector<std::string> first_words(const std::string& text) {
    std::vector<std::string> words;
    for (std::size_t b = 0; b < text.size();) {
        std::size_t e = text.find('\n', b);
        // A last line without a newline still counts: e becomes the text's size, and b then passes
        // the end and stops the loop. A final newline adds no empty word.
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(b, e - b);
        // With no blank in the line, find gives npos and substr returns the whole line.
        words.push_back(line.substr(0, line.find(' ')));
        b = e + 1;
    }
    return words;
}

// All epochs lie two days before the --now of the tests that use this group. Two sets have RS-44
// in their names, 44909 and 44910, and must come out under different names; 44910 is not in
// satellites_json, so it also shows what happens to a set the list does not know.
const std::string amateur_group = gp_json({
    omm("RADFXSAT (FOX-1B)", 43017, "2026-12-20T00:00:00"),
    omm("DIWATA-2B", 43678, "2026-12-20T00:00:00"),
    omm("DOSAAF-85 (RS-44)", 44909, "2026-12-20T00:00:00"),
    omm("RS-44 & BREEZE-KM R/B", 44910, "2026-12-20T00:00:00"),
    omm("ISS (ZARYA)", 25544, "2026-12-20T00:00:00"),
});

TEST(SatelliteNames, TheListNamesTheSetsAsHamsKnowThem) {
    TempFolder dir;
    dir.write("gp.json", amateur_group);
    dir.write("satellites.json", satellites_json);
    // Without the list the names come from the catalogue's own text: the bracketed part when it is
    // a designation, as in RADFXSAT (FOX-1B), otherwise the part before the bracket, as in ISS
    // (ZARYA).
    Outcome without = tle(dir, {"--now", "2026-12-22", "gp.json"});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(first_words(without.out),
              (std::vector<std::string>{"FOX-1B", "DIWATA-2B", "RS-44", "RS-44-R/B", "ISS"}));
    Outcome with = tle(dir, {"--now", "2026-12-22", "--satellites", "satellites.json", "gp.json"});
    EXPECT_EQ(with.status, 0) << with.err;
    // Only the first two names change. RS-44 is the same either way, 44910 is not in the list, and
    // the ISS is listed without a designation, so it keeps the catalogue's name.
    EXPECT_EQ(first_words(with.out),
              (std::vector<std::string>{"AO-91", "PO-101", "RS-44", "RS-44-R/B", "ISS"}));
    // --name still has the last word.
    Outcome named = tle(dir, {"--now", "2026-12-22", "--satellites", "satellites.json", "--name",
                              "AO-91=FOX", "gp.json"});
    EXPECT_EQ(named.status, 0) << named.err;
    // AO-91 is a name that only the list gives, so its use as the key of --name shows that the
    // list's names are in place before --name is applied.
    EXPECT_EQ(first_words(named.out)[0], "FOX");
}

// Keys are separated by commas alone, so blanks and brackets inside a key belong to it. Any name
// of a set will do, whichever name is finally written.
TEST(SatelliteNames, SelectFindsSetsByEveryNameTheyHave) {
    TempFolder dir;
    dir.write("gp.json", amateur_group);
    dir.write("satellites.json", satellites_json);
    const struct {
        std::string keys;
        bool with_list;
        std::vector<std::string> names;
    } cases[] = {
        {"43017,25544", false, {"FOX-1B", "ISS"}},                // catalogue numbers
        {"RADFXSAT (FOX-1B),ISS", false, {"FOX-1B", "ISS"}},      // the catalogue's names
        {"FOX-1B,RS-44-R/B", false, {"FOX-1B", "RS-44-R/B"}},     // the names written
        {"fox-1b,iss (zarya)", false, {"FOX-1B", "ISS"}},         // any case
        {"AO-91,PO-101", true, {"AO-91", "PO-101"}},              // the list's designations
        {"ao-91,Diwata-2B,RADFXSAT", true, {"AO-91", "PO-101"}},  // its names too, once each
        {"DOSAAF-85", true, {"RS-44"}},
        {"MYFOX,ISS", false, {"MYFOX", "ISS"}},  // the name --name gives
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--now", "2026-12-22", "--select", c.keys};
        if (c.with_list) args.insert(args.end(), {"--satellites", "satellites.json"});
        // rfind with position 0 tests whether the keys start with MYFOX. That case needs --name,
        // here keyed by catalogue number, because no input holds the name MYFOX.
        if (c.keys.rfind("MYFOX", 0) == 0) args.insert(args.end(), {"--name", "43017=MYFOX"});
        args.push_back("gp.json");
        Outcome o = tle(dir, args);
        EXPECT_EQ(o.status, 0) << c.keys << ": " << o.err;
        // Comparing the whole sequence also shows that unselected sets are absent and that a set
        // named twice is written once: ao-91 and RADFXSAT both mean 43017.
        EXPECT_EQ(first_words(o.out), c.names) << c.keys;
    }
}

TEST(ShortName, AJointCatalogueNameIsThePartBeforeTheAmpersandWhenItFits) {
    const struct {
        const char* source;
        const char* name;
    } cases[] = {
        {"RS-44 & BREEZE-KM R/B", "RS-44"},  // the satellite on the stage it rides
        {"RS-44  &  BREEZE-KM R/B", "RS-44"},
        {"OSCAR 7 & X", "OSCAR-7"},  // blanks as dashes
        {"STARLINK-1234 & X", ""},   // 13 characters: does not fit
        {"ISS (ZARYA)", ""},         // no ampersand
        {"RS-44&BREEZE-KM", ""},     // not the catalogue's " & "
        {"; NOTE & X", ""},          // vistrak.dat would read a comment
        {"\xC3\x98RSTED & X", ""},   // not ASCII: the usual name does that
    };
    for (const auto& c : cases) EXPECT_EQ(name_before_ampersand(c.source), c.name) << c.source;
}

TEST(ShortName, AKeyIsTheFirstWordsOfANameOnlyUpToAWordsEnd) {
    const struct {
        const char* key;
        const char* source;
        bool any_case;
        bool begins;
    } cases[] = {
        {"RS-44", "RS-44 & BREEZE-KM R/B", false, true},
        {"RS-44 &", "RS-44 & BREEZE-KM R/B", false, true},
        {"RS-44  & BREEZE-KM", "RS-44 & BREEZE-KM R/B", false, true},  // blanks as one
        {"RS-4", "RS-44 & BREEZE-KM R/B", false, false},               // inside a word
        {"rs-44", "RS-44 & BREEZE-KM R/B", false, false},
        {"rs-44", "RS-44 & BREEZE-KM R/B", true, true},
        {"RS-44 & BREEZE-KM R/B", "RS-44 & BREEZE-KM R/B", false, false},  // whole: exact
        {"METEOR-M", "METEOR-M 2-3", false, true},
        {"METEOR-M", "METEOR-M2 4", false, false},
        {"", "ISS (ZARYA)", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_words_of(c.key, c.source, c.any_case), c.begins)
            << c.key << " / " << c.source;
}

// Names of the public catalogue, and the two SL-16 rocket bodies that one
// key would begin both of.
const std::string catalogue_names = gp_json({
    omm("RS-44 & BREEZE-KM R/B", 44909, "2026-12-20T00:00:00"),
    omm("SAUDISAT 1C (SO-50)", 27607, "2026-12-20T00:00:00"),
    omm("OSCAR 7 (AO-7)", 7530, "2026-12-20T00:00:00"),
    omm("METEOR-M 2-3", 57166, "2026-12-20T00:00:00"),
    omm("METEOR-M2 4", 59051, "2026-12-20T00:00:00"),
    omm("SL-16 R/B", 22285, "2026-12-20T00:00:00"),
    omm("SL-16 R/B", 23088, "2026-12-20T00:00:00"),
});

TEST(SatelliteNames, SelectTakesTheFirstWordsOfOneSatellitesName) {
    TempFolder dir;
    dir.write("gp.json", catalogue_names);
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> names;
        std::string message;  // on standard error, when not empty
    } cases[] = {
        {{"--select", "RS-44"}, 0, {"RS-44"}, ""},  // named by its part before " & "
        {{"--select", "rs-44"}, 0, {"RS-44"}, ""},  // in any case
        {{"--select", "RS-44", "--name", "44909=RS44"}, 0, {"RS44"}, ""},  // --name wins
        {{"--select", "SAUDISAT,OSCAR 7"}, 0, {"SO-50", "AO-7"}, ""},      // the usual names
        {{"--select", "METEOR-M"}, 0, {"METEORM23"}, ""},  // a word ends where a blank is
        {{"--select", "METEOR-M2"}, 0, {"METEORM24"}, ""},
        {{"--select", "SL-16"},
         1,
         {},
         "vistrak-tle: error: --select SL-16 begins the names of 2 satellites: SL-16 R/B "
         "(22285), SL-16 R/B (23088); give a catalogue number or a whole name\n"},
        {{"--select", "RS-4"}, 1, {}, "--select RS-4 matches no element set"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--now", "2026-12-22"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("gp.json");
        Outcome o = tle(dir, args);
        SCOPED_TRACE(c.args[1]);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(first_words(o.out), c.names) << o.out;
        if (!c.message.empty()) {
            EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        }
        // No warning of a --name that nothing used, nor of a name given twice.
        EXPECT_EQ(o.err.find("warning"), std::string::npos) << o.err;
    }
}

TEST(SatelliteNames, AWordThatMatchesNothingGetsTheNearestNames) {
    TempFolder dir;
    dir.write("gp.json", amateur_group);
    dir.write("satellites.json", satellites_json);
    const struct {
        std::string key;
        bool with_list;
        std::string message;
    } cases[] = {
        {"AO-19", true, "--select AO-19 matches no element set; did you mean AO-91?"},
        {"PO-110", true, "--select PO-110 matches no element set; did you mean PO-101?"},
        {"RS-45", false, "--select RS-45 matches no element set; did you mean RS-44?"},
        {"FOX1B", false, "--select FOX1B matches no element set; did you mean FOX-1B?"},
        {"DIWATA", false, "--select DIWATA matches no element set; did you mean DIWATA-2B?"},
        {"NOAA-19", false, "--select NOAA-19 matches no element set"},  // nothing near
        {"12345", false, "--select 12345 matches no element set"},      // numbers are exact
    };
    for (const auto& c : cases) {
        // 25544 goes in front of each wrong key so that one key always matches. This shows that an
        // unmatched word does not hold back the sets that were found: the ISS is still written,
        // though the exit status is 1.
        std::vector<std::string> args = {"--now", "2026-12-22", "--select", "25544," + c.key};
        if (c.with_list) args.insert(args.end(), {"--satellites", "satellites.json"});
        args.push_back("gp.json");
        Outcome o = tle(dir, args);
        EXPECT_EQ(o.status, 1) << c.key;
        // The message must be the whole error output, so an extra suggestion or warning would fail
        // the test too. For RS-45 only RS-44 may be suggested, not RS-44-R/B as well.
        EXPECT_EQ(o.err, "vistrak-tle: error: " + c.message + "\n") << c.key;
        EXPECT_EQ(first_words(o.out), std::vector<std::string>{"ISS"}) << c.key;
    }
}

TEST(SatelliteNames, AListThatCannotBeReadStopsTheConversion) {
    TempFolder dir;
    dir.write("gp.json", amateur_group);
    dir.write("page.html", "<html>Sign in</html>");
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing.json", "No such file or directory"},
        {"page.html", "not JSON"},
    };
    for (const auto& c : cases) {
        Outcome o = tle(dir, {"--now", "2026-12-22", "--satellites", c.file, "gp.json"});
        // Status 2 comes with no output at all, although gp.json itself is readable. An unmatched
        // --select word, by contrast, gives status 1 and still writes the other sets.
        EXPECT_EQ(o.status, 2) << c.file;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, std::string("vistrak-tle: error: --satellites ") + c.file + ": " +
                             c.reason +
                             " (a list of satellites in JSON, as the SatNOGS DB gives it)\n");
    }
}

// --update: the file of an earlier conversion, and newer sets for some of
// its satellites.
TEST(Update, NewerSetsReplaceTheirLinesAndEverythingElseStays) {
    TempFolder dir;
    dir.write("satellites.json", satellites_json);
    dir.write("old.json", gp_json({
                              omm("RADFXSAT (FOX-1B)", 43017, "2026-12-10T00:00:00"),
                              omm("DIWATA-2B", 43678, "2026-12-01T00:00:00"),
                              omm("ISS (ZARYA)", 25544, "2026-12-10T00:00:00"),
                          }));
    Outcome made = tle(dir, {"--now", "2026-12-10", "--satellites", "satellites.json", "--station",
                             "52.21 -0.09 20 CAMBRIDGE auto", "--beacon", "43017=145.960",
                             "--beacon", "25544=145.800", "-o", "vistrak.dat", "old.json"});
    ASSERT_EQ(made.status, 0) << made.err;
    // A line of the user's own, and their comment, stay where they are.
    std::string before = dir.read("vistrak.dat") + "; my own note\n";
    dir.write("vistrak.dat", before);
    // Two sets newer (one of them twice, the older of the two first), one
    // missing (PO-101), one that the file does not hold.
    dir.write("new.json", gp_json({
                              omm("ISS (ZARYA)", 25544, "2026-12-18T00:00:00", "15.5"),
                              omm("ISS (ZARYA)", 25544, "2026-12-21T12:00:00", "15.49"),
                              omm("RADFXSAT (FOX-1B)", 43017, "2026-12-20T00:00:00", "14.8"),
                              omm("NOAA 19", 33591, "2026-12-20T00:00:00"),
                          }));
    Outcome o = tle(dir, {"--now", "2026-12-22", "--update", "vistrak.dat", "new.json"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "vistrak.dat: AO-91 (catalogue 43017): updated from epoch 2026 day 344.0 to 2026 "
              "day 354.0, 2.0 days old on 2026-12-22\n"
              "vistrak.dat: PO-101 (catalogue 43678): kept, not found in the inputs; 21.0 days "
              "old on 2026-12-22\n"
              "vistrak.dat: ISS (catalogue 25544): updated from epoch 2026 day 344.0 to 2026 "
              "day 355.5, 0.5 days old on 2026-12-22\n"
              "vistrak-tle: vistrak.dat: 2 updated, 1 kept as they were, 1 older than 14 days\n");
    // Line by line: the element lines of AO-91 and ISS and their comments
    // are new, with the file's names and beacons; every other line stays.
    const std::string after = dir.read("vistrak.dat");
    auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t b = 0; b < text.size();) {
            const std::size_t e = text.find('\n', b);
            lines.push_back(text.substr(b, e - b));
            b = e + 1;
        }
        return lines;
    };
    const std::vector<std::string> was = lines_of(before), now = lines_of(after);
    ASSERT_EQ(was.size(), now.size()) << after;
    // The heading line too: the date of the update and its source.
    EXPECT_EQ(now[0], "| Elements converted 2026-12-22 by vistrak-tle from new.json");
    const std::vector<std::pair<std::string, std::string>> changed = {
        {"| Elements converted 2026-12-22 by vistrak-tle from new.json", ""},
        {"; AO-91: RADFXSAT (FOX-1B), catalogue 43017, epoch 2026 day 354.0, from new.json:1",
         "AO-91 126 354.0 53.05 1 0.0001 2 3 14.8 1e-5 4 145.960"},
        {"; ISS: ISS (ZARYA), catalogue 25544, epoch 2026 day 355.5, from new.json:1",
         "ISS 126 355.5 53.05 1 0.0001 2 3 15.49 1e-5 4 145.800"},
    };
    std::size_t differing = 0;
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i] == now[i]) continue;
        ++differing;
        const bool expected = std::any_of(changed.begin(), changed.end(), [&](const auto& c) {
            return now[i] == c.first || now[i] == c.second;
        });
        EXPECT_TRUE(expected) << "line " << i + 1 << " was '" << was[i] << "', is '" << now[i]
                              << "'";
    }
    EXPECT_EQ(differing, 5u) << after;
    EXPECT_EQ(now.back(), "; my own note");
    // Written whole in place: no temporary file is left.
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"new.json", "old.json", "satellites.json", "vistrak.dat"}));
}

TEST(Update, HandWrittenLinesAreFoundByTheirNamesOrKept) {
    TempFolder dir;
    const std::string station = "52.21 -0.09 20 CAMBRIDGE auto\n";
    const std::string fox = "FOX-1B 126 340.0 97.0 1 0.002 2 3 14.9 1e-5 100 145.960\n";
    const std::string mine = "MYSAT 126 340.0 97.0 1 0.002 2 3 14.9 1e-5 100 0\n";
    // The only comment in this file holds no catalogue number, so a set can be matched only by
    // name. FOX-1B equals the name the converter derives from RADFXSAT (FOX-1B); nothing in the
    // inputs yields MYSAT.
    dir.write("vistrak.dat", "; by hand\n" + station + fox + mine);
    dir.write("new.json", gp_json({omm("RADFXSAT (FOX-1B)", 43017, "2026-12-20T00:00:00")}));
    Outcome o = tle(dir, {"--now", "2026-12-22", "--update", "vistrak.dat", "new.json"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The whole file is compared: in the FOX-1B line every orbital value is new, but the name and
    // the beacon 145.960 stay, and the other lines are untouched.
    EXPECT_EQ(dir.read("vistrak.dat"),
              "; by hand\n" + station +
                  "FOX-1B 126 354.0 53.05 1 0.0001 2 3 15.06 1e-5 4 145.960\n" + mine);
    // Searched for rather than compared whole, because the output also reports on FOX-1B. The age
    // is 356 - 340.0 = 16.0 days.
    EXPECT_NE(o.err.find("vistrak.dat: MYSAT: kept, no catalogue number in its comment and no "
                         "set of that name alone in the inputs; 16.0 days old on 2026-12-22\n"),
              std::string::npos)
        << o.err;
}

TEST(Update, TheTransmittersAreRefreshedWithTheSets) {
    // One command refreshes both files: vistrak.trx beside the element file
    // gets the transmitters of each set its comments number (ISS and PO-101
    // in the list, AO-91 not), under the file's names, each once; the
    // beacons of vistrak.dat stay as the file has them.
    TempFolder dir;
    dir.write("satellites.json", satellites_json);
    dir.write("old.json", gp_json({omm("RADFXSAT (FOX-1B)", 43017, "2026-12-10T00:00:00"),
                                   omm("DIWATA-2B", 43678, "2026-12-01T00:00:00"),
                                   omm("ISS (ZARYA)", 25544, "2026-12-10T00:00:00")}));
    Outcome made = tle(dir, {"--now", "2026-12-10", "--satellites", "satellites.json", "--station",
                             "52.21 -0.09 20 CAMBRIDGE auto", "--beacon", "25544=145.800", "-o",
                             "vistrak.dat", "old.json"});
    ASSERT_EQ(made.status, 0) << made.err;
    dir.write("new.json", gp_json({omm("ISS (ZARYA)", 25544, "2026-12-21T12:00:00", "15.49")}));
    const std::string fixture =
        std::string(VISTRAK_SOURCE_DIR) + "/tests/tle/data/satnogs-transmitters.json";
    Outcome o = tle(dir, {"--now", "2026-12-22", "--update", "vistrak.dat", "new.json",
                          "--transmitters", fixture});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("vistrak.trx: the transmitters of 2 of its 3 sets\n"), std::string::npos)
        << o.err;
    // The ISS keeps the beacon it was given, not the list's repeater.
    const std::string dat = dir.read("vistrak.dat");
    EXPECT_NE(dat.find(" 145.800"), std::string::npos) << dat;
    EXPECT_EQ(dat.find("437.800"), std::string::npos) << dat;
    const vistrak::radio::TransmitterFile trx =
        vistrak::radio::read_transmitter_file(dir.path() + "/vistrak.trx");
    ASSERT_TRUE(trx.found);
    ASSERT_TRUE(trx.problems.empty()) << trx.problems.front();
    std::vector<std::string> got;
    for (const vistrak::radio::Transmitter& t : trx.entries)
        got.push_back(t.satellite + " " + vistrak::radio::mhz_text(t.downlink_low_hz));
    const std::vector<std::string> expected = {"PO-101 2285.000000", "PO-101 145.900000",
                                               "ISS 145.825000", "ISS 145.800000",
                                               "ISS 437.800000"};
    EXPECT_EQ(got, expected);
    // Without -o, --transmitters goes with --update; a list that cannot be
    // read refuses the run after the sets were refreshed.
    Outcome missing = tle(dir, {"--now", "2026-12-22", "--update", "vistrak.dat", "new.json",
                                "--transmitters", "absent.json"});
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_NE(missing.err.find("--transmitters absent.json"), std::string::npos) << missing.err;
}

TEST(Update, NothingToUpdateLeavesTheFileAsItWas) {
    TempFolder dir;
    const std::string file =
        "52.21 -0.09 20 CAMBRIDGE auto\nMYSAT 126 340.0 97.0 1 0.002 2 3 "
        "14.9 1e-5 100 0\n";
    dir.write("vistrak.dat", file);
    dir.write("new.json", gp_json({omm("NOAA 19", 33591, "2026-12-20T00:00:00")}));
    // Finding nothing to update is a success with status 0; the other cases are refusals with
    // status 2. In the third case the file exists but holds JSON, so no line of it counts as an
    // element line.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--update", "vistrak.dat", "new.json"},
         0,
         "vistrak-tle: vistrak.dat: 0 updated, 1 kept as they were, 1 older than 14 days\n"},
        {{"--update", "missing.dat", "new.json"},
         2,
         "vistrak-tle: error: --update missing.dat: cannot read: No such file or directory\n"},
        {{"--update", "new.json", "new.json"},
         2,
         "vistrak-tle: error: --update new.json: no element line to refresh (a station line, "
         "then lines of 12 fields)\n"},
        {{"--update", "-", "new.json"},
         2,
         "vistrak-tle: error: --update needs a file, not standard input\n"},
        {{"--update", "vistrak.dat", "--station", "1 2 3 X 0", "new.json"},
         2,
         "vistrak-tle: --update keeps the station, the names, the beacons and the sets of "
         "vistrak.dat; --station, --select, --name and --beacon do not go with it\n"
         "Try 'vistrak-tle --help'.\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--now", "2026-12-22"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = tle(dir, args);
        EXPECT_EQ(o.status, c.status) << c.args[1];
        const std::string err = o.err;
        // Only the end of the output is compared, since the first case reports on MYSAT before its
        // summary. With 200 characters of output and a message of 80, the comparison starts at
        // 120. The min keeps the unsigned subtraction from wrapping when the output is shorter
        // than the message; all of it is then compared.
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), std::string(c.message).size())),
                  c.message)
            << err;
        // Checked after every case, so neither a refusal nor an update without matches may alter
        // the file.
        EXPECT_EQ(dir.read("vistrak.dat"), file);
    }
}

}  // namespace
}  // namespace vistrak::tle
