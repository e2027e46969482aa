// How often a frequency must be commanded for its Doppler to stay within a
// tolerance: an SSB or CW signal is heard to move by 20 Hz, so between two
// commands the radio may stand at most that far from the Doppler value.
// Each command carries the Doppler value of the instant it takes effect;
// the next is due when the Doppler value will have moved by the tolerance
// from it. At the top of a high pass at 437 MHz that is about ten commands
// a second, near the horizon one every few seconds.
#pragma once

#include <functional>

namespace vistrak::radio {

// The greatest Doppler error on the radio between commands in SSB and CW,
// and what the radio driver aims at: a command sent a few milliseconds
// after its instant (the answer to the read-back before it, the wake of
// the loop) still lands within the tolerance.
inline constexpr double fine_tolerance_hz = 20.0;
inline constexpr double fine_aim_hz = 15.0;
// The shortest and the longest time between two such commands.
inline constexpr double shortest_command_gap_s = 0.01;
inline constexpr double longest_command_gap_s = 10.0;

// The instant after from_s (seconds of the follow clock) at which
// value_at(t) (Hz) will first stand tolerance_hz from sent_hz, found to a
// millisecond and never later than that instant; from_s + longest_s when
// it does not by then, from_s + shortest_s at the soonest. value_at is
// smooth over such spans (a Doppler value).
double next_command_s(const std::function<double(double)>& value_at, double from_s, double sent_hz,
                      double tolerance_hz, double shortest_s = shortest_command_gap_s,
                      double longest_s = longest_command_gap_s);

}  // namespace vistrak::radio
