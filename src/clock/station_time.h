// The station's clock, UTC to and from it: an instant of UTC as the
// station reads it, in UTC or in its local time (its whole-hour correction,
// or the computer's time zone for a correction of auto), with the name of
// the scale it is read in; and calendar fields of that local time back to
// UTC. Every reading of the computer's time zone goes through here.
#pragma once

#include <ctime>
#include <string>

#include "clock/calendar.h"
#include "records/records.h"

namespace vistrak {

// The C library's broken-down time and the calendar's fields, each way
// (the fields of tm_year and tm_mon counted as the C library counts them).
DateTime date_time_of(const std::tm& parts);
std::tm tm_of(const DateTime& fields);

// The computer's time zone (TZ) at an instant: its calendar fields, its
// offset east of UTC and its abbreviation there.
struct ZoneReading {
    DateTime fields;
    long offset_s = 0;         // local less UTC
    bool named = false;        // the zone gives an abbreviation
    std::string abbreviation;  // "EST", "+0530", as the zone writes it
};

// False (reading untouched) when the zone cannot read the instant.
bool read_zone(std::time_t instant, ZoneReading& reading);

// Given: calendar fields of the computer's time zone. Returned: the same
// instant in UTC; a local time that the zone skips (the hour lost when
// summer time starts) is read as standard time, and one it repeats as the
// earlier of the two, as mktime() takes them; the fields as they are when
// the zone cannot place them.
DateTime local_to_utc(const DateTime& local);

// station_fields_to_utc
//   Given:    f        calendar fields of the station's local time
//             site     the station (its whole-hour correction, or auto)
//   Returned: (value)  false for a time that the zone's clock skips, which
//                      is no time of it
//             utc_s    the instant, seconds since 1970-01-01 00:00 UTC; of
//                      a time that the zone shows twice, as a clock goes
//                      back, the earlier
bool station_fields_to_utc(const DateTime& f, const Station& site, double& utc_s);

// An instant rounded to the nearest whole second (half a second up).
double whole_second(double utc_s);

// Calendar fields of an instant in the scale shown, with the offset of
// that scale from UTC and, for the computer's time zone, the zone's name
// at that instant (its abbreviation, or its offset from UTC as +HHMM).
struct ShownTime {
    DateTime fields;
    long offset_s = 0;  // local less UTC
    std::string zone;   // "EST", "+0530"; empty in UTC or a fixed correction
};

// station_time
//   Given:    utc_s    an instant, seconds since 1970-01-01 00:00 UTC
//             local    false: UTC; true: the station's local time
//             site     the station (its correction, or auto)
//   Returned: (value)  the fields at the instant's whole second; UTC with
//                      the zone "UTC" when the computer's zone cannot read
//                      the instant
ShownTime station_time(double utc_s, bool local, const Station& site);

// "UTC", "local time: UTC-05:00" (a whole-hour correction) or "local time:"
// and the computer's zone as zone_description() tells it.
std::string scale_name(bool local, const Station& site);

}  // namespace vistrak
