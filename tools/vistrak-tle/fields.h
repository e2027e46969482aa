// Single fields of the published formats: catalogue numbers, the TLE
// checksum, decimal numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/limits.h"

namespace vistrak::tle {

// Decodes a TLE catalogue field of five columns: digits (leading blanks
// allowed) or Alpha-5, a letter other than I and O then four digits, where
// A is 10, B 11, ..., H 17, J 18, ..., N 22, P 23, ..., Z 33 ten-thousands.
// Returns -1 when the field is neither.
std::int64_t decode_catalogue(std::string_view field5);

// Modulo-10 checksum of a TLE line's first 68 columns: digits count their
// value, '-' counts 1, everything else 0.
int tle_checksum(std::string_view line);

// The sum itself, before the modulo: what the checksum message shows.
int tle_column_sum(std::string_view line);

// What a TLE line's first 64 columns hold (bit i of each mask for column
// i + 1) and the sum of its first 68 as tle_column_sum adds them, read
// sixteen columns at a time where the processor has SSE2: one pass gives
// a line's checksum and what its fields need. The masks are what the
// reading by columns of tle_text.cpp is made of (its measured reason is
// written there); the tests hold its sum against the rule added up byte
// by byte, over every byte value in every column.
struct LineColumns {
    std::uint64_t digit = 0, blank = 0, point = 0;
    int sum = 0;
};
// The columns of a line of at least 68 columns.
LineColumns line_columns(std::string_view line);

// Checks a decimal number text: optional sign, digits with an optional
// fraction (or a fraction alone), optional exponent. On success returns true
// and the text with a '+' dropped and a bare leading point given a 0
// ("-.5" -> "-0.5"); the digits themselves are never changed.
bool normalize_decimal(std::string_view text, std::string& out);
// The same, giving the text itself where it is already in that form (the
// plain numbers of every catalogue) and writing `room` only where not:
// `normal` is a view of one of the two.
bool normal_decimal(std::string_view text, std::string& room, std::string_view& normal);

// The value of a decimal text exactly as std::strtod gives it for the same
// text ended by NUL (the longest number at the start, 0 when there is none; leading
// blanks, '+', hexadecimal, inf and nan alike), several times faster for the
// plain decimals that element sets are made of.
double decimal_value(std::string_view text);

// Whether the text's value lies in the range, exactly as
// range.holds(decimal_value(text)) says, most often without converting it:
// a plain decimal of at most 15 digits lies from its whole part to below
// the next whole number away from zero (15 digits keep it 1e-15 away from
// that number, far more than a double's rounding), so when that stretch
// lies inside the range, so does the value.
bool decimal_within(std::string_view text, const limits::Range& range);

// The same test on a plain decimal of at most 15 digits, from its whole
// part (the digits before the point) and its sign: true when the value
// surely lies in the range, false when only its exact value can tell.
inline bool whole_part_within(std::uint64_t whole, bool negative, const limits::Range& range) {
    const double w = static_cast<double>(whole);  // exact below 2^53
    return negative
               ? -(w + 1) >= range.low && (range.high_included ? -w <= range.high : -w < range.high)
               : w >= range.low && w + 1 <= range.high;
}

// The words of a line of vistrak.dat, its comments too: the runs between
// blanks, tabs and a carriage return.
std::vector<std::string> fields_of(const std::string& line);

}  // namespace vistrak::tle
