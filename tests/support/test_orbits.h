// Element sets and stations shared by the orbit core and pass search tests
// (one of each kind of orbit the program meets), and the builder of element
// sets that the benchmarks use too.
#pragma once

#include <cstdint>
#include <cstdio>

#include "orbit/table.h"
#include "records/records.h"

namespace test_orbits {

inline vistrak::ElementSet make_set(const char* name, int epoch_yy, double epoch_day,
                                    double inclination, double raan, double eccentricity,
                                    double arg_perigee, double mean_anomaly, double mean_motion,
                                    double decay, double epoch_orbit, double beacon = 0.0) {
    vistrak::ElementSet s;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.epoch_year = static_cast<std::int16_t>(epoch_yy);
    s.epoch_day = epoch_day;
    s.inclination = inclination;
    s.raan = raan;
    s.eccentricity = eccentricity;
    s.arg_perigee = arg_perigee;
    s.mean_anomaly = mean_anomaly;
    s.mean_motion = mean_motion;
    s.decay = decay;
    s.epoch_orbit = epoch_orbit;
    s.beacon = beacon;
    return s;
}

// Epochs in December 2026 (epoch year 126).
inline const vistrak::ElementSet iss_like =
    make_set("ISS", 126, 355.5, 51.64, 120.3, 0.0005, 80.0, 10.0, 15.50, 0.0002, 48000.0);
inline const vistrak::ElementSet sun_synchronous =
    make_set("SSO", 126, 350.25, 98.2, 45.0, 0.0012, 300.0, 200.0, 14.30, 0.00001, 12000.0);
inline const vistrak::ElementSet twelve_hour =
    make_set("HEO", 126, 352.0, 63.4, 200.0, 0.7, 270.0, 350.0, 2.0058, 0.0, 900.0);
inline const vistrak::ElementSet geostationary =
    make_set("GEO", 126, 354.0, 0.05, 90.0, 0.0002, 10.0, 250.0, 1.0027, 0.0, 3000.0);
inline const vistrak::ElementSet decaying =
    make_set("REENTRY", 126, 355.0, 82.0, 10.0, 0.002, 150.0, 30.0, 16.2, 0.004, 700.0);
inline const vistrak::ElementSet retrograde =
    make_set("RETRO", 126, 354.5, 141.0, 300.0, 0.0015, 40.0, 120.0, 14.9, 0.00002, 5000.0);

struct Site {
    const char* what;
    double latitude, longitude_west, height_m;
};

inline constexpr Site equator_greenwich{"equator at Greenwich", 0.0, 0.0, 0.0};
inline constexpr Site cambridge{"Cambridge", 52.2053, -0.1218, 24.0};
inline constexpr Site mcmurdo{"McMurdo", -77.85, -166.67, 10.0};
inline constexpr Site north_pole{"north pole", 90.0, 0.0, 0.0};
inline constexpr Site boulder{"Boulder", 40.015, 105.2705, 1655.0};

// The station record as start-up leaves it for the site.
inline vistrak::Station station_at(const Site& site) {
    vistrak::reset_records();
    vistrak::station.latitude = site.latitude;
    vistrak::station.longitude = site.longitude_west;
    vistrak::station.height_m = site.height_m;
    vistrak::setup_station();
    return vistrak::station;
}

}  // namespace test_orbits
