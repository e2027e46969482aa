// The radio through hamlib's rigctld: the receive frequency ("F"), the
// split transmit frequency for an uplink ("S 1 VFOB" once, then "I"), the
// mode when the transmitter names one the radio knows ("M", and "X" for an
// uplink mode of its own) and the uplink's CTCSS tone ("C", tenths of a
// hertz); every answer is read. Frequencies go out Doppler-corrected, paced
// on the follow clock: in FM and data modes a new one only when it has
// moved by the step, at most one of each a second; in SSB and CW (and on a
// linear transponder) as often as keeps the radio within 20 Hz of the
// Doppler value (doppler_pacing.h), each command waiting for the answer of
// the one before. On a transponder the dial is read back each tick ("f",
// or "i" when the transmit dial leads) and followed (dial.h). Nothing
// blocks: a daemon that is not there or goes away is a message and a try
// again a few seconds later (hamlib::LineClient does the connection).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hamlib/line_client.h"
#include "radio/dial.h"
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

// True for the modes whose Doppler is heard within tens of hertz (SSB,
// CW) and for a linear transponder not worked in FM: commanded as finely
// as fine_tolerance_hz asks, not by the step once a second.
bool fine_tuning(const Transmitter& t);

struct RadioSettings {
    hamlib::Endpoint endpoint;
    double step_hz = 0.0;  // 0: default_radio_step_hz
    double lead_s = 60.0;  // tuned from this long before the rise on
    int tone_decihz = -1;  // CTCSS of the uplink: -1 the transmitter's own, 0 none
    LeadingDial tune = LeadingDial::downlink;  // which dial the operator turns
    hamlib::Timing timing;
};

// The range rate in km/s at an instant of the follow clock.
using RateAt = std::function<double(double utc_s)>;

class RadioDriver {
  public:
    // downlink_hz, uplink_hz: where the transmitter is worked, at the
    // satellite (0: none).
    RadioDriver(RadioSettings settings, Transmitter transmitter, double downlink_hz,
                double uplink_hz);

    // Works another transmitter from now on: its split, modes and tone go
    // out again before its frequencies.
    void work(Transmitter transmitter, double downlink_hz, double uplink_hz);
    // The range rate at any instant, for the commands between ticks in SSB
    // and CW; without it they take the rate of the last tick.
    void set_rate_at(RateAt rate_at) { rate_at_ = std::move(rate_at); }

    // One tick of the follow clock. tuning: whether the radio follows now
    // (the pass is up or within the lead of its rise); rate the range rate;
    // speed follow seconds per real second.
    void tick(double utc_s, double real_s, bool tuning, double range_rate_km_s, double speed = 1.0);
    // Reads answers, moves the connection on, and sends what is due.
    void service(double real_s);
    // Real seconds until service() has something to do by itself.
    double seconds_to_deadline(double real_s) const;

    // Moves the point in the passband by hand (keys), at the satellite;
    // false for a transmitter without a passband.
    bool move_point(double delta_hz);
    // Where the transmitter is worked now, at the satellite (0: none).
    double downlink_hz() const;
    double uplink_hz() const;
    bool fine() const { return fine_; }
    double step_hz() const { return step_hz_; }

    std::string status_line(double real_s) const;
    std::vector<std::string> take_messages();
    // The run ends: the troubles still going on are told with their counts
    // (take_messages()).
    void finish_troubles();
    bool settled() const { return link_.in_flight() == 0; }

    hamlib::LineClient& line() { return link_; }
    const hamlib::LineClient& line() const { return link_; }

  private:
    // A read-back asked for, answered in order.
    struct ReadBack {
        double utc_s;
        double commanded_hz;  // what the leading dial had last been sent, 0: nothing
        double rate_km_s;
    };

    void take_answers(double real_s);
    bool send(double real_s, const std::string& command, int value_lines = 0);
    bool set_up(double real_s);
    void coarse_commands(double utc_s, double real_s, double rate_km_s);
    void fine_commands(double real_s);
    bool read_back(double real_s);
    void dial_reading(const ReadBack& asked, double ground_hz, double real_s);
    double utc_at(double real_s) const;
    double rate(double utc_s) const;
    bool leading_held(LeadingDial link) const;
    void send_rx(double real_s, double utc_s, std::int64_t hz);
    void send_tx(double real_s, double utc_s, std::int64_t hz);

    RadioSettings settings_;
    Transmitter transmitter_;
    double downlink_hz_, uplink_hz_;
    double step_hz_;
    bool fine_ = false;
    std::unique_ptr<DialFollower> dial_;  // transponders only
    RateAt rate_at_;
    hamlib::LineClient link_;
    bool set_up_ = false;  // split, mode and tone sent on this connection
    std::optional<std::int64_t> last_rx_, last_tx_;
    std::optional<double> last_rx_utc_, last_tx_utc_;
    double rx_commanded_ = 0.0, tx_commanded_ = 0.0;  // last sent, kept through errors
    // The follow clock at the last tick and its pace, for the instants
    // between ticks.
    double tick_utc_s_ = 0.0, tick_real_s_ = 0.0, speed_ = 1.0, tick_rate_ = 0.0;
    bool tuning_ = false;
    // SSB and CW: when each link's next command is due (follow clock), and
    // how long after being sent a command takes effect (half the last
    // answer's time, in follow seconds).
    double rx_due_utc_ = 0.0, tx_due_utc_ = 0.0;
    double effect_delay_s_ = 0.0;
    double fine_sent_real_s_ = -1.0;
    std::deque<ReadBack> reads_;
    bool read_owed_ = false;        // the tick's read-back waits for the answers before it
    bool lead_read_fresh_ = false;  // the leading dial read as sent, nothing sent since
    bool read_refused_ = false;     // the radio has no read-back: the dial is not followed
    std::vector<std::string> messages_;
    std::string last_error_;
};

}  // namespace vistrak::radio
