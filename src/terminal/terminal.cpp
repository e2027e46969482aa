#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "records/records.h"

namespace vistrak {
namespace {

// Shared with the signal handlers: only plain values and async-signal-safe
// calls (tcsetattr, signal, raise) are used there.
volatile std::sig_atomic_t active = 0;    // terminal_start() succeeded
volatile std::sig_atomic_t key_mode = 0;  // currently in key mode
int terminal_fd = -1;
struct termios saved_mode;  // as found at start
struct termios raw_mode;    // key mode

// Milliseconds to wait for the rest of a key that sends several bytes.
constexpr int sequence_gap_ms = 30;

const int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP};

// CaughtSignals: the pipe's two ends, the first signal caught, and the
// handlers it replaced.
volatile std::sig_atomic_t caught_signal = 0;
volatile std::sig_atomic_t catching = 0;
int caught_pipe[2] = {-1, -1};
struct sigaction replaced[3];

volatile std::sig_atomic_t resized = 0;
bool resize_handled = false;

void on_caught_signal(int sig) {
    const int saved = errno;
    if (caught_signal == 0) caught_signal = sig;
    const char byte = 1;
    if (caught_pipe[1] >= 0) (void)!write(caught_pipe[1], &byte, 1);
    errno = saved;
}

void on_resize(int) { resized = 1; }

void set_mode(const struct termios& mode) {
    while (tcsetattr(terminal_fd, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

// SIGINT, SIGTERM, SIGHUP and SIGTSTP: the mode found at start back, then
// the signal's own default action, which ends the program or (SIGTSTP)
// stops it here until SIGCONT.
void on_leaving_signal(int sig) {
    if (active) tcsetattr(terminal_fd, TCSANOW, &saved_mode);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_continue(int) {
    std::signal(SIGTSTP, on_leaving_signal);
    if (active && key_mode) tcsetattr(terminal_fd, TCSANOW, &raw_mode);
}

// One more byte of the same key, if it arrives within the gap.
bool next_byte(unsigned char& byte) {
    struct pollfd p = {terminal_fd, POLLIN, 0};
    if (poll(&p, 1, sequence_gap_ms) <= 0 || !(p.revents & POLLIN)) return false;
    return read(terminal_fd, &byte, 1) == 1;
}

}  // namespace

bool terminal_start() {
    if (active) return true;
    int fd = fileno(streams.in);
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &saved_mode) != 0) return false;
    terminal_fd = fd;
    raw_mode = saved_mode;
    raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    if (!catching)
        for (int sig : fatal_signals) std::signal(sig, on_leaving_signal);
    std::signal(SIGTSTP, on_leaving_signal);
    std::signal(SIGCONT, on_continue);
    active = 1;
    terminal_key_mode();
    return true;
}

void terminal_restore() {
    if (!active) return;
    set_mode(saved_mode);
    key_mode = 0;
    active = 0;
    if (!catching)
        for (int sig : fatal_signals) std::signal(sig, SIG_DFL);
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGCONT, SIG_DFL);
}

bool terminal_active() { return active != 0; }

void terminal_line_mode() {
    if (!active || !key_mode) return;
    struct termios line = saved_mode;
    line.c_lflag |= static_cast<tcflag_t>(ICANON | ECHO);
    key_mode = 0;
    set_mode(line);
}

void terminal_key_mode() {
    if (!active || key_mode) return;
    key_mode = 1;
    set_mode(raw_mode);
}

bool terminal_wait_for_key(int timeout_ms) {
    if (timeout_ms <= 0) return false;
    if (active) {
        struct pollfd p = {terminal_fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        if (ready > 0 && (p.revents & POLLIN)) return true;
        if (ready <= 0) return false;  // the timeout, or a signal
        // A hung-up or failed terminal is "ready" at once without a key:
        // sleep instead, so that the wait stays a wait.
    }
    struct timespec pause = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
    return false;
}

int terminal_read_key() {
    if (!active) return 0;
    struct pollfd p = {terminal_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return 0;
    unsigned char first = 0;
    if (read(terminal_fd, &first, 1) != 1) return 0;
    unsigned char byte = 0;
    if (first == 0x1b) {
        // ESC [ ... final, or ESC O final: an arrow or function key.
        if (!next_byte(byte)) return first;
        if (byte == '[') {
            while (next_byte(byte) && !(byte >= 0x40 && byte <= 0x7e)) {
            }
        } else if (byte == 'O') {
            next_byte(byte);
        }
    } else if (first >= 0xc0 && first < 0xf8) {
        int more = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : 1;
        while (more-- > 0 && next_byte(byte)) {
        }
    }
    return first;
}

CaughtSignals::CaughtSignals() {
    caught_signal = 0;
    if (pipe(caught_pipe) != 0) {
        caught_pipe[0] = caught_pipe[1] = -1;
        return;
    }
    for (int end : caught_pipe) {
        fcntl(end, F_SETFD, FD_CLOEXEC);
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction catcher {};
    catcher.sa_handler = on_caught_signal;
    sigemptyset(&catcher.sa_mask);
    for (std::size_t i = 0; i < 3; ++i) sigaction(fatal_signals[i], &catcher, &replaced[i]);
    catching = 1;
}

CaughtSignals::~CaughtSignals() {
    if (caught_pipe[0] < 0) return;
    for (std::size_t i = 0; i < 3; ++i) {
        // The terminal's own handler when its key mode is still on.
        struct sigaction back = replaced[i];
        if (active) {
            back = {};
            back.sa_handler = on_leaving_signal;
        }
        sigaction(fatal_signals[i], &back, nullptr);
    }
    catching = 0;
    for (int& end : caught_pipe) {
        close(end);
        end = -1;
    }
}

int CaughtSignals::fd() const { return caught_pipe[0]; }

int CaughtSignals::caught() const { return caught_signal; }

bool terminal_size(int fd, int& columns, int& rows) {
    struct winsize size {};
    if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

bool terminal_resized() {
    if (!resize_handled) {
        resize_handled = true;
        struct sigaction on {};
        on.sa_handler = on_resize;
        sigemptyset(&on.sa_mask);
        on.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &on, nullptr);
    }
    const bool was = resized != 0;
    resized = 0;
    return was;
}

}  // namespace vistrak
