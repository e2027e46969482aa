// The rotator through hamlib's rotctld: "P az el" points it, "p" reads its
// position back, "S" stops it; every answer is read. An error answer or a
// lost connection becomes a message for the view and standard error, and
// the caller carries on: a rotator that did not move is told again at the
// next command.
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

// The text of a pointing command: "P 123.45 67.80" (two decimals, never
// "-0.00").
std::string point_command(double azimuth_deg, double elevation_deg);

class RotctldClient {
  public:
    explicit RotctldClient(Endpoint endpoint, Timing timing = {});

    // Moves the connection on and reads the answers that came.
    void update(double now_s, double wait_s = 0.0);

    bool connected() const { return line_.connected(); }

    // Each sends one command when connected and returns whether it went.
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
    void take(const Answer& answer);

    LineClient line_;
    std::optional<RotatorPosition> position_;
    std::optional<RotatorPosition> accepted_;
    std::vector<std::string> messages_;
    std::vector<Answer> answers_;
    std::string last_error_;
    int sent_ = 0;
    int errors_ = 0;
};

}  // namespace vistrak::hamlib
