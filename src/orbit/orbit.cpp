#include "orbit/orbit.h"

#include <cmath>

#include "clock/calendar.h"
#include "clock/clock.h"

namespace vistrak {

namespace {

// Kepler's equation.
constexpr double kepler_tolerance_rad = 1e-06;
constexpr int kepler_bisection_steps = 80;  // 2 rad / 2^80: far below the tolerance
// Newton steps allowed on Kepler's equation. Ordinary orbits need fewer
// than 10; at e = 0.999 near perigee Newton's method wanders for up to
// 12,820 steps before it settles, and its own answer is the one kept
// wherever it converges. Past the bound (Newton cycling without an end,
// e closer still to 1) the solution is found by bisection instead.
constexpr int kepler_max_iterations = 100000;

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

KeplerSolution solve_kepler(double mean, double e) {
    // Kepler's equation E - e sin E = M by Newton's method. The test comes
    // before the update, so E, its sine and cosine and d belong together.
    KeplerSolution k;
    double ecc_anomaly = ((e * std::sin(mean)) + (((std::sin(mean * 2.0) * e) * e) * 0.5)) + mean;
    double d = 1.0;
    bool solved = false;
    for (int iteration = 0;; ++iteration) {
        k.sin_ecc_anomaly = std::sin(ecc_anomaly);
        k.cos_ecc_anomaly = std::cos(ecc_anomaly);
        d = 1.0 - (k.cos_ecc_anomaly * e);
        const double residual = (ecc_anomaly - (k.sin_ecc_anomaly * e)) - mean;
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
        k.sin_ecc_anomaly = std::sin(ecc_anomaly);
        k.cos_ecc_anomaly = std::cos(ecc_anomaly);
        d = 1.0 - (k.cos_ecc_anomaly * e);
    }
    k.ecc_anomaly = ecc_anomaly;
    k.d = d;
    return k;
}

Vector3 propagate(std::int16_t slot) {
    days_since_epoch_year(slot);
    const ElementSet& set = element_table.sets[slot];
    OrbitState state;
    secular_state(set, secular_constants(set), pass_result.days, state);

    store_state(state, pass_result);
    return state.position;
}

void store_state(const OrbitState& state, PassResult& r) {
    r.orbit_real = state.orbit_real;
    r.orbit_number = state.orbit_number;
    r.phase = state.phase;
    r.mean_anomaly_rad = state.mean_anomaly_rad;
    r.ecc_anomaly = state.ecc_anomaly;
    r.sin_ecc_anomaly = state.sin_ecc_anomaly;
    r.cos_ecc_anomaly = state.cos_ecc_anomaly;
    r.radius_km = state.radius_km;
}

void store_look_angles(const LookAngles& look, PassResult& r) {
    r.range_km = look.range_km;
    r.elevation = look.elevation;
    r.azimuth = look.azimuth;
    r.sub_lon = look.sub_lon;
    r.sub_lat = look.sub_lat;
}

double quadrant_angle(double u, double v) {
    if (!(u >= 0.0)) return std::atan(v / u) + pi;
    if (u > 0.0) return v < 0.0 ? std::atan(v / u) + model_two_pi : std::atan(v / u);
    return v >= 0.0 ? pi / 2.0 : (pi * 3.0) / 2.0;
}

double arcsine_deg(double s) {
    const double q = 1.0 - (s * s);
    if (q <= 0.0) return s > 0.0 ? 90.0 : -90.0;
    return std::atan(s / std::sqrt(q)) / model_deg_to_rad;
}

void compute_pass(std::int16_t slot) {
    const Vector3 p = propagate(slot);
    PassResult& r = pass_result;

    OrbitState state;
    state.position = p;
    state.radius_km = r.radius_km;
    const double g0 = epoch_year_gmst_rev(element_table.sets[slot].epoch_year);
    store_look_angles(look_angles(state, station, sidereal_angle_rad(g0, r.days)), r);
}

}  // namespace vistrak
