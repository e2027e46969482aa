// Orbit and sky geometry: station geometry, sidereal time, the time base of
// the orbit model, secular propagation and look angles.
#pragma once

#include <cstdint>

#include "orbit/state.h"
#include "records/records.h"

namespace vistrak {

// Computes two_pi, deg_to_rad, flattening (298.16 -> 1/298.16, once per run)
// and the derived Station fields from latitude, longitude and height_m.
void setup_station();

// Greenwich mean sidereal time at Jan 0.0 UT (0h UT on 31 December of the
// year before) of the given full year, as a fraction of a revolution [0, 1).
// IAU 1982 cubic in Julian centuries from J2000.0.
double gmst_rev_at_year_start(int year);

// Fills sidereal_table slots 1..19 with the years 1981..1999; next_slot = 20.
void build_sidereal_table();

// Greenwich sidereal time at Jan 0.0 UT of an epoch year (year - 1900):
// the table entry when the table holds the year, else computed directly.
double epoch_year_gmst_rev(std::int16_t epoch_year);

// Days from Jan 0.0 UT of year (epoch_yy + 1900) to Jan 0.0 UT of year
// (clock_yy + 1900), leap years divisible by 4; negative when clock_yy is
// before epoch_yy.
double days_between_year_starts(int epoch_yy, int clock_yy);

// PassResult.days for the slot: the clock time counted from Jan 0.0 UT of
// the slot's epoch year. Refreshes the clock first in realtime mode.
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

// Secular propagation of the slot's elements to the clock time. Writes
// PassResult.days, orbit_real, orbit_number, phase, mean_anomaly_rad,
// ecc_anomaly, sin/cos_ecc_anomaly, radius_km; returns the inertial
// equatorial position in km. The clock is refreshed first in realtime
// mode; the orbit itself is secular_state().
Vector3 propagate(std::int16_t slot);

// Full-circle angle in radians [0, two_pi] of (u, v) by the five-case
// quadrant rule on atan(v / u): u is north (or xe), v is east (or ye).
double quadrant_angle(double u, double v);

// Arcsine of s in degrees as atan(s / sqrt(1 - s*s)) / deg_to_rad; +90 or
// -90 where 1 - s*s is zero or negative by rounding.
double arcsine_deg(double s);

// Propagates the slot, rotates into the earth-fixed frame and fills
// PassResult: range_km, elevation, azimuth, sub_lat, sub_lon (look_angles()
// at the slot's sidereal angle).
void compute_pass(std::int16_t slot);

}  // namespace vistrak
