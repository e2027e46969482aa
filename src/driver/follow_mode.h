// The live view of one satellite (--follow), with the rotator and the radio
// when they are asked for: the satellite and its transmitters found, the
// parts of the station made, the follow loop run.
#pragma once

#include "driver/options.h"
#include "driver/program_part.h"
#include "follow/follow_loop.h"
#include "follow/follow_setup.h"

namespace vistrak {

// Given: the options, after start-up loaded vistrak.dat. Returned: an exit
// status of vistrak (exit_normal, exit_usage for a satellite or transmitter
// that is not there or a park outside the rotator's range, exit_output,
// exit_element_file when the model refuses the set).
int run_follow_mode(const Options& options);

// The pieces of a live view that a station's schedule of many satellites
// (driver/station_mode.h) makes one for each pass with.
//
// followed_slot: the slot that a --follow choice names (a slot number, or a
// name exactly, else ignoring case); 0 after saying so.
int followed_slot(const SatelliteChoice& choice);
// make_follow_setup: the setup of the live view of that slot from the
// options (its transmitters, rotator and radio), without its clock; 0, or
// the exit status after saying what is refused.
int make_follow_setup(const Options& options, int slot, follow::FollowSetup& setup);
// start_follow_clock: the setup's first tick, from the follow clock now.
void start_follow_clock(follow::FollowSetup& setup);
// program_settings: the programs of each pass (--run, --notify) for a setup.
ProgramSettings program_settings(const Options& options, const follow::FollowSetup& setup);
// exit_status_of: the exit status of vistrak for the way a run ended.
int exit_status_of(follow::FollowEnd end);

}  // namespace vistrak
