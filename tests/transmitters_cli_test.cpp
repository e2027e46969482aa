// The transmitters from vistrak-tle to vistrak: a SatNOGS DB transmitter
// list beside a conversion writes vistrak.trx next to the element file, the
// element file stays as it is but for the beacon of a set that --beacon
// does not name, a bad entry is named by file and line and the rest still
// written, and vistrak reads the file back for the live view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "radio/transmitters.h"

namespace {

using namespace vistrak_test;

const std::string examples = std::string(VISTRAK_SOURCE_DIR) + "/examples/tle/iss.3le";

// Cut down from the DB's form: every field it gives, null where it has none.
const char* const list_json = R"([
  {"uuid": "u1", "description": "Mode V/U FM voice", "alive": true, "type": "Transceiver",
   "uplink_low": 145990000, "uplink_high": null, "downlink_low": 145800000,
   "downlink_high": null, "mode": "FM", "uplink_mode": "FM", "invert": false, "baud": null,
   "norad_cat_id": 25544, "status": "active", "service": "Amateur"},
  {"uuid": "u2", "description": "Old packet", "alive": false, "type": "Transmitter",
   "uplink_low": null, "uplink_high": null, "downlink_low": 437550000, "downlink_high": null,
   "mode": "AFSK", "uplink_mode": null, "invert": false, "baud": 1200,
   "norad_cat_id": 25544, "status": "inactive"},
  {"uuid": "u3", "description": "broken",
   "downlink_low": -5, "norad_cat_id": 25544},
  {"uuid": "u4", "description": "Linear transponder", "alive": true, "type": "Transponder",
   "uplink_low": 145935000, "uplink_high": 145995000, "downlink_low": 435610000,
   "downlink_high": 435670000, "mode": "USB", "uplink_mode": "LSB", "invert": true,
   "baud": null, "norad_cat_id": 25544, "status": "active"},
  {"uuid": "u5", "description": "Another satellite", "alive": true, "type": "Transmitter",
   "downlink_low": 436795000, "norad_cat_id": 27607, "status": "active"}
])";

Outcome convert(const TempFolder& folder, std::vector<std::string> args) {
    args.insert(args.end(), {"--now", "2008-09-21", examples});
    return run_child(vistrak_tle_binary, args, in_folder(folder));
}

#define NEED_CONVERTER()                                                            \
    if (vistrak_tle_binary.empty())                                                 \
    GTEST_SKIP() << "vistrak-tle is not built (apt-get install nlohmann-json3-dev " \
                    "libexpat1-dev)"

TEST(TransmittersFile, WrittenBesideTheElementFileAndReadBack) {
    NEED_CONVERTER();
    TempFolder folder;
    folder.write("tx.json", list_json);
    const Outcome plain = convert(folder, {"-o", "plain.dat"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome with = convert(folder, {"--transmitters", "tx.json", "-o", "vistrak.dat"});
    // The broken entry (line 10 of the list) refuses only itself.
    EXPECT_EQ(with.status, 1);
    EXPECT_NE(with.err.find("tx.json:10: error: transmitter 3 left out: downlink_low is -5"),
              std::string::npos)
        << with.err;

    // The element line is the same but for its beacon: the downlink of the
    // one a ham would work, the transponder (the FM channel's uplink and
    // downlink are both in the 2 m band), at its passband's middle.
    std::string expected = test_support::whole_file(folder.file("plain.dat"));
    const std::size_t zero = expected.find(" 0 -0.11606e-4");
    ASSERT_NE(zero, std::string::npos) << expected;
    expected.replace(zero, 2, " 435.640000");
    EXPECT_EQ(test_support::whole_file(folder.file("vistrak.dat")), expected);

    const vistrak::radio::TransmitterFile file =
        vistrak::radio::read_transmitter_file(folder.file("vistrak.trx"));
    ASSERT_TRUE(file.found);
    EXPECT_TRUE(file.problems.empty());
    ASSERT_EQ(file.entries.size(), 3u);  // the other satellite's is not written
    const vistrak::radio::Transmitter& fm = file.entries[0];
    EXPECT_EQ(fm.satellite, "ISS");  // the name the converter gave the set
    EXPECT_EQ(fm.downlink_low_hz, 145800000);
    EXPECT_EQ(fm.uplink_low_hz, 145990000);
    EXPECT_EQ(fm.mode, "FM");
    EXPECT_TRUE(fm.alive);
    EXPECT_EQ(fm.description, "Mode V/U FM voice");
    EXPECT_FALSE(file.entries[1].alive);
    EXPECT_EQ(file.entries[1].uplink_low_hz, 0);
    const vistrak::radio::Transmitter& lin = file.entries[2];
    EXPECT_TRUE(lin.is_transponder());
    EXPECT_TRUE(lin.inverting);
    EXPECT_EQ(lin.downlink_high_hz, 435670000);
    EXPECT_EQ(lin.uplink_low_hz, 145935000);
    EXPECT_EQ(lin.uplink_mode, "LSB");

    // vistrak reads it from the same folder: three transmitters in the
    // view, the FM one's downlink and uplink Doppler-corrected.
    Child child = fixed_clock_child("2008-09-21 12:00:00");
    child.folder = folder.path();
    const std::string dat = test_support::whole_file(folder.file("vistrak.dat"));
    folder.write("vistrak.dat", "0 0 0 EQUATOR 0\n" + dat);
    const Outcome view = run_child(vistrak_binary, {"--follow", "ISS"}, child);
    EXPECT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(count_of(view.out, " tx "), 3) << view.out;
}

TEST(TransmittersFile, ABeaconGivenWinsAndTheListDoesNotTouchIt) {
    NEED_CONVERTER();
    TempFolder folder;
    folder.write("tx.json", list_json);
    const Outcome plain = convert(folder, {"--beacon", "25544=145.825", "-o", "plain.dat"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    convert(folder, {"--beacon", "25544=145.825", "--transmitters", "tx.json", "-o", "x.dat"});
    EXPECT_EQ(test_support::whole_file(folder.file("x.dat")),
              test_support::whole_file(folder.file("plain.dat")));
}

TEST(TransmittersFile, WhatTheConverterRefuses) {
    NEED_CONVERTER();
    struct Case {
        const char* what;
        const char* list;  // nullptr: no list file
        std::vector<std::string> args;
        int status;
        const char* says;
        bool element_file;  // written all the same
    };
    const Case cases[] = {
        {"no -o", list_json, {"--transmitters", "tx.json"}, 2, "give -o FILE", false},
        {"not JSON",
         "[\n{\"norad_cat_id\": 25544,\n  \"downlink_low\": 1,,}\n]",
         {"--transmitters", "tx.json", "-o", "vistrak.dat"},
         1,
         "tx.json:3: error: not JSON",
         true},
        {"no list",
         "{\"norad_cat_id\": 25544}",
         {"--transmitters", "tx.json", "-o", "vistrak.dat"},
         1,
         "not a JSON list of transmitters",
         true},
        {"a missing file",
         nullptr,
         {"--transmitters", "tx.json", "-o", "vistrak.dat"},
         1,
         "--transmitters tx.json",
         true},
        {"passband running down",
         "[{\"norad_cat_id\": 25544, \"downlink_low\": 435670000, \"downlink_high\": 435610000}]",
         {"--transmitters", "tx.json", "-o", "vistrak.dat"},
         1,
         "passband runs down",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.list != nullptr) folder.write("tx.json", c.list);
        const Outcome r = convert(folder, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(!test_support::whole_file(folder.file("vistrak.dat")).empty(), c.element_file);
    }
    // An existing vistrak.trx is replaced only with --force.
    TempFolder folder;
    folder.write("tx.json", list_json);
    folder.write("vistrak.trx", "; mine\n");
    const Outcome kept = convert(folder, {"--transmitters", "tx.json", "-o", "vistrak.dat"});
    EXPECT_EQ(kept.status, 2);
    EXPECT_EQ(test_support::whole_file(folder.file("vistrak.trx")), "; mine\n");
    const Outcome forced =
        convert(folder, {"--force", "--transmitters", "tx.json", "-o", "vistrak.dat"});
    EXPECT_EQ(forced.status, 1) << forced.err;  // the broken entry
    EXPECT_NE(test_support::whole_file(folder.file("vistrak.trx")).find("Linear transponder"),
              std::string::npos);
}

}  // namespace
