// Inner workings of the vistrak.dat reader: the line reader, the field
// scanner of the two data-line layouts and the two loading stages, each
// over any open FILE* (a file on disk, or a memory buffer from fmemopen).
// read_station() and read_element_sets() in elements.h are thin wrappers;
// tests and the fuzz target drive these parts directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "records/limits.h"
#include "records/records.h"

namespace vistrak {

inline constexpr int line_buffer_chars = 132;              // one read, terminator included
inline constexpr int piece_chars = line_buffer_chars - 1;  // 131 bytes, line end included
inline constexpr int station_fields = 5;   // latitude longitude height ID UTC correction
inline constexpr int element_fields = 12;  // name epoch year ... beacon frequency

// One read of the file, as fgets into a 132-character buffer takes it: at
// most 131 bytes, ending after the line end or where the buffer is full.
// A CR LF pair counts as one line end, so files written on other systems
// read alike. A NUL byte ends the text of its piece: the bytes after it,
// up to the line end, are passed over.
struct LinePiece {
    char text[line_buffer_chars] = {};  // bytes before the line end, up to a NUL
    bool has_line_end = false;          // the piece ended with its line's line end
    long long line_number = 0;          // physical line of the file, from 1
};

// Where reading stands in an open file. A line read in several pieces
// keeps one line number.
struct LineReader {
    std::FILE* file = nullptr;
    long long line_number = 1;  // physical line that the next piece belongs to
};

// Reads the next piece from reader.file. Returns false, with nothing read,
// at the end of the file or on a read error.
bool read_piece(LineReader& reader, LinePiece& piece);

// What became of one converted field.
enum class FieldFault : std::uint8_t {
    none,        // held in its record field
    not_finite,  // nan or inf
    too_large,   // overflows a double, or outside -32768..32767 for an integer
    fraction,    // a whole number of hours followed by a fraction (5.5)
};

struct ScannedField {
    const char* text = nullptr;  // the field as it stands in the line (not terminated)
    int length = 0;              // bytes of text
    FieldFault fault = FieldFault::none;
};

// The fields of an element line, in line order: how each is scanned, the
// ElementSet field it fills, how a message names it and the bound it is
// checked against. The scanner and the checks both walk this one table; a
// field after the last one here (the drag term) is the scanner's own.
enum class FieldKind : std::uint8_t { word, integer, real };

struct ElementField {
    FieldKind kind;
    const char* with_article;                  // "an eccentricity"; nullptr for the name
    char (ElementSet::*word)[name_chars + 1];  // the record field of the word
    std::int16_t ElementSet::*integer;         // ... of the integer
    double ElementSet::*real;                  // ... of a real
    const limits::Range* range;                // a real's bound; nullptr: checked on its own
};

inline constexpr ElementField word_field(char (ElementSet::*into)[name_chars + 1]) {
    return {FieldKind::word, nullptr, into, nullptr, nullptr, nullptr};
}
inline constexpr ElementField integer_field(const char* name, std::int16_t ElementSet::*into) {
    return {FieldKind::integer, name, nullptr, into, nullptr, nullptr};
}
inline constexpr ElementField real_field(const char* name, double ElementSet::*into,
                                         const limits::Range* range) {
    return {FieldKind::real, name, nullptr, nullptr, into, range};
}

inline constexpr ElementField element_line_fields[element_fields] = {
    word_field(&ElementSet::name),
    integer_field("an epoch year", &ElementSet::epoch_year),  // against the clock
    real_field("an epoch day", &ElementSet::epoch_day, &limits::epoch_day),
    real_field("an inclination", &ElementSet::inclination, &limits::inclination_deg),
    real_field("a right ascension of node", &ElementSet::raan, &limits::angle_deg),
    real_field("an eccentricity", &ElementSet::eccentricity, &limits::eccentricity),
    real_field("an argument of perigee", &ElementSet::arg_perigee, &limits::angle_deg),
    real_field("a mean anomaly", &ElementSet::mean_anomaly, &limits::angle_deg),
    real_field("a mean motion", &ElementSet::mean_motion, &limits::mean_motion_rev_per_day),
    real_field("a decay rate", &ElementSet::decay, &limits::decay_rev_per_day2),
    real_field("an epoch orbit number", &ElementSet::epoch_orbit, &limits::epoch_orbit),
    real_field("a beacon frequency", &ElementSet::beacon, &limits::beacon),
};

struct LineScan {
    int converted = 0;  // fields converted before the scan stopped
    ScannedField fields[element_fields];
    // Element lines only: the optional drag term after the twelfth field,
    // when a real stands there (text that is not a number is ignored).
    bool has_drag_term = false;
    ScannedField drag_term;
};

// Scans text as "%lf %lf %lf %s %d" would into Station.latitude, longitude,
// height_m, id and utc_offset, each field written as it converts. Fields
// are separated by blanks, tabs or carriage returns; reals take the decimal
// forms (and nan, inf, which are converted and marked); a word is cut to 9
// characters, the rest of it skipped; a field that does not convert stops
// the scan; text after the last field is ignored. An integer outside the
// 16-bit range is marked and not written. Field texts point into text.
// The UTC correction may also be the word auto (any case), which sets
// Station.utc_from_zone and leaves utc_offset 0; a whole number with a
// fraction after it (5.5, 5.0) is marked as a fraction, its text the whole
// word.
LineScan scan_station_line(const char* text, Station& into);

// The same for "%s %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf" into the
// twelve fields of an element set, in the order of ElementSet; then, when
// all twelve converted and a real follows, the drag term into
// ElementSet.drag_term (has_drag_term says whether one was there).
LineScan scan_element_line(const char* text, ElementSet& into);

// The stage of read_station on an open file: shows or passes over comment
// lines, reads the station line into Station, checks it and confirms it on
// streams.err. Returns false after writing the message; the file stays open.
bool load_station(LineReader& reader);

// The stage of read_element_sets: loads up to 20 element sets into
// element_table from where load_station left reader, checking each one
// after its progress line. Returns false after writing the message when a
// set is refused or none was loaded. Reads the clock through clock_year_yy.
bool load_element_sets(LineReader& reader);

// The stage of read_every_element_set: every element set from where
// load_station left reader, up to limits::max_listed_sets, into sets, and
// the first 20 into element_table as load_element_sets puts them.
bool load_every_element_set(LineReader& reader, std::vector<ElementSet>& sets);

// The element lines from where reader stands, counted without being checked
// or loaded, up to the end of the file or the first data line that is not
// one; comments are passed over without being shown.
long count_element_sets_after(LineReader& reader);

}  // namespace vistrak
