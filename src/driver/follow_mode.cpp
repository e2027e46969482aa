/*
 * Runs the follow mode for one satellite, from the command line options to the exit status. When
 * follow_schedule is set, run_station_mode takes over entirely. Otherwise run_follow_mode finds
 * the slot, fills a FollowSetup, sets its start time and builds the parts from it, in that order,
 * because each step uses what the earlier ones stored. A choice that cannot be met is explained
 * through say and ends the run with exit_usage before the clock is read or a part is built. The
 * way the follow loop ends is then turned into the exit status.
 */
#include "driver/follow_mode.h"

#include <strings.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "driver/program_part.h"
#include "driver/run.h"
#include "driver/station_mode.h"
#include "follow/follow_loop.h"
#include "follow/station_parts.h"
#include "passes/pass_search.h"
#include "radio/transmitters.h"
#include "records/records.h"
#include "records/shown_text.h"

namespace vistrak {
// The slot that --follow names: a loaded slot number, or the first slot of
// that name (exactly, else ignoring case); 0 after saying so.
int followed_slot(const SatelliteChoice& choice) {
    // A nonzero slot means the choice was given as a number; otherwise it is looked up by name.
    // Satellites are counted from slot 1, which leaves 0 free to mean that nothing was found.
    if (choice.slot != 0) {
        if (choice.slot < element_table.next_slot) return choice.slot;
    } else {
        // The exact search covers every slot before case is ignored. With "OSCAR" in slot 1 and
        // "Oscar" in slot 2, "Oscar" gives 2, while "oscar" gives 1.
        for (int s = 1; s < element_table.next_slot; ++s)
            if (choice.name == element_table.sets[s].name) return s;
        for (int s = 1; s < element_table.next_slot; ++s)
            if (strcasecmp(choice.name.c_str(), element_table.sets[s].name) == 0) return s;
    }
    // Both a number past the loaded slots and an unmatched name end up here, and the loaded
    // satellites are listed so that the user can choose again.
    say("vistrak: --follow %s: vistrak.dat has %s; its satellites are:",
        shown_text(choice.name).c_str(),
        choice.slot != 0 ? "no satellite of that number" : "no satellite of that name");
    for (int s = 1; s < element_table.next_slot; ++s)
        say(" %d %s", s, shown_text(element_table.sets[s].name).c_str());
    say("\n");
    return 0;
}

// The programs of each pass: their words, their log beside vistrak.dat
// (or --run-log), and what they are told of the satellite and its radio.
ProgramSettings program_settings(const Options& options, const follow::FollowSetup& setup) {
    ProgramSettings p;
    p.run = options.run_words;
    p.notify = options.notify_words;
    p.run_log = options.run_log.empty() ? std::string("vistrak-run.log") : options.run_log;
    // Minutes become seconds here, so 2 gives 120.
    p.alarm_s = options.alarm_minutes * 60.0;
    p.satellite.satellite = setup.set.name;
    p.satellite.catalogue = setup.set.catalogue;
    // A negative picked means no transmitter was chosen. It must be tested before the index is
    // cast to an unsigned type, and the radio fields then keep their defaults.
    if (setup.picked >= 0) {
        const radio::Transmitter& t = setup.transmitters[static_cast<std::size_t>(setup.picked)];
        double down = 0.0, up = 0.0;
        // Works out both frequencies from the chosen downlink point; they are rounded to whole
        // hertz below.
        follow::working_frequencies(t, setup.downlink_point_hz, down, up);
        p.satellite.downlink_hz = std::llround(down);
        p.satellite.uplink_hz = std::llround(up);
        p.satellite.mode = t.mode;
        p.satellite.transmitter = t.description;
    }
    return p;
}

// Fixes the start time of the follow loop in UTC. Only the computer's own clock has a fraction of
// a second to account for; with another clock source sim_clock is used as it stands and the
// fraction stays 0.
void start_follow_clock(follow::FollowSetup& setup) {
    setup.into_first_second_s = 0.0;
    if (local_clock_source == read_system_local_clock) {
        // The computer's clock: read again now, with the part of its second
        // already gone, so that each tick comes as a second of the clock
        // begins (a second that turns between the two readings is read again).
        for (;;) {
            // The two readings bracket advance_clock, so equal seconds show that sim_clock and the
            // fraction belong to the same second. If before is 10.9999 and after is 11.0001,
            // sim_clock could hold either second, and the loop reads again.
            timespec before{}, after{};
            clock_gettime(CLOCK_REALTIME, &before);
            advance_clock();
            clock_gettime(CLOCK_REALTIME, &after);
            if (before.tv_sec != after.tv_sec) continue;
            setup.into_first_second_s = static_cast<double>(after.tv_nsec) / 1e9;
            break;
        }
    }
    // Must come after the loop above, which may have moved sim_clock.
    setup.start_utc_s = utc_seconds_of(sim_clock.year, sim_clock.month, sim_clock.day,
                                       sim_clock.hour, sim_clock.minute, sim_clock.second);
}

// Fills setup from the options and the loaded tables. Returns 0 when everything fits together, or
// exit_usage after a message; setup is then only partly filled and must not be run.
int make_follow_setup(const Options& options, int slot, follow::FollowSetup& setup) {
    setup.site = station;
    setup.set = element_table.sets[slot];
    setup.slot = slot;
    setup.model = options.model;
    setup.horizon_deg = options.horizon_deg;
    // Without a minimum elevation of its own, a pass is measured against the horizon given in the
    // options.
    setup.min_elevation_deg =
        options.min_elevation_given ? options.min_elevation_deg : options.horizon_deg;
    setup.speed = options.speed;
    setup.once = options.once;
    setup.downlink_point_hz = options.downlink_hz;

    // The transmitters: vistrak.trx beside vistrak.dat, else the beacon.
    const radio::TransmitterFile file = radio::read_transmitter_file(radio::transmitter_file_name);
    // Problems in the file are reported but do not end the setup; the transmitters found in it are
    // still used.
    for (const std::string& problem : file.problems) say("vistrak: %s\n", problem.c_str());
    for (const std::string& line : file.shown) say("%s\n", shown_text(line).c_str());
    setup.transmitters = radio::transmitters_of(file, setup.set.name);
    // The beacon stands in only when the file gave this satellite no transmitter and the stored
    // frequency is above 0. Megahertz become whole hertz, so 145.825 gives 145825000, and both
    // band edges get that one value.
    if (setup.transmitters.empty() && setup.set.beacon > 0.0) {
        radio::Transmitter beacon;
        beacon.satellite = setup.set.name;
        beacon.downlink_low_hz = beacon.downlink_high_hz = std::llround(setup.set.beacon * 1e6);
        beacon.description = "beacon of vistrak.dat";
        setup.transmitters.push_back(beacon);
    }
    // An explicit --transmitter goes through the pick even when the list is empty, so that the
    // choice can be refused. With neither a list nor the option, picked keeps its initial value
    // and the later checks deal with it.
    if (!setup.transmitters.empty() || !options.transmitter.empty()) {
        std::string why;
        setup.picked = radio::pick_transmitter(setup.transmitters, options.transmitter, why);
        if (setup.picked < 0) {
            say("vistrak: --transmitter %s: %s\n", shown_text(options.transmitter).c_str(),
                why.c_str());
            return exit_usage;
        }
    }

    if (options.downlink_hz > 0.0) {
        // The point belongs to the transmitter worked, inside its passband.
        const std::string given = radio::mhz_text(std::llround(options.downlink_hz));
        // This check has to come first, since picked is used as an index just below.
        if (setup.picked < 0) {
            say("vistrak: --downlink %s: %s has no transmitter to work\n", given.c_str(),
                shown_text(setup.set.name).c_str());
            return exit_usage;
        }
        const radio::Transmitter& t = setup.transmitters[static_cast<std::size_t>(setup.picked)];
        const std::string label =
            shown_text(t.description.empty() ? std::string("no description") : t.description);
        if (!t.is_transponder()) {
            say("vistrak: --downlink %s: transmitter %d (%s) has no passband to choose a point "
                "in; --transmitter picks another\n",
                given.c_str(), setup.picked + 1, label.c_str());
            return exit_usage;
        }
        // Both edges belong to the passband: with 145900000 to 146000000 Hz, either end is
        // accepted and 146000001 is refused.
        if (options.downlink_hz < static_cast<double>(t.downlink_low_hz) ||
            options.downlink_hz > static_cast<double>(t.downlink_high_hz)) {
            say("vistrak: --downlink %s is outside the passband of transmitter %d (%s), "
                "%s-%s MHz\n",
                given.c_str(), setup.picked + 1, label.c_str(),
                radio::mhz_text(t.downlink_low_hz).c_str(),
                radio::mhz_text(t.downlink_high_hz).c_str());
            return exit_usage;
        }
    }

    if (options.rotator_given) {
        const follow::RotatorLimits& l = options.rotator_limits;
        const std::optional<follow::RotatorAim>& park = options.rotator_pacing.park;
        // The park position is checked before the rotator settings are created. It is optional,
        // and without one there is nothing to compare with the limits.
        if (park && !follow::inside_limits(l, *park)) {
            say("vistrak: --park %g,%g is outside the rotator's range, --rotator-limits %g,%g,%g "
                "(azimuth %g to %g, elevation 0 to %g degrees)\n",
                park->azimuth_deg, park->elevation_deg, l.az_min_deg, l.az_max_deg, l.el_max_deg,
                l.az_min_deg, l.az_max_deg, l.el_max_deg);
            return exit_usage;
        }
        // The settings come into being only here, so a setup without --rotator leaves this member
        // as it was.
        follow::RotatorSettings& r = setup.rotator.emplace();
        r.endpoint = options.rotator;
        r.limits = options.rotator_limits;
        r.limits_given = options.rotator_limits_given;
        r.pacing = options.rotator_pacing;
        r.horizon_deg = setup.horizon_deg;
    }
    if (options.radio_given) {
        // A radio needs a frequency to follow. The beacon counts, as it was added to the list and
        // picked above.
        if (setup.picked < 0) {
            say("vistrak: --radio: %s has no transmitter to tune to (no vistrak.trx line and "
                "no beacon)\n",
                shown_text(setup.set.name).c_str());
            return exit_usage;
        }
        radio::RadioSettings& r = setup.radio.emplace();
        r.endpoint = options.radio;
        r.step_hz = options.radio_step_hz;
        // The lead time is shared with the rotator's pacing options, and is taken from there even
        // when no rotator was given.
        r.lead_s = options.rotator_pacing.lead_s;
        r.tone_decihz = options.tone_decihz;
        r.tune = options.tune_uplink ? radio::LeadingDial::uplink : radio::LeadingDial::downlink;
    }
    return 0;
}

// Maps the end of the loop to the program's exit status. A scheduled end counts as a normal one.
int exit_status_of(follow::FollowEnd end) {
    switch (end) {
        case follow::FollowEnd::done:
            return exit_normal;
        case follow::FollowEnd::output_failed:
            return exit_output;
        case follow::FollowEnd::no_model:
            return exit_element_file;
        // As a shell gives a program that a signal ended: 128 and its number.
        case follow::FollowEnd::interrupted:
            // SIGINT is 2, so this gives 130; SIGTERM (15) gives 143 and SIGHUP (1) gives 129.
            return 128 + SIGINT;
        case follow::FollowEnd::terminated:
            return 128 + SIGTERM;
        case follow::FollowEnd::hung_up:
            return 128 + SIGHUP;
        case follow::FollowEnd::scheduled_end:
            return exit_normal;
    }
    return exit_normal;
}

int run_follow_mode(const Options& options) {
    if (options.follow_schedule) return run_station_mode(options);
    const int slot = followed_slot(options.followed);
    if (slot == 0) return exit_usage;
    follow::FollowSetup setup;
    // The setup comes before the clock, so time spent reading the transmitter file does not make
    // the start time stale.
    if (const int refused = make_follow_setup(options, slot, setup); refused != 0) return refused;
    start_follow_clock(setup);
    std::vector<std::unique_ptr<follow::FollowPart>> parts = follow::station_parts(setup);
    // Either a run command or a notify command is enough to need this part. It is added after the
    // station's own parts and takes its settings from the finished setup.
    if (!options.run_words.empty() || !options.notify_words.empty())
        parts.push_back(std::make_unique<ProgramPart>(program_settings(options, setup)));
    return exit_status_of(follow::run_follow(setup, parts));
}

}  // namespace vistrak
