// The station's clock: UTC to the station's local time and back, with a
// whole-hour correction and through the computer's time zone. The expected
// fields, offsets and instants come from Python's zoneinfo over the same
// zone files (datetime.fromtimestamp(t, ZoneInfo(zone)) and
// datetime(..., tzinfo=ZoneInfo(zone), fold=0/1).timestamp()).
#include "clock/station_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace {

using vistrak::DateTime;
using vistrak::Station;

// TZ set for one case and put back after it.
class StationTime : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
    }
    void TearDown() override {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // False when the zone's file is not installed.
    static bool zone(const char* name) {
        if (access((std::string("/usr/share/zoneinfo/") + name).c_str(), R_OK) != 0) return false;
        setenv("TZ", name, 1);
        tzset();
        return true;
    }
    static Station site_of_zone() {
        Station s;
        s.utc_from_zone = true;
        return s;
    }
    static Station site_of_correction(int hours) {
        Station s;
        s.utc_from_zone = false;
        s.utc_offset = hours;  // hours added to local time to give UTC
        return s;
    }

  private:
    std::string saved_;
    bool had_ = false;
};

#define NEED_ZONE(name)                                                        \
    if (!zone(name))                                                           \
    GTEST_SKIP() << "zone " << name << " missing: install the Debian package " \
                 << "tzdata"

void expect_fields(const DateTime& got, const DateTime& want, const std::string& what) {
    EXPECT_EQ(got.year, want.year) << what;
    EXPECT_EQ(got.month, want.month) << what;
    EXPECT_EQ(got.day, want.day) << what;
    EXPECT_EQ(got.hour, want.hour) << what;
    EXPECT_EQ(got.minute, want.minute) << what;
    EXPECT_EQ(got.second, want.second) << what;
}

TEST_F(StationTime, TheComputersZoneGivesItsFieldsOffsetAndName) {
    struct Case {
        const char* zone;
        double utc_s;
        DateTime fields;
        long offset_s;
        const char* name;  // letters as the zone gives them, else +HHMM
    };
    const Case cases[] = {
        {"America/New_York", 1793505600.0, {2026, 11, 1, 0, 0, 0}, -14400, "EDT"},
        {"America/New_York", 1793520000.0, {2026, 11, 1, 3, 0, 0}, -18000, "EST"},
        {"Asia/Kolkata", 1798000000.0, {2026, 12, 23, 9, 56, 40}, 19800, "IST"},
        {"Australia/Lord_Howe", 1775300000.0, {2026, 4, 4, 21, 53, 20}, 39600, "+1100"},
        {"Europe/London", 1774746000.0, {2026, 3, 29, 2, 0, 0}, 3600, "BST"},
        // Half a second rounds up to the next whole second.
        {"America/New_York", 1798000000.5, {2026, 12, 22, 23, 26, 41}, -18000, "EST"},
        {"UTC", 1798000000.4, {2026, 12, 23, 4, 26, 40}, 0, "UTC"},
    };
    for (const Case& c : cases) {
        NEED_ZONE(c.zone);
        const vistrak::ShownTime t = vistrak::station_time(c.utc_s, true, site_of_zone());
        const std::string what = std::string(c.zone) + " " + std::to_string(c.utc_s);
        expect_fields(t.fields, c.fields, what);
        EXPECT_EQ(t.offset_s, c.offset_s) << what;
        EXPECT_EQ(t.zone, c.name) << what;
    }
}

TEST_F(StationTime, UtcAndAWholeHourCorrectionNeedNoZone) {
    NEED_ZONE("Asia/Tokyo");  // a zone in force that must not be used
    struct Case {
        bool local;
        int correction;
        DateTime fields;
        long offset_s;
        const char* scale;
    };
    // 1798000000 s is 2026-12-23 04:26:40 UTC.
    const Case cases[] = {
        {false, 5, {2026, 12, 23, 4, 26, 40}, 0, "UTC"},
        {true, 5, {2026, 12, 22, 23, 26, 40}, -18000, "local time: UTC-05:00"},
        {true, -9, {2026, 12, 23, 13, 26, 40}, 32400, "local time: UTC+09:00"},
        {true, 0, {2026, 12, 23, 4, 26, 40}, 0, "local time: UTC+00:00"},
    };
    for (const Case& c : cases) {
        const Station site = site_of_correction(c.correction);
        const vistrak::ShownTime t = vistrak::station_time(1798000000.0, c.local, site);
        const std::string what = std::to_string(c.correction);
        expect_fields(t.fields, c.fields, what);
        EXPECT_EQ(t.offset_s, c.offset_s) << what;
        EXPECT_EQ(t.zone, "") << what;
        EXPECT_EQ(vistrak::scale_name(c.local, site), c.scale) << what;
    }
}

TEST_F(StationTime, LocalFieldsGoBackToUtcAndASkippedTimeIsNone) {
    struct Case {
        const char* zone;
        DateTime fields;
        bool exists;
        double utc_s;  // the earlier of two readings the zone shows twice
    };
    const Case cases[] = {
        {"America/New_York", {2026, 11, 1, 1, 30, 0}, true, 1793511000.0},  // EDT, not EST
        {"America/New_York", {2026, 3, 8, 2, 30, 0}, false, 0.0},           // the lost hour
        {"America/New_York", {2026, 12, 22, 18, 0, 0}, true, 1797980400.0},
        {"Europe/Berlin", {2026, 10, 25, 2, 15, 0}, true, 1792887300.0},
        {"Asia/Kolkata", {2026, 12, 22, 5, 30, 0}, true, 1797897600.0},
    };
    for (const Case& c : cases) {
        NEED_ZONE(c.zone);
        double utc_s = -1.0;
        const std::string what = std::string(c.zone) + " " + std::to_string(c.fields.hour);
        ASSERT_EQ(vistrak::station_fields_to_utc(c.fields, site_of_zone(), utc_s), c.exists)
            << what;
        if (c.exists) {
            EXPECT_EQ(utc_s, c.utc_s) << what;
        }
    }
    // A whole-hour correction: every reading is a time, local plus the hours.
    double utc_s = 0.0;
    ASSERT_TRUE(
        vistrak::station_fields_to_utc({2026, 3, 8, 2, 30, 0}, site_of_correction(5), utc_s));
    EXPECT_EQ(utc_s, 1772955000.0);  // 07:30 UTC
}

}  // namespace
