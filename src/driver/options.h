// The command line: options (words that begin with "--", with their
// values) are taken out first, in any order; what remains is the pass
// count (one word) or nothing that counts (no word, or two and more: an
// endless run). Every option is one row of the table in options.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "follow/rotator_driver.h"
#include "hamlib/line_client.h"
#include "orbit/propagator.h"    // OrbitModel
#include "radio/transmitters.h"  // WorkMode

namespace vistrak {

// One --satellite choice: a slot number or a satellite name.
struct SatelliteChoice {
    int slot = 0;      // the set's number in the file when the word was a number, else 0
    std::string name;  // the word as typed (also for a number)
};

// Everything the options ask for, each value already checked. The
// defaults are what a run without options does.
struct Options {
    // --interval SECONDS: least time between the starts of two realtime
    // passes, in seconds, timed by the monotonic clock; 0: no pause.
    double interval_s = 1.0;

    // --model secular|sgp4: the orbit model for the table, the pass list and
    // the charts.
    OrbitModel model = OrbitModel::secular;
    // Whether --model was given. Without it the table keeps the secular
    // model; the pass list and the live view take SGP4 where every set they
    // use carries its drag term, and the secular model otherwise.
    bool model_given = false;

    // --passes: list the passes over the station instead of running the table.
    bool passes = false;

    // --from "YYYY-MM-DD HH:MM[:SS]": start of the pass search; when not
    // given, the search starts at the computer's clock. The ISO 8601 form "YYYY-MM-DDTHH:MM[:SS]"
    // is taken too, and either form may end in a zone: "Z" or an offset such as "+01:00". Without a
    // zone the fields are UTC, or the station's local time with --local.
    bool from_given = false;
    DateTime from_fields;          // calendar fields of the start as written
    bool from_zone_given = false;  // a zone followed the time
    int from_offset_minutes = 0;   // its offset from UTC, east positive

    // --hours H: length of the pass search in hours, 1 to 720.
    double hours = 24.0;

    // --horizon DEG: the elevation at which a pass rises and sets, degrees,
    // -90 to 90.
    double horizon_deg = 0.0;

    // --min-elevation DEG: list only passes whose highest elevation reaches
    // it, degrees, -90 to 90; when not given, the horizon.
    bool min_elevation_given = false;
    double min_elevation_deg = 0.0;

    // --satellite N|NAME, repeatable: only these slots or names; empty: all.
    std::vector<SatelliteChoice> satellites;

    // --local: pass times in the station's local time instead of UTC.
    bool local = false;

    // --json: the pass list as one JSON document (times always UTC).
    bool json = false;

    // --ical: the pass list as an iCalendar document; --csv: as
    // comma-separated values. At most one of --json, --ical and --csv.
    bool ical = false;
    bool csv = false;

    // --wide: the text list with every column (the date, the compass words,
    // the culmination's azimuth and the orbit number too), past 80 columns.
    bool wide = false;

    // --jobs N: threads that search the satellites, 1 or more, at most the
    // machine's hardware threads; 0: all of them.
    int jobs = 0;

    // --track SECONDS: one track line every SECONDS (> 0) from rise to set;
    // 0: no track.
    double track_s = 0.0;

    // --svg DIR: one SVG chart per pass written into this folder; empty: none.
    std::string svg_dir;

    // --twilight DEG: the sky is dark while the Sun is below DEG, -90 to 0.
    bool twilight_given = false;
    double twilight_deg = -6.0;

    // --visible: only the passes with a visible part, each with its times.
    bool visible = false;

    // --mask FILE: the terrain's horizon, azimuth and elevation pairs; empty:
    // the flat horizon.
    std::string mask_file;
    // --mode fm|linear|any: only the satellites with an FM repeater or a
    // linear transponder in vistrak.trx.
    radio::WorkMode work_mode = radio::WorkMode::any;

    // --magnitudes FILE: the standard magnitudes (at 1,000 km and half
    // phase) by catalogue number; empty: none.
    std::string magnitudes_file;

    // --brighter MAG: only the visible passes whose brightest magnitude is
    // MAG or brighter.
    bool brighter_given = false;
    double brighter = 0.0;

    // --follow N|NAME: the live view of one satellite instead of the table.
    bool follow = false;
    SatelliteChoice followed;

    // --speed X: the follow clock runs X times faster than real time.
    double speed = 1.0;

    // --once: the follow run ends after its first pass has set.
    bool once = false;

    // --rotator HOST[:PORT] and its settings; rotator_given false: none.
    bool rotator_given = false;
    hamlib::Endpoint rotator;
    follow::RotatorLimits rotator_limits;
    bool rotator_limits_given = false;  // else the rotator's own range
    follow::RotatorPacing rotator_pacing;

    // --radio HOST[:PORT]; radio_given false: none.
    bool radio_given = false;
    hamlib::Endpoint radio;
    // --transmitter N|TEXT: the transmitter the radio follows; empty: the
    // one a ham would work (radio::default_transmitter).
    std::string transmitter;
    // --radio-step HZ: least move of a frequency before it is sent again;
    // 0: by the transmitter's mode.
    double radio_step_hz = 0.0;
    // --downlink MHZ: the point of a transponder's downlink passband to work
    // on, Hz; 0: its middle.
    double downlink_hz = 0.0;
    // --tone HZ: the uplink's CTCSS tone in tenths of a hertz; 0: none; -1:
    // the transmitter's own (vistrak.trx).
    int tone_decihz = -1;
    // --tune downlink|uplink: the dial the operator turns on a transponder.
    bool tune_uplink = false;

    // --schedule NAME[,NAME...]|all: the pass list as the station's schedule
    // of these satellites, the first the highest priority; all: every set
    // alike, the higher culmination first.
    bool schedule = false;
    bool schedule_all = false;
    std::vector<SatelliteChoice> scheduled;
    // --rotator-speed DEG/S: each axis's speed, for the turn between two
    // passes of the schedule, 0.1 to 90.
    double rotator_speed_deg_s = 3.0;
    // --min-pass SECONDS: the shortest part of a shortened pass worth working.
    double min_pass_s = 120.0;
    // --alarm MINUTES: each calendar event's alarm, and --notify's time,
    // before the rise; 0 to 10080. alarm_given false: none in the calendar.
    bool alarm_given = false;
    int alarm_minutes = 10;
    // --run "PROGRAM ARGS...", --notify "PROGRAM ARGS...": the programs of
    // each pass, as words; empty: none. --run-log FILE: their output.
    std::vector<std::string> run_words;
    std::vector<std::string> notify_words;
    std::string run_log;

    // --follow NAME,NAME... or --follow all: the live view works the
    // station's schedule of these satellites (followed_list in priority
    // order; follow_all: every set alike), one pass after another.
    bool follow_schedule = false;
    bool follow_all = false;
    std::vector<SatelliteChoice> followed_list;
    // --log FILE: a JSON line for each pass of that schedule, appended.
    std::string log_file;
    // --work-hours H: that schedule's passes of the next H hours are worked,
    // then the run ends; not given: it goes on until q or a signal.
    bool work_hours_given = false;
    double work_hours = 24.0;
};

// What the command line asks for.
enum class Request {
    run,           // start-up, then passes_left passes (endless: until quit)
    help,          // usage on streams.out, status 0, nothing read
    version,       // "vistrak 1.0" on streams.out, status 0, nothing read
    bad_argument,  // a bad pass count, an unknown option or a bad value: status 2
};

struct CommandLine {
    Request request = Request::run;
    std::int64_t passes_left = 1;  // passes still to run; the loop runs while != 0
    bool endless = true;           // true: passes_left is never decremented
    Options options;
    // For bad_argument: the line that says what is wrong, without the
    // program's name and without a line end.
    std::string problem;
};

// The leading decimal integer of text: blanks and tabs skipped, an optional
// sign, then digits up to the first non-digit. Magnitudes beyond 64 bits
// saturate. Returns false (count untouched) when no digit follows.
bool leading_count(const char* text, std::int64_t& count);

// Options first, wherever they stand ("--name VALUE" or "--name=VALUE";
// "--" alone ends the options). Of the words left, a single one is -h or
// the pass count by leading_count(); a count of 0 runs no pass, a negative
// count is endless. No word or two and more: endless,
// the words not looked at. An unknown option, a missing or bad value, or an
// option of the pass list without --passes gives bad_argument.
CommandLine read_command_line(int argc, char** argv);

// The usage line and the full help text, both ending in a line end.
const char* usage_text();
std::string help_text();

}  // namespace vistrak
