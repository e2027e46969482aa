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

constexpr const char* clock_variable = "VISTRAK_CLOCK";

// The reading that VISTRAK_CLOCK fixes, handed out for every clock reading.
LocalReading fixed_reading;
LocalReading read_fixed_clock() { return fixed_reading; }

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

bool all_digits(const char* text, int count) {
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

int digits_value(const char* text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

int days_in_month(int year, int month) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month];
}

}  // namespace

int poll_key() {
    if (!terminal_active()) return 0;
    return terminal_read_key();
}

bool read_clock_text(const char* text, LocalReading& reading) {
    // YYYY-MM-DD HH:MM:SS
    if (std::strlen(text) != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return false;
    if (!all_digits(text, 4) || !all_digits(text + 5, 2) || !all_digits(text + 8, 2) ||
        !all_digits(text + 11, 2) || !all_digits(text + 14, 2) || !all_digits(text + 17, 2))
        return false;
    LocalReading r;
    r.year = digits_value(text, 4);
    r.month = digits_value(text + 5, 2);
    r.day = digits_value(text + 8, 2);
    r.hour = digits_value(text + 11, 2);
    r.minute = digits_value(text + 14, 2);
    r.second = digits_value(text + 17, 2);
    if (r.year < 1900 || r.month < 1 || r.month > 12) return false;
    if (r.day < 1 || r.day > days_in_month(r.year, r.month)) return false;
    if (r.hour > 23 || r.minute > 59 || r.second > 59) return false;
    reading = r;
    return true;
}

int vistrak_main(int argc, char** argv) {
    CommandLine line = read_command_line(argc, argv);
    switch (line.request) {
        case Request::help:
            std::fputs(help_text().c_str(), streams.out);
            return finish(exit_normal, nullptr);
        case Request::version:
            std::fprintf(streams.out, "vistrak %s\n", version_text);
            return finish(exit_normal, nullptr);
        case Request::bad_argument:
            std::fprintf(streams.err, "vistrak: %s\n%sSee vistrak --help for every option.\n",
                         line.problem.c_str(), usage_text());
            return finish(exit_usage, nullptr);
        case Request::run:
            break;
    }
    // Features whose options are read but whose work is still to come.
    const char* missing = line.options.passes                      ? "--passes"
                          : line.options.model == OrbitModel::sgp4 ? "--model sgp4"
                                                                   : nullptr;
    if (missing != nullptr) {
        std::fprintf(streams.err, "vistrak: %s is not built yet\n", missing);
        return finish(exit_usage, nullptr);
    }

    if (const char* fixed = std::getenv(clock_variable)) {
        if (!read_clock_text(fixed, fixed_reading)) {
            std::fprintf(streams.err,
                         "vistrak: %s=\"%s\" is not a local date and time; expected "
                         "YYYY-MM-DD HH:MM:SS, such as 1988-02-01 12:00:00\n",
                         clock_variable, fixed);
            return finish(exit_usage, nullptr);
        }
        local_clock_source = read_fixed_clock;
    }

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
