// The rotator through hamlib's rotctld: "P az el" points it, "p" reads its
// position back, "S" stops it; every answer is read. An error answer or a
// lost connection becomes a message for the view and standard error, and
// the caller carries on: a rotator that did not move is told again at the
// next command.
//
// On each new connection the rotator's own range is read first, with
// "\dump_state" as hamlib's network rotator reads it (the protocol's
// version, the model, then min_az, max_az, min_el, max_el): no "P" goes out
// before its answer, and none outside the range it gives. A rotctld that
// does not answer it (an error answer, or no answer on the connection
// before) is used without a range of its own.
//
// Like LineClient underneath it, nothing here blocks: call update() every
// tick with the real monotonic clock, then read messages() and position().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hamlib/line_client.h"

namespace vistrak::hamlib {

inline constexpr int rotctld_port = 4533;

// A rotator position, degrees, in the rotator's own frame (azimuth may run
// below 0 or past 360 on a rotator with overlap, elevation past 90 on a flip
// mount).
struct RotatorPosition {
    double azimuth_deg = 0.0;
    double elevation_deg = 0.0;
};

// The range a rotator reports, degrees in its own frame.
struct RotatorRange {
    double az_min_deg = 0.0;
    double az_max_deg = 360.0;
    double el_min_deg = 0.0;
    double el_max_deg = 90.0;
    bool operator==(const RotatorRange&) const = default;
};

// Given: the lines of rotctld's answer to "\dump_state" before its "done"
// (protocol 1: "min_az=0.000000" and the like after the version and model
// lines; protocol 0: the four numbers bare, in that order). Returned: true
// and the range when all four are numbers, each minimum below its maximum;
// false, range untouched, otherwise.
bool read_dump_state(const std::vector<std::string>& lines, RotatorRange& range);

// Given: the value lines of an answer to "p" ("12.50", or the extended
// form's "Azimuth: 12.50"). Returned: true and the position when both are
// finite numbers and nothing else.
bool read_position(const std::vector<std::string>& lines, RotatorPosition& position);

// The text of a pointing command: "P 123.45 67.80" (two decimals, never
// "-0.00").
std::string point_command(double azimuth_deg, double elevation_deg);

class RotctldClient {
  public:
    explicit RotctldClient(Endpoint endpoint, Timing timing = {});

    // Moves the connection on and reads the answers that came.
    void update(double now_s, double wait_s = 0.0);

    bool connected() const { return line_.connected(); }

    // The range the rotator gave on this connection (nullopt before its
    // answer, or when it gave none); range_settled() is true once the
    // question is over on this connection, answered or not; the number of
    // ranges read counts only those that differ from the one before.
    std::optional<RotatorRange> range() const { return range_; }
    bool range_settled() const { return connected() && range_state_ != RangeState::asking; }
    int ranges_read() const { return ranges_read_; }

    // Each sends one command when connected and returns whether it went.
    // point() sends nothing before the range is settled, nor outside the
    // range the rotator gave (a trouble told once).
    bool point(double now_s, double azimuth_deg, double elevation_deg);
    bool read_back(double now_s);
    bool stop(double now_s);

    // The last position read back with "p" (nullopt before the first).
    std::optional<RotatorPosition> position() const { return position_; }
    // The last "P" the rotator accepted with RPRT 0.
    std::optional<RotatorPosition> accepted() const { return accepted_; }

    // Error answers, commands lost with the connection, and what happened
    // to the connection, one line each, since the last call.
    std::vector<std::string> take_messages();
    // The run ends: the troubles still going on are told with their counts
    // (take_messages()).
    void finish();

    // The answers taken in by update() since the last call, in the order of
    // their commands, lost ones included (after this client has read them:
    // the position, the messages).
    std::vector<Answer> take_answers();

    // The latest error answer as a text, empty after a good answer since.
    const std::string& last_error() const { return last_error_; }

    // The connection's state for the view.
    std::string status_text(double now_s) const { return line_.status_text(now_s); }

    // The commands sent, answered with RPRT 0, and answered with an error.
    int commands_sent() const { return sent_; }
    int errors() const { return errors_; }

    LineClient& line() { return line_; }
    const LineClient& line() const { return line_; }

  private:
    enum class RangeState { asking, known, none };
    void take(const Answer& answer);

    LineClient line_;
    int connection_seen_ = 0;
    RangeState range_state_ = RangeState::asking;
    bool dump_state_lost_ = false;  // the last connection gave no answer to it
    std::optional<RotatorRange> range_;
    std::optional<RotatorRange> last_range_;
    int ranges_read_ = 0;
    std::optional<RotatorPosition> position_;
    std::optional<RotatorPosition> accepted_;
    std::vector<std::string> messages_;
    std::vector<Answer> answers_;
    std::string last_error_;
    int sent_ = 0;
    int errors_ = 0;
};

}  // namespace vistrak::hamlib
