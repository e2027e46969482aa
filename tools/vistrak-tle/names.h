// The one-word names that vistrak.dat gives its sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrak::tle {

// True for the shape of an amateur satellite designation: one to four
// letters, a dash or one blank, one to three digits, at most two letters
// (AO-7, SO-50, RS-44, IO-117, FOX-1B, XW-2A).
bool amateur_designation(std::string_view text);

// The one-word name of at most 9 characters. The last part in parentheses
// becomes the name when it is an amateur designation ("SAUDISAT 1C (SO-50)"
// gives SO-50); otherwise trailing parts in parentheses or brackets are
// dropped ("ISS (ZARYA)" gives ISS). Runs of blanks become one '-', the rest
// is cut to 9 characters (a '-' left last by the cut is dropped); control
// bytes and bytes outside ASCII become '_', and a leading ';' or '|' (which
// vistrak.dat takes for a comment) becomes '_'. An empty result gives the
// catalogue number.
std::string short_name(std::string_view source_name, std::int64_t catalogue);

// The same name into `name`, whose room is used again (one name a set).
void short_name_into(std::string& name, std::string_view source_name, std::int64_t catalogue);

}  // namespace vistrak::tle
