// The transmitter a ham would work, from a list in the SatNOGS DB's shape
// with real satellites' frequency plans (public frequency lists): the
// repeater or the transponder before a beacon or a telemetry downlink, an
// uplink before none, an amateur downlink before any other. The same
// choice gives the beacon the converter writes, the CTCSS tone comes from
// the description, and a transmitter the list holds twice is written once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "radio/transmitters.h"
#include "temp_folder.h"
#include "transmitters.h"

namespace vistrak::tle {
namespace {

std::string fixture_text() {
    std::ifstream in(std::string(VISTRAK_SOURCE_DIR) + "/tests/tle/data/satnogs-transmitters.json",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TransmitterChoice, TheOneAHamWouldWorkOfRealSatellites) {
    const TransmitterList list = read_transmitter_list(fixture_text(), "fixture.json");
    ASSERT_TRUE(list.problems.empty()) << list.problems.front();
    struct Case {
        const char* satellite;
        std::int64_t catalogue;
        std::int64_t downlink_low_hz, uplink_low_hz;  // of the one expected
        int tone_decihz;                              // CTCSS of its description
        const char* beacon;                           // what the converter writes
    };
    const Case cases[] = {
        // The repeater, not the APRS channel (one band) first in the list.
        {"ISS", 25544, 437800000, 145990000, 670, "437.800000"},
        // The repeater, not the S-band telemetry first in the list.
        {"PO-101", 43678, 145900000, 437500000, 1413, "145.900000"},
        // The repeater, though the list's service says "Unknown".
        {"SO-50", 27607, 436795000, 145850000, 670, "436.795000"},
        // The transponder, not the CW beacon; its beacon the passband's middle.
        {"RS-44", 44909, 435610000, 145935000, 0, "435.640000"},
        // The first of two transponders (mode A: 2 m up, 10 m down).
        {"AO-7", 7530, 29400000, 145850000, 0, "29.450000"},
        // No uplink: the downlink in the 13 cm amateur band.
        {"S-band only", 99001, 2404000000, 0, 0, "2404.000000"},
        // No uplink, no amateur downlink alive: the first alive one.
        {"weather", 99002, 137100000, 0, 0, "137.100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.satellite);
        const auto at = list.by_catalogue.find(c.catalogue);
        ASSERT_NE(at, list.by_catalogue.end());
        const int k = radio::default_transmitter(at->second);
        ASSERT_GE(k, 0);
        const radio::Transmitter& t = at->second[static_cast<std::size_t>(k)];
        EXPECT_EQ(t.downlink_low_hz, c.downlink_low_hz) << t.description;
        EXPECT_EQ(t.uplink_low_hz, c.uplink_low_hz) << t.description;
        EXPECT_EQ(t.tone_decihz, c.tone_decihz) << t.description;
        EXPECT_EQ(beacon_of(at->second), c.beacon);
        std::string why;
        EXPECT_EQ(radio::pick_transmitter(at->second, "", why), k);
    }
}

TEST(TransmitterChoice, AllDeadGivesTheFirstAndEmptyGivesNone) {
    radio::Transmitter dead;
    dead.alive = false;
    dead.downlink_low_hz = dead.downlink_high_hz = 437050000;
    radio::Transmitter dead_repeater = dead;
    dead_repeater.uplink_low_hz = dead_repeater.uplink_high_hz = 145990000;
    EXPECT_EQ(radio::default_transmitter({dead, dead_repeater}), 0);
    EXPECT_EQ(radio::default_transmitter({}), -1);
    // A dead transmitter gives no beacon.
    EXPECT_EQ(beacon_of({dead, dead_repeater}), "");
    // The one chosen has only an uplink: the beacon is the first alive downlink.
    radio::Transmitter uplink_only;
    uplink_only.uplink_low_hz = uplink_only.uplink_high_hz = 145990000;
    radio::Transmitter beacon;
    beacon.downlink_low_hz = beacon.downlink_high_hz = 2285000000;
    EXPECT_EQ(radio::default_transmitter({beacon, uplink_only}), 1);
    EXPECT_EQ(beacon_of({beacon, uplink_only}), "2285.000000");
}

TEST(TransmitterChoice, ATransmitterListedTwiceIsWrittenOnceWithItsTone) {
    const TransmitterList list = read_transmitter_list(fixture_text(), "fixture.json");
    vistrak_test::TempFolder folder;
    std::string reason;
    ASSERT_TRUE(write_transmitter_file(folder.file("vistrak.trx"), list, {{25544, "ISS"}},
                                       "fixture.json", reason))
        << reason;
    const radio::TransmitterFile file = radio::read_transmitter_file(folder.file("vistrak.trx"));
    ASSERT_TRUE(file.problems.empty()) << file.problems.front();
    // Four in the list, the APRS channel twice.
    ASSERT_EQ(file.entries.size(), 3u);
    EXPECT_EQ(file.entries[0].description, "APRS digipeater");
    EXPECT_EQ(file.entries[1].description, "SSTV");
    EXPECT_EQ(file.entries[2].description, "FM cross-band repeater, CTCSS 67.0 Hz");
    EXPECT_EQ(file.entries[0].tone_decihz, 0);
    EXPECT_EQ(file.entries[2].tone_decihz, 670);
}

}  // namespace
}  // namespace vistrak::tle
