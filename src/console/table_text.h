// The texts of the pass report's table, built without printf.
//
// Each routine gives exactly the bytes of the printf conversion named in its
// comment, which stays the definition: numbers are rounded to nearest, half
// to even, on the exact binary value as the C library does; a negative value
// that rounds to zero keeps its minus sign; nan, -nan, inf and -inf are
// written as words; a text longer than its width is written whole. Finite
// values of 1e15 and beyond go through snprintf with the same conversion,
// where the integer arithmetic below would not be exact.
#pragma once

#include <cstddef>
#include <cstdio>

namespace vistrak {

// The row format of the pass report: the definition of format_row.
inline constexpr const char* row_format =
    "%-10s %3.0f %3.0f %5.0f %5.0f %5.1f %5.1f %6.0f %4.0f %7.3f  %s\n";

// The two lines of a page header: the definition of format_header.
inline constexpr const char* station_line_format =
    "\nFor %8s, at %7.3f Latitude, %7.3f Longitude, %7.2f M Altitude";
inline constexpr const char* titles_line_format =
    "\nSatellite   Az  El RngKm AltKm   Lat  Long  Orbit   Ph  Beacon %s\n";

// The longest text of one "%W.Pf" conversion (P at most 3): the largest
// double has 309 integer digits, plus sign, point and decimals.
inline constexpr std::size_t fixed_text_chars = 1 + 309 + 1 + 3;

// Room for a row or a header whose texts (name, station ID, date, time) are
// at most 20 characters each, whatever the numbers: every number may take
// fixed_text_chars.
inline constexpr std::size_t table_text_chars = 4096;

// The values of one table row, in the order of its columns.
struct RowFields {
    const char* name;     // satellite name, at most 20 characters
    double azimuth;       // degrees
    double elevation;     // degrees
    double range_km;      // slant range, km
    double altitude_km;   // distance from the earth's centre less its radius, km
    double sub_lat;       // degrees north
    double sub_lon;       // degrees west
    double orbit_number;  // whole orbits
    double phase;         // 0..255
    double beacon;        // frequency as stored
    const char* time;     // time of day text, at most 20 characters
};

// Writes value as snprintf with "%<width>.<precision>f" (precision 0 to 3)
// would, without the terminator; returns the end of the text. width is at
// most fixed_text_chars; out has room for fixed_text_chars + 1 characters.
char* put_fixed(char* out, double value, int width, int precision);

// The row as snprintf(row_format, ...) writes it, into text (which has
// table_text_chars characters of room), without the terminator. Returns its
// length.
std::size_t format_row(const RowFields& row, char* text);

// The page header (both lines) as station_line_format followed by
// titles_line_format give it; same contract as format_row.
std::size_t format_header(const char* station_id, double latitude, double longitude,
                          double height_m, const char* date, char* text);

// format_row into the stream's buffer with one write.
void write_row(std::FILE* stream, const RowFields& row);

}  // namespace vistrak
