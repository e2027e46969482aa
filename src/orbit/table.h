// The table's orbit operations: the station's geometry, the table of
// sidereal times, the clock's time in the orbit model's days and the rows'
// passes, all on the program-wide records (station, element_table,
// sim_clock, pass_result). Each is a thin layer over the pure core of
// orbit/model.h.
#pragma once

#include <cstdint>

#include "orbit/model.h"
#include "records/records.h"

namespace vistrak {

// setup_station
//   Given:    station.latitude, longitude (degrees, west positive), height_m
//   Returned: two_pi, deg_to_rad (radians), flattening (298.16 becomes
//             1/298.16: never applied twice), and the derived Station fields
//             sin_lat, cos_lat, sin_lon, cos_lon, radius_km, x_km, y_km, z_km
//   Notes:    called once at start-up, before any orbit is computed.
void setup_station();

// build_sidereal_table
//   Returned: sidereal_table slots 1..19 (the years 1981..1999, year_yy and
//             gmst_rev as gmst_rev_at_year_start gives it); next_slot = 20
void build_sidereal_table();

// Greenwich sidereal time at Jan 0.0 UT of an epoch year (year - 1900):
// the table entry when the table holds the year, else computed directly.
double epoch_year_gmst_rev(std::int16_t epoch_year);

// Days from Jan 0.0 UT of year (epoch_yy + 1900) to Jan 0.0 UT of year
// (clock_yy + 1900), leap years divisible by 4; negative when clock_yy is
// before epoch_yy.
double days_between_year_starts(int epoch_yy, int clock_yy);

// days_since_epoch_year
//   Given:    slot      1 .. element_table.next_slot - 1
//             settings.realtime; sim_clock; the slot's epoch_year
//   Returned: pass_result.days, the clock time in days from Jan 0.0 UT of
//             the epoch year (negative before it)
//   Notes:    in realtime mode (settings.realtime != 0) it first calls
//             advance_clock(): sim_clock and month_length are rewritten
//             from the computer's clock, so every satellite is computed
//             for the moment of its own computation. In prediction mode
//             the clock is only read.
void days_since_epoch_year(std::int16_t slot);

// propagate
//   Given:    slot      1 .. element_table.next_slot - 1, its elements with
//                       eccentricity 0 to below 1 and mean motion above 0
//             settings.realtime, sim_clock
//   Returned: (value)   inertial equatorial position of the satellite, km
//             pass_result.days, orbit_real, orbit_number, phase (0..255),
//             mean_anomaly_rad, ecc_anomaly, sin/cos_ecc_anomaly, radius_km
//   Notes:    in realtime mode the clock is rewritten first (sim_clock and
//             month_length, through days_since_epoch_year). The orbit
//             itself is secular_state() of the slot's elements.
Vector3 propagate(std::int16_t slot);

// The table's fields of a state (orbit number, phase, anomalies, radius)
// and of look angles (range, elevation, azimuth, sub-satellite point),
// written into a PassResult; days and the other fields left as they are.
void store_state(const OrbitState& state, PassResult& result);
void store_look_angles(const LookAngles& look, PassResult& result);

// compute_pass
//   Given:    slot      as for propagate
//             the Station fields of setup_station, sidereal_table,
//             settings.realtime, sim_clock
//   Returned: every pass_result field: those of propagate, and range_km,
//             elevation (-90..90), azimuth (0..360 from north through
//             east), sub_lat, sub_lon (degrees west, 0..360), all in
//             degrees and km
//   Notes:    in realtime mode the clock is rewritten first (sim_clock and
//             month_length, through propagate). The look angles are
//             look_angles() at the slot's sidereal angle.
void compute_pass(std::int16_t slot);

// The orbit folder's program-wide state as start-up finds it: the table's
// model secular, no per-slot propagators, no per-slot constants.
void reset_orbit_table();

// The orbit model of the table's rows, chosen once at start-up (--model);
// secular until set.
void set_table_model(OrbitModel model);

// compute_pass under the table's model. Secular: compute_pass itself, always
// ok. SGP4: PassResult.days, then orbit_number, phase, radius_km and the look
// angles of the SGP4 state at that time, turned earth-fixed by its own
// sidereal angle; when the model has no state there, returns why, with only
// PassResult.days written.
ModelStatus compute_table_pass(std::int16_t slot);

}  // namespace vistrak
