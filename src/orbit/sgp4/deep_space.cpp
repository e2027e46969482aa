// SDP4: the deep-space terms of the model for orbits of 225 minutes or
// more. The sun and the moon add secular rates and long-period periodics to
// the mean elements; orbits near the one-day and half-day periods resonate
// with the earth's tesseral harmonics, and their mean longitude and mean
// motion are integrated from the epoch in steps of 720 minutes.
#include <cmath>

#include "orbit/sgp4/constants.h"
#include "orbit/sgp4/sgp4.h"

namespace vistrak::sgp4 {

namespace {

// The sun's and the moon's mean orbits as the theory sees them.
constexpr double sun_ecc = 0.01675;
constexpr double moon_ecc = 0.05490;
constexpr double sun_rate = 1.19459e-5;     // sun's mean motion, radians per minute
constexpr double moon_rate = 1.5835218e-4;  // moon's mean motion, radians per minute
constexpr double sun_coupling = 2.9864797e-6;
constexpr double moon_coupling = 4.7968065e-7;
// Ecliptic seen from the equator: sine and cosine of the obliquity, and of
// the sun's argument of perigee.
constexpr double sin_obliquity = 0.39785416;
constexpr double cos_obliquity = 0.91744867;
constexpr double cos_sun_perigee = 0.1945905;
constexpr double sin_sun_perigee = -0.98088458;
// Within 3 degrees of the equator the node rates of the third bodies are
// dropped: sin i divides them.
constexpr double near_equatorial_rad = 5.2359877e-2;

// Tesseral harmonic coefficients and phases of the resonance terms.
constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
constexpr double root22 = 1.7891679e-6, root32 = 3.7393792e-7, root44 = 7.3636953e-9;
constexpr double root52 = 1.1428639e-7, root54 = 2.1765803e-9;
constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998;
constexpr double g52 = 1.0508330, g54 = 4.4108898;
constexpr double integration_step_min = 720.0;  // integration step, minutes
constexpr double half_step_squared = integration_step_min * integration_step_min / 2.0;

// The coupling of one perturbing body with the satellite's orbit: the
// s and z coefficients of the theory, from the body's orbit orientation
// (argument of perigee g, inclination i, node h, all relative to the
// equator) and the satellite's inclination, perigee and eccentricity.
struct Coupling {
    double s1, s2, s3, s4, s5, s6, s7;
    double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

struct Orientation {
    double cos_g, sin_g, cos_i, sin_i, cos_h, sin_h;
};

struct Satellite {
    double cos_i, sin_i, cos_w, sin_w, ecc, ecc2, beta2, beta, inv_n;
};

Coupling couple(const Orientation& b, const Satellite& s, double coupling_constant) {
    const double a1 = b.cos_g * b.cos_h + b.sin_g * b.cos_i * b.sin_h;
    const double a3 = -b.sin_g * b.cos_h + b.cos_g * b.cos_i * b.sin_h;
    const double a7 = -b.cos_g * b.sin_h + b.sin_g * b.cos_i * b.cos_h;
    const double a8 = b.sin_g * b.sin_i;
    const double a9 = b.sin_g * b.sin_h + b.cos_g * b.cos_i * b.cos_h;
    const double a10 = b.cos_g * b.sin_i;
    const double a2 = s.cos_i * a7 + s.sin_i * a8;
    const double a4 = s.cos_i * a9 + s.sin_i * a10;
    const double a5 = -s.sin_i * a7 + s.cos_i * a8;
    const double a6 = -s.sin_i * a9 + s.cos_i * a10;

    const double x1 = a1 * s.cos_w + a2 * s.sin_w;
    const double x2 = a3 * s.cos_w + a4 * s.sin_w;
    const double x3 = -a1 * s.sin_w + a2 * s.cos_w;
    const double x4 = -a3 * s.sin_w + a4 * s.cos_w;
    const double x5 = a5 * s.sin_w;
    const double x6 = a6 * s.sin_w;
    const double x7 = a5 * s.cos_w;
    const double x8 = a6 * s.cos_w;

    Coupling c{};
    const double e2 = s.ecc2;
    c.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    c.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    c.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    c.z1 = 3.0 * (a1 * a1 + a2 * a2) + c.z31 * e2;
    c.z2 = 6.0 * (a1 * a3 + a2 * a4) + c.z32 * e2;
    c.z3 = 3.0 * (a3 * a3 + a4 * a4) + c.z33 * e2;
    c.z11 = -6.0 * a1 * a5 + e2 * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    c.z12 =
        -6.0 * (a1 * a6 + a3 * a5) + e2 * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    c.z13 = -6.0 * a3 * a6 + e2 * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    c.z21 = 6.0 * a2 * a5 + e2 * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    c.z22 =
        6.0 * (a4 * a5 + a2 * a6) + e2 * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    c.z23 = 6.0 * a4 * a6 + e2 * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    c.z1 = c.z1 + c.z1 + s.beta2 * c.z31;
    c.z2 = c.z2 + c.z2 + s.beta2 * c.z32;
    c.z3 = c.z3 + c.z3 + s.beta2 * c.z33;

    c.s3 = coupling_constant * s.inv_n;
    c.s2 = -0.5 * c.s3 / s.beta;
    c.s4 = c.s3 * s.beta;
    c.s1 = -15.0 * s.ecc * c.s4;
    c.s5 = x1 * x3 + x2 * x4;
    c.s6 = x2 * x3 + x1 * x4;
    c.s7 = x2 * x4 - x1 * x3;
    return c;
}

// Secular rates that one body adds: eccentricity, inclination, mean
// anomaly, perigee (before the node's share) and node (times sin i).
struct Rates {
    double ecc, incl, anomaly, perigee, node;
};

Rates rates(const Coupling& c, double ecc2, double body_rate) {
    return {c.s1 * body_rate * c.s5, c.s2 * body_rate * (c.z11 + c.z13),
            -body_rate * c.s3 * (c.z1 + c.z3 - 14.0 - 6.0 * ecc2),
            c.s4 * body_rate * (c.z31 + c.z33 - 6.0), -body_rate * c.s2 * (c.z21 + c.z23)};
}

}  // namespace

void Model::init_deep_space() {
    const Satellite sat{std::cos(inclo_),
                        std::sin(inclo_),
                        std::cos(argpo_),
                        std::sin(argpo_),
                        ecco_,
                        ecco_ * ecco_,
                        1.0 - ecco_ * ecco_,
                        std::sqrt(1.0 - ecco_ * ecco_),
                        1.0 / no_};
    const double cos_node = std::cos(nodeo_);
    const double sin_node = std::sin(nodeo_);

    // The moon's orbit at the epoch: its node regresses along the ecliptic,
    // which tilts its inclination to the equator between 18 and 29 degrees.
    const double day = epoch_ + 18261.5;  // days since 1900 Jan 0.5
    const double moon_node = std::fmod(4.5236020 - 9.2422029e-4 * day, full_two_pi);
    const double stem = std::sin(moon_node);
    const double ctem = std::cos(moon_node);
    const double cos_il = 0.91375164 - 0.03568096 * ctem;
    const double sin_il = std::sqrt(1.0 - cos_il * cos_il);
    const double sin_hl = 0.089683511 * stem / sin_il;
    const double cos_hl = std::sqrt(1.0 - sin_hl * sin_hl);
    const double moon_perigee = 5.8351514 + 0.0019443680 * day;
    double zx = 0.39785416 * stem / sin_il;
    const double zy = cos_hl * ctem + 0.91744867 * sin_hl * stem;
    zx = std::atan2(zx, zy);
    zx = moon_perigee + zx - moon_node;

    // Orientations relative to the satellite's node.
    const Orientation sun{cos_sun_perigee, sin_sun_perigee, cos_obliquity,
                          sin_obliquity,   cos_node,        sin_node};
    const Orientation moon{std::cos(zx),
                           std::sin(zx),
                           cos_il,
                           sin_il,
                           cos_hl * cos_node + sin_hl * sin_node,
                           sin_node * cos_hl - cos_node * sin_hl};
    const Coupling cs = couple(sun, sat, sun_coupling);
    const Coupling cm = couple(moon, sat, moon_coupling);

    auto periodics = [&](const Coupling& c, double body_ecc, double phase0) {
        Periodics p;
        p.e2 = 2.0 * c.s1 * c.s6;
        p.e3 = 2.0 * c.s1 * c.s7;
        p.i2 = 2.0 * c.s2 * c.z12;
        p.i3 = 2.0 * c.s2 * (c.z13 - c.z11);
        p.l2 = -2.0 * c.s3 * c.z2;
        p.l3 = -2.0 * c.s3 * (c.z3 - c.z1);
        p.l4 = -2.0 * c.s3 * (-21.0 - 9.0 * sat.ecc2) * body_ecc;
        p.gh2 = 2.0 * c.s4 * c.z32;
        p.gh3 = 2.0 * c.s4 * (c.z33 - c.z31);
        p.gh4 = -18.0 * c.s4 * body_ecc;
        p.h2 = -2.0 * c.s2 * c.z22;
        p.h3 = -2.0 * c.s2 * (c.z23 - c.z21);
        p.phase0 = phase0;
        return p;
    };
    sun_ = periodics(cs, sun_ecc, std::fmod(6.2565837 + 0.017201977 * day, full_two_pi));
    moon_ = periodics(cm, moon_ecc,
                      std::fmod(4.7199672 + 0.22997150 * day - moon_perigee, full_two_pi));

    // Secular rates of the third bodies.
    const bool near_equatorial =
        inclo_ < near_equatorial_rad || inclo_ > full_pi - near_equatorial_rad;
    const Rates rs = rates(cs, sat.ecc2, sun_rate);
    const Rates rm = rates(cm, sat.ecc2, moon_rate);
    double sun_node = near_equatorial ? 0.0 : rs.node;
    const double moon_node_rate = near_equatorial ? 0.0 : rm.node;
    if (sat.sin_i != 0.0) sun_node = sun_node / sat.sin_i;
    dedt_ = rs.ecc + rm.ecc;
    didt_ = rs.incl + rm.incl;
    dmdt_ = rs.anomaly + rm.anomaly;
    domdt_ = rs.perigee - sat.cos_i * sun_node + rm.perigee;
    dnodt_ = sun_node;
    if (sat.sin_i != 0.0) {
        domdt_ = domdt_ - sat.cos_i / sat.sin_i * moon_node_rate;
        dnodt_ = dnodt_ + moon_node_rate / sat.sin_i;
    }

    // Resonance with the earth's rotation.
    if (no_ < 0.0052359877 && no_ > 0.0034906585) {
        resonance_ = 1;
    } else if (no_ >= 8.26e-3 && no_ <= 9.24e-3 && ecco_ >= 0.5) {
        resonance_ = 2;
    }
    if (resonance_ == 0) return;

    const double theta = std::fmod(gsto_, full_two_pi);
    const double aonv = std::pow(no_ / xke, 2.0 / 3.0);
    const double cosi = sat.cos_i, sini = sat.sin_i;
    const double e = ecco_, e2 = sat.ecc2, e3 = e * e2;
    const double xpidot = argpdot_ + nodedot_;

    if (resonance_ == 1) {
        // One-day orbit: the l = 2, 3 tesseral terms of the geopotential.
        const double g200 = 1.0 + e2 * (-2.5 + 0.8125 * e2);
        const double g310 = 1.0 + 2.0 * e2;
        const double g300 = 1.0 + e2 * (-6.0 + 6.60937 * e2);
        const double f220 = 0.75 * (1.0 + cosi) * (1.0 + cosi);
        const double f311 = 0.9375 * sini * sini * (1.0 + 3.0 * cosi) - 0.75 * (1.0 + cosi);
        double f330 = 1.0 + cosi;
        f330 = 1.875 * f330 * f330 * f330;
        const double base = 3.0 * no_ * no_ * aonv * aonv;
        del2_ = 2.0 * base * f220 * g200 * q22;
        del3_ = 3.0 * base * f330 * g300 * q33 * aonv;
        del1_ = base * f311 * g310 * q31 * aonv;
        xlamo_ = std::fmod(mo_ + nodeo_ + argpo_ - theta, full_two_pi);
        xfact_ = mdot_ + xpidot - earth_rotation_rad_min + dmdt_ + domdt_ + dnodt_ - no_;
        return;
    }

    // Half-day orbit of high eccentricity: the eccentricity functions are
    // fitted polynomials, in pieces over the eccentricity.
    const double g201 = -0.306 - (e - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g521, g532, g533;
    if (e <= 0.65) {
        g211 = 3.616 - 13.2470 * e + 16.2900 * e2;
        g310 = -19.302 + 117.3900 * e - 228.4190 * e2 + 156.5910 * e3;
        g322 = -18.9068 + 109.7927 * e - 214.6334 * e2 + 146.5816 * e3;
        g410 = -41.122 + 242.6940 * e - 471.0940 * e2 + 313.9530 * e3;
        g422 = -146.407 + 841.8800 * e - 1629.014 * e2 + 1083.4350 * e3;
        g520 = -532.114 + 3017.977 * e - 5740.032 * e2 + 3708.2760 * e3;
    } else {
        g211 = -72.099 + 331.819 * e - 508.738 * e2 + 266.724 * e3;
        g310 = -346.844 + 1582.851 * e - 2415.925 * e2 + 1246.113 * e3;
        g322 = -342.585 + 1554.908 * e - 2366.899 * e2 + 1215.972 * e3;
        g410 = -1052.797 + 4758.686 * e - 7193.992 * e2 + 3651.957 * e3;
        g422 = -3581.690 + 16178.110 * e - 24462.770 * e2 + 12422.520 * e3;
        if (e > 0.715) {
            g520 = -5149.66 + 29936.92 * e - 54087.36 * e2 + 31324.56 * e3;
        } else {
            g520 = 1464.74 - 4664.75 * e + 3763.64 * e2;
        }
    }
    if (e < 0.7) {
        g533 = -919.22770 + 4988.6100 * e - 9064.7700 * e2 + 5542.21 * e3;
        g521 = -822.71072 + 4568.6173 * e - 8491.4146 * e2 + 5337.524 * e3;
        g532 = -853.66600 + 4690.2500 * e - 8624.7700 * e2 + 5341.4 * e3;
    } else {
        g533 = -37995.780 + 161616.52 * e - 229838.20 * e2 + 109377.94 * e3;
        g521 = -51752.104 + 218913.95 * e - 309468.16 * e2 + 146349.42 * e3;
        g532 = -40023.880 + 170470.89 * e - 242699.48 * e2 + 115605.82 * e3;
    }

    // Inclination functions.
    const double c2 = cosi * cosi;
    const double s2 = sini * sini;
    const double f220 = 0.75 * (1.0 + 2.0 * cosi + c2);
    const double f221 = 1.5 * s2;
    const double f321 = 1.875 * sini * (1.0 - 2.0 * cosi - 3.0 * c2);
    const double f322 = -1.875 * sini * (1.0 + 2.0 * cosi - 3.0 * c2);
    const double f441 = 35.0 * s2 * f220;
    const double f442 = 39.3750 * s2 * s2;
    const double f522 =
        9.84375 * sini *
        (s2 * (1.0 - 2.0 * cosi - 5.0 * c2) + 0.33333333 * (-2.0 + 4.0 * cosi + 6.0 * c2));
    const double f523 = sini * (4.92187512 * s2 * (-2.0 - 4.0 * cosi + 10.0 * c2) +
                                6.56250012 * (1.0 + 2.0 * cosi - 3.0 * c2));
    const double f542 =
        29.53125 * sini * (2.0 - 8.0 * cosi + c2 * (-12.0 + 8.0 * cosi + 10.0 * c2));
    const double f543 =
        29.53125 * sini * (-2.0 - 8.0 * cosi + c2 * (12.0 + 8.0 * cosi - 10.0 * c2));

    double scale = 3.0 * no_ * no_ * aonv * aonv;
    double temp = scale * root22;
    d2201_ = temp * f220 * g201;
    d2211_ = temp * f221 * g211;
    scale = scale * aonv;
    temp = scale * root32;
    d3210_ = temp * f321 * g310;
    d3222_ = temp * f322 * g322;
    scale = scale * aonv;
    temp = 2.0 * scale * root44;
    d4410_ = temp * f441 * g410;
    d4422_ = temp * f442 * g422;
    scale = scale * aonv;
    temp = scale * root52;
    d5220_ = temp * f522 * g520;
    d5232_ = temp * f523 * g532;
    temp = 2.0 * scale * root54;
    d5421_ = temp * f542 * g521;
    d5433_ = temp * f543 * g533;
    xlamo_ = std::fmod(mo_ + nodeo_ + nodeo_ - theta - theta, full_two_pi);
    xfact_ = mdot_ + dmdt_ + 2.0 * (nodedot_ + dnodt_ - earth_rotation_rad_min) - no_;
}

void Model::integrate_resonance(double t, Mean& m) const {
    // Secular lunar-solar drift of the mean elements.
    m.ecc = ecco_ + dedt_ * t;
    m.incl = inclo_ + didt_ * t;
    m.argp = m.argp + domdt_ * t;
    m.node = m.node + dnodt_ * t;
    m.anomaly = m.anomaly + dmdt_ * t;
    if (resonance_ == 0) return;

    const double theta = less_whole_turns(gsto_ + t * earth_rotation_rad_min);

    // Mean longitude xli and mean motion xni, with their first and second
    // derivatives, stepped from the epoch toward t.
    // Step on from the last call's integration when it lies between the
    // epoch and t (on the same side); otherwise start again at the epoch.
    // Either way the steps taken are the same 720-minute steps from the
    // epoch, so the state does not depend on the calls before.
    double xli = xlamo_;
    double xni = no_;
    double atime = 0.0;
    if (step_cache_.atime != 0.0 && t * step_cache_.atime > 0.0 &&
        std::fabs(t) >= std::fabs(step_cache_.atime)) {
        xli = step_cache_.xli;
        xni = step_cache_.xni;
        atime = step_cache_.atime;
    }
    const double delt = t > 0.0 ? integration_step_min : -integration_step_min;
    double xndt = 0.0, xnddt = 0.0, xldot = 0.0;
    double ft = 0.0;
    for (;;) {
        if (resonance_ == 1) {
            xndt = del1_ * std::sin(xli - fasx2) + del2_ * std::sin(2.0 * (xli - fasx4)) +
                   del3_ * std::sin(3.0 * (xli - fasx6));
            xldot = xni + xfact_;
            xnddt = del1_ * std::cos(xli - fasx2) + 2.0 * del2_ * std::cos(2.0 * (xli - fasx4)) +
                    3.0 * del3_ * std::cos(3.0 * (xli - fasx6));
            xnddt = xnddt * xldot;
        } else {
            const double xomi = argpo_ + argpdot_ * atime;
            const double x2omi = xomi + xomi;
            const double x2li = xli + xli;
            xndt = d2201_ * std::sin(x2omi + xli - g22) + d2211_ * std::sin(xli - g22) +
                   d3210_ * std::sin(xomi + xli - g32) + d3222_ * std::sin(-xomi + xli - g32) +
                   d4410_ * std::sin(x2omi + x2li - g44) + d4422_ * std::sin(x2li - g44) +
                   d5220_ * std::sin(xomi + xli - g52) + d5232_ * std::sin(-xomi + xli - g52) +
                   d5421_ * std::sin(xomi + x2li - g54) + d5433_ * std::sin(-xomi + x2li - g54);
            xldot = xni + xfact_;
            xnddt = d2201_ * std::cos(x2omi + xli - g22) + d2211_ * std::cos(xli - g22) +
                    d3210_ * std::cos(xomi + xli - g32) + d3222_ * std::cos(-xomi + xli - g32) +
                    d5220_ * std::cos(xomi + xli - g52) + d5232_ * std::cos(-xomi + xli - g52) +
                    2.0 * (d4410_ * std::cos(x2omi + x2li - g44) + d4422_ * std::cos(x2li - g44) +
                           d5421_ * std::cos(xomi + x2li - g54) +
                           d5433_ * std::cos(-xomi + x2li - g54));
            xnddt = xnddt * xldot;
        }
        if (std::fabs(t - atime) < integration_step_min) {
            ft = t - atime;
            step_cache_ = {atime, xli, xni};
            break;
        }
        xli = xli + xldot * delt + xndt * half_step_squared;
        xni = xni + xndt * delt + xnddt * half_step_squared;
        atime = atime + delt;
    }

    m.motion = xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
    if (resonance_ == 1) {
        m.anomaly = xl - m.node - m.argp + theta;
    } else {
        m.anomaly = xl - 2.0 * m.node + 2.0 * theta;
    }
}

void Model::apply_lunar_solar_periodics(double t, double& ecc, double& incl, double& node,
                                        double& argp, double& anomaly) const {
    struct Terms {
        double e, i, l, gh, h;
    };
    auto body = [t](const Periodics& p, double rate, double body_ecc) {
        const double zm = p.phase0 + rate * t;
        const double zf = zm + 2.0 * body_ecc * std::sin(zm);
        const double sinzf = std::sin(zf);
        const double f2 = 0.5 * sinzf * sinzf - 0.25;
        const double f3 = -0.5 * sinzf * std::cos(zf);
        return Terms{p.e2 * f2 + p.e3 * f3, p.i2 * f2 + p.i3 * f3,
                     p.l2 * f2 + p.l3 * f3 + p.l4 * sinzf, p.gh2 * f2 + p.gh3 * f3 + p.gh4 * sinzf,
                     p.h2 * f2 + p.h3 * f3};
    };
    const Terms s = body(sun_, sun_rate, sun_ecc);
    const Terms l = body(moon_, moon_rate, moon_ecc);
    const double pe = s.e + l.e;
    const double pinc = s.i + l.i;
    const double pl = s.l + l.l;
    double pgh = s.gh + l.gh;
    double ph = s.h + l.h;

    incl = incl + pinc;
    ecc = ecc + pe;
    const double sinip = std::sin(incl);
    const double cosip = std::cos(incl);

    if (incl >= 0.2) {
        ph = ph / sinip;
        pgh = pgh - cosip * ph;
        argp = argp + pgh;
        node = node + ph;
        anomaly = anomaly + pl;
        return;
    }

    // Low inclination: the node and perigee are ill-defined, so the terms
    // are applied to the components (sin i sin node, sin i cos node) and to
    // the longitude of perigee (Lyddane's form).
    const double sinop = std::sin(node);
    const double cosop = std::cos(node);
    const double alfdp = sinip * sinop + (ph * cosop + pinc * cosip * sinop);
    const double betdp = sinip * cosop + (-ph * sinop + pinc * cosip * cosop);
    node = less_whole_turns(node);
    if (node < 0.0 && mode_ == Mode::afspc) node += full_two_pi;
    double xls = anomaly + argp + cosip * node;
    const double dls = pl + pgh - pinc * node * sinip;
    xls = xls + dls;
    const double old_node = node;
    node = std::atan2(alfdp, betdp);
    if (node < 0.0 && mode_ == Mode::afspc) node += full_two_pi;
    if (std::fabs(old_node - node) > full_pi) {
        node = node < old_node ? node + full_two_pi : node - full_two_pi;
    }
    anomaly = anomaly + pl;
    argp = xls - anomaly - cosip * node;
}

}  // namespace vistrak::sgp4
