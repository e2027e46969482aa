// The console: pass report and paging, settings menu, element listing.
//
// Prompts, the menu and messages go to streams.err; the table and the
// element listing go to streams.out; every answer is one line of streams.in.
// streams.out is flushed before anything is written to streams.err and
// before every read, so that a table redirected together with the dialogue
// keeps its order.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "records/records.h"

namespace vistrak {

// What the caller does after a report row or a menu visit.
enum class Flow {
    go_on,  // carry on with the run
    quit,   // the program ends with status 0; the closing text is written
};

// The page the report is on: the rows it still takes, and the day of month
// at which it was opened. Both start at 0.
struct PageState {
    std::int16_t lines_left = 0;
    std::int16_t header_day = 0;
};

// The report's one page record (kept in report.cpp).
PageState& page_state();

// Puts the console's own state back to its start: the page record 0,  the menu's answer buffer
// empty, the terminal's mode as it was found (terminal_restore).
void reset_console();

// Line buffers of the answers, terminator included: the page prompt reads
// at most 79 characters of a line, the menu at most 84; the rest of a
// longer line is read as the next answer.
inline constexpr int page_answer_chars = 80;
inline constexpr int menu_answer_chars = 85;

// Written to streams.err when the program ends from the console (menu
// command 0, or the end of standard input at any question).
inline constexpr const char* closing_text = "\n\nVisTrak: done.\n\n";

// print_pass_line
//   Given:    slot      1 .. element_table.next_slot - 1
//             pass_result (the slot's latest compute_pass), the slot's name
//             and beacon, station, settings.paged and only_in_view,
//             sim_clock (day, date and time texts)
//   Returned: (value)   Flow::quit after the closing text when the menu
//                       quits or the page prompt meets the end of input
//             one table row on streams.out, a page header before it when a
//             page is due (lines_left at 0 or below, or a new clock day);
//             lines_left and header_day updated
//   Notes:    in paged output the page prompt on streams.err comes first
//             and one line of streams.in is read; an answer beginning with
//             M or m opens run_menu() instead, and no row is printed, so
//             that the menu may rewrite settings and the clock.
//             With only_in_view set a row below the horizon is not printed.
Flow print_pass_line(std::int16_t slot);

// run_menu
//   Given:    settings, sim_clock, element_table (names for the choice of
//             a satellite); answer lines from streams.in
//   Returned: (value)   Flow::go_on when the user leaves the menu,
//                       Flow::quit after the closing text (command 0, or
//                       the end of standard input at any question)
//             settings (realtime, only_in_view, selected, paged,
//             step_minutes) as the commands switch them; sim_clock: the
//             typed start date and time with second 0 when switching to
//             prediction, a fresh reading (advance_clock) when switching
//             to realtime; the element listing on streams.out (command 4)
//   Notes:    the screen, questions and confirmations go to streams.err.
Flow run_menu();

// print_element_set
//   Given:    slot      1 .. element_table.next_slot - 1 (the caller's
//                       guarantee)
//   Returned: the stored elements of the slot, one labelled value a line,
//             on streams.out; nothing else is written
void print_element_set(std::int16_t slot);

// One answer line: flushes streams.out and streams.err, puts the terminal
// in line mode, reads with fgets semantics into buffer (at most size - 1
// characters, the newline kept when it fits), and puts the terminal back in
// key mode. A last line without a newline is an answer. Returns false, with
// buffer[0] = '\0', at the end of input or on a read error.
bool read_answer(char* buffer, int size);

// Scans text by format like sscanf with "%d" and "%Nd" conversions into
// 16-bit fields: white space is skipped before a number, an optional sign
// and decimal digits follow (a width N counts the sign too), a literal
// character must match the next one of the text, and white space in the
// format matches any run of white space. A number outside -32768..32767
// counts as not converted. The fields are filled from the left up to the
// first one that fails; it and those after it keep their values. Returns
// the number of fields converted (0, never EOF, when nothing converts).
int scan_int16(const char* text, const char* format, std::initializer_list<std::int16_t*> fields);

}  // namespace vistrak
