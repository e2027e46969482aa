// The radio through hamlib's rigctld: the receive frequency ("F"), the
// split transmit frequency for an uplink ("S 1 VFOB" once, then "I"), and
// the mode when the transmitter names one the radio knows ("M", and "X" for
// an uplink mode of its own); every answer is read. Frequencies go out
// Doppler-corrected, paced on the follow clock: a new one only when it has
// moved by the step, at most one of each a second. Nothing blocks: a daemon
// that is not there or goes away is a message and a try again a few
// seconds later (hamlib::LineClient does the connection).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hamlib/line_client.h"
#include "radio/transmitters.h"

namespace vistrak::radio {

inline constexpr int rigctld_port = 4532;

// The radio mode hamlib names for a transmitter's mode ("FM", "USB", ...),
// empty when the radio has none of that name (data modes such as GMSK and
// BPSK are left to the user).
std::string rig_mode(const std::string& mode);

// The step that a frequency must move by before it is sent again when
// --radio-step is not given: 100 Hz for FM, 10 Hz for everything else
// (linear transponders, CW, SSB, data).
double default_radio_step_hz(const Transmitter& t);

struct RadioSettings {
    hamlib::Endpoint endpoint;
    double step_hz = 0.0;  // 0: default_radio_step_hz
    double lead_s = 60.0;  // tuned from this long before the rise on
    hamlib::Timing timing;
};

class RadioDriver {
  public:
    // downlink_hz, uplink_hz: where the transmitter is worked, at the
    // satellite (0: none).
    RadioDriver(RadioSettings settings, Transmitter transmitter, double downlink_hz,
                double uplink_hz);

    // One tick of the follow clock. tuning: whether the radio follows now
    // (the pass is up or within the lead of its rise); rate the range rate.
    void tick(double utc_s, double real_s, bool tuning, double range_rate_km_s);
    // Reads answers and moves the connection on.
    void service(double real_s);

    std::string status_line(double real_s) const;
    std::vector<std::string> take_messages();
    bool settled() const { return link_.in_flight() == 0; }

    hamlib::LineClient& line() { return link_; }
    const hamlib::LineClient& line() const { return link_; }

  private:
    void take_answers();
    bool send(double real_s, const std::string& command);

    RadioSettings settings_;
    Transmitter transmitter_;
    double downlink_hz_, uplink_hz_;
    double step_hz_;
    hamlib::LineClient link_;
    bool set_up_ = false;  // split and mode sent on this connection
    std::optional<std::int64_t> last_rx_, last_tx_;
    std::optional<double> last_rx_utc_, last_tx_utc_;
    std::vector<std::string> messages_;
    std::string last_error_;
};

}  // namespace vistrak::radio
