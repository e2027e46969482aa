// The one-word names that vistrak.dat gives its sets.
#pragma once

#include <cstdint>
#include <string>

namespace vistrak::tle {

// The one-word name of at most 9 characters: a trailing part in parentheses
// or brackets is dropped, runs of blanks become one '-', the rest is cut to
// 9 characters (a '-' left last by the cut is dropped); control bytes and
// bytes outside ASCII become '_', and a leading ';'
// or '|' (which vistrak.dat takes for a comment) becomes '_'. An empty
// result gives the catalogue number.
std::string short_name(const std::string& source_name, std::int64_t catalogue);

}  // namespace vistrak::tle
