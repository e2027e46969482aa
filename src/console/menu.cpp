#include <cstdio>
#include <cstring>

#include "clock/calendar.h"
#include "clock/clock.h"
#include "console/console.h"
#include "console/dialogue.h"

namespace vistrak {
namespace {

constexpr std::int16_t first_month = 1;
constexpr std::int16_t last_month = 12;

constexpr std::int16_t last_hour = 23;
constexpr std::int16_t last_minute = 59;

// Typed years of one or two digits follow the two-line element sets'
// convention: up to this one they are 20yy, above it 19yy.
constexpr std::int16_t last_two_digit_year_of_2000s = 56;
constexpr int twenty_first_century = 2000;

constexpr const char* month_refused = "Months run from 1 to 12.\n";
constexpr const char* hour_refused = "Hours run from 0 to 23.\n";
constexpr const char* minute_refused = "Minutes run from 0 to 59.\n";
constexpr const char* step_refused = "Steps run from -32768 to 32767 minutes.\n";

// Whether the text starts, after white space, with a number: an optional
// sign and a digit.
bool starts_with_number(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        ++text;
    if (*text == '+' || *text == '-') ++text;
    return *text >= '0' && *text <= '9';
}

// One answer buffer for every question of the menu.
char answer[menu_answer_chars];

bool read_menu_answer() { return read_answer(answer, menu_answer_chars); }

// Status text of a setting (its state now) and menu line text (the state
// its command switches to).
const char* mode_status() { return settings.realtime != 0 ? "realtime" : "prediction"; }
const char* mode_switch() { return settings.realtime != 0 ? "prediction" : "realtime"; }
const char* print_status() {
    return settings.only_in_view != 0 ? "when in view" : "all calculations";
}
const char* print_switch() {
    return settings.only_in_view != 0 ? "all calculations" : "when in view";
}
const char* output_status() { return settings.paged != 0 ? "paged" : "continuous"; }
const char* output_switch() { return settings.paged != 0 ? "continuous" : "paged"; }
const char* select_switch() {
    return settings.selected != 0 ? "all satelites" : "satelite of interest";
}
const char* select_status() {
    if (settings.selected == 0) return "all satelites";
    if (settings.selected < 0 || settings.selected > max_sets) return "";
    return element_table.sets[settings.selected].name;
}

bool loaded_slot_or_all(std::int16_t slot) { return slot >= 0 && slot < element_table.next_slot; }

void show_screen() {
    say("\n\n\t\t\t Current selections:\n");
    say("\nMode is...%-16s  Print...%-16s  Select..%-16s\n", mode_status(), print_status(),
        select_status());
    say("Output is.%-16s\n", output_status());
    say("\n\n\t\t\tVistrak menu -\n\n");
    say("\t\t1   - Mode to %s\n", mode_switch());
    say("\t\t2   - Print %s\n", print_switch());
    say("\t\t3   - Select %s\n", select_switch());
    say("\t\t4   - Print current element data for satelites\n");
    say("\t\t5   - Change output mode to %s\n", output_switch());
    say("\n\t\t0 - Quit.\n\n");
    say("Enter number for desired function ([ENTER] to continue) : ");
}

void show_satellite_list() {
    say("\t\t 0 = All the following\n");
    for (int slot = 1; slot < element_table.next_slot; ++slot)
        say("\t\t%2d = %s\n", slot, element_table.sets[slot].name);
}

// Digits of the year in a date answer that converted all three fields:
// the number after the second "/", at most four characters with its sign.
// 0 for a signed year, which keeps the year - 1900 reading.
int typed_year_digits(const char* text) {
    const char* p = std::strchr(text, '/');
    if (p != nullptr) p = std::strchr(p + 1, '/');
    if (p == nullptr) return 0;
    ++p;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    int digits = 0;
    while (digits < 4 && p[digits] >= '0' && p[digits] <= '9') ++digits;
    return digits;
}

// Start day, month and year. The answer is scanned into copies so that a
// month outside 1..12, or a day outside its month, is refused whole and the
// question asked again; a day of 0 typed alone is kept. A year of one or
// two digits is 1957..2056; any other year below 1900 counts as
// year - 1900, whatever the answer was.
bool ask_start_date() {
    for (;;) {
        say("\n\n\nEnter start day, month & year [ENTER = %02d/%02d/%02d ] (dd/mm/yy) : ",
            sim_clock.day, sim_clock.month, sim_clock.year - century_base);
        if (!read_menu_answer()) return false;
        std::int16_t day = sim_clock.day, month = sim_clock.month, year = sim_clock.year;
        int converted =
            answer[0] != '\0' ? scan_int16(answer, "%d/%d/%4d", {&day, &month, &year}) : 0;
        if (converted >= 2 && (month < first_month || month > last_month)) {
            say("%s", month_refused);
            continue;
        }
        const int digits = converted >= 3 ? typed_year_digits(answer) : 0;
        if (digits >= 1 && digits <= 2) {
            const int base =
                year <= last_two_digit_year_of_2000s ? twenty_first_century : century_base;
            year = static_cast<std::int16_t>(year + base);
        } else if (year < century_base) {
            year = static_cast<std::int16_t>(year + century_base);
        }
        const bool lone_zero_day = converted == 1 && day == 0;
        if (converted >= 1 && !lone_zero_day && month >= first_month && month <= last_month) {
            const int last_day = days_in_month(year, month, LeapRule::every_fourth_year);
            if (day < 1 || day > last_day) {
                say("Days of %s %d run from 1 to %d.\n", month_name[month], year, last_day);
                continue;
            }
        }
        sim_clock.day = day;
        sim_clock.month = month;
        sim_clock.year = year;
        return true;
    }
}

// Start hour and minute, scanned into copies: an hour outside 0..23 or a
// minute outside 0..59 is refused whole and the question asked again.
bool ask_start_time() {
    for (;;) {
        say("\nEnter start hour & minute      [ENTER = %02d:%02d ]      (hh:mm) : ", sim_clock.hour,
            sim_clock.minute);
        sim_clock.second = 0;
        if (!read_menu_answer()) return false;
        std::int16_t hour = sim_clock.hour, minute = sim_clock.minute;
        int converted = answer[0] != '\0' ? scan_int16(answer, "%d:%d", {&hour, &minute}) : 0;
        if (converted >= 1 && (hour < 0 || hour > last_hour)) {
            say("%s", hour_refused);
            continue;
        }
        if (converted >= 2 && (minute < 0 || minute > last_minute)) {
            say("%s", minute_refused);
            continue;
        }
        sim_clock.hour = hour;
        sim_clock.minute = minute;
        return true;
    }
}

// Prediction mode: start date, start time (seconds 0) and step, each kept
// as shown in its brackets when the answer converts nothing. The clock is
// left as typed; the run loop's next step carries it into range.
bool ask_prediction_start() {
    if (!ask_start_date()) return false;
    if (!ask_start_time()) return false;

    // A number beyond the step's 16 bits is refused and asked again; an
    // answer that holds no number keeps the step.
    for (;;) {
        say("\nEnter number of minutes to increment  [ENTER = %3d ]         : ",
            settings.step_minutes);
        if (!read_menu_answer()) return false;
        if (answer[0] == '\0' || scan_int16(answer, "%d", {&settings.step_minutes}) == 1 ||
            !starts_with_number(answer))
            return true;
        say("%s", step_refused);
    }
}

bool switch_mode() {
    settings.realtime = settings.realtime == 0 ? 1 : 0;
    if (settings.realtime != 0) {
        say("\n\nRunning in realtime . . .\n");
        advance_clock();
        return true;
    }
    return ask_prediction_start();
}

void switch_print_filter() {
    settings.only_in_view = settings.only_in_view == 0 ? 1 : 0;
    if (settings.only_in_view != 0)
        say("\n\nWill show data for satelites only when in view . . .\n");
    else
        say("\n\nWill show all calculated data.\n");
}

// One satellite of interest, or back to all. An out-of-range number stays
// in settings.selected, shown in the brackets, until one in range is typed.
bool choose_satellite() {
    if (settings.selected != 0) {
        settings.selected = 0;
        say("\n\nShow data for all satelites.\n");
        return true;
    }
    say("\n\nSelect from the following list :\n\n");
    do {
        show_satellite_list();
        say("\n\n\t\tSelect satelite by number [ENTER = %d] : ", settings.selected);
        if (!read_menu_answer()) return false;
        if (answer[0] != '\0') scan_int16(answer, "%d", {&settings.selected});
    } while (!loaded_slot_or_all(settings.selected));
    return true;
}

// Lists one chosen element set, or all of them for 0 or no number.
bool list_element_sets() {
    say("\n\nSelect from the following list to display current element data:\n\n");
    std::int16_t choice = 0;
    do {
        show_satellite_list();
        say("\n\n\t\tSelect satelite by number [ENTER = %d] : ", 0);
        choice = 0;
        if (!read_menu_answer()) return false;
        if (answer[0] != '\0') scan_int16(answer, "%d", {&choice});
    } while (!loaded_slot_or_all(choice));

    if (choice == 0) {
        for (std::int16_t slot = 1; slot < element_table.next_slot; ++slot) print_element_set(slot);
    } else {
        print_element_set(choice);
    }
    say("\n\n\tHit [ENTER] to continue : ");
    return read_menu_answer();
}

void switch_output_mode() {
    settings.paged = settings.paged == 0 ? 1 : 0;
    if (settings.paged != 0)
        say("\n\nOutput mode changed to paged output\n");
    else
        say("\n\nOutput mode changed to continuous output\n");
}

}  // namespace

void clear_menu_answer() { answer[0] = '\0'; }

Flow run_menu() {
    for (;;) {
        show_screen();
        if (!read_menu_answer()) return end_session();
        bool answered = true;  // false: input ended inside a command
        switch (answer[0]) {
            case '0':
                return end_session();
            case '1':
                answered = switch_mode();
                break;
            case '2':
                switch_print_filter();
                break;
            case '3':
                answered = choose_satellite();
                break;
            case '4':
                answered = list_element_sets();
                break;
            case '5':
                switch_output_mode();
                break;
            default:
                if (settings.only_in_view != 0)
                    say("\nNOTE: There will be NOTHING displayed when none are in view!\n");
                say("\n\n");
                return Flow::go_on;
        }
        if (!answered) return end_session();
    }
}

}  // namespace vistrak
