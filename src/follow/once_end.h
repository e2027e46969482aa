// When a run with --once ends: once the first pass it showed has set and
// every part of the station has settled (the rotator parked, the radio's
// last answers in), or a while of real time after the set when a part
// does not; at once when no pass comes in the search.
#pragma once

namespace vistrak::follow {

// With once: the longest real time to wait for the parts after the set,
// beyond the rotator's own wait for its park (RotatorSettings::park_wait_s).
inline constexpr double settle_limit_s = 150.0;

enum class OnceVerdict {
    going_on,  // the first pass is still to come, up, or the parts are settling
    no_pass,   // no pass in the search: nothing to wait for
    settled,   // the pass has set and every part settled
    gave_up,   // the pass has set and a part did not settle within settle_limit_s
};

class OnceEnd {
  public:
    // At each tick: whether the first pass is known, whether it has set,
    // whether every part has settled, and the real clock in seconds.
    OnceVerdict at(bool pass_known, bool first_pass_over, bool settled, double real_s);

  private:
    double over_since_real_s_ = -1.0;
};

}  // namespace vistrak::follow
