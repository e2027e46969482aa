#include "orbit/model.h"

#include <cmath>

#include "clock/calendar.h"
#include "clock/sidereal.h"
#include "records/limits.h"

namespace vistrak {

namespace {

// Secular model coefficients.
constexpr double decay_factor = 2.0;  // dn/dt = 2 * decay, rev/day^2
constexpr double degrees_per_orbit = 360.0;
constexpr double drift_power = 3.5;         // power of earth_radius_km / a
constexpr double drift_deg_per_day = 9.95;  // oblateness drift coefficient
constexpr double perigee_drift_a = 2.5;     // perigee rate factor 2.5 cos^2 i - 0.5
constexpr double perigee_drift_b = 0.5;

// Kepler's equation.
constexpr double kepler_tolerance_rad = 1e-06;
constexpr int kepler_bisection_steps = 80;  // 2 rad / 2^80: far below the tolerance
// Newton steps allowed on Kepler's equation. Ordinary orbits need fewer
// than 10; at e = 0.999 near perigee Newton's method wanders for up to
// 12,820 steps before it settles, and its own answer is the one kept
// wherever it converges. Past the bound (Newton cycling without an end,
// e closer still to 1) the solution is found by bisection instead.
constexpr int kepler_max_iterations = 100000;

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

// The mean motion within its bounds (rev/day); inside them unchanged.
double held_mean_motion(double n) {
    const limits::Range& range = limits::mean_motion_rev_per_day;
    if (!(n >= range.low)) return range.low;
    if (n > range.high) return range.high;
    return n;
}

}  // namespace

KeplerSolution solve_kepler(double mean, double e) {
    // Kepler's equation E - e sin E = M by Newton's method. The test comes
    // before the update, so E, its sine and cosine and d belong together.
    KeplerSolution solution;
    double ecc_anomaly = ((e * std::sin(mean)) + (((std::sin(mean * 2.0) * e) * e) * 0.5)) + mean;
    double d = 1.0;
    bool solved = false;
    for (int iteration = 0;; ++iteration) {
        solution.sin_ecc_anomaly = std::sin(ecc_anomaly);
        solution.cos_ecc_anomaly = std::cos(ecc_anomaly);
        d = 1.0 - (solution.cos_ecc_anomaly * e);
        const double residual = (ecc_anomaly - (solution.sin_ecc_anomaly * e)) - mean;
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
        solution.sin_ecc_anomaly = std::sin(ecc_anomaly);
        solution.cos_ecc_anomaly = std::cos(ecc_anomaly);
        d = 1.0 - (solution.cos_ecc_anomaly * e);
    }
    solution.ecc_anomaly = ecc_anomaly;
    solution.one_minus_e_cos_e = d;
    return solution;
}

SecularConstants secular_constants(const ElementSet& set) {
    SecularConstants constants;
    constants.sin_i = std::sin(set.inclination * model_deg_to_rad);
    constants.cos_i = std::cos(set.inclination * model_deg_to_rad);
    constants.perigee_factor =
        ((constants.cos_i * constants.cos_i) * perigee_drift_a) - perigee_drift_b;
    return constants;
}

void secular_state(const ElementSet& set, const SecularConstants& constants, double days,
                   OrbitState& state) {
    const double e = set.eccentricity;
    const double dt = days - set.epoch_day;

    // The decay term runs the mean motion out of its range (and through 0)
    // far enough from the epoch; there the orbit is held at the nearer
    // bound, so that the semi-major axis and the drift stay finite.
    const double n_unheld = ((dt * set.decay) * decay_factor) + set.mean_motion;
    const double n = held_mean_motion(n_unheld);
    const double a = std::pow(gm_over_4pi2 / (n * n), one_third);  // km
    const double q = 1.0 - (e * e);
    const double sq = std::sqrt(q);
    const double drift = (std::pow(earth_radius_km / a, drift_power) * drift_deg_per_day) / (q * q);

    const double node = set.raan - ((dt * drift) * constants.cos_i);                  // deg
    const double peri = ((constants.perigee_factor * dt) * drift) + set.arg_perigee;  // deg

    state.orbit_real = (((set.decay * dt) + set.mean_motion) * dt) +
                       ((set.mean_anomaly / degrees_per_orbit) + set.epoch_orbit);
    count_orbit(state);

    const KeplerSolution kepler = solve_kepler(state.mean_anomaly_rad, e);
    state.ecc_anomaly = kepler.ecc_anomaly;
    state.sin_ecc_anomaly = kepler.sin_ecc_anomaly;
    state.cos_ecc_anomaly = kepler.cos_ecc_anomaly;
    const double sin_e = kepler.sin_ecc_anomaly, cos_e = kepler.cos_ecc_anomaly;

    // Orbital plane: first axis to perigee, second 90 degrees ahead.
    const double xw = (cos_e - e) * a;
    const double yw = (a * sq) * sin_e;
    state.radius_km = a * kepler.one_minus_e_cos_e;

    // Unit vectors of the plane's axes in the inertial frame.
    const double sin_w = std::sin(peri * model_deg_to_rad),
                 cos_w = std::cos(peri * model_deg_to_rad);
    const double sin_o = std::sin(node * model_deg_to_rad),
                 cos_o = std::cos(node * model_deg_to_rad);
    const double px = (cos_w * cos_o) - ((constants.cos_i * sin_w) * sin_o);
    const double py = ((constants.cos_i * sin_w) * cos_o) + (cos_w * sin_o);
    const double pz = sin_w * constants.sin_i;
    const double qx = ((-sin_w) * cos_o) - ((constants.cos_i * cos_w) * sin_o);
    const double qy = ((constants.cos_i * cos_w) * cos_o) - (sin_w * sin_o);
    const double qz = cos_w * constants.sin_i;
    state.position.x_km = (px * xw) + (qx * yw);
    state.position.y_km = (py * xw) + (qy * yw);
    state.position.z_km = (pz * xw) + (qz * yw);

    // Rates per day. The mean motion changes by 2 decay per day, so does a
    // (a ~ n^(-2/3)) and with it the drift rate (~ a^(-3.5)).
    // Where the mean motion is held at a bound, it no longer changes.
    const double n_dot = n == n_unheld ? set.decay * decay_factor : 0.0;  // rev/day^2
    const double a_dot = ((-2.0 / 3.0) * a) * (n_dot / n);                // km/day
    const double drift_dot = ((-drift_power) * drift) * (a_dot / a);      // deg/day^2
    const double drift_total = drift + (dt * drift_dot);                  // d(dt * drift)/dt
    const double node_dot = (-drift_total * constants.cos_i) * model_deg_to_rad;          // rad/day
    const double peri_dot = (constants.perigee_factor * drift_total) * model_deg_to_rad;  // rad/day
    const double e_dot = (n * model_two_pi) / kepler.one_minus_e_cos_e;  // dE/dt, rad/day

    const double xw_dot = (a_dot * (cos_e - e)) - ((a * sin_e) * e_dot);
    const double yw_dot = ((a_dot * sq) * sin_e) + (((a * sq) * cos_e) * e_dot);

    // d/dt of xw P + yw Q: dP/dperi = Q, dQ/dperi = -P, and a turn of the
    // node turns every vector about z.
    const Vector3& p = state.position;
    const double vx = ((px * xw_dot) + (qx * yw_dot)) + (peri_dot * ((qx * xw) - (px * yw))) -
                      (node_dot * p.y_km);
    const double vy = ((py * xw_dot) + (qy * yw_dot)) + (peri_dot * ((qy * xw) - (py * yw))) +
                      (node_dot * p.x_km);
    const double vz = ((pz * xw_dot) + (qz * yw_dot)) + (peri_dot * ((qz * xw) - (pz * yw)));
    state.velocity.x_km_s = vx / seconds_per_day;
    state.velocity.y_km_s = vy / seconds_per_day;
    state.velocity.z_km_s = vz / seconds_per_day;
}

SecularPropagator::SecularPropagator(const ElementSet& set)
    : set_(set),
      constants_(secular_constants(set)),
      g0_rev_(gmst_rev_at_year_start(set.epoch_year + century_base)) {}

double SecularPropagator::earth_rotation_angle(double days) const {
    return sidereal_angle_rad(g0_rev_, days);
}

ModelStatus SecularPropagator::state_at(double days, OrbitState& state) const {
    const double e = set_.eccentricity;
    if (!(e >= 0.0 && e < 1.0)) return ModelStatus::eccentricity_out_of_range;
    const double n = (((days - set_.epoch_day) * set_.decay) * decay_factor) + set_.mean_motion;
    if (!(n > 0.0)) return ModelStatus::mean_motion_not_positive;
    // The decay has raised the mean motion until the perigee lies under
    // the ground: the satellite has come down. Past that the table holds
    // the mean motion at its bound, but the phase still runs at the
    // unheld rate (hundreds of revolutions a day a few thousand years on),
    // and a pass list or a live view would show a satellite whirling
    // through the horizon every few seconds.
    if (perigee_inside_earth(n, e)) return ModelStatus::decayed;
    OrbitState s;
    secular_state(set_, constants_, days, s);
    if (!state_is_finite(s)) return ModelStatus::not_finite;
    state = s;
    return ModelStatus::ok;
}

bool perigee_inside_earth(double n, double e) {
    if (!(n > 0.0)) return false;  // no orbit at all: the models say so themselves
    const double a = std::cbrt(gm_over_4pi2 / (n * n));  // km
    return a * (1.0 - e) < earth_radius_km;
}

bool perigee_inside_earth(const ElementSet& set) {
    return perigee_inside_earth(set.mean_motion, set.eccentricity);
}

double sidereal_angle_rad(double g0_rev, double days) {
    const double g = (days * sidereal_ratio) + g0_rev;
    return (g - std::floor(g)) * model_two_pi;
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

LookAngles look_angles(const OrbitState& state, const Station& site, double theta_rad) {
    LookAngles look;
    const Vector3& p = state.position;
    const Velocity3& v = state.velocity;

    // Into the earth-fixed frame: xe = x cos + y sin, ye = -x sin + y cos.
    const double c = std::cos(theta_rad);
    const double m = -std::sin(theta_rad);
    const double xe = (p.x_km * c) - (p.y_km * m);
    const double ye = (p.x_km * m) + (p.y_km * c);
    const double ze = p.z_km;
    look.earth_fixed = {xe, ye, ze};

    const double rx = xe - site.x_km;
    const double ry = ye - site.y_km;
    const double rz = ze - site.z_km;
    look.range_km = std::sqrt(((rx * rx) + (ry * ry)) + (rz * rz));

    // Up along the geodetic vertical, north, east.
    const double p1 = rx * site.cos_lon;
    const double p2 = ry * site.sin_lon;
    const double up = ((p1 + p2) * site.cos_lat) + (rz * site.sin_lat);
    const double north = ((rz * site.cos_lat) - (site.sin_lat * p1)) - (site.sin_lat * p2);
    const double east = (ry * site.cos_lon) - (rx * site.sin_lon);

    look.elevation = arcsine_deg(up / look.range_km);
    look.azimuth = quadrant_angle(north, east) / model_deg_to_rad;
    look.sub_lon = 360.0 - (quadrant_angle(xe, ye) / model_deg_to_rad);
    look.sub_lat = arcsine_deg(ze / state.radius_km);

    // Velocity relative to the turning earth, in the earth-fixed frame: the
    // rotated inertial velocity less omega x r_earth_fixed.
    const double w = earth_rotation_rad_s;
    const double vxe = ((v.x_km_s * c) - (v.y_km_s * m)) + (w * ye);
    const double vye = ((v.x_km_s * m) + (v.y_km_s * c)) - (w * xe);
    const double vze = v.z_km_s;
    look.range_rate_km_s = (((rx * vxe) + (ry * vye)) + (rz * vze)) / look.range_km;
    return look;
}

}  // namespace vistrak
