/*
 * Keeps a radio on Doppler-corrected frequencies by sending text commands over a line connection
 * and acting on the answers. tick() stores the clock and range rate, takes answers, sets the radio
 * up once per connection and then sends either stepped or finely timed frequencies. service() does
 * the same work between ticks from the stored clock, and seconds_to_deadline() tells the loop when
 * to call it. Answers steer what follows: a refused frequency is made due again, and a dial
 * reading can move the point that both links are computed from. Questions to the dial wait in
 * reads_ and are matched to their answers purely by order.
 */
#include "radio/radio_driver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "radio/doppler.h"
#include "radio/doppler_pacing.h"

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

// An empty last value counts as moved, so resetting last_rx_ or last_tx_ is how the rest of the
// driver forces a new command. With a step of 10, a change of 9 Hz is held back and one of 10 Hz
// goes out.
bool moved(const std::optional<std::int64_t>& last, std::int64_t now, double step) {
    return !last || std::fabs(static_cast<double>(now - *last)) >= step;
}

bool second_passed(const std::optional<double>& last, double utc_s) {
    return !last || utc_s - *last >= 1.0;
}

}  // namespace

// SSB is not among the names, so it gives an empty string and set_up() sends no mode for it,
// although fine_tuning() accepts it.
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

// The FM test comes first, so a transponder worked in FM is paced by the step, which
// default_radio_step_hz() makes 10 Hz for it and not 100.
bool fine_tuning(const Transmitter& t) {
    const std::string m = upper(t.mode);
    if (m == "FM" || m == "FMN" || m == "WFM") return false;
    return t.is_transponder() || m == "USB" || m == "LSB" || m == "SSB" || m == "CW" || m == "CWR";
}

RadioDriver::RadioDriver(RadioSettings settings, Transmitter transmitter, double downlink_hz,
                         double uplink_hz)
    : settings_(std::move(settings)),
      transmitter_(),
      downlink_hz_(0.0),
      uplink_hz_(0.0),
      step_hz_(0.0),
      link_("radio", settings_.endpoint, settings_.timing) {
    // work() fills in everything that depends on the transmitter, so a first transmitter and a
    // later one go through the same path.
    work(std::move(transmitter), downlink_hz, uplink_hz);
}

void RadioDriver::work(Transmitter transmitter, double downlink_hz, double uplink_hz) {
    transmitter_ = std::move(transmitter);
    downlink_hz_ = downlink_hz;
    uplink_hz_ = uplink_hz;
    step_hz_ = settings_.step_hz > 0.0 ? settings_.step_hz : default_radio_step_hz(transmitter_);
    fine_ = fine_tuning(transmitter_);
    dial_.reset();
    if (transmitter_.is_transponder()) {
        const Passbands plan{static_cast<double>(transmitter_.uplink_low_hz),
                             static_cast<double>(transmitter_.uplink_high_hz),
                             static_cast<double>(transmitter_.downlink_low_hz),
                             static_cast<double>(transmitter_.downlink_high_hz),
                             transmitter_.inverting};
        dial_ = std::make_unique<DialFollower>(plan, downlink_hz, step_hz_, settings_.tune);
        const std::string note = dial_->take_edge_note();
        if (!note.empty()) messages_.push_back("radio: " + note);
    }
    // Clearing set_up_ sends split, modes and tone again on the same connection, and the empty
    // last values and zero due instants make both frequencies due straight after.
    set_up_ = false;
    last_rx_.reset();
    last_tx_.reset();
    last_rx_utc_.reset();
    last_tx_utc_.reset();
    rx_commanded_ = tx_commanded_ = 0.0;
    rx_due_utc_ = tx_due_utc_ = 0.0;
}

double RadioDriver::downlink_hz() const { return dial_ ? dial_->point_hz() : downlink_hz_; }

double RadioDriver::uplink_hz() const {
    // No uplink wins over the dial: a transponder worked without one reports 0 here, and so
    // nothing is sent for transmitting.
    if (uplink_hz_ <= 0.0) return 0.0;
    return dial_ ? dial_->uplink_hz() : uplink_hz_;
}

bool RadioDriver::move_point(double delta_hz) {
    if (!dial_) return false;
    dial_->move(delta_hz);
    const std::string note = dial_->take_edge_note();
    if (!note.empty()) messages_.push_back("radio: " + note);
    // Both links at once, from the new point.
    last_rx_.reset();
    // rx_commanded_ and tx_commanded_ are left alone, because the radio still stands on them until
    // the new commands go out, and a read-back is judged with them.
    last_tx_.reset();
    last_rx_utc_.reset();
    last_tx_utc_.reset();
    rx_due_utc_ = tx_due_utc_ = 0.0;
    return true;
}

bool RadioDriver::send(double real_s, const std::string& command, int value_lines) {
    return link_.send(real_s, command, value_lines);
}

// Follow-clock time between ticks. With the last tick at 1000 and a speed of 5, 0.1 real seconds
// later gives 1000.5, and 0.3 seconds later stops at 1001.
double RadioDriver::utc_at(double real_s) const {
    // Never ahead of the second the loop shows next.
    return tick_utc_s_ + std::clamp((real_s - tick_real_s_) * speed_, 0.0, 1.0);
}

double RadioDriver::rate(double utc_s) const { return rate_at_ ? rate_at_(utc_s) : tick_rate_; }

// While the operator turns the leading dial, commands to it are held so that they do not pull it
// from under the hand; the other link goes on being tuned.
bool RadioDriver::leading_held(LeadingDial link) const {
    return dial_ && dial_->turning() && dial_->leads() == link;
}

bool RadioDriver::set_up(double real_s) {
    // Once a connection: the split for the uplink, the modes, the tone.
    bool went = true;
    // send() stands before && so that each command is still tried after an earlier one failed. The
    // result covers only the sending: a refusal arrives later in take_answers() and does not
    // repeat the set-up.
    if (uplink_hz_ > 0.0) went = send(real_s, "S 1 VFOB") && went;
    const std::string mode = rig_mode(transmitter_.mode);
    if (!mode.empty()) went = send(real_s, "M " + mode + " 0") && went;
    const std::string up_mode = rig_mode(transmitter_.uplink_mode);
    if (uplink_hz_ > 0.0 && !up_mode.empty()) went = send(real_s, "X " + up_mode + " 0") && went;
    // A negative setting takes the transmitter's tone and 0 suppresses it: with -1 and a
    // transmitter tone of 670, "C 670" goes out.
    const int tone = settings_.tone_decihz < 0 ? transmitter_.tone_decihz : settings_.tone_decihz;
    if (uplink_hz_ > 0.0 && tone > 0) went = send(real_s, "C " + std::to_string(tone)) && went;
    return went;
}

void RadioDriver::send_rx(double real_s, double utc_s, std::int64_t hz) {
    // The state changes only when the command was sent, so in stepped tuning an unsent frequency
    // stays due. last_rx_ may be cleared to force a resend, while rx_commanded_ keeps what the
    // dial was told.
    if (send(real_s, "F " + std::to_string(hz))) {
        last_rx_ = hz;
        last_rx_utc_ = utc_s;
        rx_commanded_ = static_cast<double>(hz);
    }
}

void RadioDriver::send_tx(double real_s, double utc_s, std::int64_t hz) {
    if (send(real_s, "I " + std::to_string(hz))) {
        last_tx_ = hz;
        last_tx_utc_ = utc_s;
        tx_commanded_ = static_cast<double>(hz);
    }
}

void RadioDriver::tick(double utc_s, double real_s, bool tuning, double range_rate_km_s,
                       double speed) {
    // The clock fields must be stored before take_answers(), since a dial reading handled there
    // may send frequencies using utc_at() and rate().
    link_.set_clock(utc_s);
    tick_utc_s_ = utc_s;
    tick_real_s_ = real_s;
    speed_ = speed > 0.0 ? speed : 1.0;
    tick_rate_ = range_rate_km_s;
    tuning_ = tuning;
    link_.update(real_s);
    take_answers(real_s);
    if (!link_.connected()) {
        set_up_ = false;
        last_rx_.reset();
        last_tx_.reset();
        // Answers are matched by order alone, so a question left over from this connection would
        // be paired with the first reading of the next one.
        reads_.clear();
        return;
    }
    if (!set_up_) {
        set_up_ = set_up(real_s);
        // No frequency goes out before the whole set-up has been sent; the next tick tries all of
        // it again.
        if (!set_up_) return;
    }
    if (!tuning) return;
    read_owed_ = dial_ && !read_refused_;
    // Stepped frequencies go now if no reading is owed or none could be asked for. Otherwise
    // take_answers() sends them when the reading or its refusal arrives.
    if (fine_) {
        fine_commands(real_s);
    } else if (!read_owed_ || !read_back(real_s)) {
        // With a dial read back, the frequencies wait for its reading.
        coarse_commands(utc_s, real_s, range_rate_km_s);
    }
}

bool RadioDriver::read_back(double real_s) {
    // Room kept for the frequencies themselves.
    if (link_.in_flight() + 3 > hamlib::LineClient::max_in_flight) return false;
    // Cleared before the checks below, so that a reading that cannot be asked for is given up for
    // this tick. While it is set, seconds_to_deadline() returns 0 and the loop would keep waking
    // for it.
    read_owed_ = false;
    lead_read_fresh_ = false;
    const bool down = dial_->leads() == LeadingDial::downlink;
    if (!down && uplink_hz_ <= 0.0) return false;
    const double now = utc_at(real_s);
    if (!send(real_s, down ? "f" : "i", 1)) return false;
    // The commanded frequency and the rate are stored as they are at the question, because newer
    // values may have replaced them when the answer comes. Only a question that was sent is
    // queued, which keeps the order matched.
    reads_.push_back({now, down ? rx_commanded_ : tx_commanded_, rate(now)});
    return true;
}

void RadioDriver::coarse_commands(double utc_s, double real_s, double rate_km_s) {
    const Tuning t = tuning_at(downlink_hz(), uplink_hz(), rate_km_s);
    const std::int64_t rx = std::llround(t.receive_hz), tx = std::llround(t.transmit_hz);
    const bool rx_due = t.receive_hz > 0.0 && !leading_held(LeadingDial::downlink) &&
                        moved(last_rx_, rx, step_hz_) && second_passed(last_rx_utc_, utc_s);
    const bool tx_due = t.transmit_hz > 0.0 && !leading_held(LeadingDial::uplink) &&
                        moved(last_tx_, tx, step_hz_) && second_passed(last_tx_utc_, utc_s);
    // A daemon slower than the commands (a rehearsal far faster than real
    // time) has room for one of the two: the one waiting longer goes first,
    // so that neither link starves.
    const bool room_for_both =
        link_.in_flight() + 2 <= hamlib::LineClient::max_in_flight || !rx_due || !tx_due;
    // A link without a last time counts as having waited longest. If both have none, or the times
    // are equal, the receive frequency goes first.
    const bool tx_first =
        tx_due && (!rx_due || last_tx_utc_.value_or(-1e300) < last_rx_utc_.value_or(-1e300));
    if (tx_first) {
        send_tx(real_s, utc_s, tx);
        if (rx_due && room_for_both) send_rx(real_s, utc_s, rx);
    } else {
        if (rx_due) send_rx(real_s, utc_s, rx);
        if (tx_due && room_for_both) send_tx(real_s, utc_s, tx);
    }
}

void RadioDriver::fine_commands(double real_s) {
    // With nothing else in flight, the time until the next answer belongs to one command, which is
    // what effect_delay_s_ is measured from.
    if (!fine_ || !tuning_ || !set_up_ || !link_.connected() || link_.in_flight() > 0) return;
    // The tick's read-back first, when the radio has answered everything.
    if (read_owed_) {
        read_back(real_s);
        return;
    }
    const double now = utc_at(real_s);
    const double down = downlink_hz(), up = uplink_hz();
    // One command, then the answer before the next: the link that has
    // waited longer past its due instant first.
    const bool rx_ready = down > 0.0 && !leading_held(LeadingDial::downlink) && now >= rx_due_utc_;
    const bool tx_ready = up > 0.0 && !leading_held(LeadingDial::uplink) && now >= tx_due_utc_;
    if (!rx_ready && !tx_ready) return;
    // Equal due instants favour receiving. With receive due at 100.2, transmit at 100.1 and now at
    // 100.3, transmit goes first.
    const bool rx_first = rx_ready && (!tx_ready || rx_due_utc_ <= tx_due_utc_);
    // The leading dial is read just before each command to it, so that a
    // turn of the operator's is seen before the command would undo it.
    const bool reads = dial_ && !read_refused_;
    const bool to_leading = reads && (rx_first ? dial_->leads() == LeadingDial::downlink
                                               : dial_->leads() == LeadingDial::uplink);
    // Only the question goes out in this call. If the dial is found where it was sent,
    // dial_reading() sets lead_read_fresh_ and a later call sends the command.
    if (to_leading && !lead_read_fresh_) {
        read_back(real_s);
        return;
    }
    lead_read_fresh_ = false;
    // The frequency is computed for the instant the command takes effect, and the next due instant
    // is brought forward by the same delay. With a delay of 0.02 and now at 1000.00, the value is
    // that of 1000.02; if it has moved by fine_aim_hz at 1000.12, the next command is due at
    // 1000.10.
    const double at = now + effect_delay_s_;
    if (rx_first) {
        auto value = [&](double t) { return downlink_on_ground_hz(down, rate(t)); };
        const double v = value(at);
        send_rx(real_s, now, std::llround(v));
        rx_due_utc_ = next_command_s(value, at, v, fine_aim_hz) - effect_delay_s_;
    } else {
        auto value = [&](double t) { return uplink_from_ground_hz(up, rate(t)); };
        const double v = value(at);
        send_tx(real_s, now, std::llround(v));
        tx_due_utc_ = next_command_s(value, at, v, fine_aim_hz) - effect_delay_s_;
    }
    fine_sent_real_s_ = real_s;
}

// The conditions repeat those of fine_commands(), so that the loop is not woken for a command that
// would be held back. Due instants are in follow seconds and the result in real ones: 0.5 ahead at
// speed 5 is a wait of 0.1.
double RadioDriver::seconds_to_deadline(double real_s) const {
    double wait = link_.seconds_to_deadline(real_s);
    if (!fine_ || !tuning_ || !set_up_ || !link_.connected() || link_.in_flight() > 0) return wait;
    if (read_owed_) return 0.0;
    const double now = utc_at(real_s);
    // Stays this large when both links are absent or held, which leaves only the connection's own
    // deadline.
    double due = 1e300;
    if (downlink_hz() > 0.0 && !leading_held(LeadingDial::downlink)) due = rx_due_utc_;
    if (uplink_hz() > 0.0 && !leading_held(LeadingDial::uplink)) due = std::min(due, tx_due_utc_);
    // Not past the next tick: the loop wakes for it anyway.
    if (due < tick_utc_s_ + 1.0) wait = std::min(wait, std::max(0.0, (due - now) / speed_));
    return wait;
}

// Works from the clock, speed and tuning state of the last tick, so it sends no frequency of its
// own before tick() has set the radio up.
void RadioDriver::service(double real_s) {
    link_.update(real_s);
    take_answers(real_s);
    fine_commands(real_s);
}

void RadioDriver::dial_reading(const ReadBack& asked, double ground_hz, double real_s) {
    const DialChange change =
        dial_->reading(asked.utc_s, ground_hz, asked.commanded_hz, asked.rate_km_s);
    const std::string note = dial_->take_edge_note();
    if (!note.empty()) messages_.push_back("radio: " + note);
    if (change == DialChange::none) {
        // The dial stands where it was sent: a command to it may go now.
        lead_read_fresh_ = true;
        if (!fine_ && tuning_) coarse_commands(utc_at(real_s), real_s, rate(utc_at(real_s)));
        return;
    }
    // Turned: the other link at once; settled: the leading one too.
    const bool down_leads = dial_->leads() == LeadingDial::downlink;
    if (change == DialChange::settled) {
        // The dial stands where the hand left it: that is what it was last
        // told, for this reading and those asked for before it.
        (down_leads ? rx_commanded_ : tx_commanded_) = ground_hz;
        // Readings still under way were asked against the older command; left so, they would be
        // judged against a frequency the dial no longer has.
        for (ReadBack& r : reads_) r.commanded_hz = ground_hz;
    }
    // While the downlink dial is being turned, only the transmit state is cleared here; once it
    // has settled, both are. With the uplink leading, the roles swap.
    if (change == DialChange::settled || !down_leads) {
        last_rx_.reset();
        last_rx_utc_.reset();
        rx_due_utc_ = 0.0;
    }
    if (change == DialChange::settled || down_leads) {
        last_tx_.reset();
        last_tx_utc_.reset();
        tx_due_utc_ = 0.0;
    }
    // Stepped tuning sends from here, with leading_held() still keeping a turning dial free. Fine
    // tuning needs no call, as the zeroed due instants let fine_commands() pick the link up.
    if (!fine_ && tuning_) coarse_commands(utc_at(real_s), real_s, rate(utc_at(real_s)));
}

void RadioDriver::take_answers(double real_s) {
    while (std::optional<hamlib::Answer> a = link_.take_answer()) {
        const bool read = a->command == "f" || a->command == "i";
        if (read) {
            if (reads_.empty()) continue;
            const ReadBack asked = reads_.front();
            // Removed whatever the answer says, since a refused or lost one uses up its question
            // too.
            reads_.pop_front();
            if (a->ok() && !a->lines.empty()) {
                char* end = nullptr;
                const double hz = std::strtod(a->lines.front().c_str(), &end);
                // The end pointer tells text without a number from a real value. dial_ may have
                // gone since the question, if work() changed to a transmitter without a passband.
                if (end != a->lines.front().c_str() && hz > 0.0 && dial_)
                    dial_reading(asked, hz, real_s);
                continue;
            }
            // A lost answer says nothing about what the radio can do, so only a real refusal ends
            // the read-backs, and work() does not bring them back.
            if (!a->lost) {
                // A radio that cannot be read back is tuned as before.
                read_refused_ = true;
                messages_.push_back("radio: \"" + a->command + "\" refused: RPRT " +
                                    std::to_string(a->status) +
                                    "; the dial is not read back on this run");
                if (!fine_ && tuning_)
                    coarse_commands(utc_at(real_s), real_s, rate(utc_at(real_s)));
            }
            continue;
        }
        const bool frequency = a->command.rfind("F ", 0) == 0 || a->command.rfind("I ", 0) == 0;
        // A negative fine_sent_real_s_ means that no command is being timed. An answer after 0.06
        // real seconds gives a delay of 0.03 at speed 1; at speed 5 it would be 0.15 and is held
        // to 0.1.
        if (frequency && fine_ && fine_sent_real_s_ >= 0.0 && link_.in_flight() == 0) {
            // Half the answer's time, on the follow clock, at most a tenth
            // of a second: when the next command will take effect.
            effect_delay_s_ = std::min(0.1, (real_s - fine_sent_real_s_) / 2.0 * speed_);
            fine_sent_real_s_ = -1.0;
        }
        // Each trouble is told once for its command, then counted.
        const std::string word = a->command.substr(0, a->command.find(' '));
        // A success of any command other than a read-back clears the error shown in the status
        // line, even one left by a different command.
        if (a->ok()) {
            last_error_.clear();
            link_.troubles().fine(word);
            continue;
        }
        // A command lost with the connection is told with its failure.
        if (!a->lost) {
            last_error_ = "radio: \"" + a->command + "\" refused: RPRT " +
                          std::to_string(a->status) + " (" + hamlib::report_text(a->status) + ")";
            link_.troubles().trouble(word, hamlib::answer_trouble(a->status, word), last_error_);
        }
        // Told again at the next chance.
        if (a->command.rfind("F ", 0) == 0) {
            // Stepped tuning sees the empty value and sends again once a second has passed since
            // the last command, as last_rx_utc_ is kept. Fine tuning goes by the due instant, put
            // at least a second ahead so that a refusing radio is not asked without pause.
            last_rx_.reset();
            rx_due_utc_ = std::max(rx_due_utc_, utc_at(real_s) + 1.0);
        }
        if (a->command.rfind("I ", 0) == 0) {
            last_tx_.reset();
            tx_due_utc_ = std::max(tx_due_utc_, utc_at(real_s) + 1.0);
        }
    }
    for (std::string& n : link_.take_notices()) messages_.push_back(std::move(n));
}

std::string RadioDriver::status_line(double real_s) const {
    std::string line = "radio: " + link_.status_text(real_s);
    // The frequency is missing from the line after a refusal, a lost connection or a moved point,
    // until the next command has gone out.
    if (last_rx_) line += ", receiving " + mhz_text(*last_rx_);
    if (last_tx_) line += ", sending " + mhz_text(*last_tx_);
    if (!last_error_.empty()) line += "; " + last_error_;
    const std::string troubles = link_.troubles().status_text();
    if (!troubles.empty()) line += "; " + troubles;
    if (dial_) {
        // The point: at the satellite, and how far up its passband.
        const double point = dial_->point_hz();
        // With a lower downlink edge of 145900000 Hz and the point at 145925000 Hz, the text says
        // 25.000 kHz up the passband. A longer text would be cut to fit the buffer.
        char where[120];
        std::snprintf(where, sizeof where, "\npoint %s MHz, %.3f kHz up the passband%s",
                      mhz_text(std::llround(point)).c_str(),
                      (point - dial_->plan().downlink_low_hz) / 1000.0,
                      dial_->turning() ? "; the dial is turning" : " (keys + - [ ] t)");
        line += where;
    }
    return line;
}

// Call it before the last take_messages(), which is what hands these closing notices over.
void RadioDriver::finish_troubles() {
    link_.troubles().finish();
    for (std::string& n : link_.take_notices()) messages_.push_back(std::move(n));
}

std::vector<std::string> RadioDriver::take_messages() {
    std::vector<std::string> out;
    // The swap leaves messages_ empty, so each message is handed out once.
    out.swap(messages_);
    return out;
}

}  // namespace vistrak::radio
