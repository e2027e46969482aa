// Following one satellite live: a clock that runs at real time or faster,
// one tick a second of that clock, the view drawn at each tick, and the
// parts of the station (the rotator, the radio) told at each tick where the
// satellite is. Between ticks the process sleeps in poll(), woken only by a
// key, by an answer of a daemon, or by the next tick.
#pragma once

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "follow/follow_view.h"
#include "orbit/propagator.h"
#include "passes/pass_search.h"
#include "radio/transmitters.h"
#include "records/records.h"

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
    // The descriptors to wake for.
    virtual void add_poll(std::vector<pollfd>& fds) const = 0;
    // Seconds of real time until service() has something to do by itself.
    virtual double seconds_to_deadline(double real_s) const = 0;
    // One line for the view.
    virtual std::string status_line(double real_s) const = 0;
    // Messages since the last call, for the view and standard error.
    virtual std::vector<std::string> take_messages() = 0;
    // True when nothing is left to do once the pass is over (the rotator
    // parked, the last answers in); --once waits for every part.
    virtual bool settled() const = 0;
    // The run ends (q, the end of input, once's end): a last word to the
    // daemon, such as a stop to a rotator still turning.
    virtual void finish(double real_s) = 0;
};

struct FollowSetup {
    Station site;  // after setup_station()
    ElementSet set;
    int slot = 0;
    OrbitModel model = OrbitModel::secular;
    double horizon_deg = 0.0;
    double min_elevation_deg = 0.0;
    double speed = 1.0;        // follow seconds per real second
    bool once = false;         // end once the first pass has set and every part settled
    double start_utc_s = 0.0;  // the follow clock's first tick
    // Seconds of real time since start_utc_s began (the computer's clock
    // read to the nanosecond), so that later ticks fall on its whole
    // seconds; 0 for a clock that starts at VISTRAK_CLOCK.
    double into_first_second_s = 0.0;
    std::vector<radio::Transmitter> transmitters;  // the satellite's, in file order
    int picked = -1;                               // the transmitter the radio follows, -1: none
    double downlink_point_hz = 0.0;  // for a transponder: the chosen downlink; 0: middle
};

// The downlink and uplink (at the satellite) that a transmitter is worked
// on: its own frequencies, or for a linear transponder the point chosen in
// its downlink passband (0: the middle) and the uplink that goes with it.
void working_frequencies(const radio::Transmitter& t, double point_hz, double& downlink_hz,
                         double& uplink_hz);

// How a run of the view ended.
enum class FollowEnd {
    done,           // q, the end of input, or with once the end of the pass
    output_failed,  // standard output could not be written
    no_model,       // the orbit model refused the element set (said on streams.err)
};

// Runs the view until q, the end of input (not with once: a script's run
// has no input to give), or with once the end of the first pass with every
// part settled (at most 30 s of real time after the set).
FollowEnd run_follow(const FollowSetup& setup, std::vector<std::unique_ptr<FollowPart>>& parts);

}  // namespace vistrak::follow
