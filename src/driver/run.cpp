#include "driver/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock/clock.h"
#include "console/console.h"
#include "console/terminal.h"
#include "elements/elements.h"
#include "orbit/orbit.h"
#include "records/records.h"

namespace vistrak {
namespace {

constexpr const char* usage_line = "usage: vistrak [passes | -h | --help | --version]\n";

constexpr const char* help_text =
    "usage: vistrak [passes | -h | --help | --version]\n"
    "\n"
    "Predicts where the satellites of vistrak.dat (read from the current\n"
    "folder) stand in the sky of its station, one table row per satellite\n"
    "per pass, starting in realtime mode.\n"
    "\n"
    "  passes       number of passes to run, then end; 0 only loads and\n"
    "               checks vistrak.dat. No argument, a negative count or\n"
    "               two or more arguments: run until the menu's quit.\n"
    "  -h, --help   show this help and end\n"
    "  --version    show the version and end\n"
    "\n"
    "Any key pressed during a run (standard input a terminal) opens the\n"
    "settings menu; so does the answer M at the page prompt.\n"
    "VISTRAK_CLOCK=\"YYYY-MM-DD HH:MM:SS\" stands in for the computer's\n"
    "local clock.\n";

// errno of the first failed write to streams.out that the run loop saw.
int output_errno = 0;

bool output_failed() {
    if (!std::ferror(streams.out)) return false;
    if (output_errno == 0) output_errno = errno != 0 ? errno : EIO;
    return true;
}

// The one way out of vistrak_main: terminal mode back, element file
// closed, streams.out flushed and checked. A failed write turns a normal
// end into exit_output; a failure of the file or the command line keeps
// its own status.
int finish(int status, std::FILE* element_file) {
    terminal_restore();
    if (element_file != nullptr) std::fclose(element_file);
    errno = 0;
    int flushed = std::fflush(streams.out);
    int flush_errno = errno;
    if (flushed != 0 || std::ferror(streams.out)) {
        int cause = output_errno != 0 ? output_errno : flush_errno != 0 ? flush_errno : EIO;
        std::fprintf(streams.err, "vistrak: error writing standard output: %s\n",
                     std::strerror(cause));
        if (status == exit_normal) status = exit_output;
    }
    std::fflush(streams.err);
    return status;
}

// The menu, when a key is waiting.
Flow menu_on_key() { return poll_key() != 0 ? run_menu() : Flow::go_on; }

Flow report_slot(std::int16_t slot) {
    compute_pass(slot);
    return print_pass_line(slot);
}

// Passes until the count is used up, the menu quits or standard output
// fails. The choice between one satellite and all is made once per pass.
int run_passes(CommandLine line) {
    settings.realtime = 1;
    terminal_start();
    while (line.passes_left != 0) {
        if (settings.realtime == 0) advance_clock();
        Flow flow = Flow::go_on;
        if (settings.selected != 0) {
            flow = menu_on_key();
            // The menu may have chosen another satellite, or all of them:
            // then this pass prints nothing more.
            if (flow == Flow::go_on && settings.selected != 0)
                flow = report_slot(settings.selected);
        } else {
            for (std::int16_t slot = 1; slot < element_table.next_slot && flow == Flow::go_on;
                 ++slot) {
                flow = menu_on_key();
                if (flow == Flow::go_on) flow = report_slot(slot);
            }
        }
        if (flow == Flow::quit) return exit_normal;
        if (output_failed()) return exit_output;
        if (!line.endless) --line.passes_left;
    }
    return exit_normal;
}

}  // namespace

int poll_key() {
    if (!terminal_active()) return 0;
    return terminal_read_key();
}

bool leading_count(const char* text, std::int64_t& count) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    constexpr std::int64_t most = INT64_MAX;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        magnitude = magnitude > (most - digit) / 10 ? most : magnitude * 10 + digit;
    }
    count = negative ? -magnitude : magnitude;
    return true;
}

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    if (argc != 2) return line;  // endless; the arguments are not looked at
    const char* arg = argv[1];
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
        line.request = Request::help;
    } else if (std::strcmp(arg, "--version") == 0) {
        line.request = Request::version;
    } else if (!leading_count(arg, line.passes_left)) {
        line.request = Request::bad_argument;
    } else {
        line.endless = line.passes_left <= 0;
    }
    return line;
}

int vistrak_main(int argc, char** argv) {
    CommandLine line = read_command_line(argc, argv);
    switch (line.request) {
        case Request::help:
            std::fputs(help_text, streams.out);
            return finish(exit_normal, nullptr);
        case Request::version:
            std::fprintf(streams.out, "vistrak %s\n", version_text);
            return finish(exit_normal, nullptr);
        case Request::bad_argument:
            std::fprintf(streams.err,
                         "vistrak: \"%s\" is not a pass count (a whole number of passes, "
                         "such as 3)\n%s",
                         argv[1], usage_line);
            return finish(exit_usage, nullptr);
        case Request::run:
            break;
    }

    if (!take_clock_from_environment()) return finish(exit_usage, nullptr);

    // A closed pipe on standard output shows as a failed write (exit status
    // 3, terminal mode restored) rather than killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    output_errno = 0;

    // Start-up.
    std::fprintf(streams.out, "\nVistrak  version %s\n\n", version_text);
    std::FILE* element_file = read_station();
    if (element_file == nullptr) return finish(exit_element_file, nullptr);
    setup_station();
    settings.realtime = 1;
    advance_clock();
    build_sidereal_table();
    if (!read_element_sets(element_file)) return finish(exit_element_file, element_file);
    std::fputs("\n", streams.out);

    return finish(run_passes(line), element_file);
}

}  // namespace vistrak
