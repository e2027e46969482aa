// Shared fixture and helpers of the orbit and clock core tests.
//
// Every test starts from the program's initial state (reset_program) and
// leaves it so, the computer's clock source included, so no test depends on the real
// date, the machine's time zone or the order in which tests run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <ostream>

#include "clock/clock.h"
#include "driver/run.h"
#include "records/records.h"

namespace coretest {

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override { vistrak::reset_program(); }
    void TearDown() override { vistrak::reset_program(); }
};

// Calendar fields of a UTC date and time, as plain ints.
struct Civil {
    int year, month, day, hour, minute, second;
};

inline void set_clock(const Civil& c) {
    vistrak::sim_clock.year = static_cast<std::int16_t>(c.year);
    vistrak::sim_clock.month = static_cast<std::int16_t>(c.month);
    vistrak::sim_clock.day = static_cast<std::int16_t>(c.day);
    vistrak::sim_clock.hour = static_cast<std::int16_t>(c.hour);
    vistrak::sim_clock.minute = static_cast<std::int16_t>(c.minute);
    vistrak::sim_clock.second = static_cast<std::int16_t>(c.second);
}

inline Civil clock_fields() {
    const vistrak::Clock& k = vistrak::sim_clock;
    return {k.year, k.month, k.day, k.hour, k.minute, k.second};
}

inline bool operator==(const Civil& a, const Civil& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

inline std::ostream& operator<<(std::ostream& os, const Civil& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
    return os << text;
}

// The C library's UTC calendar (timegm and gmtime_r, proleptic Gregorian,
// which agrees with the every-fourth-year rule from 1901 to 2099) is the
// independent calendar that the clock and the day counts are checked against.
inline std::int64_t utc_seconds(const Civil& c) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    return static_cast<std::int64_t>(timegm(&t));
}

inline Civil utc_civil(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    gmtime_r(&t, &out);
    return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec};
}

// Day of the year, 1 for 1 January, from the C library's calendar.
inline int utc_day_of_year(const Civil& c) {
    std::time_t t = static_cast<std::time_t>(utc_seconds(c));
    std::tm out{};
    gmtime_r(&t, &out);
    return out.tm_yday + 1;
}

// Julian Day of a UTC instant (Unix epoch is JD 2440587.5).
inline double julian_day(const Civil& c) {
    return 2440587.5 + static_cast<double>(utc_seconds(c)) / 86400.0;
}

}  // namespace coretest
