// Doppler tuning of a satellite's transmitters: what to receive on for a
// downlink, what to transmit on for an uplink, and how a linear transponder's
// uplink follows a chosen point of its downlink passband.
//
// Frequencies are in Hz, range rates in km/s, positive while the satellite
// recedes from the station. The first-order forms below are what the radio
// is tuned to; the exact relations are here so that their difference can be
// measured (below 0.1 Hz at 2.4 GHz for a low orbit's 8 km/s).
#pragma once

#include "records/records.h"  // light_speed_km_s

namespace vistrak::radio {

// The downlink as received on the ground: f (1 - rr / c).
double downlink_on_ground_hz(double sent_hz, double range_rate_km_s);

// The uplink to transmit so that it arrives at the satellite on arriving_hz:
// f / (1 - rr / c), the inverse of the downlink's form, so that a signal
// sent up and heard back through a transponder comes back on the
// satellite's own frequency plan.
double uplink_from_ground_hz(double arriving_hz, double range_rate_km_s);

// The exact relation of special relativity along the line of sight: a
// source receding at speed v is heard on f sqrt((1 - v/c) / (1 + v/c)).
double received_exact_hz(double sent_hz, double range_rate_km_s);

// The exact uplink: the frequency that the satellite receives as arriving_hz,
// f sqrt((1 + v/c) / (1 - v/c)).
double uplink_exact_hz(double arriving_hz, double range_rate_km_s);

// A linear transponder's frequency plan, as published: the passband that it
// hears and the one that it sends the same signals back on, both edges in Hz.
struct Passbands {
    double uplink_low_hz = 0.0, uplink_high_hz = 0.0;
    double downlink_low_hz = 0.0, downlink_high_hz = 0.0;
    bool inverting = false;  // the high end of the uplink comes down on the low end
};

// The uplink, at the satellite, whose signal the transponder sends on
// downlink_hz (also at the satellite). Non-inverting: the two passbands'
// middles correspond and the offset from the middle is kept; inverting: the
// offset changes its sign. downlink_hz may lie outside the passband; the
// mapping goes on linearly.
double transponder_uplink_hz(const Passbands& plan, double downlink_hz);

// The inverse: the downlink, at the satellite, that the transponder sends
// a signal arriving on uplink_hz on.
double transponder_downlink_hz(const Passbands& plan, double uplink_hz);

// The middle of the downlink passband: where a point not chosen sits.
double passband_middle_hz(const Passbands& plan);

// One moment's tuning of a transmitter: what the radio receives and sends on.
struct Tuning {
    double receive_hz = 0.0;   // 0: no downlink
    double transmit_hz = 0.0;  // 0: no uplink
};

// The tuning for a satellite's downlink at downlink_hz and uplink at
// uplink_hz (each at the satellite, 0 for none) at the range rate.
Tuning tuning_at(double downlink_hz, double uplink_hz, double range_rate_km_s);

}  // namespace vistrak::radio
