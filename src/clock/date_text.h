// Dates and times shown as text in the pass list, its JSON document and its
// pictures, from the one calendar record. (The table's own forms of the
// simulation clock, "05-Jan-88" and "20:00:00", are date_text() and
// time_text() of clock.h.)
#pragma once

#include <string>

#include "clock/calendar.h"

namespace vistrak {

// "YYYY-MM-DD", "HH:MM:SS" and "HH:MM" of calendar fields.
std::string iso_date_text(const DateTime& t);
std::string time_of_day_text(const DateTime& t);
std::string minute_text(const DateTime& t);

// Calendar fields of a moment (seconds of UTC from 1970) after an offset in
// seconds, rounded to the nearest second, on the pass list's calendar; far
// outside any period a list can cover (or not finite), held to +-1e12 s.
DateTime shown_time(double utc_s, double offset_s);

// "2026-12-22T06:41:31Z": a UTC instant rounded to the nearest second.
std::string iso_utc(double utc_s);

}  // namespace vistrak
