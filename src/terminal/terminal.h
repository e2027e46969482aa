// The keyboard of an interactive console. While streams.in is a terminal
// the run keeps it in key mode (non-canonical, no echo) so that a single key
// press can be seen without waiting for Enter; every line answer switches
// it back to line mode (canonical, echo) for the read. The mode found at
// start is put back on every way out: normal exit, quit, a failure, and
// SIGINT, SIGTERM and SIGHUP. Ctrl-Z (SIGTSTP) also leaves the shell a sane
// terminal, and key mode comes back when the program is continued.
//
// A loop that has hardware to leave safe (the live view's rotator) takes
// SIGINT, SIGTERM and SIGHUP itself instead (CaughtSignals): they then only
// wake its poll(), and it ends by its own path, the terminal put back there.
#pragma once

namespace vistrak {

// Puts a terminal on streams.in into key mode and installs the signal
// handlers. Returns false (and changes nothing) when streams.in is not a
// terminal or its mode cannot be read.
bool terminal_start();

// Puts back the mode found by terminal_start(); safe to call any number of
// times, and a no-op when terminal_start() did nothing.
void terminal_restore();

// True between a successful terminal_start() and terminal_restore().
bool terminal_active();

// Line mode for one answer, and key mode again after it. No-ops when the
// terminal is not active.
void terminal_line_mode();
void terminal_key_mode();

// 0 when the terminal is not active or no key is waiting (never blocks,
// never consumes line input from a file or pipe). Otherwise reads one key:
// the bytes of one escape sequence (an arrow key) or of one UTF-8
// character are read together, and the first byte's code is returned.
int terminal_read_key();

// Waits at most timeout_ms for a key. With the terminal active: true as
// soon as a key is waiting (it is left for terminal_read_key()), false at
// the timeout or when a signal ends the wait early. Without it: sleeps
// the time and returns false. Either way no processor time is spent
// waiting (poll and nanosleep, never a spin).
bool terminal_wait_for_key(int timeout_ms);

// While one of these lives, SIGINT, SIGTERM and SIGHUP end nothing by
// themselves: the first one caught is kept, and a byte on a pipe makes
// fd() readable for the caller's poll(). terminal_start() leaves them to
// it. At most one lives at a time; its end puts back the handlers found.
class CaughtSignals {
  public:
    CaughtSignals();
    ~CaughtSignals();
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;

    // Readable once a signal has come; -1 when no pipe could be made (the
    // signals then keep their handlers).
    int fd() const;
    // The first signal caught, 0 while none.
    int caught() const;
};

// The terminal's size on the descriptor: columns and rows, false when it is
// not a terminal or does not say.
bool terminal_size(int fd, int& columns, int& rows);

// True once SIGWINCH has come since the last call (a resized terminal);
// the handler is installed by the first call.
bool terminal_resized();

}  // namespace vistrak
