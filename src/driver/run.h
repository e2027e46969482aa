// Program entry, start-up and the run loop.
#pragma once

namespace vistrak {

// The whole program: command line, start-up, run loop. Returns the exit
// status; nothing else decides it.
int vistrak_main(int argc, char** argv);

// 0 when no key is waiting; otherwise reads one key (several codes of one
// key press as one key) without echo and returns its code.
int poll_key();

}  // namespace vistrak
