// A program run beside a pass: a recorder, a decoder, a flowgraph, or a
// message to the operator before the rise. It runs without a shell, in its
// own process group, with its output appended to a log file; nothing here
// ever waits for it, so the follow loop, the rotator and the radio go on
// whatever it does.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vistrak::schedule {

// The words of a command line, split as a shell splits them and no more:
// blanks, tabs and line ends part words; '...' holds its text as it is;
// "..." too, but for a '\' before '"', '\', '$', '`' or a line end; a '\'
// outside quotes keeps the next character (and a '\' before a line end
// joins the lines). Nothing is expanded: '$', '*' and '~' are characters.
struct CommandWords {
    bool ok = false;
    std::vector<std::string> words;  // the program first
    std::string problem;             // when not ok: "has an unclosed '"
};
CommandWords split_command(std::string_view text);

// The environment that tells a program its pass: names and values, added to
// (and taking the place of the same names in) vistrak's own.
using Environment = std::vector<std::pair<std::string, std::string>>;

// What a program is told of its pass.
struct PassFacts {
    std::string satellite;     // the name in vistrak.dat
    long long catalogue = -1;  // NORAD catalogue number; < 0: not known
    double rise_utc_s = 0.0;   // seconds since 1970-01-01 00:00 UTC
    double culmination_utc_s = 0.0;
    double set_utc_s = 0.0;
    double max_elevation_deg = 0.0;
    double work_from_utc_s = 0.0;  // the part of the pass the station works
    double work_to_utc_s = 0.0;
    long long downlink_hz = 0;  // the transmitter worked, at the satellite; 0: none
    long long uplink_hz = 0;
    std::string mode;         // its mode; empty: none named
    std::string transmitter;  // its description; empty: none
};

// pass_environment
//   Given:    pass     the facts of one pass
//   Returned: (value)  VISTRAK_SATELLITE, VISTRAK_CATALOGUE (empty when not
//                      known), VISTRAK_RISE, VISTRAK_CULMINATION, VISTRAK_SET,
//                      VISTRAK_WORK_FROM and VISTRAK_WORK_TO (ISO 8601 UTC,
//                      "2027-01-03T18:03:12Z"), VISTRAK_MAX_ELEVATION (degrees,
//                      one decimal), VISTRAK_DOWNLINK_HZ and VISTRAK_UPLINK_HZ
//                      (whole Hz, empty for none), VISTRAK_MODE and
//                      VISTRAK_TRANSMITTER
Environment pass_environment(const PassFacts& pass);

class PassProgram {
  public:
    enum class State {
        idle,      // not started
        running,   // started and not yet asked to end
        stopping,  // sent SIGTERM; SIGKILL follows when its time comes
        ended,     // exited, or killed, and waited for
        failed,    // could not be started (see problem())
    };

    PassProgram() = default;
    PassProgram(const PassProgram&) = delete;
    PassProgram& operator=(const PassProgram&) = delete;
    // A program still running when its record goes is killed with its
    // group and waited for, unless it was let go (let_go()).
    ~PassProgram();

    // start
    //   Given:    words     the program and its arguments (found on PATH
    //                       when the program has no '/')
    //             pass      the environment added for it
    //             log_path  the file its standard output and error are
    //                       appended to (made when missing, mode 0644);
    //                       its standard input is /dev/null
    //   Returned: (value)   true when it runs; false, with problem() and
    //                       the state failed, when it could not be started
    bool start(const std::vector<std::string>& words, const Environment& pass,
               const std::string& log_path);

    // stop
    //   Given:    now_s         a time on the caller's clock, seconds
    //             kill_after_s  how long it has to end after SIGTERM
    //   Returned: SIGTERM sent to its process group while it runs; the
    //             next poll() at now_s + kill_after_s or later sends
    //             SIGKILL to whatever of the group is left
    void stop(double now_s, double kill_after_s = 10.0);

    // poll
    //   Given:    now_s  the caller's clock, as for stop()
    //   Returned: (value) the state after waiting for it without blocking
    //             and sending SIGKILL when its time has come
    State poll(double now_s);

    // Leave a running program be when this record goes (a message to the
    // operator is never waited for and never killed).
    void let_go() { let_go_ = true; }

    State state() const { return state_; }
    pid_t pid() const { return pid_; }
    bool killed() const { return killed_; }  // SIGKILL was sent
    const std::string& problem() const { return problem_; }
    // How it ended, once ended: its exit status (0 to 255), or 128 and the
    // signal that ended it, as a shell shows it.
    int exit_status() const;
    // "exited with status 3", "ended by SIGTERM", "ended by signal 40"; ""
    // before.
    std::string ending_text() const;

  private:
    State state_ = State::idle;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int wait_status_ = 0;
    bool killed_ = false;
    bool let_go_ = false;
    double kill_at_s_ = 0.0;
    std::string problem_;
};

}  // namespace vistrak::schedule
