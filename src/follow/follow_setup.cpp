/*
 * Picks the pair of frequencies a transmitter is worked on, taking the downlink first and deriving
 * a transponder's uplink from it.
 */
#include "follow/follow_setup.h"

#include "radio/doppler.h"

namespace vistrak::follow {

void working_frequencies(const radio::Transmitter& t, double point_hz, double& downlink_hz,
                         double& uplink_hz) {
    // Without a transponder these low edges are the answer and point_hz is ignored.
    downlink_hz = static_cast<double>(t.downlink_low_hz);
    uplink_hz = static_cast<double>(t.uplink_low_hz);
    if (!t.is_transponder()) return;
    const radio::Passbands plan{static_cast<double>(t.uplink_low_hz),
                                static_cast<double>(t.uplink_high_hz),
                                static_cast<double>(t.downlink_low_hz),
                                static_cast<double>(t.downlink_high_hz), t.inverting};
    downlink_hz = point_hz > 0.0 ? point_hz : radio::passband_middle_hz(plan);
    // Uses the downlink just settled, so both stay a matching pair.
    uplink_hz = radio::transponder_uplink_hz(plan, downlink_hz);
}

}  // namespace vistrak::follow
