// Program entry, start-up and the run loop.
#pragma once

#include <cstdint>

#include "clock/clock.h"

namespace vistrak {

// Exit statuses of vistrak; only vistrak_main hands them out.
inline constexpr int exit_normal = 0;        // counted run done, quit, end of input
inline constexpr int exit_element_file = 1;  // vistrak.dat missing or refused
inline constexpr int exit_usage = 2;         // bad argument or bad VISTRAK_CLOCK
inline constexpr int exit_output = 3;        // writing standard output failed

inline constexpr const char* version_text = "1.0";

// The whole program: command line, start-up, run loop. Returns the exit
// status; nothing else decides it. The terminal's mode is put back and
// streams.out flushed on every way out.
int vistrak_main(int argc, char** argv);

// 0 when no key is waiting, when streams.in is not a terminal (nothing is
// consumed then) or when the key's code is 0. Otherwise reads one key
// without echo (the several codes of an arrow key as one key) and returns
// its code. Never waits.
int poll_key();

// What the command line asks for.
enum class Request {
    run,           // start-up, then passes_left passes (endless: until quit)
    help,          // usage on streams.out, status 0, nothing read
    version,       // "vistrak 1.0" on streams.out, status 0, nothing read
    bad_argument,  // one argument without a leading number: status 2
};

struct CommandLine {
    Request request = Request::run;
    std::int64_t passes_left = 1;  // passes still to run; the loop runs while != 0
    bool endless = true;           // true: passes_left is never decremented
};

// The leading decimal integer of text: blanks and tabs skipped, an optional
// sign, then digits up to the first non-digit. Magnitudes beyond 64 bits
// saturate. Returns false (count untouched) when no digit follows.
bool leading_count(const char* text, std::int64_t& count);

// No argument or two and more: endless. One argument: -h, --help, --version,
// or a pass count by leading_count(); a count of 0 runs no pass, a negative
// count is endless.
CommandLine read_command_line(int argc, char** argv);

}  // namespace vistrak
