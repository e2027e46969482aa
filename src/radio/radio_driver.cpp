#include "radio/radio_driver.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "radio/doppler.h"

namespace vistrak::radio {
namespace {

// The modes rigctld takes by these names.
const char* const rig_modes[] = {"FM",  "FMN",  "WFM",   "AM",  "USB",    "LSB",    "CW",
                                 "CWR", "RTTY", "RTTYR", "DSB", "PKTUSB", "PKTLSB", "PKTFM"};

std::string upper(const std::string& text) {
    std::string u = text;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool moved(const std::optional<std::int64_t>& last, std::int64_t now, double step) {
    return !last || std::fabs(static_cast<double>(now - *last)) >= step;
}

bool second_passed(const std::optional<double>& last, double utc_s) {
    return !last || utc_s - *last >= 1.0;
}

}  // namespace

std::string rig_mode(const std::string& mode) {
    const std::string u = upper(mode);
    for (const char* m : rig_modes)
        if (u == m) return u;
    return "";
}

double default_radio_step_hz(const Transmitter& t) {
    const std::string m = upper(t.mode);
    if (!t.is_transponder() && (m == "FM" || m == "FMN" || m == "WFM")) return 100.0;
    return 10.0;
}

RadioDriver::RadioDriver(RadioSettings settings, Transmitter transmitter, double downlink_hz,
                         double uplink_hz)
    : settings_(std::move(settings)),
      transmitter_(std::move(transmitter)),
      downlink_hz_(downlink_hz),
      uplink_hz_(uplink_hz),
      step_hz_(settings_.step_hz > 0.0 ? settings_.step_hz : default_radio_step_hz(transmitter_)),
      link_("radio", settings_.endpoint, settings_.timing) {}

bool RadioDriver::send(double real_s, const std::string& command) {
    return link_.send(real_s, command, 0);
}

void RadioDriver::tick(double utc_s, double real_s, bool tuning, double range_rate_km_s) {
    link_.set_clock(utc_s);
    service(real_s);
    if (!link_.connected()) {
        set_up_ = false;
        last_rx_.reset();
        last_tx_.reset();
        return;
    }
    if (!set_up_) {
        // Once a connection: the split for the uplink, then the modes.
        bool went = true;
        if (uplink_hz_ > 0.0) went = send(real_s, "S 1 VFOB") && went;
        const std::string mode = rig_mode(transmitter_.mode);
        if (!mode.empty()) went = send(real_s, "M " + mode + " 0") && went;
        const std::string up_mode = rig_mode(transmitter_.uplink_mode);
        if (uplink_hz_ > 0.0 && !up_mode.empty())
            went = send(real_s, "X " + up_mode + " 0") && went;
        set_up_ = went;
        if (!went) return;
    }
    if (!tuning) return;
    const Tuning t = tuning_at(downlink_hz_, uplink_hz_, range_rate_km_s);
    const std::int64_t rx = std::llround(t.receive_hz), tx = std::llround(t.transmit_hz);
    const bool rx_due =
        t.receive_hz > 0.0 && moved(last_rx_, rx, step_hz_) && second_passed(last_rx_utc_, utc_s);
    const bool tx_due =
        t.transmit_hz > 0.0 && moved(last_tx_, tx, step_hz_) && second_passed(last_tx_utc_, utc_s);
    // A daemon slower than the commands (a rehearsal far faster than real
    // time) has room for one of the two: the one waiting longer goes first,
    // so that neither link starves.
    const bool room_for_both =
        link_.in_flight() + 2 <= hamlib::LineClient::max_in_flight || !rx_due || !tx_due;
    const bool tx_first =
        tx_due && (!rx_due || last_tx_utc_.value_or(-1e300) < last_rx_utc_.value_or(-1e300));
    auto send_rx = [&] {
        if (send(real_s, "F " + std::to_string(rx))) {
            last_rx_ = rx;
            last_rx_utc_ = utc_s;
        }
    };
    auto send_tx = [&] {
        if (send(real_s, "I " + std::to_string(tx))) {
            last_tx_ = tx;
            last_tx_utc_ = utc_s;
        }
    };
    if (tx_first) {
        send_tx();
        if (rx_due && room_for_both) send_rx();
    } else {
        if (rx_due) send_rx();
        if (tx_due && room_for_both) send_tx();
    }
}

void RadioDriver::service(double real_s) {
    link_.update(real_s);
    take_answers();
}

void RadioDriver::take_answers() {
    while (std::optional<hamlib::Answer> a = link_.take_answer()) {
        // Each trouble is told once for its command, then counted.
        const std::string word = a->command.substr(0, a->command.find(' '));
        if (a->ok()) {
            last_error_.clear();
            link_.troubles().fine(word);
            continue;
        }
        // A command lost with the connection is told with its failure.
        if (!a->lost) {
            last_error_ = "radio: \"" + a->command + "\" refused: RPRT " +
                          std::to_string(a->status) + " (" + hamlib::report_text(a->status) + ")";
            link_.troubles().trouble(word,
                                     "answers RPRT " + std::to_string(a->status) + " (" +
                                         hamlib::report_text(a->status) + ") to " + word,
                                     last_error_);
        }
        // Told again at the next chance.
        if (a->command.rfind("F ", 0) == 0) last_rx_.reset();
        if (a->command.rfind("I ", 0) == 0) last_tx_.reset();
    }
    for (std::string& n : link_.take_notices()) messages_.push_back(std::move(n));
}

std::string RadioDriver::status_line(double real_s) const {
    std::string line = "radio: " + link_.status_text(real_s);
    if (last_rx_) line += ", receiving " + mhz_text(*last_rx_);
    if (last_tx_) line += ", sending " + mhz_text(*last_tx_);
    if (!last_error_.empty()) line += "; " + last_error_;
    const std::string troubles = link_.troubles().status_text();
    if (!troubles.empty()) line += "; " + troubles;
    return line;
}

std::vector<std::string> RadioDriver::take_messages() {
    std::vector<std::string> out;
    out.swap(messages_);
    return out;
}

}  // namespace vistrak::radio
