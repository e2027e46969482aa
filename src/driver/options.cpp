#include "driver/options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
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

// The modes of a run, as bits: each option goes with one or more of them.
enum Mode : unsigned {
    table = 1u,      // the realtime table: a run without --passes or --follow
    pass_list = 2u,  // --passes
    live_view = 4u,  // --follow N|NAME
};
constexpr unsigned every_mode = table | pass_list | live_view;

// The modes in the order the usage lines show them, each with the words a
// refusal names it by and what its usage line ends in.
struct ModeRow {
    Mode mode;
    const char* words;  // "the pass list"
    const char* tail;   // the last item of its usage line, nullptr: none
};
const ModeRow mode_table[] = {
    {table, "the table", "[passes]"},
    {pass_list, "the pass list", nullptr},
    {live_view, "the live view", nullptr},
};

// What a number must be inside its range too, and the refusal when it is not.
enum class Rule {
    none,
    whole,     // a whole number
    above,     // above the bound
    at_least,  // the bound or more
};

struct Check {
    Rule rule = Rule::none;
    double bound = 0.0;        // of Rule::above and Rule::at_least
    const char* refusal = "";  // why, when the rule fails
};

// The numbers a number option takes: from low to high, both in, then the
// checks in their order. A value outside is refused as "is outside SHOWN".
struct Range {
    double low = 0.0;
    double high = 0.0;
    const char* shown = "";  // the range in words, with its unit: "0 to 86400 seconds"
    Check first{};
    Check second{};
};

// How an option's value is read.
enum class Kind {
    request,  // --help, --version: asks for something else than a run
    on,       // a switch: sets its flag
    number,   // a decimal number within a range, stored by a function
    text,     // a word that must not be empty
    custom,   // a reader of its own
};

struct Reader {
    Kind kind = Kind::on;
    Request request = Request::run;             // Kind::request
    bool Options::*flag = nullptr;              // set when the option is taken; nullptr: none
    Range range{};                              // Kind::number
    void (*store)(Options&, double) = nullptr;  // Kind::number: where the number goes
    std::string Options::*text = nullptr;       // Kind::text: where the word goes
    const char* empty = "";                     // Kind::text: why an empty word is refused
    Taker take = nullptr;                       // Kind::custom
};

constexpr Reader asks(Request request) { return {.kind = Kind::request, .request = request}; }

constexpr Reader on(bool Options::*flag) { return {.kind = Kind::on, .flag = flag}; }

constexpr Reader number(void (*store)(Options&, double), Range range,
                        bool Options::*given = nullptr) {
    return {.kind = Kind::number, .flag = given, .range = range, .store = store};
}

constexpr Reader text(std::string Options::*field, const char* empty) {
    return {.kind = Kind::text, .text = field, .empty = empty};
}

constexpr Reader custom(Taker take) { return {.kind = Kind::custom, .take = take}; }

// Where a number goes: a field of Options, or a field of one of its parts.
template <auto field>
void into(Options& o, double value) {
    o.*field = static_cast<std::remove_reference_t<decltype(o.*field)>>(value);
}

template <auto part, auto field>
void into_part(Options& o, double value) {
    (o.*part).*field = value;
}

// The radio works in hertz; the option is written in megahertz.
void into_downlink(Options& o, double mhz) { o.downlink_hz = std::round(mhz * 1e6); }

// Options of which a command line takes one at most: the name the rows
// give the group, and what its options are.
struct GroupRow {
    const char* group;  // "form"
    const char* noun;   // "forms of the list"
};
const GroupRow group_table[] = {
    {"form", "forms of the list"},
};

// How an option stands to the modes and to the other options, beyond the
// modes it goes with.
struct Ties {
    Mode opens = Mode{};             // the mode the option asks for; none: it asks for none
    const char* group = nullptr;     // at most one option of this group; nullptr: none
    const char* excludes = nullptr;  // the option it does not go with; nullptr: none
    bool repeatable = false;         // may be given again, each adding to a list
};

struct OptionRow {
    const char* name;         // "--interval"
    const char* value;        // the value's name in the usage and the help; nullptr: takes none
    Reader read;              // what the value is and the field it fills
    unsigned modes;           // the modes it goes with; one that goes without the table
                              // needs the option that asks for one of its modes
    const char* description;  // its line of --help
    Ties ties = {};
};

// A number in decimal, with its sign, point and exponent, finite, with
// nothing after it: no hexadecimal (strtod reads 0x10 as 16), no inf or
// nan, no blanks. Minus zero is zero.
bool read_number(const char* text, double& number) {
    if (*text == '\0') return false;
    // The character filter comes before strtod because strtod alone would accept leading blanks,
    // "0x10", "inf" and "nan". It does not check the order of the characters: "5-3" passes here
    // and is refused below, where strtod stops at the minus.
    if (std::strspn(text, "0123456789+-.eE") != std::strlen(text)) return false;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // An exponent too large for a double, as in "1e999", comes back from strtod as infinity, so
    // the finite test refuses it.
    if (end == text || *end != '\0' || !std::isfinite(value)) return false;
    // Adding 0.0 turns minus zero into plus zero and leaves every other value as it was.
    number = value + 0.0;
    return true;
}

// Reads a number of a range; false with why, number untouched.
bool number_in(const char* text, const Range& range, double& number, std::string& why) {
    double value = 0.0;
    if (!read_number(text, value)) {
        why = "is not a number";
        return false;
    }
    if (value < range.low || value > range.high) {
        why = std::string("is outside ") + range.shown;
        return false;
    }
    for (const Check& check : {range.first, range.second}) {
        bool kept = true;
        switch (check.rule) {
            case Rule::none:
                break;
            case Rule::whole:
                kept = value == std::floor(value);
                break;
            case Rule::above:
                kept = value > check.bound;
                break;
            case Rule::at_least:
                kept = value >= check.bound;
                break;
        }
        if (!kept) {
            why = check.refusal;
            return false;
        }
    }
    number = value;
    return true;
}

// The names are matched exactly, in lower case. model_given is set even when the chosen model
// equals the default, because the default value alone can't show that the user asked for it.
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

// The zone after a time: "Z", or "+HH:MM", "+HHMM", "+HH" (or "-"), east
// of Greenwich positive, at most 23:59 either way. Returns false for
// anything else; an empty text is no zone (zone_given false).
bool read_zone(const std::string& text, bool& zone_given, int& offset_minutes) {
    zone_given = !text.empty();
    offset_minutes = 0;
    if (text.empty() || text == "Z") return true;
    // Tells whether n decimal digits stand at position at. The length is compared first, so a text
    // that is too short gives false and is not read past its end.
    const auto digits = [&text](std::size_t at, std::size_t n) {
        if (at + n > text.size()) return false;
        for (std::size_t i = at; i < at + n; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    // Two hour digits are required, so "+1" is refused while "+01" is taken.
    if ((text[0] != '+' && text[0] != '-') || !digits(1, 2)) return false;
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    int minutes = 0;
    std::size_t at = 3;
    if (at < text.size()) {
        if (text[at] == ':') ++at;
        // The minutes must end the text. "+05:30" has its digits at 4 and ends at 6; "+0530" has
        // them at 3 and ends at 5; "+05:" and "+05:30x" are refused.
        if (!digits(at, 2) || at + 2 != text.size()) return false;
        minutes = (text[at] - '0') * 10 + (text[at + 1] - '0');
    }
    if (hours > 23 || minutes > 59) return false;
    // The sign applies to hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210, not
    // -180 + 30.
    offset_minutes = (text[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

bool take_from(Options& o, const char* v, std::string& why) {
    // "YYYY-MM-DD HH:MM[:SS]" or the ISO 8601 form "YYYY-MM-DDTHH:MM[:SS]",
    // a real date, either with a zone after it ("Z", "+01:00") or without.
    const std::string text = v;
    // The reason is set ahead of the checks because every refusal below shares it; it is cleared
    // once the text has passed them all.
    why =
        "is not a date and time (YYYY-MM-DD HH:MM[:SS] such as 2026-12-22 06:00, or ISO 8601 "
        "such as 2026-12-24T18:00:00Z or 2026-12-24T19:00:00+01:00)";
    // 16 characters are the shortest form, date, separator and HH:MM. The length test must come
    // first, since the fixed positions used from here on rely on it.
    if (text.size() < 16 || (text[10] != ' ' && text[10] != 'T')) return false;
    std::size_t at = 16;
    std::string seconds = ":00";
    // A colon at 16 can only begin the seconds, since a zone begins with Z or a sign. For
    // "2026-12-24T19:00:00+01:00" seconds becomes ":00", at becomes 19 and "+01:00" is left as the
    // zone, 60 minutes. With a single seconds digit, as in "06:00:5", the rest ":5" goes to
    // read_zone and is refused there.
    if (text.size() >= 19 && text[16] == ':') {
        seconds = text.substr(16, 3);
        at = 19;
    }
    bool zone_given = false;
    int offset_minutes = 0;
    if (!read_zone(text.substr(at), zone_given, offset_minutes)) return false;
    DateTime reading;
    // Both accepted forms are brought to the single form "YYYY-MM-DD HH:MM:SS" before
    // read_clock_text checks it, with ":00" standing for seconds that were left out.
    const std::string clock_text = text.substr(0, 10) + " " + text.substr(11, 5) + seconds;
    if (!read_clock_text(clock_text.c_str(), reading)) return false;
    why.clear();
    // Options is touched only after every check has passed. The fields are kept as written, and
    // the offset is stored beside them rather than applied here.
    o.from_given = true;
    o.from_fields = reading;
    o.from_zone_given = zone_given;
    o.from_offset_minutes = offset_minutes;
    return true;
}

// Sorts the word into slot number or name. "12" is a slot; "3CAT" holds a letter, so it is a name
// with slot 0; "-3" and "+3" are signed numbers and are refused rather than searched for as names.
// The choice is added to the list only when it is accepted, so repeated options build up in the
// order given.
bool take_satellite(Options& o, const char* v, std::string& why) {
    if (*v == '\0' || std::strpbrk(v, " \t") != nullptr) {
        why = "is not a satellite number or name (one word)";
        return false;
    }
    SatelliteChoice choice;
    choice.name = v;
    // A number, signed or not, is a slot number; names begin otherwise.
    const char* magnitude = (*v == '-' || *v == '+') ? v + 1 : v;
    // A lone sign has no digits after it and so counts as a name, not as a number.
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

bool take_schedule(Options& o, const char* v, std::string& why);

bool take_follow(Options& o, const char* v, std::string& why) {
    if (std::strcmp(v, "all") == 0 || std::strchr(v, ',') != nullptr) {
        // The station's schedule of many: read as --schedule reads them.
        Options list;
        if (!take_schedule(list, v, why)) return false;
        o.follow = o.follow_schedule = true;
        o.follow_all = list.schedule_all;
        o.followed_list = list.scheduled;
        o.followed = list.scheduled.empty() ? SatelliteChoice{} : list.scheduled.front();
        return true;
    }
    if (!take_satellite(o, v, why)) return false;
    o.followed = o.satellites.back();
    o.satellites.pop_back();
    o.follow = true;
    return true;
}

// 4533 is the port used when the value names none. rotator_given is set only once the endpoint has
// been parsed.
bool take_rotator(Options& o, const char* v, std::string& why) {
    if (!hamlib::parse_endpoint(v, 4533, o.rotator, why)) return false;
    return o.rotator_given = true;
}

// Splits at the first comma and reads both halves with read_number, so blanks around the comma are
// refused. In "0,90,5" the second half is "90,5", which is no number, so a third part is refused
// as well.
bool take_park(Options& o, const char* v, std::string& why) {
    const char* comma = std::strchr(v, ',');
    double az = 0.0, el = 0.0;
    // The test for a missing comma must stand first: the string of the azimuth is built from the
    // range v to comma.
    if (comma == nullptr || !read_number(std::string(v, comma).c_str(), az) ||
        !read_number(comma + 1, el)) {
        why = "is not AZ,EL in degrees (such as 0,90)";
        return false;
    }
    if (az < -360.0 || az > 720.0 || el < 0.0 || el > 180.0) {
        why = "is outside azimuth -360 to 720 and elevation 0 to 180 degrees";
        return false;
    }
    // Both angles are stored together after both are checked, so a half-valid pair leaves the
    // earlier park setting in place.
    o.rotator_pacing.park = follow::RotatorAim{az, el};
    return true;
}

bool take_rotator_limits(Options& o, const char* v, std::string& why) {
    if (!follow::parse_rotator_limits(v, o.rotator_limits, why)) return false;
    return o.rotator_limits_given = true;
}

bool take_radio(Options& o, const char* v, std::string& why) {
    if (!hamlib::parse_endpoint(v, 4532, o.radio, why)) return false;
    return o.radio_given = true;
}

// A CTCSS tone: 0 for none, or 60 to 260 Hz with one decimal at most.
bool take_tone(Options& o, const char* v, std::string& why) {
    double hz = 0.0;
    if (!read_number(v, hz) || std::fabs(hz * 10.0 - std::round(hz * 10.0)) > 1e-6 ||
        (hz != 0.0 && (hz < 60.0 || hz > 260.0))) {
        why = "is not a CTCSS tone (60.0 to 260.0 Hz, one decimal at most) or 0 for none";
        return false;
    }
    o.tone_decihz = static_cast<int>(std::lround(hz * 10.0));
    return true;
}

bool take_mode(Options& o, const char* v, std::string& why) {
    const std::string mode = v;
    if (mode == "fm")
        o.work_mode = radio::WorkMode::fm;
    else if (mode == "linear")
        o.work_mode = radio::WorkMode::linear;
    else if (mode == "any")
        o.work_mode = radio::WorkMode::any;
    else {
        why = "is none of fm, linear and any";
        return false;
    }
    return true;
}

bool take_tune(Options& o, const char* v, std::string& why) {
    const std::string dial = v;
    if (dial != "downlink" && dial != "uplink") {
        why = "is neither downlink nor uplink";
        return false;
    }
    o.tune_uplink = dial == "uplink";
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

// A program's words, split as a shell splits them (nothing expanded).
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

// Every option of vistrak, in the order the usage and --help show them.
//
// An option is one row: its name; its value's name (nullptr for a switch);
// how the value is read and the field it fills: on(flag), number(store,
// range), text(field, refusal) or custom(reader); the modes it goes with; its
// line of --help; and, where they apply, its ties: the mode it asks for, the
// group of which one option at most is given, the option it excludes, and
// whether it may be repeated. A least length of a pass for the pass list,
// say, is its field in Options and this row:
//
//     {"--min-minutes", "M",
//      number(into<&Options::min_minutes>, {0.0, 60.0, "0 to 60 minutes"}), pass_list,
//      "only passes at least M minutes long (default 0)"},
//
// The reading, the refusals, the usage lines and the help follow from the row.
const OptionRow option_table[] = {
    {"--help", nullptr, asks(Request::help), every_mode, "show this help and end"},
    {"--version", nullptr, asks(Request::version), every_mode, "show the version and end"},
    {"--interval",
     "SECONDS",
     number(into<&Options::interval_s>, {0.0, 86400.0, "0 to 86400 seconds"}),
     table,
     "least time between realtime passes (default 1; 0: none)",
     {.excludes = "--passes"}},
    {"--model", "MODEL", custom(take_model), every_mode,
     "orbit model: secular or sgp4 (default: below)"},
    {"--passes",
     nullptr,
     on(&Options::passes),
     pass_list,
     "list the coming passes instead of the table",
     {.opens = pass_list}},
    {"--from", "TIME", custom(take_from), pass_list,
     "start, YYYY-MM-DD HH:MM[:SS] or ISO 8601 (default: now)"},
    {"--hours", "H", number(into<&Options::hours>, {0.01, 720.0, "0.01 to 720 hours"}), pass_list,
     "length of the list in hours, 0.01 to 720 (default 24)"},
    {"--horizon", "DEG", number(into<&Options::horizon_deg>, {-90.0, 90.0, "-90 to 90 degrees"}),
     pass_list | live_view, "elevation of rise and set, degrees (default 0)"},
    {"--min-elevation", "DEG",
     number(into<&Options::min_elevation_deg>, {-90.0, 90.0, "-90 to 90 degrees"},
            &Options::min_elevation_given),
     pass_list | live_view, "only passes that climb this high (default: horizon)"},
    {"--satellite",
     "N|NAME",
     custom(take_satellite),
     pass_list,
     "only this slot number or name; repeatable",
     {.repeatable = true}},
    {"--local", nullptr, on(&Options::local), pass_list,
     "times in the station's local time, not UTC"},
    {"--json",
     nullptr,
     on(&Options::json),
     pass_list,
     "one JSON document (times in UTC)",
     {.group = "form"}},
    {"--ical",
     nullptr,
     on(&Options::ical),
     pass_list,
     "an iCalendar document, one event a pass (RFC 5545)",
     {.group = "form"}},
    {"--csv",
     nullptr,
     on(&Options::csv),
     pass_list,
     "comma-separated values, one row a pass (RFC 4180)",
     {.group = "form"}},
    {"--wide", nullptr, on(&Options::wide), pass_list,
     "every column: dates, compass words, orbit (past 80)"},
    {"--jobs", "N",
     number(into<&Options::jobs>, {1.0,
                                   65536.0,
                                   "1 to 65536 threads",
                                   {Rule::whole, 0.0, "is not a whole number of threads"}}),
     pass_list, "threads of the search (default: every hardware thread)"},
    // Whole seconds: the points fall on whole seconds of the shown time, so
    // that each is exact at the time it is shown with; a step of 1 s is the
    // finest the shown times tell apart.
    {"--track", "SECONDS",
     number(into<&Options::track_s>,
            {1.0,
             3600.0,
             "1 to 3600 seconds",
             {Rule::whole, 0.0, "is not a whole number of seconds (1 to 3600)"}}),
     pass_list, "a track line every SECONDS (1 to 3600) under each pass"},
    {"--svg", "DIR", text(&Options::svg_dir, "is not a folder name"), pass_list,
     "SVG sky charts of the passes and a ground map into DIR"},
    {"--twilight", "DEG",
     number(into<&Options::twilight_deg>, {-90.0, 0.0, "-90 to 0 degrees"},
            &Options::twilight_given),
     pass_list, "the sky is dark with the Sun below DEG (default -6)"},
    {"--mode", "fm|linear|any", custom(take_mode), pass_list,
     "satellites with an FM repeater or a transponder"},
    {"--visible", nullptr, on(&Options::visible), pass_list,
     "only passes seen sunlit in a dark sky, with the times"},
    {"--mask", "FILE", text(&Options::mask_file, "is not a file name"), pass_list,
     "rise and set at this terrain horizon (az el lines)"},
    {"--magnitudes", "FILE", text(&Options::magnitudes_file, "is not a file name"), pass_list,
     "standard magnitudes (catalogue, magnitude lines)"},
    {"--brighter", "MAG",
     number(into<&Options::brighter>, {-30.0, 30.0, "-30 to 30"}, &Options::brighter_given),
     pass_list, "only visible passes as bright as MAG (--magnitudes)"},
    {"--schedule", "NAME[,NAME...]|all", custom(take_schedule), pass_list,
     "the station's schedule of these, first first"},
    {"--rotator-speed", "DEG/S",
     number(into<&Options::rotator_speed_deg_s>, {0.1, 90.0, "0.1 to 90 degrees a second"}),
     pass_list | live_view, "the schedule's rotator turns so fast (default 3)"},
    {"--min-pass", "SECONDS",
     number(into<&Options::min_pass_s>, {0.0, 86400.0, "0 to 86400 seconds"}),
     pass_list | live_view, "shortest part of a shortened pass (default 120)"},
    {"--alarm", "MINUTES",
     number(into<&Options::alarm_minutes>,
            {0.0,
             10080.0,
             "0 to 10080 minutes",
             {Rule::whole, 0.0, "is not a whole number of minutes (0 to 10080)"}},
            &Options::alarm_given),
     pass_list | live_view, "calendar alarm, --notify time before a pass (default 10)"},
    {"--follow",
     "N|NAME",
     custom(take_follow),
     live_view,
     "the live view of this slot or satellite (A,B,... or all)",
     {.opens = live_view}},
    {"--speed", "X",
     number(into<&Options::speed>, {0.0,
                                    3600.0,
                                    "0.01 to 3600",
                                    {Rule::above, 0.0, "is not a speed above 0"},
                                    {Rule::at_least, 0.01, "is below the least speed of 0.01"}}),
     live_view, "the clock at X times real time, 0.01 to 3600 (default 1)"},
    {"--once", nullptr, on(&Options::once), live_view,
     "end once the first pass has set (and the rotator parked)"},
    {"--rotator", "HOST[:PORT]", custom(take_rotator), live_view,
     "point the rotator through rotctld (port 4533)"},
    {"--rotator-step", "DEG",
     number(into_part<&Options::rotator_pacing, &follow::RotatorPacing::step_deg>,
            {0.0, 90.0, "0 to 90 degrees"}),
     live_view, "least move of a new position (default 2)"},
    {"--rotator-period", "SECONDS",
     number(into_part<&Options::rotator_pacing, &follow::RotatorPacing::period_s>,
            {0.0,
             3600.0,
             "0 to 3600 seconds",
             {Rule::at_least, 1.0, "is below the least period of 1 second"}}),
     live_view, "a new position at least this often (default 1)"},
    {"--lead", "SECONDS",
     number(into_part<&Options::rotator_pacing, &follow::RotatorPacing::lead_s>,
            {0.0, 3600.0, "0 to 3600 seconds"}),
     pass_list | live_view, "turn to the rise this long before it (default 60)"},
    {"--park", "AZ,EL", custom(take_park), live_view,
     "park the rotator here after the set (default: stays)"},
    {"--rotator-limits", "AZMIN,AZMAX,ELMAX", custom(take_rotator_limits), pass_list | live_view,
     "the rotator's range (default 0,360,90)"},
    {"--radio", "HOST[:PORT]", custom(take_radio), live_view,
     "tune the radio through rigctld (port 4532)"},
    {"--transmitter", "N|TEXT",
     text(&Options::transmitter, "is not a transmitter number or a word of its description"),
     live_view, "the transmitter to work (default: a ham's choice)"},
    {"--radio-step", "HZ",
     number(
         into<&Options::radio_step_hz>,
         {0.0, 1e6, "1 to 1000000 Hz", {Rule::at_least, 1.0, "is below the least step of 1 Hz"}}),
     live_view, "least move of a new frequency (default 10; FM 100)"},
    {"--downlink", "MHZ",
     number(into_downlink,
            {0.0, 1e6, "0 to 1000000 MHz", {Rule::above, 0.0, "is not a frequency above 0 MHz"}}),
     live_view, "the point of a transponder's passband (default: middle)"},
    {"--tone", "HZ", custom(take_tone), live_view,
     "the uplink's CTCSS tone, 0: none (default: vistrak.trx)"},
    {"--tune", "downlink|uplink", custom(take_tune), live_view,
     "the dial turned on a transponder (default downlink)"},
    {"--run", "\"PROGRAM ARGS...\"", custom(take_run), live_view,
     "run this in each pass (no shell); SIGTERM at the set"},
    {"--run-log", "FILE", text(&Options::run_log, "is not a file name"), live_view,
     "the programs' output (default vistrak-run.log)"},
    {"--notify", "\"PROGRAM ARGS...\"", custom(take_notify), live_view,
     "run this --alarm minutes before each pass"},
    {"--log", "FILE", text(&Options::log_file, "is not a file name"), live_view,
     "a JSON line for each pass of --follow A,B,... or all"},
    {"--work-hours", "H",
     number(into<&Options::work_hours>, {0.01, 720.0, "0.01 to 720 hours"},
            &Options::work_hours_given),
     live_view, "work that schedule's passes of H hours, then end"},
};

// Names match in full, with case and leading dashes; an abbreviation is not found and gets a
// suggestion instead.
const OptionRow* find_option(const std::string& name) {
    for (const OptionRow& row : option_table) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// The option that asks for a mode; nullptr for the table, which none asks for.
const OptionRow* opener_of(Mode mode) {
    for (const OptionRow& row : option_table) {
        if (row.ties.opens == mode) return &row;
    }
    return nullptr;
}

// Takes one row's value into options; false with why.
bool take(const OptionRow& row, Options& o, const char* v, std::string& why) {
    const Reader& read = row.read;
    switch (read.kind) {
        case Kind::request:
        case Kind::on:
            break;
        case Kind::number: {
            double value = 0.0;
            if (!number_in(v, read.range, value, why)) return false;
            read.store(o, value);
            break;
        }
        case Kind::text:
            if (*v == '\0') {
                why = read.empty;
                return false;
            }
            o.*read.text = v;
            break;
        case Kind::custom:
            if (!read.take(o, v, why)) return false;
            break;
    }
    if (read.flag != nullptr) o.*read.flag = true;
    return true;
}

// "--name VALUE", as the usage and the help show an option.
std::string shown_option(const OptionRow& row) {
    return row.value == nullptr ? row.name : std::string(row.name) + " " + row.value;
}

// Why an option that goes without the table is refused in a run of another
// mode: the first mode it goes with, and the option that asks for it.
std::string needs_mode(const OptionRow& row) {
    for (const ModeRow& m : mode_table) {
        const OptionRow* opener = opener_of(m.mode);
        if ((row.modes & m.mode) != 0 && opener != nullptr)
            return std::string(row.name) + " belongs to " + m.words + ": add " +
                   shown_option(*opener);
    }
    return std::string(row.name) + " belongs to no mode";
}

// Why an option is refused beside the option it excludes.
std::string excluded(const OptionRow& row) {
    for (const ModeRow& m : mode_table) {
        if ((row.modes & m.mode) != 0)
            return std::string(row.name) + " belongs to " + m.words + ", not to " +
                   row.ties.excludes;
    }
    return std::string(row.name) + " does not go with " + row.ties.excludes;
}

// The order in which options out of their mode are told: the option that
// goes with the fewest modes first, then by the first mode it goes with.
int mode_rank(const OptionRow& row) {
    int count = 0, first = -1, index = 0;
    for (const ModeRow& m : mode_table) {
        if ((row.modes & m.mode) != 0) {
            ++count;
            if (first < 0) first = index;
        }
        ++index;
    }
    return count * 16 + first;
}

// "--json, --ical and --csv"
std::string listed(const std::vector<const char*>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// Why two or more options of one group were given.
std::string clash(const GroupRow& group) {
    std::vector<const char*> names;
    for (const OptionRow& row : option_table) {
        if (row.ties.group != nullptr && std::strcmp(row.ties.group, group.group) == 0)
            names.push_back(row.name);
    }
    const char* counts[] = {"two", "three", "four", "five", "six"};
    const std::string count = names.size() - 2 < std::size(counts) ? counts[names.size() - 2]
                                                                   : std::to_string(names.size());
    return listed(names) + " are " + count + " " + group.noun + ": choose one";
}

// What the options of the station's schedule and programs do not go
// with; "" when nothing.
std::string schedule_problem(const Options& o, const std::vector<const OptionRow*>& given) {
    const auto was_given = [&given](const char* name) {
        return std::any_of(given.begin(), given.end(), [name](const OptionRow* row) {
            return std::strcmp(row->name, name) == 0;
        });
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
    if (o.follow && !o.follow_schedule)
        for (const char* name : {"--log", "--rotator-speed", "--min-pass", "--work-hours"})
            if (was_given(name))
                return std::string(name) +
                       " goes with the schedule of --follow NAME,NAME... or --follow all";
    return "";
}

// Starts from a fresh CommandLine, so the options read before the refusal are dropped and only the
// request and the problem carry meaning.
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
    std::string text;
    for (const ModeRow& mode : mode_table) {
        const std::string lead = text.empty() ? "usage: vistrak" : "       vistrak";
        std::string line = lead;
        if (const OptionRow* opener = opener_of(mode.mode)) line += " " + shown_option(*opener);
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
            if (row.read.kind == Kind::request || row.ties.opens != Mode{}) continue;
            if ((row.modes & mode.mode) == 0) continue;
            // Built piece by piece: g++ 12 at -O3 warns (-Wrestrict) of an
            // overlap that cannot happen in "[" + text + "]".
            std::string item = "[";
            item += shown_option(row);
            item += row.ties.repeatable ? "]..." : "]";
            add(item);
        }
        if (mode.tail != nullptr) add(mode.tail);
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

// The text is built on the first call and kept until the program ends, so the returned pointer
// stays valid and callers must not free it.
const char* usage_text() {
    static const std::string text = usage_lines();
    return text.c_str();
}

namespace {

// One option's line of --help: the option, then its description from
// column 25 (on a line of its own when the option reaches it).
std::string help_line(const OptionRow& row) {
    std::string left = "  " + shown_option(row);
    if (left.size() < 24)
        left.resize(24, ' ');
    else
        left += "\n" + std::string(24, ' ');
    return left + row.description + "\n";
}

// The options' part of --help: first those of the table and those that ask
// for a mode, then one part for each set of modes the other options go
// with, in the order the table first names each set.
std::string help_options() {
    std::string text = "Options, before or after the passes, as --name VALUE or --name=VALUE:\n";
    std::vector<unsigned> sets;
    for (const OptionRow& row : option_table) {
        if (row.read.kind == Kind::request) continue;
        if ((row.modes & table) != 0 || row.ties.opens != Mode{}) {
            text += help_line(row);
        } else if (std::find(sets.begin(), sets.end(), row.modes) == sets.end()) {
            sets.push_back(row.modes);
        }
    }
    for (unsigned set : sets) {
        std::vector<const char*> openers;
        for (const ModeRow& mode : mode_table) {
            if ((set & mode.mode) != 0) openers.push_back(opener_of(mode.mode)->name);
        }
        text += "With ";
        for (std::size_t i = 0; i < openers.size(); ++i)
            text += std::string(i > 0 ? " or " : "") + openers[i];
        text += ":\n";
        for (const OptionRow& row : option_table) {
            if (row.read.kind != Kind::request && row.ties.opens == Mode{} && row.modes == set)
                text += help_line(row);
        }
    }
    return text;
}

}  // namespace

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
        "\n";
    text += help_options();
    text +=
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
    // The comparison reads the sign and the increment steps past it, for a plus as well as a
    // minus.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    constexpr std::int64_t most = INT64_MAX;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        // Tests before multiplying, so the arithmetic can't overflow. With 922337203685477580 read
        // so far, a 7 still gives exactly INT64_MAX, while an 8 exceeds the bound and saturates.
        // Once saturated, further digits keep it there.
        magnitude = magnitude > (most - digit) / 10 ? most : magnitude * 10 + digit;
    }
    // The magnitude is at most INT64_MAX, so its negative can always be represented.
    count = negative ? -magnitude : magnitude;
    return true;
}

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    std::vector<const char*> words;       // what is left once the options are out
    std::vector<const OptionRow*> given;  // the options, in the order given
    bool options_ended = false;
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
        if (!take(*row, line.options, value != nullptr ? value : "", why))
            return refused(quoted_text(value) + " for " + name + " " + why);
        if (row->read.kind == Kind::request) line.request = row->read.request;
        given.push_back(row);
    }
    // One mode at most, and every option given that goes without the table
    // goes with it.
    Mode mode = table;
    std::vector<const char*> openers;
    for (const OptionRow& row : option_table) {
        if (row.ties.opens == Mode{} || std::find(given.begin(), given.end(), &row) == given.end())
            continue;
        mode = row.ties.opens;
        openers.push_back(row.name);
    }
    if (openers.size() > 1) return refused(listed(openers) + " do not go together");
    const OptionRow* out = nullptr;
    for (const OptionRow* row : given) {
        if ((row->modes & (table | mode)) != 0) continue;
        if (out == nullptr || mode_rank(*row) < mode_rank(*out)) out = row;
    }
    if (out != nullptr) return refused(needs_mode(*out));
    if (line.request != Request::run) return line;
    // At most one option of each group.
    for (const GroupRow& group : group_table) {
        const OptionRow* first = nullptr;
        for (const OptionRow* row : given) {
            if (row->ties.group == nullptr || std::strcmp(row->ties.group, group.group) != 0)
                continue;
            if (first == nullptr) first = row;
            if (row != first) return refused(clash(group));
        }
    }
    if (const std::string why = schedule_problem(line.options, given); !why.empty())
        return refused(why);
    // The pass list covers a period, not a count of table passes.
    if (line.options.passes && !words.empty())
        return refused(quoted_text(words[0]) +
                       " is not taken with --passes (the list covers --hours, not a count "
                       "of passes)");
    for (const OptionRow* row : given) {
        const char* other = row->ties.excludes;
        if (other != nullptr &&
            std::find(given.begin(), given.end(), find_option(other)) != given.end())
            return refused(excluded(*row));
    }
    if (line.options.passes) return line;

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
