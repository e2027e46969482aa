// Texts from outside (satellite names, station IDs, command-line values)
// made safe to show on a terminal or in a text file. An element file is
// anybody's file: a name holding ESC or another control byte would
// otherwise reach the terminal as an escape sequence that moves the cursor,
// rewrites the title or the colours, or hides what follows.
#pragma once

#include <string>
#include <string_view>

namespace vistrak {

// Whether a byte is a control of the C0 set or DEL (0x00..0x1f, 0x7f).
constexpr bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// The text with every control character shown as '?', one for one, so a
// name keeps its width in a fixed column: the C0 controls, DEL, the C1
// controls (U+0080..U+009F) whether written in UTF-8 or as single bytes
// 0x80..0x9f (which a terminal in an 8-bit mode reads as controls, 0x9b
// as CSI). Every other byte stays as it is, UTF-8 or not.
std::string shown_text(std::string_view text);

// The text between double quotes with escapes, for a message that names a
// value given by the user: \" and \\ for the quote and the backslash, \n \r
// \t for those, \xNN for any other control byte (C0, DEL, 0x80..0x9f), so
// the value is seen whole on one line and exactly as it was given.
std::string quoted_text(std::string_view text);

}  // namespace vistrak
