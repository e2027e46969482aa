/*
 * Connects the rotator and radio drivers to the follow loop: station_parts builds the parts, and
 * the loop's calls go through them to the drivers. A tick carries the satellite's state in; status
 * lines and messages are fetched by separate calls. RotatorPart keeps the last report and a
 * message queue of its own, while RadioPart mostly asks its driver and keeps the transmitter list
 * and the current choice. Messages that the rotator's finish adds wait for one more take_messages.
 */
#include "follow/station_parts.h"

#include <cstdio>

#include "records/number_text.h"

namespace vistrak::follow {
namespace {

// A client without a socket adds no entry, so fds may hold fewer entries than there are parts.
void poll_line(const hamlib::LineClient& line, std::vector<pollfd>& fds) {
    if (line.fd() >= 0) fds.push_back({line.fd(), line.events(), 0});
}

}  // namespace

void RotatorPart::tick(const FollowTick& t) {
    // The pass goes in as a null pointer when there is none; t.track must be set, as it is
    // dereferenced here.
    RotatorReport r =
        driver_.tick(t.utc_s, t.real_s, t.point, t.have_pass ? &t.pass : nullptr, *t.track);
    status_ = r.status;
    plan_ = r.plan;
    for (std::string& m : r.messages) messages_.push_back(std::move(m));
    // Nothing sets parked_ back, so settled() stays true from here on.
    if (t.first_pass_over && r.pass_done) parked_ = true;
}

void RotatorPart::service(double real_s) { driver_.line().update(real_s); }

void RotatorPart::add_poll(std::vector<pollfd>& fds) const { poll_line(driver_.line(), fds); }

double RotatorPart::seconds_to_deadline(double real_s) const {
    return driver_.line().seconds_to_deadline(real_s);
}

std::string RotatorPart::status_line(double) const {
    return plan_.empty() ? status_ : status_ + "\n" + plan_;
}

std::vector<std::string> RotatorPart::take_messages() {
    std::vector<std::string> out;
    // The swap empties the queue, so a message is handed out once.
    out.swap(messages_);
    return out;
}

std::string RotatorPart::log_fields() const {
    const RotatorTally t = driver_.tally();
    char text[192];
    // A negative largest error is written as null, as is an empty path; the text is one member of
    // a JSON object, without outer braces.
    std::snprintf(
        text, sizeof text,
        "\"rotator\":{\"path\":%s,\"sent\":%d,\"refused\":%d,\"largest_error_deg\":%s}",
        t.path.empty() ? "null" : ("\"" + t.path + "\"").c_str(), t.sent, t.refused,
        t.largest_error_deg < 0.0 ? "null" : printed("%.2f", t.largest_error_deg).c_str());
    return text;
}

// The stop comes before last_words is read, and those lines queue behind messages not yet taken.
void RotatorPart::finish(double real_s) {
    driver_.stop(real_s);
    for (std::string& m : driver_.last_words()) messages_.push_back(std::move(m));
}

void RadioPart::keep_transmitters(std::vector<radio::Transmitter> list, std::size_t picked) {
    list_ = std::move(list);
    picked_ = picked;
}

void RadioPart::tick(const FollowTick& t) {
    if (track_ != t.track && t.track != nullptr) {
        // The range rate between ticks, for SSB and CW; the track lives as
        // long as the loop that ticks this part.
        track_ = t.track;
        // The lambda holds copies of the pointer and the rate, not this part; fallback stays the
        // rate of the tick that brought the track.
        const SkyTrack* track = track_;
        const double fallback = t.point.look.range_rate_km_s;
        driver_.set_rate_at([track, fallback](double utc_s) {
            SkyPoint p;
            return track->at(utc_s, p) == ModelStatus::ok ? p.look.range_rate_km_s : fallback;
        });
    }
    // With a lead of 60 s and a rise at 1000 s, tuning begins at 940 s.
    const bool tuning =
        t.have_point && t.have_pass && (t.up || t.pass.rise.utc_s - t.utc_s <= lead_s_);
    driver_.tick(t.utc_s, t.real_s, tuning, t.point.look.range_rate_km_s, t.speed);
}

void RadioPart::service(double real_s) { driver_.service(real_s); }

void RadioPart::add_poll(std::vector<pollfd>& fds) const { poll_line(driver_.line(), fds); }

double RadioPart::seconds_to_deadline(double real_s) const {
    return driver_.seconds_to_deadline(real_s);
}

void RadioPart::key(int key) {
    const double step = driver_.step_hz();
    switch (key) {
        case '+':
            driver_.move_point(10.0 * step);
            break;
        case '-':
            driver_.move_point(-10.0 * step);
            break;
        case ']':
            driver_.move_point(1000.0);
            break;
        case '[':
            driver_.move_point(-1000.0);
            break;
        case 't':
        case 'T':
            // With one transmitter the key does nothing; with three, index 2 wraps to 0. The 0.0
            // stands where station_parts passes the point asked for in the setup, so that point is
            // not carried over.
            if (list_.size() > 1) {
                picked_ = (picked_ + 1) % list_.size();
                double down = 0.0, up = 0.0;
                working_frequencies(list_[picked_], 0.0, down, up);
                driver_.work(list_[picked_], down, up);
            }
            break;
        default:
            break;
    }
}

// Without a list the arguments are left untouched.
bool RadioPart::working(std::size_t& index, double& downlink_hz, double& uplink_hz) const {
    if (list_.empty()) return false;
    index = picked_;
    downlink_hz = driver_.downlink_hz();
    uplink_hz = driver_.uplink_hz();
    return true;
}

std::string RadioPart::status_line(double real_s) const { return driver_.status_line(real_s); }

std::vector<std::string> RadioPart::take_messages() { return driver_.take_messages(); }

void RadioPart::finish(double real_s) {
    driver_.service(real_s);
    driver_.finish_troubles();
}

std::vector<std::unique_ptr<FollowPart>> station_parts(const FollowSetup& setup) {
    std::vector<std::unique_ptr<FollowPart>> parts;
    if (setup.rotator) {
        RotatorSettings rotator = *setup.rotator;
        rotator.site = setup.site;  // its times on the station's clock too
        parts.push_back(std::make_unique<RotatorPart>(rotator));
    }
    // A negative picked means no radio part; otherwise it must index transmitters, which is not
    // checked here.
    if (setup.radio && setup.picked >= 0) {
        const radio::Transmitter& t = setup.transmitters[static_cast<std::size_t>(setup.picked)];
        double down = 0.0, up = 0.0;
        working_frequencies(t, setup.downlink_point_hz, down, up);
        auto radio = std::make_unique<RadioPart>(*setup.radio, t, down, up);
        radio->keep_transmitters(setup.transmitters, static_cast<std::size_t>(setup.picked));
        parts.push_back(std::move(radio));
    }
    return parts;
}

}  // namespace vistrak::follow
