// Following one satellite live: a clock that runs at real time or faster,
// one tick a second of that clock, the view drawn at each tick, and the
// parts of the station (the rotator, the radio) told at each tick where the
// satellite is. Between ticks the process sleeps in poll(), woken only by a
// key, by an answer of a daemon, or by the next tick.
#pragma once

#include <memory>
#include <vector>

#include "follow/follow_output.h"
#include "follow/follow_part.h"
#include "follow/follow_setup.h"
#include "terminal/terminal.h"

namespace vistrak::follow {

// How a run of the view ended.
enum class FollowEnd {
    done,           // q, the end of input, or with once the end of the pass
    output_failed,  // standard output could not be written (the reason in streams.out_errno)
    no_model,       // the orbit model refused the element set (said on streams.err)
    interrupted,    // SIGINT (Ctrl-C)
    terminated,     // SIGTERM
    hung_up,        // SIGHUP
    scheduled_end,  // the tick of the setup's end_utc_s
};

// Standard error during a run is a queue of whole lines written without
// blocking (FollowOutput, queue_lines), so that a reader that stopped
// reading never holds up a daemon; the messages said before a run begins
// and after it ends are plain stdio.
//
// Runs the view with the parts of the station that setup asks for
// (station_parts) until q, the end of input (not with once: a script's run
// has no input to give), with once the end of the first pass with every
// part settled (at most settle_limit_s of real time after the set), a
// failed write of standard output, or SIGINT, SIGTERM or SIGHUP. Each part
// has its last word (finish: a turning rotator is stopped, the radio left
// as it is) however the run ends, and the terminal is put back.
FollowEnd run_follow(const FollowSetup& setup);

// The same with parts of the caller's own.
FollowEnd run_follow(const FollowSetup& setup, std::vector<std::unique_ptr<FollowPart>>& parts);

// The same with signals the caller catches for longer than one run (a
// station's schedule of many runs): a signal caught before the run ends it
// at once, through the parts' last words.
FollowEnd run_follow(const FollowSetup& setup, std::vector<std::unique_ptr<FollowPart>>& parts,
                     const CaughtSignals& signals);

// The same with standard error's queue of the caller's, kept over many
// runs (a schedule's): its lines still waiting at the end of the run wait
// for the next run, or for end_messages.
FollowEnd run_follow(const FollowSetup& setup, std::vector<std::unique_ptr<FollowPart>>& parts,
                     const CaughtSignals& signals, FollowOutput& said);

// The end of the messages: waits at most wait_s of real time for the lines
// still waiting, gives up the rest, and says how many lines were dropped
// (blocking stdio: the daemons are no longer driven).
void end_messages(FollowOutput& said, double wait_s);

}  // namespace vistrak::follow
