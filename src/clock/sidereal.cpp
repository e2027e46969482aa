#include "clock/sidereal.h"

#include <cmath>

#include "clock/calendar.h"
#include "records/angles.h"

namespace vistrak {

namespace {

// Sidereal time at 0h UT, IAU 1982, in revolutions per Julian century^k.
constexpr double gmst_c0_rev = 0.279057273;
constexpr double gmst_c1_rev = 100.002139;
constexpr double gmst_c2_rev = 1.07759259e-06;
constexpr double gmst_c3_rev = -7.1759593e-11;
constexpr double j2000_day = 730550.5;  // 2000 Jan 1 12h UT on the day count below
constexpr double days_per_century = 36525.0;

}  // namespace

double gmst_rad(double jd_ut1) {
    const double t = (jd_ut1 - julian_date_of_j2000) / 36525.0;
    const double seconds = -6.2e-6 * t * t * t + 0.093104 * t * t +
                           (876600.0 * 3600.0 + 8640184.812866) * t + 67310.54841;
    const double turns = seconds / 86400.0;
    double angle = (turns - std::floor(turns)) * full_two_pi;
    if (angle < 0.0) angle += full_two_pi;
    return angle;
}

double gmst_rev_at_year_start(int year) {
    const double y = year;
    const double a = std::floor((y - 1.0) / 100.0);  // centuries of the year before
    const double b = std::floor(a / 4.0);
    const double c = std::floor((y - 1.0) * 365.25);
    const double d = std::floor(428.4014);       // month term: floor(30.6001 * 14)
    const double n = (((b + c) + d) - a) + 2.0;  // Jan 0.0 UT, Julian Day - 1720994.5
    const double t = (n - j2000_day) / days_per_century;
    const double g = ((((t * gmst_c3_rev) + gmst_c2_rev) * t + gmst_c1_rev) * t) + gmst_c0_rev;
    return g - std::floor(g);
}

}  // namespace vistrak
