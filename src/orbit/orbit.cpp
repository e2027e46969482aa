#include "orbit/orbit.h"

#include <cmath>

#include "clock/calendar.h"
#include "clock/clock.h"

namespace vistrak {

namespace {

// Secular model coefficients.
constexpr double decay_factor = 2.0;  // dn/dt = 2 * decay, rev/day^2
constexpr double degrees_per_orbit = 360.0;
constexpr double drift_power = 3.5;         // power of earth_radius_km / a
constexpr double drift_deg_per_day = 9.95;  // oblateness drift coefficient
constexpr double perigee_drift_a = 2.5;     // perigee rate factor 2.5 cos^2 i - 0.5
constexpr double perigee_drift_b = 0.5;
constexpr double phase_units = 256.0;  // phase counts 1/256 orbit
constexpr double kepler_tolerance_rad = 1e-06;
constexpr int kepler_bisection_steps = 80;  // 2 rad / 2^80: far below the tolerance
// Newton steps allowed on Kepler's equation: far above the handful that
// ordinary orbits need. Past them (eccentricities very close to 1) the
// solution is found by bisection instead.
constexpr int kepler_max_iterations = 200;

// Sidereal time at 0h UT, IAU 1982, in revolutions per Julian century^k.
constexpr double gmst_c0_rev = 0.279057273;
constexpr double gmst_c1_rev = 100.002139;
constexpr double gmst_c2_rev = 1.07759259e-06;
constexpr double gmst_c3_rev = -7.1759593e-11;
constexpr double j2000_day = 730550.5;  // 2000 Jan 1 12h UT on the day count below
constexpr double days_per_century = 36525.0;

// E with |E - e sin E - M| below the tolerance, by halving [M - 1, M + 1],
// on which E - e sin E - M changes sign whenever 0 <= e < 1.
double solve_kepler_by_bisection(double mean, double e) {
    double low = mean - 1.0, high = mean + 1.0;
    double ecc_anomaly = mean;
    for (int step = 0; step < kepler_bisection_steps; ++step) {
        ecc_anomaly = low + (high - low) * 0.5;
        const double residual = (ecc_anomaly - (std::sin(ecc_anomaly) * e)) - mean;
        if (!(std::fabs(residual) >= kepler_tolerance_rad)) break;
        if (residual < 0.0)
            low = ecc_anomaly;
        else
            high = ecc_anomaly;
    }
    return ecc_anomaly;
}

}  // namespace

void setup_station() {
    two_pi = pi * 2.0;
    deg_to_rad = pi / 180.0;
    flattening = 1.0 / inverse_flattening;  // never applied twice

    const double lat = station.latitude * deg_to_rad;
    station.sin_lat = std::sin(lat);
    station.cos_lat = std::cos(lat);
    station.sin_lon = std::sin((-station.longitude) * deg_to_rad);
    station.cos_lon = std::cos(station.longitude * deg_to_rad);

    // Ellipsoid radius at the geodetic latitude, to first order in f.
    const double h = flattening / 2.0;
    station.radius_km =
        ((((std::cos(lat * 2.0) * h) - h) + 1.0) * earth_radius_km) + (station.height_m / 1000.0);

    // Geocentric latitude: tan(psi) = (1 - f)^2 tan(lat).
    const double psi =
        std::atan(((station.sin_lat * (1.0 - flattening)) * (1.0 - flattening)) / station.cos_lat);
    station.z_km = std::sin(psi) * station.radius_km;
    station.x_km = (std::cos(psi) * station.radius_km) * station.cos_lon;
    station.y_km = (std::cos(psi) * station.radius_km) * station.sin_lon;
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

void build_sidereal_table() {
    for (int i = 1; i < sidereal_years + 1; ++i) {
        const int year = 1980 + i;
        sidereal_table.slots[i].gmst_rev = gmst_rev_at_year_start(year);
        sidereal_table.slots[i].year_yy = static_cast<std::int16_t>(year - century_base);
    }
    sidereal_table.next_slot = sidereal_years + 1;
}

double epoch_year_gmst_rev(std::int16_t epoch_year) {
    bool found = false;
    double g0 = 0.0;
    for (int k = 1; k < sidereal_table.next_slot && k <= sidereal_years; ++k) {
        if (sidereal_table.slots[k].year_yy == epoch_year) {
            g0 = sidereal_table.slots[k].gmst_rev;
            found = true;
        }
    }
    return found ? g0 : gmst_rev_at_year_start(epoch_year + century_base);
}

// The two-digit years differ from the full ones by century_base, a multiple of 4,
// so counting on either scale gives the same differences.
double days_between_year_starts(int epoch_yy, int clock_yy) {
    return static_cast<double>(days_before_year(clock_yy) - days_before_year(epoch_yy));
}

void days_since_epoch_year(std::int16_t slot) {
    if (settings.realtime != 0) advance_clock();

    const double m = clock_month();
    double days_before =
        (std::floor((m + 2.0) * 30.55) - (std::floor((m + 7.0) * 0.1) * 2.0)) - 91.0;
    const int yy = clock_year_yy();
    if (m > 2.0 && leap_year(yy, LeapRule::every_fourth_year)) days_before += 1.0;

    // Whole years from Jan 0.0 of the epoch year to Jan 0.0 of the clock's.
    const int epoch_yy = element_table.sets[slot].epoch_year;
    days_before += days_between_year_starts(epoch_yy, clock_year_yy());

    const double time_of_day = ((static_cast<double>(clock_hour()) / 24.0) +
                                (static_cast<double>(clock_minute()) / 1440.0)) +
                               (static_cast<double>(clock_second()) / 86400.0);
    pass_result.days = (time_of_day + static_cast<double>(clock_day())) + days_before;
}

Vector3 propagate(std::int16_t slot) {
    days_since_epoch_year(slot);
    const ElementSet& set = element_table.sets[slot];
    PassResult& r = pass_result;
    const double e = set.eccentricity;
    const double dt = r.days - set.epoch_day;

    const double n = ((dt * set.decay) * decay_factor) + set.mean_motion;  // rev/day
    const double a = std::pow(gm_over_4pi2 / (n * n), one_third);          // km
    const double q = 1.0 - (e * e);
    const double sq = std::sqrt(q);
    const double k = (std::pow(earth_radius_km / a, drift_power) * drift_deg_per_day) / (q * q);

    const double sin_i = std::sin(set.inclination * deg_to_rad);
    const double cos_i = std::cos(set.inclination * deg_to_rad);
    const double node = set.raan - ((dt * k) * cos_i);  // deg
    const double peri =
        (((((cos_i * cos_i) * perigee_drift_a) - perigee_drift_b) * dt) * k) + set.arg_perigee;

    r.orbit_real = (((set.decay * dt) + set.mean_motion) * dt) +
                   ((set.mean_anomaly / degrees_per_orbit) + set.epoch_orbit);
    r.orbit_number = std::floor(r.orbit_real);
    const double f = r.orbit_real - r.orbit_number;
    r.phase = std::floor(f * phase_units);
    const double mean = f * two_pi;
    r.mean_anomaly_rad = mean;

    // Kepler's equation E - e sin E = M by Newton's method. The test comes
    // before the update, so E, its sine and cosine and d belong together.
    double ecc_anomaly = ((e * std::sin(mean)) + (((std::sin(mean * 2.0) * e) * e) * 0.5)) + mean;
    double d = 1.0;
    bool solved = false;
    for (int iteration = 0;; ++iteration) {
        r.sin_ecc_anomaly = std::sin(ecc_anomaly);
        r.cos_ecc_anomaly = std::cos(ecc_anomaly);
        d = 1.0 - (r.cos_ecc_anomaly * e);
        const double residual = (ecc_anomaly - (r.sin_ecc_anomaly * e)) - mean;
        if (!(std::fabs(residual) >= kepler_tolerance_rad)) {
            solved = true;
            break;
        }
        if (iteration == kepler_max_iterations) break;
        ecc_anomaly = ecc_anomaly - (residual / d);
    }
    if (!solved) {
        // Close to e = 1 Newton's method can wander for thousands of steps
        // near perigee. For e < 1 the root lies within M - 1 .. M + 1 and
        // halving that interval always finds it.
        ecc_anomaly = solve_kepler_by_bisection(mean, e);
        r.sin_ecc_anomaly = std::sin(ecc_anomaly);
        r.cos_ecc_anomaly = std::cos(ecc_anomaly);
        d = 1.0 - (r.cos_ecc_anomaly * e);
    }
    r.ecc_anomaly = ecc_anomaly;

    // Orbital plane: first axis to perigee, second 90 degrees ahead.
    const double xw = (r.cos_ecc_anomaly - e) * a;
    const double yw = (a * sq) * r.sin_ecc_anomaly;
    r.radius_km = a * d;

    const double sin_w = std::sin(peri * deg_to_rad), cos_w = std::cos(peri * deg_to_rad);
    const double sin_o = std::sin(node * deg_to_rad), cos_o = std::cos(node * deg_to_rad);
    Vector3 p;
    p.x_km = (((cos_w * cos_o) - ((cos_i * sin_w) * sin_o)) * xw) +
             ((((-sin_w) * cos_o) - ((cos_i * cos_w) * sin_o)) * yw);
    p.y_km = ((((cos_i * sin_w) * cos_o) + (cos_w * sin_o)) * xw) +
             ((((cos_i * cos_w) * cos_o) - (sin_w * sin_o)) * yw);
    p.z_km = ((sin_w * sin_i) * xw) + ((cos_w * sin_i) * yw);
    return p;
}

double quadrant_angle(double u, double v) {
    if (!(u >= 0.0)) return std::atan(v / u) + pi;
    if (u > 0.0) return v < 0.0 ? std::atan(v / u) + two_pi : std::atan(v / u);
    return v >= 0.0 ? pi / 2.0 : (pi * 3.0) / 2.0;
}

double arcsine_deg(double s) {
    const double q = 1.0 - (s * s);
    if (q <= 0.0) return s > 0.0 ? 90.0 : -90.0;
    return std::atan(s / std::sqrt(q)) / deg_to_rad;
}

void compute_pass(std::int16_t slot) {
    const Vector3 p = propagate(slot);
    PassResult& r = pass_result;

    // Earth rotation angle at the clock time.
    const double g0 = epoch_year_gmst_rev(element_table.sets[slot].epoch_year);
    const double g = (r.days * sidereal_ratio) + g0;
    const double theta = (g - std::floor(g)) * two_pi;
    const double c = std::cos(theta);
    const double m = -std::sin(theta);
    const double xe = (p.x_km * c) - (p.y_km * m);
    const double ye = (p.x_km * m) + (p.y_km * c);
    const double ze = p.z_km;

    const double rx = xe - station.x_km;
    const double ry = ye - station.y_km;
    const double rz = ze - station.z_km;
    r.range_km = std::sqrt(((rx * rx) + (ry * ry)) + (rz * rz));

    // Up along the geodetic vertical, north, east.
    const double p1 = rx * station.cos_lon;
    const double p2 = ry * station.sin_lon;
    const double up = ((p1 + p2) * station.cos_lat) + (rz * station.sin_lat);
    const double north = ((rz * station.cos_lat) - (station.sin_lat * p1)) - (station.sin_lat * p2);
    const double east = (ry * station.cos_lon) - (rx * station.sin_lon);

    r.elevation = arcsine_deg(up / r.range_km);
    r.azimuth = quadrant_angle(north, east) / deg_to_rad;
    r.sub_lon = 360.0 - (quadrant_angle(xe, ye) / deg_to_rad);
    r.sub_lat = arcsine_deg(ze / r.radius_km);
}

}  // namespace vistrak
