// The rotator during a follow run: plans each pass's path before its rise,
// paces the moves (rotator_pacing.h) and sends them to rotctld
// (hamlib/rotctld.h), and says what it does in texts for the view.
//
// How the follow loop drives it, once a tick (every redraw, and whenever
// the rotator's socket is readable if the loop polls it):
//
//     follow::RotatorDriver rotator(settings);       // connects on the first tick
//     each tick:
//         follow::RotatorReport r = rotator.tick(utc_s, real_s, look, pass, track);
//         show r.status (one line) and r.plan (before and during the pass);
//         show each of r.messages in the view and write it to stderr;
//         with --once: stop when r.pass_done (the pass has set, the rotator parked)
//     when the run ends before that (q, a signal): rotator.stop(real_s);
//
//   utc_s   the follow clock: UTC seconds since 1970, the rehearsal's clock
//           under --speed; all pacing counts in it
//   real_s  the real monotonic clock in seconds; the daemon's timeouts and
//           retry pauses count in it
//   look    the satellite now (SkyPoint of the loop's SkyTrack)
//   pass    the pass in hand: the one up now, else the next; nullptr when
//           none is known
//   track   the satellite's SkyTrack, which samples the pass's sky track
//
// The driver keeps a pass until it has set and the rotator is parked, even
// when the loop already hands it the next one. For the loop's own poll():
// rotator.line().fd() with rotator.line().events().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "follow/rotator_pacing.h"
#include "follow/rotator_plan.h"
#include "hamlib/rotctld.h"
#include "passes/pass_search.h"
#include "records/records.h"

namespace vistrak::follow {

struct RotatorSettings {
    hamlib::Endpoint endpoint;  // --rotator HOST[:PORT]
    RotatorLimits limits;       // --rotator-limits
    bool limits_given = false;  // given by the user; else the rotator's own range rules
    RotatorPacing pacing;       // --rotator-step, --rotator-period, --lead, --park
    hamlib::Timing timing;
    double horizon_deg = 0.0;    // --horizon: the satellite is up above it
    double sample_step_s = 1.0;  // between the samples of a pass's planned path
    // After the park is accepted, the position is read back until it is
    // within the step of the park, for at most this many real seconds (the
    // rotator turns in real time, also in a rehearsal).
    double park_wait_s = 120.0;
    // The station, when its local clock is to stand beside UTC in the
    // times the driver says (the moment the antenna turns round).
    std::optional<Station> site;
};

// A pass as the driver takes it: rise and set on the follow clock, the
// horizon, and the sky track sampled from rise to set.
struct FollowedPass {
    double rise_utc_s = 0.0;
    double set_utc_s = 0.0;
    double horizon_deg = 0.0;
    std::vector<TrackSample> track;
};

struct RotatorReport {
    std::string status;                 // the rotator's state in one line
    std::string plan;                   // which way the pass is followed; empty: no pass
    std::vector<std::string> messages;  // new since the last tick: error answers, the link
    // The pass in hand has set and the rotator is parked: the park read
    // back within the step, or no position to read, or park_wait_s gone.
    bool pass_done = false;
};

// The limits a pass is planned in once rotctld has given its range: the
// rotator's own without --rotator-limits; with them, the part both allow
// (each minimum the higher, each maximum the lower). note says what was
// taken when the range and the limits given differ, empty otherwise.
RotatorLimits limits_with_range(const RotatorLimits& given, bool given_by_user,
                                const hamlib::RotatorRange& range, std::string& note);

// What the driver did over a run, for a station's log.
struct RotatorTally {
    std::string path;                 // how the last pass was followed: plain, overlap, flip,
                                      // turn_round; empty: no pass planned
    int sent = 0;                     // positions sent (P)
    int refused = 0;                  // positions answered with an error
    double largest_error_deg = -1.0;  // the farthest a position read back (p) stood
                                      // from the aim sent before it; < 0: none read
};

class RotatorDriver {
  public:
    explicit RotatorDriver(RotatorSettings settings);

    // One tick with the loop's own sky track: the pass's path is sampled
    // from it the first time a pass is seen.
    RotatorReport tick(double utc_s, double real_s, const SkyPoint& look, const Pass* pass,
                       const SkyTrack& track);

    // One tick with a pass already sampled (tests, and loops that sample
    // themselves); look in sky azimuth and elevation.
    RotatorReport tick(double utc_s, double real_s, const TrackSample& look,
                       const FollowedPass* pass);

    // The run ends: a rotator still following is told to stop ("S"), and
    // its answer is waited for up to wait_s of real time. A rotator parked,
    // or never moved, is left alone.
    void stop(double real_s, double wait_s = 0.5);

    // The run's end: the rotator's troubles still going on, with their
    // counts, and whatever else it had to say since the last tick.
    std::vector<std::string> last_words();

    // Positions sent ("P") so far.
    int moves_sent() const { return moves_sent_; }
    // The run so far, for a station's log.
    RotatorTally tally() const;

    hamlib::LineClient& line() { return rotctld_.line(); }
    // The limits passes are planned in now (limits_with_range).
    const RotatorLimits& limits() const { return limits_; }
    const hamlib::LineClient& line() const { return rotctld_.line(); }
    const RotatorSettings& settings() const { return settings_; }

  private:
    struct Worked {
        FollowedPass pass;
        PacedPass paced;
        PacingMemory memory;
        bool plan_told = false;
        bool park_answered = false;
        bool park_refused = false;  // answered with an error: it will not go there
        double park_answered_real_s = 0.0;
        bool read_since_park = false;  // a position came back after the park's answer
        bool done = false;
    };

    void adopt(const FollowedPass& pass);
    // The path of the pass within the limits in force, its turn round (if
    // any) said in UTC and on the station's clock, of the same second.
    RotatorPath planned_path(const FollowedPass& pass, std::optional<double> current) const;
    bool finished(double utc_s, double real_s, RotatorReport& report) const;
    bool at_park() const;
    void take_answers(double real_s, RotatorReport& report);
    std::string status_line(double real_s) const;

    void take_range(RotatorReport& report);

    RotatorSettings settings_;
    hamlib::RotctldClient rotctld_;
    RotatorLimits limits_;
    int ranges_taken_ = 0;
    std::optional<Worked> worked_;
    std::vector<MoveKind> moves_in_flight_;  // the kinds of the P commands waiting, in order
    std::optional<double> last_read_back_utc_s_;
    bool read_back_waiting_ = false;
    bool read_back_refused_ = false;  // the last "p" got an error answer: no position to read
    double last_read_back_real_s_ = -1e300;
    bool moving_ = false;  // a position went out since the last park or stop
    int moves_sent_ = 0;
    int moves_refused_ = 0;
    double largest_error_deg_ = -1.0;
    double last_sampled_rise_s_ = -1.0;
    FollowedPass sampled_;
    // The real time of the first tick: the plan is said once the rotator's
    // range is known, or once a rotator has had the time of a try to answer.
    std::optional<double> first_tick_real_s_;
};

}  // namespace vistrak::follow
