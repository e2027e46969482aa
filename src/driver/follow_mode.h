// The live view of one satellite (--follow), with the rotator and the radio
// when they are asked for: the satellite and its transmitters found, the
// parts of the station made, the follow loop run.
#pragma once

#include "driver/options.h"

namespace vistrak {

// Given: the options, after start-up loaded vistrak.dat. Returned: an exit
// status of vistrak (exit_normal, exit_usage for a satellite or transmitter
// that is not there or a park outside the rotator's range, exit_output,
// exit_element_file when the model refuses the set).
int run_follow_mode(const Options& options);

}  // namespace vistrak
