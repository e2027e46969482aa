/*
 * Decides at each tick whether a run may end, timing the wait for settling from the first tick
 * that finds the first pass over.
 */
#include "follow/once_end.h"

namespace vistrak::follow {

OnceVerdict OnceEnd::at(bool pass_known, bool first_pass_over, bool settled, double real_s) {
    if (!pass_known) return OnceVerdict::no_pass;
    if (!first_pass_over) return OnceVerdict::going_on;
    if (over_since_real_s_ < 0.0) over_since_real_s_ = real_s;
    if (settled) return OnceVerdict::settled;
    if (real_s - over_since_real_s_ > settle_limit_s) return OnceVerdict::gave_up;
    return OnceVerdict::going_on;
}

}  // namespace vistrak::follow
