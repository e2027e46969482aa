// The pass list: the JSON writer's escaping, the compass words and the
// Doppler shift, and vistrak --passes end to end (every document it writes
// is parsed with nlohmann-json; its passes are checked against a dense
// sampling of the model written here).

#include "passes/pass_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_test_support.h"
#include "dense_passes.h"
#include "orbit/model.h"
#include "passes/json_writer.h"
#include "passes/pass_search.h"
#include "records/compass.h"
#include "test_orbits.h"

namespace {

using json = nlohmann::json;
using vistrak_test::Child;
using vistrak_test::Outcome;
using vistrak_test::run_vistrak;
using vistrak_test::TempFolder;

// ---------------------------------------------------------------------------
// JSON text.

TEST(JsonWriterTest, EscapesEveryByteSoThatTheTextParses) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string literal;  // what the writer must give
        std::string decoded;  // what a JSON reader must read back (UTF-8)
    };
    const Case cases[] = {
        {"plain", "ISS", "\"ISS\"", "ISS"},
        {"quote and backslash", "A\"B\\C", "\"A\\\"B\\\\C\"", "A\"B\\C"},
        {"named controls", "a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\"", "a\nb\tc\rd\be\ff"},
        {"other controls", std::string("x\x01y\x1f", 4) + std::string(1, '\0'),
         "\"x\\u0001y\\u001F\\u0000\"", std::string("x\x01y\x1f", 4) + std::string(1, '\0')},
        {"delete and slash kept", "a\x7f/b", "\"a\x7f/b\"", "a\x7f/b"},
        {"UTF-8 kept", "T\xc3\xa9l\xc3\xa9sat \xe2\x82\xac \xf0\x9f\x9b\xb0",
         "\"T\xc3\xa9l\xc3\xa9sat \xe2\x82\xac \xf0\x9f\x9b\xb0\"",
         "T\xc3\xa9l\xc3\xa9sat \xe2\x82\xac \xf0\x9f\x9b\xb0"},
        // Bytes outside UTF-8 read as Latin-1 characters.
        {"stray byte", "A\xff", "\"A\\u00FF\"", "A\xc3\xbf"},
        {"cut sequence", "\xc3", "\"\\u00C3\"", "\xc3\x83"},
        {"overlong slash", "\xc0\xaf", "\"\\u00C0\\u00AF\"", "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\"\\u00ED\\u00A0\\u0080\"", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00F4\\u0090\\u0080\\u0080\"",
         "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
    };
    for (const Case& c : cases) {
        const std::string literal = vistrak::json_escaped(c.bytes);
        EXPECT_EQ(literal, c.literal) << c.what;
        const json parsed = json::parse(literal);
        EXPECT_EQ(parsed.get<std::string>(), c.decoded) << c.what;
    }
}

TEST(JsonWriterTest, WritesNestedContainersWithTheirCommas) {
    vistrak::JsonWriter j;
    j.begin_object();
    j.key("empty").begin_array().end_array();
    j.key("list").begin_array();
    j.integer(-3).number(2.5, 2).number(-0.0001, 2).boolean(true).null().number(NAN, 1);
    j.begin_object().key("k").string("v").end_object();
    j.end_array();
    j.key("nested").begin_object().key("x").number(1e6, 0).end_object();
    j.end_object();
    const json doc = json::parse(j.text());
    EXPECT_TRUE(doc["empty"].is_array());
    EXPECT_TRUE(doc["empty"].empty());
    ASSERT_EQ(doc["list"].size(), 7u);
    EXPECT_EQ(doc["list"][0], -3);
    EXPECT_DOUBLE_EQ(doc["list"][1].get<double>(), 2.5);
    EXPECT_DOUBLE_EQ(doc["list"][2].get<double>(), 0.0);
    EXPECT_EQ(doc["list"][3], true);
    EXPECT_TRUE(doc["list"][4].is_null());
    EXPECT_TRUE(doc["list"][5].is_null()) << "nan has no JSON number";
    EXPECT_EQ(doc["list"][6]["k"], "v");
    EXPECT_DOUBLE_EQ(doc["nested"]["x"].get<double>(), 1e6);
    EXPECT_EQ(j.text().find("-0.00"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Words and numbers of a pass line.

TEST(PassListTest, CompassWordsSplitTheCircleIntoSixteen) {
    struct Case {
        double azimuth;
        const char* word;
    };
    const Case cases[] = {{0.0, "N"},      {11.24, "N"},   {11.25, "NNE"}, {45.0, "NE"},
                          {90.0, "E"},     {112.4, "ESE"}, {180.0, "S"},   {202.5, "SSW"},
                          {247.5, "WSW"},  {270.0, "W"},   {315.0, "NW"},  {337.5, "NNW"},
                          {348.74, "NNW"}, {348.75, "N"},  {359.99, "N"},  {360.0, "N"},
                          {-11.3, "NNW"},  {-0.0, "N"},    {725.0, "N"},   {std::nan(""), "N"}};
    for (const Case& c : cases) EXPECT_STREQ(vistrak::compass_word(c.azimuth), c.word) << c.azimuth;
}

TEST(PassListTest, DopplerIsTheBeaconTimesMinusRangeRateOverC) {
    // By hand: 145.8e6 Hz * 7 / 299792.458 = 3404.3552 Hz, approaching;
    // 437e6 Hz * 3.25 / 299792.458 = 4737.4441 Hz, receding.
    EXPECT_NEAR(vistrak::beacon_shift_hz(145.8, -7.0), 3404.3552, 1e-3);
    EXPECT_NEAR(vistrak::beacon_shift_hz(437.0, 3.25), -4737.4441, 1e-3);
    EXPECT_NEAR(vistrak::beacon_received_mhz(437.0, 3.25), 437.0 - 4737.4441e-6, 1e-9);
    EXPECT_EQ(vistrak::beacon_shift_hz(0.0, 5.0), 0.0);
}

// ---------------------------------------------------------------------------
// vistrak --passes.

// A station near Cambridge with a whole-hour correction of 0, so the
// computer's clock is UTC: a low orbit with a beacon, a sun-synchronous one
// without, and a geostationary one.
const std::string station_line = "52.2053 -0.1218 24 CAMBRIDGE 0\n";
const std::string set_lines =
    "ISS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 48000 145.8\n"
    "SSO 126 350.25 98.2 45.0 0.0012 300.0 200.0 14.30 0.00001 12000 0\n"
    "GEO 126 354.0 0.05 90.0 0.0002 10.0 250.0 1.0027 0.0 3000 1691.0\n";
const char* const fixed_clock_text = "2026-12-22 06:00:00";

Outcome run_passes(const TempFolder& folder, std::vector<std::string> args,
                   std::vector<std::string> env = {}) {
    // Every column of the text list, which these tests read.
    args.insert(args.begin(), {"--passes", "--wide"});
    Child child = vistrak_test::fixed_clock_child(fixed_clock_text);
    child.env = std::move(env);
    return run_vistrak(folder, args, "", child);
}

double utc_of(const std::string& iso) {
    coretest::Civil c{};
    EXPECT_EQ(std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%dZ", &c.year, &c.month, &c.day, &c.hour,
                          &c.minute, &c.second),
              6)
        << iso;
    EXPECT_EQ(iso.back(), 'Z');
    return static_cast<double>(coretest::utc_seconds(c));
}

// The passes of one element set over a station by the dense sampling.
std::vector<dense::ReferencePass> dense_passes(const vistrak::ElementSet& set,
                                               const test_orbits::Site& site, double from,
                                               double to, double horizon) {
    const vistrak::Station station = test_orbits::station_at(site);
    const vistrak::SecularPropagator model(set);
    const vistrak::SkyTrack track(model, station);
    return dense::dense_passes(track, from, to, horizon);
}

TEST(PassListRunTest, JsonDocumentHoldsThePassesOfTheModel) {
    TempFolder folder;
    folder.write("vistrak.dat", "|a shown comment\n" + station_line + set_lines);
    const Outcome r = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Standard output carries the document alone; the banner and the shown
    // comment went to standard error.
    EXPECT_NE(r.err.find("Vistrak  version"), std::string::npos);
    EXPECT_NE(r.err.find("a shown comment"), std::string::npos);
    const json doc = json::parse(r.out);

    EXPECT_EQ(doc["station"]["id"], "CAMBRIDGE");
    EXPECT_DOUBLE_EQ(doc["station"]["latitude"].get<double>(), 52.2053);
    EXPECT_DOUBLE_EQ(doc["station"]["longitude_west"].get<double>(), -0.1218);
    EXPECT_DOUBLE_EQ(doc["station"]["longitude_east"].get<double>(), 0.1218);
    EXPECT_DOUBLE_EQ(doc["station"]["height_m"].get<double>(), 24.0);
    EXPECT_EQ(doc["from"], "2026-12-22T06:00:00Z");
    EXPECT_EQ(doc["to"], "2026-12-23T06:00:00Z");
    EXPECT_EQ(doc["horizon"].get<double>(), 0.0);

    const json& passes = doc["passes"];
    ASSERT_GE(passes.size(), 8u);
    double last_aos = 0.0;
    int iss = 0;
    for (const json& p : passes) {
        for (const char* key :
             {"satellite", "slot", "catalogue", "aos", "tca", "los", "aos_azimuth", "tca_azimuth",
              "los_azimuth", "max_elevation", "duration_s", "orbit", "aos_at_start", "los_at_end",
              "beacon", "aos_doppler_hz", "tca_doppler_hz", "los_doppler_hz"})
            EXPECT_TRUE(p.contains(key)) << key;
        const double aos = utc_of(p["aos"]), tca = utc_of(p["tca"]), los = utc_of(p["los"]);
        EXPECT_GE(aos, last_aos) << "in order of rise";
        last_aos = aos;
        EXPECT_LE(aos, tca);
        EXPECT_LE(tca, los);
        EXPECT_EQ(p["duration_s"].get<double>(), los - aos);
        const std::string name = p["satellite"];
        if (name == "SSO") {
            EXPECT_EQ(p["slot"], 2);
            EXPECT_TRUE(p["beacon"].is_null());
            EXPECT_TRUE(p["aos_doppler_hz"].is_null());
            EXPECT_TRUE(p["los_doppler_hz"].is_null());
        } else if (name == "ISS") {
            ++iss;
            EXPECT_EQ(p["slot"], 1);
            EXPECT_DOUBLE_EQ(p["beacon"].get<double>(), 145.8);
            // Approaching at rise, receding at set: at most 145.8 MHz times
            // 8 km/s over c, about 3.9 kHz; near 0 at the closest point.
            EXPECT_GT(p["aos_doppler_hz"].get<double>(), 0.0);
            EXPECT_LT(p["aos_doppler_hz"].get<double>(), 3900.0);
            EXPECT_LT(p["los_doppler_hz"].get<double>(), 0.0);
            EXPECT_GT(p["los_doppler_hz"].get<double>(), -3900.0);
            EXPECT_LT(std::fabs(p["tca_doppler_hz"].get<double>()), 500.0);
        }
    }
    EXPECT_GE(iss, 3);

    // The ISS-like passes against a dense sampling of the model: the
    // document's times are rounded to the second.
    const double from = utc_of("2026-12-22T06:00:00Z");
    const std::vector<dense::ReferencePass> expected =
        dense_passes(test_orbits::iss_like, test_orbits::cambridge, from, from + 86400.0, 0.0);
    std::vector<json> found;
    for (const json& p : passes)
        if (p["satellite"] == "ISS") found.push_back(p);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(utc_of(found[i]["aos"]), expected[i].rise, 1.0) << i;
        EXPECT_NEAR(utc_of(found[i]["los"]), expected[i].set, 1.0) << i;
        EXPECT_NEAR(utc_of(found[i]["tca"]), expected[i].culmination, 2.0) << i;
        EXPECT_NEAR(found[i]["max_elevation"].get<double>(), expected[i].max_elevation, 0.01) << i;
    }
}

// The text table lists the same passes as the document, one line each, in
// columns that fit 100 characters; a satellite that never rises says so.
TEST(PassListRunTest, TableAgreesWithTheDocument) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    const Outcome text = run_passes(folder, {"--from", "2026-12-22 06:00"});
    const Outcome doc_run = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(doc_run.status, 0) << doc_run.err;
    const json doc = json::parse(doc_run.out);

    EXPECT_EQ(text.out.rfind("Passes over CAMBRIDGE (52.2053 N, 0.1218 E, 24 m)\n", 0), 0u)
        << text.out;
    EXPECT_NE(text.out.find("From 2026-12-22 06:00:00 to 2026-12-23 06:00:00 UTC\n"),
              std::string::npos);
    EXPECT_NE(text.out.find("Times in UTC\n"), std::string::npos);

    std::istringstream lines(text.out);
    std::string line;
    std::size_t row = 0;
    bool in_table = false;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 100u) << line;
        if (line.rfind("Satellite ", 0) == 0) in_table = true;
        if (!in_table) continue;
        char name[16], date[16], rise[16];
        if (std::sscanf(line.c_str(), "%15s %15s %15s", name, date, rise) != 3) continue;
        if (std::string(date).size() != 10 || date[4] != '-') continue;  // not a pass line
        ASSERT_LT(row, doc["passes"].size());
        const json& p = doc["passes"][row];
        EXPECT_EQ(p["satellite"], std::string(name));
        const std::string aos = p["aos"];
        EXPECT_EQ(aos.substr(0, 10), date);
        EXPECT_EQ(aos.substr(11, 8), rise);
        ++row;
    }
    EXPECT_EQ(row, doc["passes"].size());
    // GEO stands below the horizon of Cambridge (it is over the Pacific).
    bool geo_listed = false;
    for (const json& p : doc["passes"]) geo_listed = geo_listed || p["satellite"] == "GEO";
    EXPECT_FALSE(geo_listed);
    EXPECT_NE(text.out.find("GEO       no passes\n"), std::string::npos) << text.out;
}

// A list with no pass rows has columns as narrow as their headings: the
// group labels above them still stand apart, in their order, in the
// 80-column table and in the wide one.
TEST(PassListRunTest, GroupLabelsStandApartWhenNoPassIsListed) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    for (const bool wide : {false, true}) {
        std::vector<std::string> args = {
            "--passes", "--from", "2026-12-22 06:00", "--hours", "1", "--min-elevation", "90"};
        if (wide) args.push_back("--wide");
        const Outcome r =
            run_vistrak(folder, args, "", vistrak_test::fixed_clock_child(fixed_clock_text));
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(r.out);
        std::string line, groups;
        while (std::getline(lines, line) && line.rfind("Satellite ", 0) != 0) groups = line;
        std::istringstream words(groups);
        std::vector<std::string> labels;
        for (std::string w; words >> w;) labels.push_back(w);
        const std::vector<std::string> expected = {"Rise", "Culmination", "Set", "Doppler", "kHz"};
        EXPECT_EQ(labels, expected) << r.out;
    }
}

// Below a horizon of -90 degrees every satellite is up all the time: one
// pass each, under way at both ends, flagged in the table and the document.
TEST(PassListRunTest, AlwaysUpGivesOnePassUnderWayAtBothEnds) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    const Outcome r = run_passes(
        folder, {"--from", "2026-12-22 06:00", "--hours", "3", "--horizon", "-90", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc["passes"].size(), 3u);
    for (const json& p : doc["passes"]) {
        EXPECT_TRUE(p["aos_at_start"].get<bool>());
        EXPECT_TRUE(p["los_at_end"].get<bool>());
        EXPECT_EQ(p["aos"], "2026-12-22T06:00:00Z");
        EXPECT_EQ(p["los"], "2026-12-22T09:00:00Z");
        EXPECT_EQ(p["duration_s"], 3 * 3600);
    }
    const Outcome text =
        run_passes(folder, {"--from", "2026-12-22 06:00", "--hours", "3", "--horizon", "-90"});
    EXPECT_NE(text.out.find("06:00:00*"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("* under way at the start or at the end of the period"),
              std::string::npos);
}

TEST(PassListRunTest, TrackLinesRunFromRiseToSet) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    const Outcome r = run_passes(folder, {"--from", "2026-12-22 06:00", "--hours", "12",
                                          "--satellite", "ISS", "--track", "30", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_FALSE(doc["passes"].empty());
    for (const json& p : doc["passes"]) {
        EXPECT_EQ(p["satellite"], "ISS");
        const json& track = p["track"];
        ASSERT_GE(track.size(), 3u);
        // The first point is the rise rounded up to the next second (the
        // rise is shown rounded to the nearest), the last the set as shown.
        const double first = utc_of(track.front()["time"]);
        EXPECT_GE(first, utc_of(p["aos"]));
        EXPECT_LE(first, utc_of(p["aos"]) + 1.0);
        EXPECT_EQ(track.back()["time"], p["los"]);
        // An ISS climbs by less than 0.1 degree in the second after its rise.
        EXPECT_NEAR(track.front()["elevation"].get<double>(), 0.0, 0.1);
        EXPECT_NEAR(track.back()["elevation"].get<double>(), 0.0, 0.1);
        for (std::size_t i = 0; i < track.size(); ++i) {
            const json& t = track[i];
            if (i + 1 < track.size() && i > 0) {
                EXPECT_EQ(utc_of(t["time"]) - utc_of(track[i - 1]["time"]), 30.0);
            }
            EXPECT_LE(t["elevation"].get<double>(), p["max_elevation"].get<double>() + 1e-3);
            // The received frequency from the printed range rate.
            const double rr = t["range_rate_km_s"];
            EXPECT_NEAR(t["frequency"].get<double>(), 145.8 * (1.0 - rr / 299792.458), 2e-6);
            EXPECT_GT(t["range_km"].get<double>(), 300.0);
        }
    }
}

// Each track point is computed at the second it is stamped with: a list
// that starts at that second, with the satellite up, has its rise there,
// and the rise's azimuth and Doppler are the point's. (Points computed at
// the exact rise plus k steps were up to half a second off their stamps:
// 0.4 degree of azimuth and 19 Hz at the top of a pass.)
TEST(PassListRunTest, TrackPointsAreExactAtTheirPrintedSeconds) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    const Outcome r = run_passes(folder, {"--from", "2026-12-22 06:00", "--hours", "12",
                                          "--satellite", "ISS", "--track", "7", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_FALSE(doc["passes"].empty());
    int compared = 0;
    for (const json& p : doc["passes"]) {
        const json& track = p["track"];
        for (std::size_t i : {track.size() / 3, track.size() / 2, 2 * track.size() / 3}) {
            const std::string time = track[i]["time"];  // 2026-12-22T06:48:07Z
            const std::string from = time.substr(0, 10) + " " + time.substr(11, 8);
            const Outcome at = run_passes(
                folder, {"--from", from, "--hours", "1", "--satellite", "ISS", "--json"});
            ASSERT_EQ(at.status, 0) << at.err;
            const json first = json::parse(at.out)["passes"].at(0);
            SCOPED_TRACE(time);
            EXPECT_TRUE(first["aos_at_start"].get<bool>());
            EXPECT_EQ(first["aos"], time);
            EXPECT_NEAR(first["aos_azimuth"].get<double>(), track[i]["azimuth"].get<double>(),
                        0.011);
            const double shift = (track[i]["frequency"].get<double>() - 145.8) * 1e6;
            EXPECT_NEAR(first["aos_doppler_hz"].get<double>(), shift, 1.0);
            ++compared;
        }
    }
    EXPECT_GE(compared, 6);
}

// With a fractional --hours the period ends inside a second: the last
// point of a pass still up at the end is computed at the second it shows,
// as a list that starts there has it. (It was the exact end, 0.36 s later
// here, near the top of a pass of 64 degrees.)
TEST(PassListRunTest, TheLastTrackPointOfAFractionalPeriodIsExactAtItsSecond) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    const Outcome r = run_passes(folder, {"--from", "2026-12-22 05:31:19", "--hours", "1.0001",
                                          "--satellite", "ISS", "--track", "10", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json last_pass = json::parse(r.out)["passes"].back();
    ASSERT_TRUE(last_pass["los_at_end"].get<bool>());
    const json last = last_pass["track"].back();
    EXPECT_EQ(last["time"], "2026-12-22T06:31:19Z");
    const Outcome at = run_passes(
        folder, {"--from", "2026-12-22 06:31:19", "--hours", "1", "--satellite", "ISS", "--json"});
    ASSERT_EQ(at.status, 0) << at.err;
    const json first = json::parse(at.out)["passes"].at(0);
    EXPECT_EQ(first["aos"], "2026-12-22T06:31:19Z");
    EXPECT_NEAR(first["aos_azimuth"].get<double>(), last["azimuth"].get<double>(), 0.011);
}

TEST(PassListRunTest, SatellitesByNumberOrNameAndTheLeastElevation) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    const Outcome all = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    const Outcome two = run_passes(
        folder, {"--from", "2026-12-22 06:00", "--satellite", "2", "--satellite", "iss", "--json"});
    const Outcome high =
        run_passes(folder, {"--from", "2026-12-22 06:00", "--min-elevation", "30", "--json"});
    ASSERT_EQ(all.status, 0);
    ASSERT_EQ(two.status, 0) << two.err;
    ASSERT_EQ(high.status, 0);
    const json a = json::parse(all.out), t = json::parse(two.out), h = json::parse(high.out);
    EXPECT_EQ(t["passes"], a["passes"]) << "GEO has no pass, so ISS and SSO are all of them";

    std::size_t climbing = 0;
    for (const json& p : a["passes"]) climbing += p["max_elevation"].get<double>() >= 30.0;
    EXPECT_EQ(h["passes"].size(), climbing);
    EXPECT_LT(climbing, a["passes"].size());
    for (const json& p : h["passes"]) EXPECT_GE(p["max_elevation"].get<double>(), 30.0);

    const Outcome unknown = run_passes(folder, {"--satellite", "HUBBLE"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--satellite HUBBLE: vistrak.dat has no satellite of that name"),
              std::string::npos)
        << unknown.err;
    EXPECT_NE(unknown.err.find("1 ISS 2 SSO 3 GEO"), std::string::npos) << unknown.err;
    const Outcome beyond = run_passes(folder, {"--satellite", "7"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_TRUE(beyond.out.empty());
}

// --local: the station's whole-hour correction, or the computer's time zone
// when the correction is auto; the document stays in UTC.
TEST(PassListRunTest, LocalTimesFollowTheCorrectionOrTheZone) {
    TempFolder fixed, zone;
    fixed.write("vistrak.dat", "40.0 75.0 10 EAST 5\n" + set_lines);
    zone.write("vistrak.dat", "40.0 75.0 10 EAST auto\n" + set_lines);
    // The start given in UTC by its zone, shown in local time.
    const std::vector<std::string> args = {"--from", "2026-12-22 06:00Z", "--hours", "6",
                                           "--local"};
    const Outcome utc = run_passes(fixed, {"--from", "2026-12-22 06:00", "--hours", "6"});
    const Outcome local = run_passes(fixed, args);
    const Outcome zoned = run_passes(zone, args, {"TZ=America/New_York"});
    ASSERT_EQ(local.status, 0) << local.err;
    ASSERT_EQ(zoned.status, 0) << zoned.err;
    EXPECT_NE(local.out.find("From 2026-12-22 01:00:00 to 2026-12-22 07:00:00 local time\n"),
              std::string::npos)
        << local.out;
    EXPECT_NE(local.out.find("Times in local time: UTC-05:00\n"), std::string::npos);
    EXPECT_NE(zoned.out.find("Times in local time: America/New_York"), std::string::npos)
        << zoned.out;
    // New York keeps standard time in December: the same table below the header.
    const auto body = [](const std::string& s) { return s.substr(s.find("\n\n")); };
    EXPECT_EQ(body(local.out), body(zoned.out));
    EXPECT_NE(body(local.out), body(utc.out));

    const Outcome document =
        run_passes(fixed, {"--from", "2026-12-22 06:00Z", "--hours", "6", "--local", "--json"});
    EXPECT_EQ(json::parse(document.out)["from"], "2026-12-22T06:00:00Z");
}

// --from without a zone is the station's local time under --local, UTC
// without it; with a zone it is that instant whatever --local says.
TEST(PassListRunTest, FromIsReadInTheScaleOfTheList) {
    TempFolder fixed, zone;
    fixed.write("vistrak.dat", "40.0 75.0 10 EAST 5\n" + set_lines);
    zone.write("vistrak.dat", "40.0 75.0 10 EAST auto\n" + set_lines);
    const std::vector<std::string> new_york = {"TZ=America/New_York"};
    struct Case {
        const char* what;
        const TempFolder* folder;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* from;  // the document's start, UTC
    };
    const Case cases[] = {
        {"UTC without --local", &fixed, {"--from", "2026-12-22 01:00"}, {}, "2026-12-22T01:00:00Z"},
        {"the correction of 5 hours",
         &fixed,
         {"--from", "2026-12-22 01:00", "--local"},
         {},
         "2026-12-22T06:00:00Z"},
        {"the zone of New York in winter",
         &zone,
         {"--from", "2026-12-22 01:00", "--local"},
         new_york,
         "2026-12-22T06:00:00Z"},
        {"and in summer",
         &zone,
         {"--from", "2026-07-01T01:00", "--local"},
         new_york,
         "2026-07-01T05:00:00Z"},
        {"an ISO time in UTC",
         &fixed,
         {"--from", "2026-12-24T18:00:00Z"},
         {},
         "2026-12-24T18:00:00Z"},
        {"an ISO time with an offset",
         &fixed,
         {"--from", "2026-12-24T19:30:00+01:30"},
         {},
         "2026-12-24T18:00:00Z"},
        {"a zone given wins over --local",
         &zone,
         {"--from", "2026-12-24T13:00:00-05:00", "--local"},
         new_york,
         "2026-12-24T18:00:00Z"},
        // 1:30 comes twice as New York's clocks go back on 1 November:
        // the first, still summer time.
        {"a repeated hour is the first",
         &zone,
         {"--from", "2026-11-01 01:30", "--local"},
         new_york,
         "2026-11-01T05:30:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--hours", "2", "--json"});
        const Outcome r = run_passes(*c.folder, args, c.env);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json::parse(r.out)["from"], c.from);
    }
    // The header gives the start as it was typed, in local time.
    const Outcome text = run_passes(fixed, {"--from", "2026-12-22 01:00", "--local"});
    EXPECT_NE(text.out.find("From 2026-12-22 01:00:00 to 2026-12-23 01:00:00 local time\n"),
              std::string::npos)
        << text.out;
    // 2:30 never comes as the clocks go forward on 8 March.
    const Outcome gap = run_passes(zone, {"--from", "2026-03-08 02:30", "--local"}, new_york);
    EXPECT_EQ(gap.status, 2);
    EXPECT_NE(gap.err.find("--from 2026-03-08 02:30:00 is no time of the station's local time"),
              std::string::npos)
        << gap.err;
}

// A satellite whose orbit model fails is named once, with the reason, and
// the list goes on with the others.
TEST(PassListRunTest, AModelFailureIsSaidOnceAndTheOthersGoOn) {
    TempFolder folder;
    // Its decay takes 15.5 rev/day down by 1 rev/day each day: no mean
    // motion is left 15.5 days after its epoch of 30 November.
    folder.write("vistrak.dat",
                 station_line + set_lines +
                     "FALLING 126 334.0 51.64 120.3 0.0005 80.0 10.0 15.50 -0.5 100 145.8\n");
    const Outcome text = run_passes(folder, {"--from", "2026-12-22 06:00", "--hours", "6"});
    const Outcome doc =
        run_passes(folder, {"--from", "2026-12-22 06:00", "--hours", "6", "--json"});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(doc.status, 0) << doc.err;
    const std::string message =
        "vistrak: satellite #4 (FALLING): mean motion not positive (decayed past its end); no "
        "passes listed for it\n";
    EXPECT_EQ(vistrak_test::count_of(text.err, message), 1) << text.err;
    EXPECT_EQ(vistrak_test::count_of(text.err, "vistrak: satellite"), 1);
    EXPECT_NE(text.out.find("FALLING   no passes: mean motion not positive"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("ISS "), std::string::npos);
    const json d = json::parse(doc.out);
    ASSERT_EQ(d["failures"].size(), 1u);
    EXPECT_EQ(d["failures"][0]["satellite"], "FALLING");
    EXPECT_EQ(d["failures"][0]["slot"], 4);
    EXPECT_FALSE(d["passes"].empty());
    for (const json& p : d["passes"]) EXPECT_NE(p["satellite"], "FALLING");
}

// A catalogue converted by vistrak-tle lists the same passes as a sampling
// of its set every second: the published ISS set of 2008 (its drag term in
// the thirteenth field, which the secular model passes over).
TEST(PassListRunTest, AConvertedCatalogueGivesItsPasses) {
    if (vistrak_test::vistrak_tle_binary.empty()) GTEST_SKIP() << "vistrak-tle is not built";
    TempFolder folder;
    folder.write("iss.3le",
                 "ISS (ZARYA)\n"
                 "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
                 "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n");
    Child convert;
    convert.folder = folder.path();
    const Outcome converted = vistrak_test::run_child(
        vistrak_test::vistrak_tle_binary,
        {"--now", "2008-09-21", "--station", "52.2053 -0.1218 24 CAMBRIDGE 0", "--beacon",
         "25544=145.8", "-o", "vistrak.dat", "iss.3le"},
        convert);
    ASSERT_EQ(converted.status, 0) << converted.err;

    Child child = vistrak_test::fixed_clock_child("2008-09-21 00:00:00");
    // The secular model, held against its own dense sampling; the
    // converter's drag term would make SGP4 the default.
    const Outcome r = run_vistrak(folder, {"--passes", "--json", "--model", "secular"}, "", child);
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    // The set as the converter writes it, written out here from the TLE:
    // epoch 2008 day 264.51782528, mean motion 15.72125391, decay -0.00002182
    // (the TLE's field of half the first derivative, as it stands), orbit
    // 56353 (the TLE's revolution number), the beacon of --beacon.
    const vistrak::ElementSet iss =
        test_orbits::make_set("ISS", 108, 264.51782528, 51.6416, 247.4627, 0.0006703, 130.5360,
                              325.0288, 15.72125391, -0.00002182, 56353.0, 145.8);
    const double from = utc_of("2008-09-21T00:00:00Z");
    const std::vector<dense::ReferencePass> expected =
        dense_passes(iss, test_orbits::cambridge, from, from + 86400.0, 0.0);
    const json& passes = doc["passes"];
    ASSERT_EQ(passes.size(), expected.size());
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(passes[i]["satellite"], "ISS");
        EXPECT_EQ(passes[i]["catalogue"], 25544);  // from the converter's comment
        EXPECT_NEAR(utc_of(passes[i]["aos"]), expected[i].rise, 1.0) << i;
        EXPECT_NEAR(utc_of(passes[i]["los"]), expected[i].set, 1.0) << i;
        EXPECT_NEAR(passes[i]["max_elevation"].get<double>(), expected[i].max_elevation, 0.01);
    }
}

// The catalogue numbers that the file's comments give: each comment
// "; NAME: ..., catalogue N, ..." goes to the first set of its name not yet
// numbered, in order; a set without one has null.
TEST(PassListRunTest, CatalogueNumbersComeFromTheFilesComments) {
    TempFolder folder;
    folder.write("vistrak.dat",
                 "; station: latitude (north) longitude (west) height (m) ID UTC-correction (h)\n"
                 "; ISS: ISS (ZARYA), catalogue 25544, epoch 2026 day 355.5, from a.tle:1\n"
                 "; SSO: SUN SYNC, catalogue 33591, epoch 2026 day 350.25, from a.tle:4\n"
                 "; ISS: ISS AGAIN, catalogue 99999, epoch 2026 day 355.5, from a.tle:7\n"
                 "; GEO: broken, catalogue, epoch 2026 day 354.0\n" +
                     station_line + set_lines +
                     // A little behind the first ISS: not its orbit, which
                     // would list them as one.
                     "ISS 126 355.5 51.64 120.3 0.0005 80.0 12.0 15.50 0.0002 48000 145.8\n"
                     "LEO 126 355.5 51.64 120.3 0.0005 80.0 14.0 15.50 0.0002 48000 145.8\n");
    const Outcome r = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    // By slot; GEO (3), whose comment gives no number, never rises here.
    const std::map<int, json> expected = {{1, 25544}, {2, 33591}, {4, 99999}, {5, nullptr}};
    std::set<int> seen;
    for (const json& p : doc["passes"]) {
        const int slot = p["slot"];
        ASSERT_TRUE(expected.count(slot)) << slot;
        EXPECT_EQ(p["catalogue"], expected.at(slot)) << "slot " << slot;
        seen.insert(slot);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 4, 5}));
}

// A name may hold any byte the element file lets through: the document
// still parses and gives the name back.
TEST(PassListRunTest, NamesOfAnyBytesStayValidJson) {
    TempFolder folder;
    const std::string name = "A\"B\\\x01\xff";
    folder.write("vistrak.dat", station_line + name +
                                    " 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 1 0\n");
    const Outcome r = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_FALSE(doc["passes"].empty());
    EXPECT_EQ(doc["passes"][0]["satellite"], "A\"B\\\x01\xc3\xbf");
}

// A name longer than 9 bytes is cut before a UTF-8 character that would not
// fit whole, never inside it.
TEST(PassListRunTest, LongNamesAreCutBetweenCharacters) {
    const struct {
        std::string written;
        std::string kept;
    } cases[] = {
        {"\xC3\x85LAND-S\xC3\x84T", "\xC3\x85LAND-S"},  // ÅLAND-SÄT, 11 bytes
        {"ABCDEFGH\xC3\x84", "ABCDEFGH"},               // Ä at bytes 9 and 10
        {"ABCDEFG\xC3\x84X", "ABCDEFG\xC3\x84"},        // Ä fits whole
        {"ABCDEF\xE2\x82\xAC"
         "12",
         "ABCDEF\xE2\x82\xAC"},              // the euro sign fits
        {"ABCDEFG\xE2\x82\xAC", "ABCDEFG"},  // it does not
        {"ABCDEFGHIJK", "ABCDEFGHI"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.write("vistrak.dat",
                     station_line + c.written +
                         " 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 1 0\n");
        const Outcome r = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const json doc = json::parse(r.out);
        ASSERT_FALSE(doc["passes"].empty());
        EXPECT_EQ(doc["passes"][0]["satellite"], c.kept) << c.written;
    }
}

}  // namespace

namespace {

// The vehicles docked at two stations carry their station's elements (the
// same epoch and elements under their own names, catalogue numbers, orbit
// counts and beacons): the list gives one pass an orbit, named by the first
// set of it, with the others beside it; --satellite takes any of the names,
// and so does --follow.
const std::string docked_lines =
    "; ISS: ISS (ZARYA), catalogue 25544, from a test\n"
    "; PROGRESS: PROGRESS-MS 29, catalogue 60000, from a test\n"
    "; CSS: CSS (TIANHE), catalogue 48274, from a test\n"
    "; CYGNUS: CYGNUS NG-23, catalogue 60001, from a test\n"
    "; SHENZHOU: SHENZHOU-21, catalogue 60002, from a test\n"
    "ISS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 48000 145.8 3.1e-4\n"
    "PROGRESS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 1200 0 3.1e-4\n"
    "CSS 126 355.25 41.47 300.0 0.0004 20.0 150.0 15.60 0.0001 9000 0 2.0e-4\n"
    "CYGNUS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 300 437.0 3.1e-4\n"
    "SHENZHOU 126 355.25 41.47 300.0 0.0004 20.0 150.0 15.60 0.0001 40 0 2.0e-4\n"
    // The station's elements a little later in its orbit: not its orbit.
    "FREEFLYER 126 355.5 51.64 120.3 0.0005 80.0 10.5 15.50 0.0002 48000 0 3.1e-4\n";

TEST(PassListRunTest, DockedVehiclesAreOnePassWithTheirStation) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + docked_lines);
    const Outcome all = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    const Outcome station_alone =
        run_passes(folder, {"--from", "2026-12-22 06:00", "--json", "--satellite", "ISS"});
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(station_alone.status, 0) << station_alone.err;
    const json doc = json::parse(all.out);
    std::map<std::string, int> passes_of;
    for (const json& p : doc["passes"]) {
        const std::string name = p["satellite"];
        ++passes_of[name];
        const json expected_beside =
            name == "ISS"
                ? json::parse(R"([{"satellite": "PROGRESS", "slot": 2, "catalogue": 60000},
                                               {"satellite": "CYGNUS", "slot": 4, "catalogue": 60001}])")
            : name == "CSS"
                ? json::parse(R"([{"satellite": "SHENZHOU", "slot": 5, "catalogue": 60002}])")
                : json();
        if (expected_beside.is_null())
            EXPECT_FALSE(p.contains("same_orbit")) << name;
        else
            EXPECT_EQ(p["same_orbit"], expected_beside) << name;
    }
    EXPECT_EQ(passes_of.count("PROGRESS") + passes_of.count("CYGNUS") + passes_of.count("SHENZHOU"),
              0u);
    EXPECT_GE(passes_of["ISS"], 3);
    EXPECT_GE(passes_of["CSS"], 3);
    EXPECT_EQ(passes_of["FREEFLYER"], passes_of["ISS"]);

    // The station's passes are those it has alone, with its own beacon.
    std::vector<json> station_passes, alone_passes;
    for (const json& p : doc["passes"])
        if (p["satellite"] == "ISS") station_passes.push_back(p);
    const json alone_doc = json::parse(station_alone.out);
    for (const json& p : alone_doc["passes"]) alone_passes.push_back(p);
    ASSERT_EQ(station_passes.size(), alone_passes.size());
    for (std::size_t k = 0; k < station_passes.size(); ++k) {
        json with = station_passes[k];
        with.erase("same_orbit");
        EXPECT_EQ(with, alone_passes[k]) << k;
    }

    // The text: one line under each of the station's passes.
    const Outcome text = run_passes(folder, {"--from", "2026-12-22 06:00"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::string line, before;
    int station_rows = 0, beside_lines = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("ISS ", 0) == 0) ++station_rows;
        if (line.find("same orbit") != std::string::npos) {
            ++beside_lines;
            const bool of_station = before.rfind("ISS ", 0) == 0;
            EXPECT_EQ(line, of_station ? "    same orbit: PROGRESS (60000), CYGNUS (60001)"
                                       : "    same orbit: SHENZHOU (60002)")
                << before;
        }
        EXPECT_NE(line.rfind("PROGRESS", 0), 0u) << line;
        before = line;
    }
    EXPECT_EQ(station_rows, passes_of["ISS"]);
    EXPECT_EQ(beside_lines, passes_of["ISS"] + passes_of["CSS"]);

    // --satellite by any of the names: a visitor alone is listed under its
    // own name, at the station's times; with its station, beside it.
    const Outcome visitor =
        run_passes(folder, {"--from", "2026-12-22 06:00", "--json", "--satellite", "cygnus"});
    ASSERT_EQ(visitor.status, 0) << visitor.err;
    const json visitor_doc = json::parse(visitor.out);
    const json& visitor_passes = visitor_doc["passes"];
    ASSERT_EQ(visitor_passes.size(), alone_passes.size());
    for (std::size_t k = 0; k < alone_passes.size(); ++k) {
        EXPECT_EQ(visitor_passes[k]["satellite"], "CYGNUS");
        EXPECT_EQ(visitor_passes[k]["aos"], alone_passes[k]["aos"]);
        EXPECT_FALSE(visitor_passes[k].contains("same_orbit"));
    }
    const Outcome both = run_passes(folder, {"--from", "2026-12-22 06:00", "--json", "--satellite",
                                             "CYGNUS", "--satellite", "ISS"});
    ASSERT_EQ(both.status, 0) << both.err;
    const json both_doc = json::parse(both.out);
    const json& both_passes = both_doc["passes"];
    ASSERT_EQ(both_passes.size(), alone_passes.size());
    // Named by the first of them in the file, whichever is asked first.
    EXPECT_EQ(both_passes[0]["satellite"], "ISS");
    EXPECT_EQ(both_passes[0]["same_orbit"],
              json::parse(R"([{"satellite": "CYGNUS", "slot": 4, "catalogue": 60001}])"));

    // The calendar's event of a station's pass names them too.
    const Outcome calendar = run_passes(folder, {"--from", "2026-12-22 06:00", "--ical"});
    ASSERT_EQ(calendar.status, 0) << calendar.err;
    std::string unfolded = calendar.out;
    for (std::size_t p; (p = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(p, 3);
    EXPECT_EQ(vistrak_test::count_of(unfolded, "\\nSame orbit: PROGRESS (60000)\\, CYGNUS (60001)"),
              passes_of["ISS"])
        << unfolded;
    EXPECT_EQ(vistrak_test::count_of(unfolded, "\\nSame orbit: SHENZHOU (60002)"),
              passes_of["CSS"]);

    // --follow by a visitor's name.
    Child child = vistrak_test::fixed_clock_child(fixed_clock_text);
    const Outcome follow =
        run_vistrak(folder, {"--follow", "PROGRESS", "--speed", "3600", "--once"}, "", child);
    ASSERT_EQ(follow.status, 0) << follow.err;
    EXPECT_NE(follow.out.find("PROGRESS"), std::string::npos) << follow.out;
}

}  // namespace
