// The element line of vistrak.dat.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "source_set.h"

namespace vistrak::tle {

// The element line without its line end: name, epoch year - 1900, epoch day,
// inclination, RAAN, eccentricity, argument of perigee, mean anomaly, mean
// motion, decay, epoch orbit, beacon, and the drag term B* (for vistrak's
// SGP4 model) when the source gives one; separated by one blank each.
std::string element_line(const SetView& set, std::string_view name, std::string_view beacon);

// The same line appended to `out`, for a text of many lines.
void append_element_line(std::string& out, const SetView& set, std::string_view name,
                         std::string_view beacon);

// Longest line that vistrak reads whole, line end excluded.
inline constexpr std::size_t max_dat_line_chars = 130;

}  // namespace vistrak::tle
