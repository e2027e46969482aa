// What the follow loop tells each part of the station (the rotator, the
// radio) at each tick, and what it asks of them between ticks.
#pragma once

#include <poll.h>

#include <cstddef>
#include <string>
#include <vector>

#include "passes/pass_search.h"

namespace vistrak::follow {

// What a part of the station is told at each tick.
struct FollowTick {
    double utc_s = 0.0;               // the follow clock, a whole second
    double real_s = 0.0;              // the monotonic clock, seconds, for connections
    double speed = 1.0;               // follow seconds per real second
    const SkyTrack* track = nullptr;  // the satellite and station, for looks at other times
    bool have_point = false;
    SkyPoint point;                // the look at utc_s, when have_point
    bool have_pass = false;        // a pass is up or coming
    Pass pass;                     // the pass up now, or the next one
    bool up = false;               // the pass is under way at utc_s
    bool first_pass_over = false;  // the first pass the run showed has set
    double horizon_deg = 0.0;
};

// A part of the station that follows the satellite. Nothing here may block.
class FollowPart {
  public:
    virtual ~FollowPart() = default;
    // At each tick of the follow clock, in order.
    virtual void tick(const FollowTick& tick) = 0;
    // Whenever the loop wakes (a descriptor of add_poll ready, or a tick),
    // with the monotonic clock: read answers, move connections on.
    virtual void service(double real_s) = 0;
    // Appends the part's open connection, if any, with the events that
    // service() waits for; the loop sleeps in one poll() over every part's.
    virtual void add_poll(std::vector<pollfd>& fds) const = 0;
    // Seconds of real time until service() has something to do by itself.
    virtual double seconds_to_deadline(double real_s) const = 0;
    // The part's lines for the view: its state, and what it plans.
    virtual std::string status_line(double real_s) const = 0;
    // Messages since the last call, for the view and standard error.
    virtual std::vector<std::string> take_messages() = 0;
    // True when nothing is left to do once the pass is over (the rotator
    // parked, the last answers in); --once waits for every part.
    virtual bool settled() const = 0;
    // The run ends (q, the end of input, once's end): a last word to the
    // daemon, such as a stop to a rotator still turning.
    virtual void finish(double real_s) = 0;
    // What the part did over the run, for a station's log: members of a
    // JSON object ("rotator":{...}), without braces; empty: nothing.
    virtual std::string log_fields() const { return ""; }
    // A key of the view other than q, as it was pressed.
    virtual void key(int key) { (void)key; }
    // The transmitter the part works (its index in the setup's list) and
    // where, at the satellite in Hz; false when the part works none.
    virtual bool working(std::size_t& index, double& downlink_hz, double& uplink_hz) const {
        (void)index;
        (void)downlink_hz;
        (void)uplink_hz;
        return false;
    }
};

}  // namespace vistrak::follow
