// A station typed east-positive, or a fixed UTC correction that the
// computer's time zone does not match, gets one note at start-up (and from
// the converter's --station); a station that agrees with its zone none.
#include "clock/station_zone.h"

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

using vistrak_test::Outcome;
using vistrak_test::TempFolder;

// The degrees come as text and without a sign, because the wording puts its own minus before the
// last of them: "24.94" ends in "for 24.94 E write -24.94". The text must be spelt as the program
// prints the number, so 40.0 is expected as "40".
const std::string east_note(const char* degrees, const char* zone) {
    return std::string("note: longitude ") + degrees + " reads as " + degrees +
           " W (longitudes are positive to the west), but the computer's time zone is " + zone +
           ", east of Greenwich: for " + degrees + " E write -" + degrees;
}

// Takes the number twice: with its sign as typed, and bare for the reading and the advice.
// "-74.01" and "74.01" give "reads as 74.01 E" and "for 74.01 W write 74.01".
const std::string west_note(const char* longitude, const char* degrees, const char* zone) {
    return std::string("note: longitude ") + longitude + " reads as " + degrees +
           " E (longitudes are positive to the west), but the computer's time zone is " + zone +
           ", west of Greenwich: for " + degrees + " W write " + degrees;
}

// The gap is measured in hours, 15 degrees of longitude to the hour: 24.94 W is 1.66 h behind
// Greenwich, and against a zone 2 h ahead makes 3.66 h, beyond the 3 h limit. 72.7272 W is 4.85 h
// behind and its zone 5 h behind, the same side, so no note is due.
TEST(StationZone, LongitudesOnTheOtherSideOfTheirZoneAreNamed) {
    const struct {
        double longitude_west;
        // Seconds east of Greenwich, the opposite sense to the longitude: 19800 is UTC+05:30.
        long zone_s;
        std::string note;  // empty: none
    } cases[] = {
        {24.94, 2 * 3600, east_note("24.94", "UTC+02:00")},              // Helsinki typed east
        {-24.94, 2 * 3600, ""},                                          // Helsinki as it should be
        {151.21, 11 * 3600, east_note("151.21", "UTC+11:00")},           // Sydney in summer
        {-74.01, -5 * 3600, west_note("-74.01", "74.01", "UTC-05:00")},  // New York typed east
        {72.7272, -5 * 3600, ""},                                        // W1AW
        {88.36, 19800, east_note("88.36", "UTC+05:30")},                 // Kolkata typed east
        {0.09, 3600, ""},                                                // the other side, by 1 h
        {40.0, 3600, east_note("40", "UTC+01:00")},           // 2.7 h solar and 1 h: 3.7 h
        {30.0, 3600, ""},                                     // 2 h plus 1 h: not beyond 3 h
        {50.0, 0, ""},                                        // UTC is no side
        {-45.0, -3600, west_note("-45", "45", "UTC-01:00")},  // 3 h east, 1 h west: 4 h
    };
    // With true, for auto, the correction of 0 must not count: -24.94 at two hours east expects no
    // note here, while a fixed 0 in that zone gets one in the next test.
    for (const auto& c : cases)
        EXPECT_EQ(vistrak::station_zone_note(c.longitude_west, true, 0, c.zone_s), c.note)
            << c.longitude_west << " at " << c.zone_s;
}

// A correction is added to local time to give UTC, so it matches when its hours and the zone's
// cancel: 5 h and -5 h do, -5 h and -5 h leave -10 h.
TEST(StationZone, FixedCorrectionsThatTheZoneDoesNotMatchAreNamed) {
    const struct {
        int correction_h;
        long zone_s;
        std::string note;
    } cases[] = {
        {0, 0, ""},
        {5, -5 * 3600, ""},  // New York in winter: UTC = local + 5
        {-2, 2 * 3600, ""},
        {0, 2 * 3600,
         "note: the UTC correction 0 makes the local clock UTC+00:00, but the computer's time "
         "zone is UTC+02:00: for it write -2, or auto"},
        {5, 0,
         "note: the UTC correction 5 makes the local clock UTC-05:00, but the computer's time "
         "zone is UTC+00:00: for it write 0, or auto"},
        {-5, -5 * 3600,  // the sign turned round
         "note: the UTC correction -5 makes the local clock UTC+05:00, but the computer's time "
         "zone is UTC-05:00: for it write 5, or auto"},
        {-5, 19800, ""},  // a zone of half hours: no whole hours match it, auto is the way
    };
    // The longitude stays close to Greenwich, so that only the correction and the zone vary
    // between cases.
    for (const auto& c : cases)
        EXPECT_EQ(vistrak::station_zone_note(0.12, false, c.correction_h, c.zone_s), c.note)
            << c.correction_h << " at " << c.zone_s;
}

// The note at start-up, once, on standard error, from the real zones.
TEST(StationZone, StartUpSaysItOnceOnStandardError) {
    const struct {
        const char* station;
        const char* tz;
        std::string note;
    } cases[] = {
        {"60.17 24.94 10 HELSINKI auto", "Europe/Helsinki", east_note("24.94", "UTC+02:00")},
        {"60.17 -24.94 10 HELSINKI auto", "Europe/Helsinki", ""},
        {"-33.87 151.21 58 SYDNEY auto", "Australia/Sydney", east_note("151.21", "UTC+11:00")},
        {"40.71 -74.01 10 NYC auto", "America/New_York", west_note("-74.01", "74.01", "UTC-05:00")},
        {"41.7147 72.7272 50 W1AW auto", "America/New_York", ""},
        {"60.17 -24.94 10 HELSINKI 0", "Europe/Helsinki",
         "note: the UTC correction 0 makes the local clock UTC+00:00, but the computer's time "
         "zone is UTC+02:00: for it write -2, or auto"},
        {"60.17 -24.94 10 HELSINKI -2", "Europe/Helsinki", ""},
    };
    // Year 126, counted from 1900, and day 355 make the epoch 21 December 2026, a day before the
    // fixed clock.
    const std::string set = "ISS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 1 0\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        TempFolder folder;
        folder.write("vistrak.dat", std::string(c.station) + "\n" + set);
        // The date decides the offsets expected above: in December Sydney keeps summer time,
        // UTC+11:00, and New York winter time, UTC-05:00.
        vistrak_test::Child child = vistrak_test::fixed_clock_child("2026-12-22 12:00:00");
        child.folder = folder.path();
        // Applied after the default TZ=UTC, and so replaces it.
        child.env = {std::string("TZ=") + c.tz};
        for (const char* mode : {"0", "--passes"}) {
            Outcome run = vistrak_test::run_child(vistrak_test::vistrak_binary, {mode}, child);
            EXPECT_EQ(run.status, 0) << run.err;
            const std::string line = "vistrak: " + c.note + "\n";
            // Counting the prefix alone catches a note given twice, and also one of other wording
            // where none is due.
            EXPECT_EQ(vistrak_test::count_of(run.err, "vistrak: note:"), c.note.empty() ? 0 : 1)
                << run.err;
            if (!c.note.empty()) {
                EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
            }
            // Standard output must hold the results alone, whether or not a note was due.
            EXPECT_EQ(run.out.find("note:"), std::string::npos);
        }
    }
}

TEST(StationZone, TheConverterSaysItForItsStation) {
    if (vistrak_test::vistrak_tle_binary.empty()) GTEST_SKIP() << "vistrak-tle is not built";
    TempFolder folder;
    folder.write(
        "gp.json",
        "[{\"OBJECT_NAME\":\"ISS\",\"NORAD_CAT_ID\":25544,\"EPOCH\":\"2026-12-20T00:00:00\","
        "\"MEAN_MOTION\":15.5,\"ECCENTRICITY\":0.0001,\"INCLINATION\":51.6,"
        "\"RA_OF_ASC_NODE\":1,\"ARG_OF_PERICENTER\":2,\"MEAN_ANOMALY\":3,"
        "\"REV_AT_EPOCH\":4,\"MEAN_MOTION_DOT\":1e-5}]");
    // The same longitude is tried in winter and summer, since the zone's offset has to be the one
    // in force on the --now date: two hours in December, three in July.
    const struct {
        const char* station;
        const char* now;
        std::string note;
    } cases[] = {
        {"60.17 24.94 10 HELSINKI auto", "2026-12-22", east_note("24.94", "UTC+02:00")},
        {"60.17 24.94 10 HELSINKI auto", "2026-07-01", east_note("24.94", "UTC+03:00")},
        {"60.17 -24.94 10 HELSINKI auto", "2026-12-22", ""},
        {"60.17 -24.94 10 HELSINKI 0", "2026-12-22",
         "note: the UTC correction 0 makes the local clock UTC+00:00, but the computer's time "
         "zone is UTC+02:00: for it write -2, or auto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.station) + " " + c.now);
        // This child has no VISTRAK_CLOCK, so the date reaches the converter through --now.
        vistrak_test::Child child = vistrak_test::in_folder(folder);
        child.env = {"TZ=Europe/Helsinki"};
        // The station line is one argument, blanks included, as no shell splits it; gp.json is
        // found because the child starts in the folder.
        Outcome run =
            vistrak_test::run_child(vistrak_test::vistrak_tle_binary,
                                    {"--now", c.now, "--station", c.station, "gp.json"}, child);
        EXPECT_EQ(run.status, 0) << run.err;
        if (c.note.empty()) {
            EXPECT_EQ(run.err.find("note:"), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find("vistrak-tle: " + c.note + "\n"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
