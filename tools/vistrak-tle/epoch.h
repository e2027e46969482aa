// Calendar and epochs: two-digit years, day counts, OMM epochs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clock/calendar.h"
#include "source_set.h"

namespace vistrak::tle {

// Day of the year of a valid calendar date, Jan 1 = 1.
int day_of_year(int year, int month, int day);

// Full year of a TLE's two-digit epoch year: 57-99 are 1957-1999, 00-56 are
// 2000-2056.
int full_year_from_tle(int yy);

// Turns an OMM EPOCH ("YYYY-MM-DDThh:mm:ss[.f]" or "YYYY-DDDThh:mm:ss[.f]",
// an optional trailing 'Z') into the full year and the day of the year with
// fraction as decimal text. The fraction is rounded to five decimals more
// than the seconds carry, which holds the source's precision. Returns false
// and a reason when the text is not such an epoch.
bool omm_epoch_to_day(std::string_view epoch, int& year, std::string& day, std::string& reason);

// Days from 1970-01-01 0h UT to Jan 0.0 of the year (the day before Jan 1).
std::int64_t days_to_jan0(int year);

// The set's epoch in days since 1970-01-01 0h UT.
double epoch_days_since_1970(const SetView& set);

}  // namespace vistrak::tle
