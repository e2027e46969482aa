// Greenwich mean sidereal time, the earth's rotation angle of both orbit
// models, by the IAU 1982 expression (Aoki et al. 1982, "The new definition
// of universal time", Astron. Astrophys. 105, 359): at 0h UT1,
//   GMST = 24110.54841 s + 8640184.812866 s T + 0.093104 s T^2 - 6.2e-6 s T^3
// with T in Julian centuries of 36525 days from J2000.0 (JD 2451545.0 UT1).
// UT1 is taken equal to UTC and polar motion is neglected.
#pragma once

namespace vistrak {

// gmst_rad
//   Given:    jd_ut1   Julian Date of the instant (UT1, taken as UTC)
//   Returned: (value)  GMST, radians 0 to below 2 pi: the expression above
//                      with the day's turns, 876600 h of sidereal time per
//                      century, and its 43200 s from 0h to noon
double gmst_rad(double jd_ut1);

// gmst_rev_at_year_start
//   Given:    year     full year
//   Returned: (value)  GMST at Jan 0.0 UT (0h UT on 31 December of the year
//                      before) as a fraction of a revolution, 0 to below 1:
//                      the same expression at 0h, its coefficients divided
//                      by 86400 s and rounded to nine significant digits.
//                      This is the table's form (its sidereal table and each
//                      epoch year's start), whose rows carry its bits; the
//                      table turns it on by the sidereal ratio per day.
double gmst_rev_at_year_start(int year);

}  // namespace vistrak
