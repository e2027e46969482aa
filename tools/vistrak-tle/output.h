// The converter's files and messages: reading its inputs whole, writing the
// result to standard output or into place by way of a temporary file, and
// the messages on standard error.
#pragma once

#include <cstddef>
#include <string>

#include "tle_core.h"

namespace vistrak::tle {

// Bytes that would upset a console or a vistrak.dat line become '?', a tab
// a blank; at most `limit` characters are kept.
std::string printable(const std::string& s, std::size_t limit);

// The kinds of warning, each counted on its own. Past the first
// warnings_in_full of one kind the rest are counted, not printed, and one
// summary line at the end says how many there were and what helps; errors
// are always printed in full.
enum class WarningKind { shared_name, old_elements, unused_key, input };
inline constexpr int warnings_in_full = 20;

// Counts a warning of the kind; true while it is to be printed.
bool take_warning(WarningKind kind);

// One line on standard error for each kind with warnings left unprinted.
void print_warning_summary();

// "file:line:column: error: text" on standard error, then the source line
// and a caret under the column when there are both.
void print_message(const Message& m);

// Bytes readable after the end of what read_input reads, for the JSON
// reader (at least simdjson's padding).
inline constexpr std::size_t input_room = 64;

// The most read from one input: 256 MiB, far above the whole public
// catalogue (some 50,000 sets, under 30 MB as OMM JSON). A larger input, or
// one without an end (/dev/zero, /dev/urandom), is refused once the cap is
// passed, before more memory is taken.
inline constexpr std::size_t max_input_bytes = std::size_t{256} << 20;
inline constexpr const char* max_input_text = "256 MiB";

// Reads a whole file ("-": standard input) into data, one buffer of the
// file's size for a regular file, with input_room bytes of capacity after
// it; false and a reason on failure.
bool read_input(const std::string& name, std::string& data, std::string& reason);

// Writes text to path by way of a temporary file in the same folder. Without
// `replace`, an existing path is left alone and the write fails.
bool write_file(const std::string& path, const std::string& text, bool replace,
                std::string& reason);

// Writes the converted text to standard output (empty `path`) or to `path`;
// on failure says why on standard error and returns false.
bool write_result(const std::string& path, bool replace, const std::string& text);

}  // namespace vistrak::tle
