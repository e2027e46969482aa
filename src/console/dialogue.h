// Helpers shared by the report and the menu (not part of the console's
// interface).
#pragma once

#include "console/console.h"

namespace vistrak {

// Writes the closing text and returns Flow::quit: the end of a session from
// menu command 0 or from the end of standard input.
Flow end_session();

// Empties the menu's one answer buffer (reset_console).
void clear_menu_answer();

}  // namespace vistrak
