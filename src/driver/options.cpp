#include "driver/options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/run.h"
#include "records/closest_words.h"
#include "records/limits.h"
#include "records/shown_text.h"
#include "schedule/pass_program.h"

namespace vistrak {
namespace {

// Takes one option's value into options; false with why (the reason the
// value is refused, to follow "VALUE for --name ...").
using Taker = bool (*)(Options& options, const char* value, std::string& why);

// The mode an option goes with.
enum Belongs { anywhere, passes_only, follow_only, passes_or_follow };

struct OptionRow {
    const char* name;         // "--interval"
    const char* value;        // the value's name in the help, nullptr for a switch
    Belongs belongs;          // the mode it goes with
    Request request;          // help or version: what the switch asks for
    Taker take;               // stores the value (or sets the switch)
    const char* description;  // one line of --help
};

// A number in decimal, with its sign, point and exponent, finite, with
// nothing after it: no hexadecimal (strtod reads 0x10 as 16), no inf or
// nan, no blanks. Minus zero is zero.
bool read_number(const char* text, double& number) {
    if (*text == '\0') return false;
    if (std::strspn(text, "0123456789+-.eE") != std::strlen(text)) return false;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) return false;
    number = value + 0.0;
    return true;
}

bool number_in(const char* text, double low, double high, double& number, std::string& why,
               const char* range) {
    double value = 0.0;
    if (!read_number(text, value)) {
        why = "is not a number";
        return false;
    }
    if (value < low || value > high) {
        why = std::string("is outside ") + range;
        return false;
    }
    number = value;
    return true;
}

bool take_interval(Options& o, const char* v, std::string& why) {
    return number_in(v, 0.0, 86400.0, o.interval_s, why, "0 to 86400 seconds");
}

bool take_model(Options& o, const char* v, std::string& why) {
    if (std::strcmp(v, "secular") == 0) {
        o.model = OrbitModel::secular;
    } else if (std::strcmp(v, "sgp4") == 0) {
        o.model = OrbitModel::sgp4;
    } else {
        why = "is not a model (secular or sgp4)";
        return false;
    }
    o.model_given = true;
    return true;
}

bool take_passes(Options& o, const char*, std::string&) { return o.passes = true; }
bool take_local(Options& o, const char*, std::string&) { return o.local = true; }
bool take_json(Options& o, const char*, std::string&) { return o.json = true; }
bool take_ical(Options& o, const char*, std::string&) { return o.ical = true; }
bool take_csv(Options& o, const char*, std::string&) { return o.csv = true; }
bool take_wide(Options& o, const char*, std::string&) { return o.wide = true; }

bool take_jobs(Options& o, const char* v, std::string& why) {
    double jobs = 0.0;
    if (!number_in(v, 1.0, 65536.0, jobs, why, "1 to 65536 threads")) return false;
    if (jobs != std::floor(jobs)) {
        why = "is not a whole number of threads";
        return false;
    }
    o.jobs = static_cast<int>(jobs);
    return true;
}
bool take_nothing(Options&, const char*, std::string&) { return true; }

// The zone after a time: "Z", or "+HH:MM", "+HHMM", "+HH" (or "-"), east
// of Greenwich positive, at most 23:59 either way. Returns false for
// anything else; an empty text is no zone (zone_given false).
bool read_zone(const std::string& text, bool& zone_given, int& offset_minutes) {
    zone_given = !text.empty();
    offset_minutes = 0;
    if (text.empty() || text == "Z") return true;
    const auto digits = [&text](std::size_t at, std::size_t n) {
        if (at + n > text.size()) return false;
        for (std::size_t i = at; i < at + n; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    if ((text[0] != '+' && text[0] != '-') || !digits(1, 2)) return false;
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    int minutes = 0;
    std::size_t at = 3;
    if (at < text.size()) {
        if (text[at] == ':') ++at;
        if (!digits(at, 2) || at + 2 != text.size()) return false;
        minutes = (text[at] - '0') * 10 + (text[at + 1] - '0');
    }
    if (hours > 23 || minutes > 59) return false;
    offset_minutes = (text[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

bool take_from(Options& o, const char* v, std::string& why) {
    // "YYYY-MM-DD HH:MM[:SS]" or the ISO 8601 form "YYYY-MM-DDTHH:MM[:SS]",
    // a real date, either with a zone after it ("Z", "+01:00") or without.
    const std::string text = v;
    why =
        "is not a date and time (YYYY-MM-DD HH:MM[:SS] such as 2026-12-22 06:00, or ISO 8601 "
        "such as 2026-12-24T18:00:00Z or 2026-12-24T19:00:00+01:00)";
    if (text.size() < 16 || (text[10] != ' ' && text[10] != 'T')) return false;
    std::size_t at = 16;
    std::string seconds = ":00";
    if (text.size() >= 19 && text[16] == ':') {
        seconds = text.substr(16, 3);
        at = 19;
    }
    bool zone_given = false;
    int offset_minutes = 0;
    if (!read_zone(text.substr(at), zone_given, offset_minutes)) return false;
    DateTime reading;
    const std::string clock_text = text.substr(0, 10) + " " + text.substr(11, 5) + seconds;
    if (!read_clock_text(clock_text.c_str(), reading)) return false;
    why.clear();
    o.from_given = true;
    o.from_fields = reading;
    o.from_zone_given = zone_given;
    o.from_offset_minutes = offset_minutes;
    return true;
}

bool take_hours(Options& o, const char* v, std::string& why) {
    return number_in(v, 0.01, 720.0, o.hours, why, "0.01 to 720 hours");
}

bool take_horizon(Options& o, const char* v, std::string& why) {
    return number_in(v, -90.0, 90.0, o.horizon_deg, why, "-90 to 90 degrees");
}

bool take_min_elevation(Options& o, const char* v, std::string& why) {
    if (!number_in(v, -90.0, 90.0, o.min_elevation_deg, why, "-90 to 90 degrees")) return false;
    o.min_elevation_given = true;
    return true;
}

bool take_satellite(Options& o, const char* v, std::string& why) {
    if (*v == '\0' || std::strpbrk(v, " \t") != nullptr) {
        why = "is not a satellite number or name (one word)";
        return false;
    }
    SatelliteChoice choice;
    choice.name = v;
    // A number, signed or not, is a slot number; names begin otherwise.
    const char* magnitude = (*v == '-' || *v == '+') ? v + 1 : v;
    bool digits = *magnitude != '\0';
    for (const char* p = magnitude; *p != '\0'; ++p) digits = digits && *p >= '0' && *p <= '9';
    if (digits && magnitude != v) {
        why = "is not a satellite number (1 to " + std::to_string(limits::max_listed_sets) + ")";
        return false;
    }
    if (digits) {
        // A set's number in the file: 1 to the most that the pass list
        // reads, written without leading zeros.
        choice.slot = std::strlen(v) <= 6 && v[0] != '0' ? std::atoi(v) : 0;
        if (choice.slot < 1 || choice.slot > limits::max_listed_sets) {
            why =
                "is not a satellite number (1 to " + std::to_string(limits::max_listed_sets) + ")";
            return false;
        }
    }
    o.satellites.push_back(choice);
    return true;
}

bool take_follow(Options& o, const char* v, std::string& why) {
    if (!take_satellite(o, v, why)) return false;
    o.followed = o.satellites.back();
    o.satellites.pop_back();
    o.follow = true;
    return true;
}

bool take_speed(Options& o, const char* v, std::string& why) {
    if (!number_in(v, 0.0, 3600.0, o.speed, why, "0.01 to 3600")) return false;
    if (o.speed <= 0.0) {
        why = "is not a speed above 0";
        return false;
    }
    if (o.speed < 0.01) {
        why = "is below the least speed of 0.01";
        return false;
    }
    return true;
}

bool take_once(Options& o, const char*, std::string&) { return o.once = true; }

bool take_rotator(Options& o, const char* v, std::string& why) {
    if (!hamlib::parse_endpoint(v, 4533, o.rotator, why)) return false;
    return o.rotator_given = true;
}

bool take_rotator_step(Options& o, const char* v, std::string& why) {
    return number_in(v, 0.0, 90.0, o.rotator_pacing.step_deg, why, "0 to 90 degrees");
}

bool take_rotator_period(Options& o, const char* v, std::string& why) {
    if (!number_in(v, 0.0, 3600.0, o.rotator_pacing.period_s, why, "0 to 3600 seconds"))
        return false;
    if (o.rotator_pacing.period_s < 1.0) {
        why = "is below the least period of 1 second";
        return false;
    }
    return true;
}

bool take_lead(Options& o, const char* v, std::string& why) {
    return number_in(v, 0.0, 3600.0, o.rotator_pacing.lead_s, why, "0 to 3600 seconds");
}

bool take_park(Options& o, const char* v, std::string& why) {
    const char* comma = std::strchr(v, ',');
    double az = 0.0, el = 0.0;
    if (comma == nullptr || !read_number(std::string(v, comma).c_str(), az) ||
        !read_number(comma + 1, el)) {
        why = "is not AZ,EL in degrees (such as 0,90)";
        return false;
    }
    if (az < -360.0 || az > 720.0 || el < 0.0 || el > 180.0) {
        why = "is outside azimuth -360 to 720 and elevation 0 to 180 degrees";
        return false;
    }
    o.rotator_pacing.park = follow::RotatorAim{az, el};
    return true;
}

bool take_rotator_limits(Options& o, const char* v, std::string& why) {
    return follow::parse_rotator_limits(v, o.rotator_limits, why);
}

bool take_radio(Options& o, const char* v, std::string& why) {
    if (!hamlib::parse_endpoint(v, 4532, o.radio, why)) return false;
    return o.radio_given = true;
}

bool take_transmitter(Options& o, const char* v, std::string& why) {
    if (*v == '\0') {
        why = "is not a transmitter number or a word of its description";
        return false;
    }
    o.transmitter = v;
    return true;
}

bool take_radio_step(Options& o, const char* v, std::string& why) {
    if (!number_in(v, 0.0, 1e6, o.radio_step_hz, why, "1 to 1000000 Hz")) return false;
    if (o.radio_step_hz < 1.0) {
        why = "is below the least step of 1 Hz";
        return false;
    }
    return true;
}

bool take_downlink(Options& o, const char* v, std::string& why) {
    double mhz = 0.0;
    if (!number_in(v, 0.0, 1e6, mhz, why, "0 to 1000000 MHz")) return false;
    if (mhz <= 0.0) {
        why = "is not a frequency above 0 MHz";
        return false;
    }
    o.downlink_hz = std::round(mhz * 1e6);
    return true;
}

// Whole seconds: the points fall on whole seconds of the shown time, so
// that each is exact at the time it is shown with; a step of 1 s is the
// finest the shown times tell apart.
bool take_track(Options& o, const char* v, std::string& why) {
    double step = 0.0;
    if (!number_in(v, 1.0, 3600.0, step, why, "1 to 3600 seconds")) return false;
    if (step != std::floor(step)) {
        why = "is not a whole number of seconds (1 to 3600)";
        return false;
    }
    o.track_s = step;
    return true;
}

bool take_svg(Options& o, const char* v, std::string& why) {
    if (*v == '\0') {
        why = "is not a folder name";
        return false;
    }
    o.svg_dir = v;
    return true;
}

bool take_twilight(Options& o, const char* v, std::string& why) {
    if (!number_in(v, -90.0, 0.0, o.twilight_deg, why, "-90 to 0 degrees")) return false;
    o.twilight_given = true;
    return true;
}

bool take_visible(Options& o, const char*, std::string&) { return o.visible = true; }

bool take_mask(Options& o, const char* v, std::string& why) {
    if (*v == '\0') {
        why = "is not a file name";
        return false;
    }
    o.mask_file = v;
    return true;
}

// The satellites of a schedule: numbers or names parted by commas, or all.
bool take_schedule(Options& o, const char* v, std::string& why) {
    o.schedule = true;
    o.scheduled.clear();
    o.schedule_all = std::strcmp(v, "all") == 0;
    if (o.schedule_all) return true;
    const std::string text = v;
    for (std::size_t at = 0;;) {
        const std::size_t comma = text.find(',', at);
        const std::string word = text.substr(at, comma == std::string::npos ? comma : comma - at);
        Options one;
        if (!take_satellite(one, word.c_str(), why)) {
            why = "is not a list of satellite numbers or names parted by commas, or all";
            return false;
        }
        o.scheduled.push_back(one.satellites.front());
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

bool take_rotator_speed(Options& o, const char* v, std::string& why) {
    return number_in(v, 0.1, 90.0, o.rotator_speed_deg_s, why, "0.1 to 90 degrees a second");
}

bool take_min_pass(Options& o, const char* v, std::string& why) {
    return number_in(v, 0.0, 86400.0, o.min_pass_s, why, "0 to 86400 seconds");
}

bool take_alarm(Options& o, const char* v, std::string& why) {
    double minutes = 0.0;
    if (!number_in(v, 0.0, 10080.0, minutes, why, "0 to 10080 minutes")) return false;
    if (minutes != std::floor(minutes)) {
        why = "is not a whole number of minutes (0 to 10080)";
        return false;
    }
    o.alarm_minutes = static_cast<int>(minutes);
    return o.alarm_given = true;
}

bool take_program(std::vector<std::string>& words, const char* v, std::string& why) {
    const schedule::CommandWords split = schedule::split_command(v);
    if (!split.ok) {
        why = split.problem;
        return false;
    }
    words = split.words;
    return true;
}

bool take_run(Options& o, const char* v, std::string& why) {
    return take_program(o.run_words, v, why);
}

bool take_notify(Options& o, const char* v, std::string& why) {
    return take_program(o.notify_words, v, why);
}

bool take_run_log(Options& o, const char* v, std::string& why) {
    if (*v == '\0') {
        why = "is not a file name";
        return false;
    }
    o.run_log = v;
    return true;
}

// Every option of vistrak, in the order --help shows them.
const OptionRow option_table[] = {
    {"--help", nullptr, anywhere, Request::help, take_nothing, "show this help and end"},
    {"--version", nullptr, anywhere, Request::version, take_nothing, "show the version and end"},
    {"--interval", "SECONDS", anywhere, Request::run, take_interval,
     "least time between realtime passes (default 1; 0: none)"},
    {"--model", "MODEL", anywhere, Request::run, take_model,
     "orbit model: secular or sgp4 (default: below)"},
    {"--passes", nullptr, anywhere, Request::run, take_passes,
     "list the coming passes instead of the table"},
    {"--from", "TIME", passes_only, Request::run, take_from,
     "start, YYYY-MM-DD HH:MM[:SS] or ISO 8601 (default: now)"},
    {"--hours", "H", passes_only, Request::run, take_hours,
     "length of the list in hours, 0.01 to 720 (default 24)"},
    {"--horizon", "DEG", passes_or_follow, Request::run, take_horizon,
     "elevation of rise and set, degrees (default 0)"},
    {"--min-elevation", "DEG", passes_or_follow, Request::run, take_min_elevation,
     "only passes that climb this high (default: horizon)"},
    {"--satellite", "N|NAME", passes_only, Request::run, take_satellite,
     "only this slot number or name; repeatable"},
    {"--local", nullptr, passes_only, Request::run, take_local,
     "times in the station's local time, not UTC"},
    {"--json", nullptr, passes_only, Request::run, take_json, "one JSON document (times in UTC)"},
    {"--ical", nullptr, passes_only, Request::run, take_ical,
     "an iCalendar document, one event a pass (RFC 5545)"},
    {"--csv", nullptr, passes_only, Request::run, take_csv,
     "comma-separated values, one row a pass (RFC 4180)"},
    {"--wide", nullptr, passes_only, Request::run, take_wide,
     "every column: dates, compass words, orbit (past 80)"},
    {"--jobs", "N", passes_only, Request::run, take_jobs,
     "threads of the search (default: every hardware thread)"},
    {"--track", "SECONDS", passes_only, Request::run, take_track,
     "a track line every SECONDS (1 to 3600) under each pass"},
    {"--svg", "DIR", passes_only, Request::run, take_svg,
     "SVG sky charts of the passes and a ground map into DIR"},
    {"--twilight", "DEG", passes_only, Request::run, take_twilight,
     "the sky is dark with the Sun below DEG (default -6)"},
    {"--visible", nullptr, passes_only, Request::run, take_visible,
     "only passes seen sunlit in a dark sky, with the times"},
    {"--mask", "FILE", passes_only, Request::run, take_mask,
     "rise and set at this terrain horizon (az el lines)"},
    {"--schedule", "NAME[,NAME...]|all", passes_only, Request::run, take_schedule,
     "the station's schedule of these, first first"},
    {"--rotator-speed", "DEG/S", passes_only, Request::run, take_rotator_speed,
     "the schedule's rotator turns so fast (default 3)"},
    {"--min-pass", "SECONDS", passes_only, Request::run, take_min_pass,
     "shortest part of a shortened pass (default 120)"},
    {"--alarm", "MINUTES", passes_or_follow, Request::run, take_alarm,
     "calendar alarm, --notify time before a pass (default 10)"},
    {"--follow", "N|NAME", anywhere, Request::run, take_follow,
     "the live view of this slot or satellite"},
    {"--speed", "X", follow_only, Request::run, take_speed,
     "the clock at X times real time, 0.01 to 3600 (default 1)"},
    {"--once", nullptr, follow_only, Request::run, take_once,
     "end once the first pass has set (and the rotator parked)"},
    {"--rotator", "HOST[:PORT]", follow_only, Request::run, take_rotator,
     "point the rotator through rotctld (port 4533)"},
    {"--rotator-step", "DEG", follow_only, Request::run, take_rotator_step,
     "least move of a new position (default 2)"},
    {"--rotator-period", "SECONDS", follow_only, Request::run, take_rotator_period,
     "a new position at least this often (default 1)"},
    {"--lead", "SECONDS", passes_or_follow, Request::run, take_lead,
     "turn to the rise this long before it (default 60)"},
    {"--park", "AZ,EL", follow_only, Request::run, take_park,
     "park the rotator here after the set (default: stays)"},
    {"--rotator-limits", "AZMIN,AZMAX,ELMAX", passes_or_follow, Request::run, take_rotator_limits,
     "the rotator's range (default 0,360,90)"},
    {"--radio", "HOST[:PORT]", follow_only, Request::run, take_radio,
     "tune the radio through rigctld (port 4532)"},
    {"--transmitter", "N|TEXT", follow_only, Request::run, take_transmitter,
     "the transmitter to work (default: first alive)"},
    {"--radio-step", "HZ", follow_only, Request::run, take_radio_step,
     "least move of a new frequency (default 10; FM 100)"},
    {"--downlink", "MHZ", follow_only, Request::run, take_downlink,
     "the point of a transponder's passband (default: middle)"},
    {"--run", "\"PROGRAM ARGS...\"", follow_only, Request::run, take_run,
     "run this in each pass (no shell); SIGTERM at the set"},
    {"--run-log", "FILE", follow_only, Request::run, take_run_log,
     "the programs' output (default vistrak-run.log)"},
    {"--notify", "\"PROGRAM ARGS...\"", follow_only, Request::run, take_notify,
     "run this --alarm minutes before each pass"},
};

const OptionRow* find_option(const std::string& name) {
    for (const OptionRow& row : option_table) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// What the options of the station's schedule and programs do not go
// with; "" when nothing.
std::string schedule_problem(const Options& o, const std::vector<std::string>& given) {
    const auto was_given = [&given](const char* name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    if (o.schedule) {
        if (!o.satellites.empty())
            return "--satellite does not go with --schedule, which names its satellites";
        const std::pair<bool, const char*> apart[] = {
            {o.local, "--local does not go with --schedule (its times are UTC)"},
            {o.track_s > 0.0, "--track does not go with --schedule"},
            {!o.svg_dir.empty(), "--svg does not go with --schedule"},
            {o.wide, "--wide does not go with --schedule"},
        };
        for (const auto& [taken, why] : apart)
            if (taken) return why;
    }
    if (o.passes && !o.schedule)
        for (const char* name : {"--rotator-speed", "--min-pass", "--lead", "--rotator-limits"})
            if (was_given(name))
                return std::string(name) + " goes with --schedule in the pass list: add --schedule";
    if (o.passes && o.alarm_given && !o.ical)
        return "--alarm goes with --ical in the pass list (the calendar's alarms): add --ical";
    if (o.follow && o.alarm_given && o.notify_words.empty())
        return "--alarm goes with --notify in the live view: add --notify";
    if (o.follow && !o.run_log.empty() && o.run_words.empty() && o.notify_words.empty())
        return "--run-log goes with --run or --notify";
    return "";
}

CommandLine refused(std::string problem) {
    CommandLine line;
    line.request = Request::bad_argument;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

// The usage lines: one for each mode with the options that go with it,
// made from the table, wrapped to 79 columns.
std::string usage_lines() {
    struct Mode {
        const char* start;  // after "vistrak "
        bool (*takes)(Belongs);
        const char* end;
    };
    const Mode modes[] = {
        {"", [](Belongs b) { return b == anywhere; }, " [passes]"},
        {"--passes", [](Belongs b) { return b != follow_only; }, ""},
        {"--follow N|NAME", [](Belongs b) { return b != passes_only; }, ""},
    };
    std::string text;
    for (const Mode& mode : modes) {
        const std::string lead = text.empty() ? "usage: vistrak" : "       vistrak";
        std::string line = lead + (*mode.start ? std::string(" ") + mode.start : "");
        auto add = [&](const std::string& item) {
            if (line.size() + 1 + item.size() > 79) {
                text += line + "\n";
                line = std::string(lead.size() + 2, ' ');
            } else {
                line += ' ';
            }
            line += item;
        };
        for (const OptionRow& row : option_table) {
            if (row.request != Request::run || !mode.takes(row.belongs)) continue;
            if (row.take == take_passes || row.take == take_follow) continue;
            if (*mode.start == '\0' && row.take == take_interval) {
                add("[--interval SECONDS]");
                continue;
            }
            if (*mode.start != '\0' && row.take == take_interval) continue;
            std::string item = std::string("[") + row.name;
            if (row.value != nullptr) item += std::string(" ") + row.value;
            item += "]";
            if (row.take == take_satellite) item += "...";
            add(item);
        }
        if (*mode.end) add(mode.end + 1);
        text += line + "\n";
    }
    return text + "       vistrak -h | --help | --version\n";
}

// Every option's name, for the suggestion a mistyped one gets.
std::vector<std::string> option_names() {
    std::vector<std::string> names;
    for (const OptionRow& row : option_table) names.emplace_back(row.name);
    return names;
}

const char* usage_text() {
    static const std::string text = usage_lines();
    return text.c_str();
}

std::string help_text() {
    std::string text = usage_text();
    text +=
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
        "Options, before or after the passes, as --name VALUE or --name=VALUE:\n";
    for (const OptionRow& row : option_table) {
        if (row.request != Request::run) continue;
        std::string left = std::string("  ") + row.name;
        if (row.value != nullptr) left += std::string(" ") + row.value;
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "\n" + std::string(24, ' ');
        text += left + row.description + "\n";
    }
    text +=
        "The options from --from to --alarm go with --passes (--horizon,\n"
        "--min-elevation and --alarm also with --follow), those after --follow\n"
        "with it only (--lead and --rotator-limits also with --schedule).\n"
        "Without --model the table uses the secular model; --passes and --follow\n"
        "use SGP4 when every set they use has its drag term, else the secular model.\n"
        "\n"
        "Any key pressed during a run (standard input a terminal) opens the\n"
        "settings menu; so does the answer M at the page prompt.\n"
        "VISTRAK_CLOCK=\"YYYY-MM-DD HH:MM:SS\" stands in for the computer's\n"
        "local clock. A station whose UTC correction is auto takes UTC from\n"
        "the computer's time zone (TZ).\n";
    return text;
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
    std::vector<const char*> words;  // what is left once the options are out
    const OptionRow* needing_passes = nullptr;
    const OptionRow* needing_follow = nullptr;
    const OptionRow* needing_either = nullptr;
    bool options_ended = false;
    bool interval_given = false;
    std::vector<std::string> given;  // the options' names, as given
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_ended || std::strncmp(arg, "--", 2) != 0) {
            words.push_back(arg);
            continue;
        }
        if (arg[2] == '\0') {
            options_ended = true;
            continue;
        }
        std::string name = arg;
        const char* value = nullptr;
        std::string::size_type equals = name.find('=');
        if (equals != std::string::npos) {
            value = arg + equals + 1;
            name.erase(equals);
        }
        const OptionRow* row = find_option(name);
        if (row == nullptr) {
            const std::vector<std::string> near = closest_words(name, option_names());
            return refused(quoted_text(name) + " is not an option of vistrak" +
                           (near.empty() ? "" : "; did you mean " + one_of(near) + "?"));
        }
        if (row->value == nullptr) {
            if (value != nullptr) return refused(name + " takes no value");
        } else if (value == nullptr) {
            // The value is the next word, unless that is an option itself.
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
                return refused(name + " needs a value: " + name + " " + row->value);
            value = argv[++i];
        }
        std::string why;
        if (!row->take(line.options, value != nullptr ? value : "", why))
            return refused(quoted_text(value) + " for " + name + " " + why);
        if (row->request != Request::run) line.request = row->request;
        given.push_back(row->name);
        if (row->take == take_interval) interval_given = true;
        if (row->belongs == passes_only && needing_passes == nullptr) needing_passes = row;
        if (row->belongs == follow_only && needing_follow == nullptr) needing_follow = row;
        if (row->belongs == passes_or_follow && needing_either == nullptr) needing_either = row;
    }
    const Options& o = line.options;
    if (o.passes && o.follow) return refused("--passes and --follow do not go together");
    if (needing_passes != nullptr && !o.passes)
        return refused(std::string(needing_passes->name) +
                       " belongs to the pass list: add --passes");
    if (needing_follow != nullptr && !o.follow)
        return refused(std::string(needing_follow->name) +
                       " belongs to the live view: add --follow N|NAME");
    if (needing_either != nullptr && !o.passes && !o.follow)
        return refused(std::string(needing_either->name) +
                       " belongs to the pass list: add --passes");
    if (line.request != Request::run) return line;
    if (const std::string why = schedule_problem(o, given); !why.empty()) return refused(why);
    if (int{line.options.json} + int{line.options.ical} + int{line.options.csv} > 1)
        return refused("--json, --ical and --csv are three forms of the list: choose one");
    // The pass list covers a period, not a count of table passes, and has
    // no realtime pace: what belongs to the table alone is refused, not
    // passed over.
    if (line.options.passes) {
        if (!words.empty())
            return refused(quoted_text(words[0]) +
                           " is not taken with --passes (the list covers --hours, not a count "
                           "of passes)");
        if (interval_given) return refused("--interval belongs to the table, not to --passes");
        return line;
    }

    if (words.size() != 1) return line;  // endless; the words are not looked at
    const char* word = words[0];
    if (std::strcmp(word, "-h") == 0) {
        line.request = Request::help;
    } else if (!leading_count(word, line.passes_left)) {
        return refused(quoted_text(word) +
                       " is not a pass count (a whole number of passes, such as 3)");
    } else {
        line.endless = line.passes_left <= 0;
    }
    return line;
}

}  // namespace vistrak
