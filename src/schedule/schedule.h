// The schedule of an unattended station: the passes of several satellites
// in priority order, each worked whole unless it overlaps a pass of higher
// priority, then in the longest part that leaves the rotator its turn
// between the two, or skipped with its reason.
//
// It is a pure computation over values: passes with their times and a way
// to look at the satellite within them go in, a decision for each comes
// out. It reads no program state, so the pass list's schedule and the
// follow mode's work from the same decisions.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vistrak::schedule {

// Where the rotator must point: azimuth 0 to 360 degrees from north
// through east, elevation degrees above the horizon.
struct Pointing {
    double azimuth_deg = 0.0;
    double elevation_deg = 0.0;
};

// One pass offered to the schedule.
struct Candidate {
    std::string satellite;           // its name, for the reasons of others
    int priority = 1;                // 1 the highest; equal numbers are equal
    double rise_utc_s = 0.0;         // seconds since 1970-01-01 00:00 UTC
    double set_utc_s = 0.0;          // after the rise
    double max_elevation_deg = 0.0;  // the culmination, for equal priorities
    // Where the satellite stands at a time between rise and set.
    std::function<Pointing(double utc_s)> look;
};

// What the station's rotator and operator allow.
struct Rules {
    double rotator_speed_deg_s = 3.0;  // each axis, degrees a second, > 0
    double lead_s = 60.0;              // the rotator is sent ahead this long before a pass
    double min_pass_s = 120.0;         // a shortened pass shorter than this is skipped
    double azimuth_min_deg = 0.0;      // the rotator's azimuth range, degrees; the
    double azimuth_max_deg = 360.0;    // stops cannot be turned across
};

// What the schedule makes of one candidate.
struct Decision {
    bool skipped = false;
    bool whole = false;            // worked from rise to set
    double work_from_utc_s = 0.0;  // the worked part (meaningless when skipped):
    double work_to_utc_s = 0.0;    // rise, set or a whole second between
    int gave_way_to = -1;          // the candidate whose pass it gave way to; -1: none
    std::string reason;            // why skipped or shortened; "" when whole
};

// turn_seconds
//   Given:    from, to  two pointings
//             rules     the rotator's speed and azimuth range
//   Returned: (value)   seconds the rotator needs to turn from one to the
//                       other, both axes at once: the larger of the
//                       azimuth's and the elevation's travel over the
//                       speed. The azimuth travels within the range, never
//                       across a stop; where a range wider than a turn
//                       gives a point two positions, the rotator may stand
//                       at either, and the longer of the two turns counts.
//                       Elevations are taken within 0 to 90 degrees.
double turn_seconds(const Pointing& from, const Pointing& to, const Rules& rules);

// The least time between the end of one worked part and the start of the
// next: the rotator's turn, and never less than the lead, for the lead move
// of the later pass is sent then.
double gap_seconds(const Pointing& from, const Pointing& to, const Rules& rules);

// make_schedule
//   Given:    passes  the candidates, in any order
//             rules   the rotator and the shortest part worth working
//   Returned: (value) one decision for each candidate, in the same order
//   Notes:    Candidates are taken by priority (then the higher
//             culmination, then the earlier rise, then the order given);
//             each is set against the worked parts of those taken before
//             it. A part [a, b] leaves a worked part [f, t] its room when
//             b + gap(look(b), its look(f)) <= f or t + gap(its look(t),
//             look(a)) <= a. A candidate that leaves every earlier one its
//             room from rise to set is worked whole; else its longest part
//             that does (ends at rise, set or whole seconds) is worked when
//             it lasts at least rules.min_pass_s, and it is skipped when
//             not. The reason names the first-taken pass it gave way to.
std::vector<Decision> make_schedule(const std::vector<Candidate>& passes, const Rules& rules);

// "overlaps ISS 18:03-18:12, priority 1": the pass given way to, its worked
// part in UTC hours and minutes, and its priority (with equal priorities,
// its culmination instead).
std::string overlap_reason(const Candidate& other, const Decision& other_decision,
                           bool equal_priority);

}  // namespace vistrak::schedule
