// When the rotator is told to move, as a pure function of the follow
// clock, the pass in hand and what it was told before.
//
// - Before the rise, once the lead time has come, one move to the rise
//   azimuth at elevation 0 (elevation 180 on a flipped path), so that the
//   antenna is there when the satellite comes up.
// - While the satellite is above the horizon, a new position only when the
//   aim has moved by at least the step since the last position sent, and
//   never more than one command a period. The rotator's two axes turn on
//   their own, so the move is the larger of the azimuth and the elevation
//   change.
// - After the set, one move to the park position when there is one.
// - No other command while the satellite is below the horizon.
// - Every aim held within the path's limits (held_inside), the park's too.
//
// Times are seconds of the follow clock (UTC seconds since 1970, running
// faster in a rehearsal), so that a rehearsal paces as the real pass would.
#pragma once

#include <optional>

#include "follow/rotator_plan.h"

namespace vistrak::follow {

struct RotatorPacing {
    double step_deg = 2.0;           // --rotator-step
    double period_s = 1.0;           // --rotator-period
    double lead_s = 60.0;            // --lead
    std::optional<RotatorAim> park;  // --park AZ,EL; nullopt: stays
};

// The pass in hand: its rise and set on the follow clock, the horizon they
// were found at, and the rotator's path through it.
struct PacedPass {
    double rise_utc_s = 0.0;
    double set_utc_s = 0.0;
    double horizon_deg = 0.0;
    RotatorPath path;
};

// What has gone to the rotator for this pass.
struct PacingMemory {
    std::optional<double> last_command_utc_s;  // the last position sent
    std::optional<RotatorAim> last_aim;        // where it was sent; nullopt: resend at once
    bool lead_sent = false;
    bool park_sent = false;
};

enum class MoveKind { lead, track, park };

struct RotatorMove {
    MoveKind kind = MoveKind::track;
    RotatorAim aim;
};

// The aim of the lead move: the path's first azimuth at elevation 0 (180
// flipped).
RotatorAim lead_aim(const RotatorPath& path);

// next_move
//   Given:    pacing, pass   the settings and the pass in hand
//             now_utc_s      the follow clock
//             look           the satellite's sky azimuth and elevation now
//             memory         what went before for this pass
//   Returned: (value)        the move to send now, or nullopt
std::optional<RotatorMove> next_move(const RotatorPacing& pacing, const PacedPass& pass,
                                     double now_utc_s, const TrackSample& look,
                                     const PacingMemory& memory);

// Notes in memory that move went to the rotator at now_utc_s.
void remember_move(PacingMemory& memory, const RotatorMove& move, double now_utc_s);

// The move between two aims, degrees: the larger axis change.
double aim_change(const RotatorAim& a, const RotatorAim& b);

}  // namespace vistrak::follow
