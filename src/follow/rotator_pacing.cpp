/*
 * Turns the follow clock and the satellite's place into at most one move per call. next_move only
 * reads its memory, so each move it returns and the caller sends must go to remember_move, or the
 * same lead or park comes back later. Aims come from the planned path and are clamped to its
 * limits before they are returned.
 */
#include "follow/rotator_pacing.h"

#include <algorithm>
#include <cmath>

namespace vistrak::follow {

namespace {
// Clock readings a period apart by the decimal count of a rehearsal may
// come out a hair short of it.
constexpr double time_slack_s = 1e-6;
}  // namespace

double aim_change(const RotatorAim& a, const RotatorAim& b) {
    // Azimuths are compared unwrapped: from 359 to 1 counts as 358 degrees, not 2, because the
    // rotator has to turn that far.
    return std::max(std::fabs(a.azimuth_deg - b.azimuth_deg),
                    std::fabs(a.elevation_deg - b.elevation_deg));
}

RotatorAim lead_aim(const RotatorPath& path) {
    RotatorAim aim = path.aims.empty() ? RotatorAim{} : path.aims.front();
    aim.elevation_deg = path.flipped ? std::min(180.0, path.limits.el_max_deg) : 0.0;
    return aim;
}

std::optional<RotatorMove> next_move(const RotatorPacing& pacing, const PacedPass& pass,
                                     double now_utc_s, const TrackSample& look,
                                     const PacingMemory& memory) {
    // Checked before the kind of move is chosen, so that lead and park wait out the period too.
    if (memory.last_command_utc_s &&
        now_utc_s - *memory.last_command_utc_s < pacing.period_s - time_slack_s)
        return std::nullopt;
    if (now_utc_s < pass.rise_utc_s) {
        if (memory.lead_sent || now_utc_s < pass.rise_utc_s - pacing.lead_s) return std::nullopt;
        return RotatorMove{MoveKind::lead, held_inside(pass.path.limits, lead_aim(pass.path))};
    }
    if (now_utc_s <= pass.set_utc_s) {
        if (look.elevation_deg < pass.horizon_deg) return std::nullopt;
        const RotatorAim aim = held_inside(pass.path.limits, aim_for(pass.path, look));
        // The lead's aim counts as the last one, so tracking starts only a step away from it.
        if (memory.last_aim && aim_change(aim, *memory.last_aim) < pacing.step_deg)
            return std::nullopt;
        return RotatorMove{MoveKind::track, aim};
    }
    if (pacing.park && !memory.park_sent)
        return RotatorMove{MoveKind::park, held_inside(pass.path.limits, *pacing.park)};
    return std::nullopt;
}

void remember_move(PacingMemory& memory, const RotatorMove& move, double now_utc_s) {
    memory.last_command_utc_s = now_utc_s;
    memory.last_aim = move.aim;
    if (move.kind == MoveKind::lead) memory.lead_sent = true;
    if (move.kind == MoveKind::park) memory.park_sent = true;
}

}  // namespace vistrak::follow
