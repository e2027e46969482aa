/*
 * Turns readings of the leading dial into a point inside the downlink passband. reading() detects
 * the hand and passes the reading through point_of_reading() to place(). The constructor and
 * move() end in place() too, so one clamp bounds the point.
 */
#include "radio/dial.h"

#include <algorithm>
#include <cmath>

#include "radio/doppler.h"
#include "radio/transmitters.h"

namespace vistrak::radio {

double point_of_reading(const Passbands& plan, LeadingDial leads, double ground_hz,
                        double range_rate_km_s) {
    // The two first-order forms, each turned round: a downlink heard on
    // ground_hz left the satellite on the frequency whose uplink form that
    // is, and an uplink sent on ground_hz arrives on its downlink form.
    if (leads == LeadingDial::downlink) return uplink_from_ground_hz(ground_hz, range_rate_km_s);
    return transponder_downlink_hz(plan, downlink_on_ground_hz(ground_hz, range_rate_km_s));
}

DialFollower::DialFollower(const Passbands& plan, double point_hz, double step_hz,
                           LeadingDial leads, double hold_s)
    : plan_(plan), point_hz_(point_hz), step_hz_(step_hz), hold_s_(hold_s), leads_(leads) {
    // An outside starting point is clamped here and leaves an edge note before any reading.
    place(point_hz);
}

void DialFollower::place(double point_hz) {
    const double low = plan_.downlink_low_hz, high = plan_.downlink_high_hz;
    point_hz_ = std::clamp(point_hz, low, high);
    if (point_hz_ != point_hz)
        edge_note_ = "the point " + mhz_text(std::llround(point_hz)) +
                     " MHz lies outside the passband " + mhz_text(std::llround(low)) + "-" +
                     mhz_text(std::llround(high)) + " MHz: held at its edge, " +
                     mhz_text(std::llround(point_hz_)) + " MHz";
}

DialChange DialFollower::reading(double utc_s, double ground_hz, double commanded_hz,
                                 double range_rate_km_s) {
    if (!turning_) {
        // With a 10 Hz step, a reading 10 Hz off the command is still ignored; 11 Hz starts a
        // turn.
        if (commanded_hz <= 0.0 || std::fabs(ground_hz - commanded_hz) <= step_hz_)
            return DialChange::none;
        turning_ = true;
    } else if (std::fabs(ground_hz - last_reading_hz_) <= step_hz_) {
        // Small changes leave both the reference reading and the hold's start alone, so a slow
        // drift adds up until it exceeds the step and restarts the hold.
        if (utc_s - held_since_utc_s_ < hold_s_) return DialChange::none;
        turning_ = false;
        return DialChange::settled;
    }
    last_reading_hz_ = ground_hz;
    held_since_utc_s_ = utc_s;
    place(point_of_reading(plan_, leads_, ground_hz, range_rate_km_s));
    return DialChange::turned;
}

// Starts from the clamped point, so presses beyond an edge don't accumulate.
void DialFollower::move(double delta_hz) { place(point_hz_ + delta_hz); }

std::string DialFollower::take_edge_note() {
    std::string note;
    // The swap empties the member, so a note is handed out once.
    note.swap(edge_note_);
    return note;
}

}  // namespace vistrak::radio
