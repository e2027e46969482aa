/*
 * Prints the pass table one row per call and opens a new page after twenty rows or when
 * clock_day() changes. print_pass_line filters the row, counts it, prompts in paged mode, then
 * prints a header if due and the row itself. The count and the header's day live in one PageState,
 * which reset_console clears together with the menu's answer and the terminal. The returned Flow
 * tells the caller to go on or quit, and comes from run_menu when the prompt is answered with M.
 */
#include <cerrno>
#include <cstdio>

#include "clock/clock.h"
#include "console/console.h"
#include "console/dialogue.h"
#include "console/table_text.h"
#include "terminal/terminal.h"

namespace vistrak {

namespace {

PageState page;

}  // namespace

PageState& page_state() { return page; }

void reset_console() {
    page = PageState{};
    clear_menu_answer();
    terminal_restore();
}

namespace {

// Rows a page takes after the one printed with its header (20 in all).
constexpr std::int16_t rows_after_header = 19;

constexpr const char* page_prompt = "\n-- [ENTER] to continue, M for menu -- ";

// Upper to lower case for A to Z only, whatever the locale.
char fold_case(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void print_header() {
    char text[table_text_chars];
    const std::size_t length = format_header(station.id, station.latitude, station.longitude,
                                             station.height_m, date_text(), text);
    std::fwrite(text, 1, length, streams.out);
}

// Reads the shared pass_result, so that must already hold the result for this slot.
void print_row(std::int16_t slot) {
    const ElementSet& set = element_table.sets[slot];
    write_row(
        streams.out,
        RowFields{set.name, pass_result.azimuth, pass_result.elevation, pass_result.range_km,
                  pass_result.radius_km - earth_radius_km, pass_result.sub_lat, pass_result.sub_lon,
                  pass_result.orbit_number, pass_result.phase, set.beacon, time_text()});
}

}  // namespace

Flow print_pass_line(std::int16_t slot) {
    // Filtered rows return before the count, so they use up no page space. An elevation of exactly
    // 0 is still printed.
    if (settings.only_in_view != 0 && pass_result.elevation < 0.0) return Flow::go_on;

    // After a header the count is 19: the next 19 rows find 19 down to 1 here, and the one after
    // finds 0 and starts a page.
    const std::int16_t rows_before = page.lines_left;
    page.lines_left = static_cast<std::int16_t>(rows_before - 1);

    if (rows_before <= 0 || clock_day() != page.header_day) {
        page.header_day = clock_day();
        page.lines_left = rows_after_header;
        if (settings.paged != 0) {
            // No prompt for a table whose reader has closed the pipe.
            flush_out();
            if (streams.out_errno == EPIPE) return Flow::quit;
            say("%s", page_prompt);
            char answer[page_answer_chars];
            if (!read_answer(answer, page_answer_chars)) return end_session();
            if (fold_case(answer[0]) == 'm') return run_menu();
        }
        print_header();
    }
    print_row(slot);
    return Flow::go_on;
}

}  // namespace vistrak
