// The station's clock: an instant of UTC as the station reads it, in UTC or
// in its local time (its whole-hour correction, or the computer's time zone
// for a correction of auto), with the name of the scale it is read in.
#pragma once

#include <string>

#include "clock/calendar.h"
#include "records/records.h"

namespace vistrak {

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
