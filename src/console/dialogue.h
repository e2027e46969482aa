// Helpers shared by the report and the menu (not part of the console's
// interface).
#pragma once

#include "console/console.h"

namespace vistrak {

// printf to streams.err, after flushing streams.out so that the table and
// the dialogue keep their order when both land in one file.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the closing text and returns Flow::quit: the end of a session from
// menu command 0 or from the end of standard input.
Flow end_session();

}  // namespace vistrak
