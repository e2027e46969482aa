// The operator's dial on a linear transponder: the point worked in the
// downlink passband follows the radio's dial when the operator turns it,
// and the other link moves with it so that the signal stays on the point.
//
// The radio is read back every tick. A reading of the leading dial more
// than the step away from what was last sent to it is the operator's hand:
// the reading, its Doppler taken off, is the new point (held at the edge of
// the passband when it lies outside), the other link is to move at once,
// and nothing is sent to the leading dial until its readings have held
// within the step for hold_s. Then Doppler goes on from the new point.
// Frequencies in Hz (at the satellite unless said "on the ground"), range
// rates in km/s, times on the follow clock in seconds. No input or output:
// the radio driver feeds it readings and sends what it says.
#pragma once

#include <string>

#include "radio/doppler.h"

namespace vistrak::radio {

// Which dial leads: the receive dial (the downlink) or the transmit dial.
enum class LeadingDial { downlink, uplink };

// What a reading changed.
enum class DialChange {
    none,     // the dial is where it was sent, or still held by the hand
    turned,   // the point moved: send the other link at once
    settled,  // the dial has held for hold_s: Doppler on both links again
};

class DialFollower {
  public:
    // point_hz in the downlink passband (held at its edge when outside);
    // step_hz: what a reading may differ from the last sent by before it is
    // taken as the hand; hold_s: how long the readings must hold.
    DialFollower(const Passbands& plan, double point_hz, double step_hz, LeadingDial leads,
                 double hold_s = 1.0);

    // The point in the downlink passband and the uplink that goes with it.
    double point_hz() const { return point_hz_; }
    double uplink_hz() const { return transponder_uplink_hz(plan_, point_hz_); }
    const Passbands& plan() const { return plan_; }
    LeadingDial leads() const { return leads_; }

    // While true the leading dial is the operator's: send it nothing.
    bool turning() const { return turning_; }

    // A reading of the leading dial on the ground at utc_s, the range rate
    // then; commanded_hz what the dial was last sent before the reading was
    // asked for (0: nothing yet).
    DialChange reading(double utc_s, double ground_hz, double commanded_hz, double range_rate_km_s);

    // Moves the point by hand by delta_hz (keys); held at the edges.
    void move(double delta_hz);

    // A line for the view and standard error when the last change held the
    // point at an edge, then empty until the next such change.
    std::string take_edge_note();

  private:
    void place(double point_hz);

    Passbands plan_;
    double point_hz_;
    double step_hz_, hold_s_;
    LeadingDial leads_;
    bool turning_ = false;
    double last_reading_hz_ = 0.0, held_since_utc_s_ = 0.0;
    std::string edge_note_;
};

// The point at the satellite that a leading dial's ground reading stands
// for: the downlink reading with its Doppler taken off, or the downlink that
// the transponder sends an uplink reading on.
double point_of_reading(const Passbands& plan, LeadingDial leads, double ground_hz,
                        double range_rate_km_s);

}  // namespace vistrak::radio
