// The angle constants of the program, in one table, with where each value
// comes from.
//
// Two values of pi stand here on purpose, each for its own models:
// - pi, ten decimals (3.1415926535): the table's secular model, as its
//   constants were published; its rows are checked bit for bit against
//   numbers worked with this value. setup_station() makes the records'
//   two_pi and deg_to_rad from it at start-up; model_two_pi and
//   model_deg_to_rad are the same values for the pure model core.
// - full_pi, the double nearest pi (std::numbers::pi): SGP4 and its
//   deep-space part, sidereal time, the Sun, the pass search's geometry and
//   the pictures.
#pragma once

#include <numbers>

namespace vistrak {

inline constexpr double pi = 3.1415926535;  // ten decimals, not the double nearest pi
inline constexpr double model_two_pi = pi * 2.0;
inline constexpr double model_deg_to_rad = pi / 180.0;

inline constexpr double full_pi = std::numbers::pi;
inline constexpr double full_two_pi = 2.0 * full_pi;
inline constexpr double full_deg_to_rad = full_pi / 180.0;

}  // namespace vistrak
