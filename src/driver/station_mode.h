// An unattended station: --follow NAME,NAME... or --follow all works the
// schedule of those satellites (schedule/pass_schedule.h), one pass after
// another, each as the live view of one satellite with the rotator, the
// radio and the programs of the pass, from the end of the part worked
// before it to the end of its own; between passes the view counts down to
// the next and a line of it names the rest of the schedule. --log FILE
// gets a JSON line for each pass as it ends, and for each skipped one.
#pragma once

#include "driver/options.h"

namespace vistrak {

// Given: the options (follow_schedule), after start-up loaded vistrak.dat.
// Returned: an exit status of vistrak, as run_follow_mode's.
int run_station_mode(const Options& options);

}  // namespace vistrak
