// The SGP4/SDP4 orbit model: the general perturbations theory in which the
// published element sets are mean elements. Near-earth orbits (period below
// 225 minutes) take the drag and oblateness theory of SGP4; deep-space
// orbits add the lunar and solar terms and, for 12-hour and 24-hour
// orbits, the resonance terms integrated in half-day steps (SDP4).
//
// Earth constants are those of WGS-72, which the element sets assume.
// Positions and velocities come out in the true-equator, mean-equinox frame
// of the element set (TEME), in km and km/s.
//
// A Model is built once per element set. propagate() gives the same state
// for the same time whatever was asked before, in any order; a resonant
// orbit's integration keeps the last call's step as a starting point, so
// one model is not to be shared between threads without a copy each.
#pragma once

#include <array>

namespace vistrak::sgp4 {

// WGS-72 earth as the element sets assume it.
inline constexpr double earth_radius_km = 6378.135;
inline constexpr double earth_mu_km3_s2 = 398600.8;
inline constexpr double j2 = 0.001082616;
inline constexpr double j3 = -0.00000253881;
inline constexpr double j4 = -0.00000165597;

// How a few corner cases are handled. `improved` is the revised theory:
// Greenwich sidereal time at the epoch by IAU 1982, and the node of a
// low-inclination deep-space orbit left unwrapped. `afspc` reproduces the
// operational software's older sidereal formula and its node wrapping.
enum class Mode { improved, afspc };

// Why the model has no state for an element set at a time. The model
// still returns finite numbers in these cases but they mean nothing.
enum class Failure {
    none = 0,
    mean_eccentricity,       // mean eccentricity driven outside -0.001 .. 1
    mean_motion,             // mean motion zero or negative
    perturbed_eccentricity,  // eccentricity with the lunar-solar terms outside 0 .. 1
    semi_latus_rectum,       // the orbit's semi-latus rectum below zero
    decayed,                 // radius below the earth's surface
};

// Short text for a failure, for messages: "satellite has decayed", ...
const char* failure_text(Failure failure);

// The mean elements of one set.
struct MeanElements {
    double epoch_days_1950 = 0.0;  // epoch, days since 1950 Jan 0.0 UT (JD - 2433281.5)
    double mean_motion = 0.0;      // revolutions per day, as published (Kozai)
    double eccentricity = 0.0;
    double inclination_deg = 0.0;
    double raan_deg = 0.0;
    double arg_perigee_deg = 0.0;
    double mean_anomaly_deg = 0.0;
    double bstar = 0.0;  // drag term, 1 / earth radii
};

struct State {
    std::array<double, 3> position_km{};    // TEME
    std::array<double, 3> velocity_km_s{};  // TEME
    Failure failure = Failure::none;
    double mean_motion_rad_min = 0.0;  // the model's mean motion at the time
    double mean_anomaly_rad = 0.0;     // its mean anomaly at the time, 0 .. 2 pi
    // The same mean anomaly counted on from the epoch's, whole turns
    // included: (this - epoch mean anomaly) / 2 pi revolutions since the epoch.
    double mean_anomaly_total_rad = 0.0;
    double mean_eccentricity = 0.0;
    // The eccentric anomaly of the model's Kepler solution (radians, not
    // reduced) with its sine and cosine.
    double ecc_anomaly_rad = 0.0, sin_ecc_anomaly = 0.0, cos_ecc_anomaly = 1.0;
};

// Days from 1950 Jan 0.0 UT to Jan 0.0 UT of the given year (Gregorian).
double days_1950_to_year_start(int year);

class Model {
  public:
    // Initialises the theory for one element set. A set the theory cannot
    // take (an eccentricity outside 0 .. 1, a non-positive mean motion)
    // gives a model whose every propagation fails with the reason.
    explicit Model(const MeanElements& elements, Mode mode = Mode::improved);

    // State at minutes since the epoch (negative before it).
    State propagate(double minutes) const;

    bool deep_space() const { return deep_; }

  private:
    // Lunar and solar periodic coefficients for one body.
    struct Periodics {
        double e2 = 0, e3 = 0, i2 = 0, i3 = 0, l2 = 0, l3 = 0, l4 = 0;
        double gh2 = 0, gh3 = 0, gh4 = 0, h2 = 0, h3 = 0;
        double phase0 = 0;  // the body's mean anomaly at the epoch, radians
    };
    // The mean elements that the secular, drag and resonance terms give.
    struct Mean {
        double ecc, incl, node, argp, anomaly, motion;
    };

    void init_deep_space();
    void apply_lunar_solar_periodics(double t, double& ecc, double& incl, double& node,
                                     double& argp, double& anomaly) const;
    void integrate_resonance(double t, Mean& m) const;

    Mode mode_;
    // The resonance integration's last step: minutes from the epoch (0:
    // none yet), mean longitude and mean motion there.
    struct Step {
        double atime = 0, xli = 0, xni = 0;
    };
    mutable Step step_cache_;

    Failure init_failure_ = Failure::none;
    bool deep_ = false;
    bool simple_drag_ = false;  // perigee below 220 km, or deep space

    // Epoch elements (radians, radians per minute).
    double epoch_ = 0, ecco_ = 0, inclo_ = 0, nodeo_ = 0, argpo_ = 0, mo_ = 0, no_ = 0, bstar_ = 0;
    double gsto_ = 0;
    double ao_ = 0;  // semi-major axis at the epoch, earth radii

    // Secular rates and drag coefficients.
    double mdot_ = 0, argpdot_ = 0, nodedot_ = 0, nodecf_ = 0;
    double cc1_ = 0, cc4_ = 0, cc5_ = 0, omgcof_ = 0, xmcof_ = 0, eta_ = 0, delmo_ = 0, sinmao_ = 0;
    double d2_ = 0, d3_ = 0, d4_ = 0, t2cof_ = 0, t3cof_ = 0, t4cof_ = 0, t5cof_ = 0;
    // Long-period and short-period geometry at the epoch inclination.
    double aycof_ = 0, xlcof_ = 0, con41_ = 0, x1mth2_ = 0, x7thm1_ = 0;

    // Deep space: secular rates of the lunar-solar terms.
    double dedt_ = 0, didt_ = 0, domdt_ = 0, dnodt_ = 0, dmdt_ = 0;
    Periodics sun_, moon_;

    // Resonance: 0 none, 1 one day (geosynchronous), 2 half a day.
    int resonance_ = 0;
    double xlamo_ = 0, xfact_ = 0;
    double del1_ = 0, del2_ = 0, del3_ = 0;
    double d2201_ = 0, d2211_ = 0, d3210_ = 0, d3222_ = 0, d4410_ = 0, d4422_ = 0, d5220_ = 0,
           d5232_ = 0, d5421_ = 0, d5433_ = 0;
};

}  // namespace vistrak::sgp4
