// The simulation clock: UTC as calendar fields in sim_clock, set from the
// computer's local clock plus Station.utc_offset (realtime) or stepped by
// Settings.step_minutes (prediction), and its text forms.
#pragma once

#include <cstdint>

#include "records/records.h"

namespace vistrak {

// One reading of the computer's clock as local calendar time.
struct LocalReading {
    int year = 0;    // four digits
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..60
};

// Where realtime readings come from. The default reads the system clock
// with localtime_r; tests and VISTRAK_CLOCK put a fixed source here.
using LocalClockSource = LocalReading (*)();
extern LocalClockSource local_clock_source;
LocalReading read_system_local_clock();

// month_length[m]: days in month m (entry 0 is 0); February is rewritten
// from sim_clock.year before every carry. month_name[0] is "***".
extern std::int16_t month_length[13];
extern const char* const month_name[13];

// Whole days from 1 January of year 0 to 1 January of the given year on the
// clock's calendar (every fourth year a leap year); negative before year 0.
long days_before_year(long year);

// Realtime: sim_clock = local reading, hour + Station.utc_offset.
// Prediction: second = 0, minute += Settings.step_minutes.
// Then brings every field into calendar range (see normalise_clock).
void advance_clock();

// Carries and borrows the fields of sim_clock onto the true calendar
// (leap years: divisible by 4). A day of 0 becomes 1 of the same month.
// Results equal the simple forward carry chain wherever that is exact.
void normalise_clock();

std::int16_t clock_second();
std::int16_t clock_minute();
std::int16_t clock_hour();
std::int16_t clock_day();
std::int16_t clock_month();
std::int16_t clock_year_yy();  // sim_clock.year - 1900

// "%02d-%s-%02d": day, month abbreviation, year - 1900 ("05-Jan-88").
// Static buffer, valid until the next call. A month outside 1..12 shows "***".
const char* date_text();
// "%02d:%02d:%02d": hour, minute, second. Static buffer.
const char* time_text();

}  // namespace vistrak
