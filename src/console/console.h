// The console: pass report and paging, settings menu, element listing.
#pragma once

#include <cstdint>

#include "driver/records.h"

namespace vistrak {

// What the caller does after a report row or a menu visit.
enum class Flow {
    go_on,  // carry on with the run
    quit,   // the program ends with status 0; the closing text is written
};

// Report state: rows the current page still takes, and the day of month
// at which the page was opened. Both start at 0.
extern std::int16_t lines_left;
extern std::int16_t header_day;

// Prints PassResult for the slot as one table row, opening a page (and in
// paged output asking the page prompt first) when one is due.
Flow print_pass_line(std::int16_t slot);

// The settings menu, on streams.err with answers from streams.in.
Flow run_menu();

// The stored elements of one slot, one labelled value a line, on streams.out.
void print_element_set(std::int16_t slot);

}  // namespace vistrak
