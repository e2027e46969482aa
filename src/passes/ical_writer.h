// The passes of a plan as an iCalendar document (RFC 5545): one VEVENT a
// pass, from rise to set, so that a calendar program shows when to be at
// the station.
//
// Every line ends in CR LF and is folded at 75 octets, never inside a
// UTF-8 character; every text is valid UTF-8 (bytes that are not are read
// as Latin-1 characters, as the JSON document reads them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "passes/pass_list.h"

namespace vistrak {

// ical_text_value
//   Given:    text     any bytes
//   Returned: (value)  an iCalendar TEXT value: '\', ';' and ',' escaped
//                      with '\', a line end as \n, every other control
//                      character as U+FFFD, bytes outside well-formed UTF-8
//                      as the Latin-1 character of that code
std::string ical_text_value(std::string_view text);

// ical_folded
//   Given:    line     one content line of valid UTF-8, without its line end
//   Returned: (value)  the line with its CR LF, cut into pieces of at most 75
//                      octets (the first) and a blank and at most 74 octets
//                      (each one after it), each cut between two characters
std::string ical_folded(std::string_view line);

// pass_uid
//   Given:    entry     a pass of the plan
//             rise_second_utc_s  the pass's own rise as a whole second
//                       (rise_second of its own_rise_utc_s), found before
//                       the period when the period cuts it; NaN for a
//                       satellite up all the time
//             repeat    how many passes before it in the same calendar have
//                       the same satellite and rise (0 but for two sets of
//                       one name without catalogue numbers)
//   Returned: (value)   "NAME.CATALOGUE.RISE.STATION@vistrak", RISE as
//                       20261222T100156Z ("up" for none), CATALOGUE left out
//                       when the set has none, "-n" after RISE for a
//                       repeat: from what the pass owns, so the same for the
//                       same pass whatever period the plan covers, names
//                       encoded so that no two give the same text
std::string pass_uid(const ListEntry& entry, double rise_second_utc_s, int repeat);

// What a calendar carries beside the passes.
struct CalendarExtras {
    // A VALARM this many minutes before each event's start (ACTION DISPLAY,
    // the satellite and its highest elevation); below 0: none.
    int alarm_minutes = -1;
    // When given: the part of each listed pass a station's schedule works,
    // in the order of plan.listed; the event runs from its start to its end.
    const std::vector<TimeSpan>* worked = nullptr;
    // The DESCRIPTION's times in the station's local time (--local), each
    // with its zone ("05:05:34 EST"); false: in UTC. DTSTART and DTEND are
    // UTC whichever.
    bool local = false;
};

// pass_ical_text
//   Given:    plan       the passes, in rise order
//             stamp_utc_s  when the calendar is made (its DTSTAMP), seconds
//                        since 1970-01-01 00:00 UTC
//   Returned: (value)    the whole calendar: one VEVENT a listed pass with
//                        DTSTART at the rise and DTEND at the set in UTC, a
//                        SUMMARY of the satellite and its highest elevation
//                        and a DESCRIPTION of the azimuths, the Doppler
//                        shift of its beacon and the flags of a pass under
//                        way at either end of the period
//             extras     an alarm, the worked parts (none: neither)
std::string pass_ical_text(const PassPlan& plan, double stamp_utc_s,
                           const CalendarExtras& extras = {});

}  // namespace vistrak
