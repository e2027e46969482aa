/*
 * Converts frequencies between satellite and station for a given range rate, and between the two
 * passbands of a linear transponder. The functions keep no state. The transponder mappings work on
 * frequencies at the satellite, so they come before the Doppler that tuning_at() applies.
 */
#include "radio/doppler.h"

#include <cmath>

namespace vistrak::radio {

double downlink_on_ground_hz(double sent_hz, double range_rate_km_s) {
    return sent_hz * (1.0 - range_rate_km_s / light_speed_km_s);
}

double uplink_from_ground_hz(double arriving_hz, double range_rate_km_s) {
    return arriving_hz / (1.0 - range_rate_km_s / light_speed_km_s);
}

double received_exact_hz(double sent_hz, double range_rate_km_s) {
    const double beta = range_rate_km_s / light_speed_km_s;
    return sent_hz * std::sqrt((1.0 - beta) / (1.0 + beta));
}

double uplink_exact_hz(double arriving_hz, double range_rate_km_s) {
    const double beta = range_rate_km_s / light_speed_km_s;
    return arriving_hz * std::sqrt((1.0 + beta) / (1.0 - beta));
}

double passband_middle_hz(const Passbands& plan) {
    return (plan.downlink_low_hz + plan.downlink_high_hz) / 2.0;
}

double transponder_uplink_hz(const Passbands& plan, double downlink_hz) {
    const double up_middle = (plan.uplink_low_hz + plan.uplink_high_hz) / 2.0;
    const double offset = downlink_hz - passband_middle_hz(plan);
    // With an inverting plan of uplink 100 to 200 and downlink 300 to 400, downlink 360 lies 10
    // above its middle, so the uplink is 150 - 10 = 140; non-inverting it is 160.
    return plan.inverting ? up_middle - offset : up_middle + offset;
}

double transponder_downlink_hz(const Passbands& plan, double uplink_hz) {
    const double up_middle = (plan.uplink_low_hz + plan.uplink_high_hz) / 2.0;
    const double offset = uplink_hz - up_middle;
    return plan.inverting ? passband_middle_hz(plan) - offset : passband_middle_hz(plan) + offset;
}

Tuning tuning_at(double downlink_hz, double uplink_hz, double range_rate_km_s) {
    Tuning t;
    // A frequency of zero or below leaves its field at 0.0, which stands for no link.
    if (downlink_hz > 0.0) t.receive_hz = downlink_on_ground_hz(downlink_hz, range_rate_km_s);
    if (uplink_hz > 0.0) t.transmit_hz = uplink_from_ground_hz(uplink_hz, range_rate_km_s);
    return t;
}

}  // namespace vistrak::radio
