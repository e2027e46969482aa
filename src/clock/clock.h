// The simulation clock: UTC as calendar fields in sim_clock, set from the
// computer's local clock plus Station.utc_offset (realtime) or stepped by
// Settings.step_minutes (prediction), and its text forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "clock/calendar.h"
#include "records/records.h"

namespace vistrak {

// Where realtime readings come from. The default reads the system clock
// with localtime_r; tests and VISTRAK_CLOCK put a fixed source here.
using LocalClockSource = DateTime (*)();
extern LocalClockSource local_clock_source;
DateTime read_system_local_clock();

// Where realtime readings come from when the station's UTC correction is
// auto: UTC through the computer's time zone, summer time and half-hour
// zones included. The default reads the system clock with gmtime_r;
// fix_local_clock puts a source here that turns its fixed local reading
// into UTC through the time zone in force (TZ).
using UtcClockSource = DateTime (*)();
extern UtcClockSource utc_clock_source;
DateTime read_system_utc_clock();

// The time zone that turns local readings into UTC, as start-up names it:
// its name (TZ, or the system's zone file) with its abbreviation and offset
// at the instant of utc_clock_source(), "America/New_York (now EST,
// UTC-05:00)". Static buffer, valid until the next call.
const char* zone_description();

// The same time zone at another instant, as a picture of that day names
// it: "America/New_York (EST, UTC-05:00)"; the name alone when the zone
// cannot read the instant.
std::string zone_description_at(double utc_s);

// The offset of that time zone from UTC at the same instant, in seconds
// east of UTC (7200 for UTC+02:00); 0 when the zone cannot be read.
long zone_offset_seconds();

// The environment variable that stands in for the computer's clock.
inline constexpr const char* clock_variable = "VISTRAK_CLOCK";

// Given: text, exactly "YYYY-MM-DD HH:MM:SS".
// Returned: true and the reading when the text is a real Gregorian date
// from year 1900 on and a time from 00:00:00 to 23:59:59; false (reading
// untouched) for anything else.
bool read_clock_text(const char* text, DateTime& reading);

// Every later reading of the computer's clock gives this one reading.
// Writes local_clock_source and the fixed reading it hands out.
void fix_local_clock(const DateTime& reading);

// Reads VISTRAK_CLOCK from the environment. Unset: nothing changes, true.
// A good text: the local clock is fixed at it (fix_local_clock), true.
// Anything else: says why on streams.err, changes nothing, false.
bool take_clock_from_environment();

// month_length[m]: days in month m on the clock's calendar, entry 0 is 0.
// advance_clock() rewrites February for the year that its carry starts
// from, and the carry reads the table for that year; other years' Februaries
// come from days_in_month(). month_name[0] is "***".
extern std::array<std::int16_t, 13> month_length;

// Puts the clock's own state back to its start: local_clock_source reads
// the system clock again, no reading is fixed, month_length holds a common
// year. sim_clock itself is a record (reset_records).
void reset_clock_state();
extern const char* const month_name[13];

// Given: Settings.realtime, Settings.step_minutes, Station.utc_offset, and
// in realtime one reading of local_clock_source, or of utc_clock_source
// when Station.utc_from_zone is set (the offset is then not added).
// Returned (written): every sim_clock field, month_length[2].
// Realtime: sim_clock = local reading, hour + Station.utc_offset, seconds
// as read. Prediction: second = 0, minute += Settings.step_minutes.
// Notes: every field is then carried and borrowed onto the calendar
// (every fourth year a leap year): a month outside 1..12 moves the year, a
// negative hour borrows a day, steps of many days land on the right date,
// and a day of 0 becomes day 1 of the same month. The results equal the
// simple forward carry chain wherever that chain is exact.
void advance_clock();

// The year that the clock would show after one prediction step of
// Settings.step_minutes from sim_clock, carried on wide fields (no 16-bit
// wrap); sim_clock is not changed. The run ends rather than step past the
// clock's last year, or, stepping backwards, before its first.
long year_after_step();

std::int16_t clock_second();
std::int16_t clock_minute();
std::int16_t clock_hour();
std::int16_t clock_day();
std::int16_t clock_month();
std::int16_t clock_year_yy();  // sim_clock.year - century_base

// "%02d-%s-%02d": day, month abbreviation, year - century_base ("05-Jan-88").
// Static buffer, valid until the next call. A month outside 1..12 shows "***".
const char* date_text();
// "%02d:%02d:%02d": hour, minute, second. Static buffer.
const char* time_text();

}  // namespace vistrak
