// Orbit and sky geometry: station geometry, sidereal time, the time base of
// the orbit model, secular propagation and look angles.
#pragma once

#include <cstdint>

#include "orbit/state.h"
#include "records/records.h"

namespace vistrak {

// setup_station
//   Given:    station.latitude, longitude (degrees, west positive), height_m
//   Returned: two_pi, deg_to_rad (radians), flattening (298.16 becomes
//             1/298.16: never applied twice), and the derived Station fields
//             sin_lat, cos_lat, sin_lon, cos_lon, radius_km, x_km, y_km, z_km
//   Notes:    called once at start-up, before any orbit is computed.
void setup_station();

// Greenwich mean sidereal time at Jan 0.0 UT (0h UT on 31 December of the
// year before) of the given full year, as a fraction of a revolution [0, 1).
// IAU 1982 cubic in Julian centuries from J2000.0.
double gmst_rev_at_year_start(int year);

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

// The solution of Kepler's equation E - e sin E = M for 0 <= e < 1.
struct KeplerSolution {
    double ecc_anomaly = 0.0;  // E, radians
    double sin_ecc_anomaly = 0.0, cos_ecc_anomaly = 0.0;
    double d = 1.0;  // 1 - e cos E, of the same E
};

// solve_kepler
//   Given:    mean      mean anomaly M, radians
//             e         eccentricity, 0 to below 1
//   Returned: (value)   E with |E - e sin E - M| below 1e-06 rad, from the
//                       start M + e sin M + (e^2/2) sin 2M by Newton's
//                       method, by bisection when Newton's method
//                       does not settle
KeplerSolution solve_kepler(double mean, double e);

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
void store_state(const OrbitState& state, PassResult& r);
void store_look_angles(const LookAngles& look, PassResult& r);

// Full-circle angle in radians [0, two_pi] of (u, v) by the five-case
// quadrant rule on atan(v / u): u is north (or xe), v is east (or ye).
double quadrant_angle(double u, double v);

// Arcsine of s in degrees as atan(s / sqrt(1 - s*s)) / deg_to_rad; +90 or
// -90 where 1 - s*s is zero or negative by rounding.
double arcsine_deg(double s);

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
