// Program entry, start-up and the run loop.
#pragma once

#include <cstdint>

#include "clock/clock.h"
#include "driver/options.h"

namespace vistrak {

// Exit statuses of vistrak; only vistrak_main hands them out.
inline constexpr int exit_normal = 0;        // counted run done, quit, end of input
inline constexpr int exit_element_file = 1;  // vistrak.dat missing or refused
inline constexpr int exit_usage = 2;         // bad argument or bad VISTRAK_CLOCK
inline constexpr int exit_output = 3;        // writing standard output failed

inline constexpr const char* version_text = "1.0";

// Makes sure descriptors 0, 1 and 2 are open before anything else is:
// each one that is closed is opened on /dev/null, in the direction that
// makes its use fail (standard input for writing, the output streams for
// reading), so that vistrak.dat can never become standard input and a
// closed standard output still reports its write error ("Bad file
// descriptor"). Called first thing by main().
void open_standard_descriptors();

// The whole program: command line, start-up, run loop. Returns the exit
// status; nothing else decides it. The terminal's mode is put back and
// streams.out flushed on every way out.
int vistrak_main(int argc, char** argv);

// Puts every piece of program-wide state back to its start, as a fresh
// process has it: the records and computed constants (reset_records), the
// clock source, fixed reading and month table (reset_clock_state), the
// console's paging, menu answer and terminal mode (reset_console), the
// element reader's open file (reset_element_reader) and the output error
// that the run loop saw. Every test harness and fuzz target calls it
// before and after each case.
void reset_program();

// 0 when no key is waiting, when streams.in is not a terminal (nothing is
// consumed then) or when the key's code is 0. Otherwise reads one key
// without echo (the several codes of an arrow key as one key) and returns
// its code. Never waits.
int poll_key();

}  // namespace vistrak
