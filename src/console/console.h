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

// Report state: rows the current page still takes, and the day of month
// at which the page was opened. Both start at 0.
extern std::int16_t lines_left;
extern std::int16_t header_day;

// Line buffers of the answers, terminator included: the page prompt reads
// at most 79 characters of a line, the menu at most 84; the rest of a
// longer line is read as the next answer.
inline constexpr int page_answer_chars = 80;
inline constexpr int menu_answer_chars = 85;

// Written to streams.err when the program ends from the console (menu
// command 0, or the end of standard input at any question).
inline constexpr const char* closing_text = "\n\nVisTrak: done.\n\n";

// Prints PassResult for the slot as one table row, opening a page (and in
// paged output asking the page prompt first) when one is due. An answer
// beginning with M or m opens the menu instead, and nothing is printed.
// Returns Flow::quit after the closing text when the menu quits or the
// prompt meets the end of standard input.
Flow print_pass_line(std::int16_t slot);

// The settings menu, on streams.err with answers from streams.in. Returns
// Flow::go_on when the user leaves it, Flow::quit after the closing text
// (command 0, or the end of standard input at any of its questions).
Flow run_menu();

// The stored elements of one slot, one labelled value a line, on streams.out.
// slot is 1 to element_table.next_slot - 1 (the caller's guarantee).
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
