// Common set-up of the in-process benchmarks: a station, two element sets
// (one near-circular, one eccentric) and the clock in prediction mode, as
// start-up would leave them.
#pragma once

#include <cstdint>
#include <cstring>

#include "clock/clock.h"
#include "driver/run.h"
#include "orbit/table.h"
#include "records/records.h"
#include "test_orbits.h"

namespace vistrak::bench {

inline constexpr std::int16_t circular_slot = 1;   // ISS-like, e = 0.0005
inline constexpr std::int16_t eccentric_slot = 2;  // Molniya-like, e = 0.72

inline void set_element(std::int16_t slot, const char* name, double inclination, double raan,
                        double eccentricity, double arg_perigee, double mean_anomaly,
                        double mean_motion, double beacon) {
    element_table.sets[slot] =
        test_orbits::make_set(name, 126, 350.5, inclination, raan, eccentricity, arg_perigee,
                              mean_anomaly, mean_motion, 0.0001, 50000.0, beacon);
}

// Station at 51.5 N, 0.12 W; slots 1 and 2 loaded; prediction mode at
// 22 Dec 2026 12:00:00 UTC.
inline void set_up_records() {
    reset_program();
    station.latitude = 51.5;
    station.longitude = 0.12;
    station.height_m = 45.0;
    std::strncpy(station.id, "LONDON", name_chars);
    setup_station();
    build_sidereal_table();
    set_element(circular_slot, "ISS", 51.64, 200.1, 0.0005, 100.0, 260.0, 15.5, 145.8);
    set_element(eccentric_slot, "MOLNIYA", 63.4, 80.0, 0.72, 270.0, 10.0, 2.006, 1000.0);
    element_table.next_slot = 3;
    settings.realtime = 0;
    settings.paged = 0;
    sim_clock = Clock{2026, 12, 22, 12, 0, 0};
}

// The clock at minute i of the day (i in 0..1439): every call sees another
// point of the orbit, so Kepler's equation takes its usual iterations.
inline Clock clock_at_minute(int i) {
    return Clock{2026, 12, 22, static_cast<std::int16_t>(i / 60), static_cast<std::int16_t>(i % 60),
                 0};
}

}  // namespace vistrak::bench
