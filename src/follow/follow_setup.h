// What a follow run is given: the satellite and its model, the station,
// the clock, the transmitters, and the settings of the rotator and the
// radio when they are asked for.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "follow/rotator_driver.h"
#include "orbit/propagator.h"
#include "radio/radio_driver.h"
#include "radio/transmitters.h"
#include "records/records.h"

namespace vistrak::follow {

struct FollowSetup {
    Station site;  // after setup_station()
    ElementSet set;
    int slot = 0;
    OrbitModel model = OrbitModel::secular;
    double horizon_deg = 0.0;
    double min_elevation_deg = 0.0;
    double speed = 1.0;        // follow seconds per real second
    bool once = false;         // end once the first pass has set and every part settled
    double start_utc_s = 0.0;  // the follow clock's first tick
    // The run ends with the tick at or after this (a station's schedule
    // ends the part of a pass it works): FollowEnd::scheduled_end.
    double end_utc_s = std::numeric_limits<double>::infinity();
    // Seconds of real time since start_utc_s began (the computer's clock
    // read to the nanosecond), so that later ticks fall on its whole
    // seconds; 0 for a clock that starts at VISTRAK_CLOCK.
    double into_first_second_s = 0.0;
    std::vector<radio::Transmitter> transmitters;  // the satellite's, in file order
    int picked = -1;                               // the transmitter the radio follows, -1: none
    double downlink_point_hz = 0.0;             // for a transponder: the chosen downlink; 0: middle
    std::optional<RotatorSettings> rotator;     // --rotator and its options
    std::optional<radio::RadioSettings> radio;  // --radio and its options; needs picked >= 0
};

// The downlink and uplink (at the satellite) that a transmitter is worked
// on: its own frequencies, or for a linear transponder the point chosen in
// its downlink passband (0: the middle) and the uplink that goes with it.
void working_frequencies(const radio::Transmitter& t, double point_hz, double& downlink_hz,
                         double& uplink_hz);

}  // namespace vistrak::follow
