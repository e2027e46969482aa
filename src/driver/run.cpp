#include "driver/run.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "clock/clock.h"
#include "clock/station_time.h"
#include "clock/station_zone.h"
#include "console/console.h"
#include "driver/follow_mode.h"
#include "elements/elements.h"
#include "horizon/horizon_mask.h"
#include "orbit/table.h"
#include "passes/magnitude.h"
#include "passes/pass_list.h"
#include "passes/pass_search.h"
#include "passes/plan.h"
#include "pictures/pass_pictures.h"
#include "radio/transmitters.h"
#include "records/limits.h"
#include "records/records.h"
#include "records/shown_text.h"
#include "records/small_file.h"
#include "schedule/pass_schedule.h"
#include "terminal/terminal.h"

namespace vistrak {

namespace {

// The most read of a file of standard magnitudes: the whole public
// catalogue's (some 60,000 lines) many times over.
constexpr std::size_t max_magnitudes_file_bytes = std::size_t{16} << 20;

// Reads the file of --magnitudes; false with the messages said when it
// cannot be read or a line is not a catalogue number and a magnitude.
bool read_magnitudes_file(const std::string& path, StandardMagnitudes& magnitudes) {
    const std::string shown = shown_text(path);
    const SmallFile file = read_small_file(path, max_magnitudes_file_bytes);
    if (file.outcome == SmallFile::cannot_open) {
        say("vistrak: --magnitudes %s cannot be opened: %s\n", shown.c_str(),
            std::strerror(file.error));
        return false;
    }
    if (file.outcome != SmallFile::read) {
        say("vistrak: --magnitudes %s %s\n", shown.c_str(),
            file.outcome == SmallFile::too_large
                ? "is larger than 16 MiB: not a file of standard magnitudes"
                : (std::string("cannot be read: ") + std::strerror(file.error)).c_str());
        return false;
    }
    const std::string& text = file.text;
    std::vector<std::string> problems;
    read_standard_magnitudes(text, shown, magnitudes, problems);
    constexpr std::size_t told = 10;
    for (std::size_t i = 0; i < problems.size() && i < told; ++i)
        say("vistrak: --magnitudes %s\n", shown_text(problems[i]).c_str());
    if (problems.size() > told)
        say("vistrak: --magnitudes %s: %zu more lines of the same kind\n", shown.c_str(),
            problems.size() - told);
    return problems.empty();
}

}  // namespace

namespace {

// After a failed write to streams.out: flushing again repeats the write
// and keeps its errno, the true reason, in streams.out_errno.
bool output_failed() {
    if (!std::ferror(streams.out) && streams.out_errno == 0) return false;
    flush_out();
    return true;
}

// The one way out of vistrak_main: terminal mode back, element file
// closed, streams.out flushed and checked. A failed write turns a normal
// end into exit_output, with its reason on streams.err; a failure of the
// file or the command line keeps its own status. A reader that closed the
// pipe (EPIPE, vistrak | head) has met no error worth reporting: the run
// ends quietly, still with exit_output, since the table did not all reach
// it (other programs die of SIGPIPE there, status 141).
int finish(int status, std::FILE* element_file) {
    terminal_restore();
    if (element_file != nullptr) std::fclose(element_file);
    flush_out();
    if (std::ferror(streams.out) || streams.out_errno != 0) {
        const int cause = streams.out_errno != 0 ? streams.out_errno : EIO;
        if (cause != EPIPE)
            std::fprintf(streams.err, "vistrak: error writing standard output: %s\n",
                         std::strerror(cause));
        if (status == exit_normal) status = exit_output;
    }
    std::fflush(streams.err);
    return status;
}

// The menu, when a key is waiting.
Flow menu_on_key() { return poll_key() != 0 ? run_menu() : Flow::go_on; }

// Slots whose orbit model has failed and been reported: each is reported
// once; its rows come back when the model gives a state again.
bool model_failure_told[max_sets + 1] = {};

Flow report_slot(std::int16_t slot) {
    const ModelStatus status = compute_table_pass(slot);
    if (status == ModelStatus::ok) return print_pass_line(slot);
    if (!model_failure_told[slot]) {
        model_failure_told[slot] = true;
        say("\nSatellite #%d (%s): no position at %s %s UTC: %s; its rows are left out.\n", slot,
            element_table.sets[slot].name, date_text(), time_text(), model_status_text(status));
    }
    return Flow::go_on;
}

// Realtime pace: waits on the monotonic clock (never the simulation clock,
// which a fixed VISTRAK_CLOCK or a clock set back would stall) until the
// next pass may start. A key pressed meanwhile opens the menu at once; a
// switch to prediction mode ends the wait. Returns the menu's quit.
Flow wait_for_next_pass(std::chrono::steady_clock::time_point start) {
    using std::chrono::steady_clock;
    std::fflush(streams.out);  // the rows of the pass before are seen while it waits
    for (;;) {
        if (settings.realtime == 0) return Flow::go_on;
        const steady_clock::duration left = start - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return Flow::go_on;
        const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const int timeout_ms = static_cast<int>(std::min<long long>(left_ms, 60000));
        if (terminal_wait_for_key(timeout_ms)) {
            if (menu_on_key() == Flow::quit) return Flow::quit;
        }
    }
}

// In prediction mode: false, after saying so, when the next step would
// take the clock past the end of its last year (or, stepping backwards,
// before the start of its first), where the dates stop having four digits
// and the 16-bit year would in the end wrap round.
bool next_step_within_clock_years() {
    const long year = year_after_step();
    if (settings.step_minutes > 0 && year > limits::last_clock_year) {
        say("\nvistrak: the next step would take the clock past the end of year %d; "
            "the run ends here.\n",
            limits::last_clock_year);
        return false;
    }
    if (settings.step_minutes < 0 && year < limits::first_clock_year) {
        say("\nvistrak: the next step would take the clock back before the start of year %d; "
            "the run ends here.\n",
            limits::first_clock_year);
        return false;
    }
    return true;
}

// Passes until the count is used up, the menu quits, standard output fails
// or the clock reaches the end of its years. The choice between one
// satellite and all is made once per pass.
int run_passes(CommandLine line) {
    using std::chrono::steady_clock;
    settings.realtime = 1;
    terminal_start();
    const auto interval = std::chrono::duration_cast<steady_clock::duration>(
        std::chrono::duration<double>(line.options.interval_s));
    bool first_pass = true;
    steady_clock::time_point last_start;
    while (line.passes_left != 0) {
        if (settings.realtime != 0 && !first_pass && interval > steady_clock::duration::zero()) {
            if (wait_for_next_pass(last_start + interval) == Flow::quit) return exit_normal;
            if (output_failed()) return exit_output;
        }
        first_pass = false;
        last_start = steady_clock::now();
        if (settings.realtime == 0) {
            if (!next_step_within_clock_years()) return exit_normal;
            advance_clock();
        }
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

// The sets that --satellite names, by their number in the file (1 for the
// first): a number is a loaded set, a name the first set of that name
// (exactly, else ignoring case). Says which choice matches nothing, with the
// first of the file's satellites, and returns false.
bool chosen_slots(const std::vector<SatelliteChoice>& choices, const std::vector<ElementSet>& sets,
                  std::vector<int>& slots, const char* option = "--satellite") {
    const int loaded = static_cast<int>(sets.size());
    const auto name_of = [&sets](int s) { return sets[static_cast<std::size_t>(s - 1)].name; };
    for (const SatelliteChoice& choice : choices) {
        int found = 0;
        if (choice.slot != 0) {
            if (choice.slot <= loaded) found = choice.slot;
        } else {
            for (int s = 1; s <= loaded && found == 0; ++s)
                if (choice.name == name_of(s)) found = s;
            for (int s = 1; s <= loaded && found == 0; ++s)
                if (strcasecmp(choice.name.c_str(), name_of(s)) == 0) found = s;
        }
        if (found == 0) {
            // A name with a line end or another control is shown quoted,
            // with escapes, so that the message stays on its line.
            const std::string quoted = quoted_text(choice.name);
            const bool plain = quoted.size() == choice.name.size() + 2;
            say("vistrak: %s %s: vistrak.dat has %s; its satellites are:", option,
                plain ? choice.name.c_str() : quoted.c_str(),
                choice.slot != 0 ? "no satellite of that number" : "no satellite of that name");
            // The table's twenty at most: a catalogue's thousands say nothing here.
            const int shown = std::min(loaded, static_cast<int>(max_sets));
            for (int s = 1; s <= shown; ++s) say(" %d %s", s, shown_text(name_of(s)).c_str());
            if (loaded > shown) say(" and %d more", loaded - shown);
            say("\n");
            return false;
        }
        slots.push_back(found);
    }
    return true;
}

// The orbit model of the pass list and of the live view: --model when it
// is given; else SGP4, the model that published element sets are made for,
// when every set in use carries its drag term, and the secular model
// otherwise, with one line that names the sets without it.
OrbitModel model_in_use(const Options& options, const std::vector<const ElementSet*>& in_use,
                        const char* mode) {
    if (options.model_given) return options.model;
    std::vector<const ElementSet*> lacking;
    for (const ElementSet* set : in_use)
        if (!set->has_drag_term) lacking.push_back(set);
    if (lacking.empty()) return OrbitModel::sgp4;
    const std::size_t named = std::min<std::size_t>(lacking.size(), 5);
    std::string names;
    for (std::size_t i = 0; i < named; ++i)
        names += (i == 0 ? "" : ", ") + shown_text(lacking[i]->name);
    if (lacking.size() > named) names += " and " + std::to_string(lacking.size() - named) + " more";
    say("vistrak: %s uses the secular model, not SGP4: %zu of its %zu element sets have no drag "
        "term (B*, the thirteenth field of an element line): %s; vistrak-tle writes it from "
        "published sets.\n",
        mode, lacking.size(), in_use.size(), names.c_str());
    return OrbitModel::secular;
}

// The start of the pass list's period: --from (in its own zone; else UTC,
// or the station's local time with --local), or the clock start-up set.
// False, with the message said, for a local time that does not exist.
bool pass_list_start_s(const Options& options, double& start) {
    if (!options.from_given) {
        start = utc_seconds_of(sim_clock.year, sim_clock.month, sim_clock.day, sim_clock.hour,
                               sim_clock.minute, sim_clock.second);
        return true;
    }
    const DateTime& f = options.from_fields;
    const double fields_s = utc_seconds_of(f.year, f.month, f.day, f.hour, f.minute, f.second);
    if (options.from_zone_given) {
        start = fields_s - options.from_offset_minutes * 60.0;
        return true;
    }
    if (!options.local) {
        start = fields_s;
        return true;
    }
    if (station_fields_to_utc(f, station, start)) return true;
    say("vistrak: --from %04d-%02d-%02d %02d:%02d:%02d is no time of the station's local time "
        "(%s): its clock skips it\n",
        f.year, f.month, f.day, f.hour, f.minute, f.second, zone_description());
    return false;
}

// The pass list in place of the table: the period from --from (or the
// clock start-up set) for --hours.
int run_pass_list(const Options& options, const std::vector<ElementSet>& sets, double start) {
    PassListRequest request;
    request.from_utc_s = start;
    request.to_utc_s = request.from_utc_s + options.hours * 3600.0;
    // The dates have four-digit years, as the table's clock has: the
    // period ends with the last second of the last year at the latest.
    const double last_second = utc_seconds_of(limits::last_clock_year, 12, 31, 23, 59, 59.0);
    if (request.to_utc_s > last_second) {
        request.to_utc_s = std::max(last_second, request.from_utc_s);
        say("vistrak: the period ends at %d-12-31 23:59:59 UTC, the end of the clock's last "
            "year\n",
            limits::last_clock_year);
    }
    request.horizon_deg = options.horizon_deg;
    request.min_elevation_deg =
        options.min_elevation_given ? options.min_elevation_deg : options.horizon_deg;
    if (!chosen_slots(options.satellites, sets, request.slots)) return exit_usage;
    // A schedule's satellites in priority order, each once (its first place).
    std::vector<int> scheduled;
    if (options.schedule && !chosen_slots(options.scheduled, sets, scheduled, "--schedule"))
        return exit_usage;
    for (const int slot : scheduled)
        if (std::find(request.slots.begin(), request.slots.end(), slot) == request.slots.end())
            request.slots.push_back(slot);
    // The transmitters of vistrak.trx: the one each pass is worked on, and
    // with --mode only the satellites that have such a one.
    const radio::TransmitterFile trx = radio::read_transmitter_file(radio::transmitter_file_name);
    for (const std::string& problem : trx.problems) say("vistrak: %s\n", problem.c_str());
    request.transmitters = trx.entries;
    request.work_mode = options.work_mode;
    if (options.work_mode != radio::WorkMode::any) {
        std::vector<int> kept;
        const std::size_t count = request.slots.empty() ? sets.size() : request.slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            const int slot = request.slots.empty() ? static_cast<int>(i) + 1 : request.slots[i];
            WorkedTransmitter w;
            if (worked_transmitter(request, sets[static_cast<std::size_t>(slot - 1)].name, w))
                kept.push_back(slot);
        }
        if (kept.empty()) {
            const bool fm = options.work_mode == radio::WorkMode::fm;
            say("vistrak: --mode %s: no satellite of the list has %s in vistrak.trx%s\n",
                fm ? "fm" : "linear", fm ? "an FM repeater alive" : "a linear transponder alive",
                trx.found ? "" : " (there is no vistrak.trx: vistrak-tle --transmitters makes it)");
            return exit_usage;
        }
        request.slots = kept;
    }
    request.sets = &sets;
    request.local = options.local;
    request.json = options.json;
    request.ical = options.ical;
    request.csv = options.csv;
    request.wide = options.wide;
    request.stamp_utc_s = utc_seconds_of(sim_clock.year, sim_clock.month, sim_clock.day,
                                         sim_clock.hour, sim_clock.minute, sim_clock.second);
    request.jobs = options.jobs == 0 ? hardware_jobs() : std::min(options.jobs, hardware_jobs());
    request.track_s = options.track_s;
    std::vector<const ElementSet*> in_use;
    if (request.slots.empty())
        for (const ElementSet& set : sets) in_use.push_back(&set);
    for (int slot : request.slots) in_use.push_back(&sets[static_cast<std::size_t>(slot - 1)]);
    request.model = model_in_use(options, in_use, "the pass list");
    request.twilight_deg = options.twilight_deg;
    request.visible_only = options.visible;
    request.light_column = options.visible || options.twilight_given;
    if (!options.mask_file.empty()) {
        const MaskReading mask = read_horizon_mask_file(options.mask_file);
        for (const std::string& line : mask.shown) say("%s\n", shown_text(line).c_str());
        if (!mask.ok) {
            if (mask.line > 0)
                say("vistrak: --mask %s: line %ld %s\n", shown_text(options.mask_file).c_str(),
                    mask.line, mask.problem.c_str());
            else
                say("vistrak: --mask %s %s\n", shown_text(options.mask_file).c_str(),
                    mask.problem.c_str());
            return exit_usage;
        }
        request.mask = mask.mask;
        request.mask_name = options.mask_file;
    }
    StandardMagnitudes magnitudes;
    if (options.brighter_given && options.magnitudes_file.empty()) {
        say("vistrak: --brighter needs the standard magnitudes of --magnitudes FILE\n");
        return exit_usage;
    }
    if (!options.magnitudes_file.empty()) {
        if (!read_magnitudes_file(options.magnitudes_file, magnitudes)) return exit_usage;
        request.magnitudes = &magnitudes;
        if (options.brighter_given) {
            // A pass is as bright as it is only where it is seen.
            request.brighter = options.brighter;
            request.visible_only = true;
            request.light_column = true;
        }
    }
    request.alarm_minutes = options.alarm_given ? options.alarm_minutes : -1;
    request.keep_passes = !options.svg_dir.empty();  // the pictures draw the same passes
    if (options.schedule) {
        schedule::ScheduleRequest plan_of_station;
        plan_of_station.list = request;
        plan_of_station.all = options.schedule_all;
        schedule::Rules& rules = plan_of_station.rules;
        rules.rotator_speed_deg_s = options.rotator_speed_deg_s;
        rules.lead_s = options.rotator_pacing.lead_s;
        rules.min_pass_s = options.min_pass_s;
        rules.azimuth_min_deg = options.rotator_limits.az_min_deg;
        rules.azimuth_max_deg = options.rotator_limits.az_max_deg;
        schedule::write_station_schedule(plan_of_station);
        return output_failed() ? exit_output : exit_normal;
    }
    const PassPlan plan = write_pass_list(request);
    if (output_failed()) return exit_output;
    if (options.svg_dir.empty()) return exit_normal;
    // The pictures of the same passes, after the list; a picture that cannot
    // be written is an output that failed.
    const PicturesWritten pictures =
        write_list_pictures(options.svg_dir, plan, options.local && !options.json);
    for (const std::string& problem : pictures.problems)
        say("vistrak: --svg: %s\n", problem.c_str());
    // What was written, and what was not: never a count of what was meant.
    const std::size_t charts = pictures.charts_written, wanted = pictures.charts_wanted;
    const char* const folder = options.svg_dir.c_str();
    if (charts == wanted && pictures.map_written) {
        say("Pictures: %zu sky chart%s and the ground-track map written into %s\n", charts,
            charts == 1 ? "" : "s", folder);
    } else if (charts == 0 && !pictures.map_written) {
        say("Pictures: none written into %s (%zu sky chart%s and the ground-track map were not)\n",
            folder, wanted, wanted == 1 ? "" : "s");
    } else {
        say("Pictures: %zu of %zu sky chart%s written into %s, the ground-track map %s; %zu "
            "picture%s not written\n",
            charts, wanted, wanted == 1 ? "" : "s", folder, pictures.map_written ? "too" : "not",
            wanted - charts + (pictures.map_written ? 0 : 1),
            wanted - charts + (pictures.map_written ? 0 : 1) == 1 ? "" : "s");
    }
    return pictures.problems.empty() ? exit_normal : exit_output;
}

}  // namespace

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

int poll_key() { return terminal_read_key(); }

void reset_program() {
    reset_records();
    for (bool& told : model_failure_told) told = false;
    reset_clock_state();
    reset_orbit_table();
    reset_console();
    reset_element_reader();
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
    if (!take_clock_from_environment()) return finish(exit_usage, nullptr);

    // A closed pipe on standard output shows as a failed write (EPIPE),
    // which ends the run quietly with the terminal restored and status 3,
    // rather than killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    streams.out_errno = 0;

    // Start-up. For the pass list, standard output carries the list alone:
    // the banner and the shown comments go to standard error.
    std::FILE* const table_out = streams.out;
    if (line.options.passes || line.options.follow) streams.out = streams.err;
    std::fprintf(streams.out, "\nVistrak  version %s\n\n", version_text);
    std::FILE* element_file = read_station();
    if (element_file == nullptr) {
        streams.out = table_out;
        return finish(exit_element_file, nullptr);
    }
    setup_station();
    settings.realtime = 1;
    advance_clock();
    if (station.utc_from_zone)
        say("UTC comes from the computer's time zone, %s.\n\n", zone_description());
    const std::string zone_note = station_zone_note(station.longitude, station.utc_from_zone,
                                                    station.utc_offset, zone_offset_seconds());
    if (!zone_note.empty()) say("vistrak: %s\n", zone_note.c_str());
    build_sidereal_table();
    require_drag_term(line.options.model_given && line.options.model == OrbitModel::sgp4);
    set_table_model(line.options.model);
    for (bool& told : model_failure_told) told = false;
    // The pass list reads every set of the file, the table its twenty.
    std::vector<ElementSet> every_set;
    const bool loaded = line.options.passes ? read_every_element_set(element_file, every_set)
                                            : read_element_sets(element_file);
    if (loaded) std::fputs("\n", streams.out);
    streams.out = table_out;
    if (!loaded) return finish(exit_element_file, element_file);
    if (line.options.passes && element_sets_left_out() > 0)
        say("vistrak: %s holds more than %d element sets; the pass list reads the first %d and "
            "leaves out the other %ld.\n",
            element_file_name, limits::max_listed_sets, limits::max_listed_sets,
            element_sets_left_out());
    if (!line.options.passes && !line.options.follow) {
        // The table holds twenty sets; a longer file is not cut short without a word.
        const long left_out = count_sets_after_table(element_file);
        if (left_out > 0)
            say("vistrak: the table loads the first %d element sets of %s and leaves out the "
                "other %ld; vistrak --passes reads them all.\n",
                max_sets, element_file_name, left_out);
    }

    // Old elements are named at the start of what they predict: the pass
    // list's period, or the clock of the table at start-up.
    double start = 0.0;
    if (line.options.passes && !pass_list_start_s(line.options, start))
        return finish(exit_usage, element_file);
    if (line.options.passes) {
        warn_old_element_sets(every_set.data(), every_set.size(), start);
    } else {
        warn_old_element_sets(&element_table.sets[1],
                              static_cast<std::size_t>(element_table.next_slot - 1),
                              utc_seconds_of(sim_clock.year, sim_clock.month, sim_clock.day,
                                             sim_clock.hour, sim_clock.minute, sim_clock.second));
    }
    if (line.options.passes)
        return finish(run_pass_list(line.options, every_set, start), element_file);
    if (line.options.follow) {
        std::vector<const ElementSet*> in_use;
        for (std::int16_t slot = 1; slot < element_table.next_slot; ++slot)
            in_use.push_back(&element_table.sets[slot]);
        Options follow = line.options;
        follow.model = model_in_use(line.options, in_use, "the live view");
        return finish(run_follow_mode(follow), element_file);
    }
    return finish(run_passes(line), element_file);
}

}  // namespace vistrak
