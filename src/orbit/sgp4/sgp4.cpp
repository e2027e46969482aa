// SGP4: initialisation from the mean elements and propagation to a time.
// The deep-space terms live in deep_space.cpp.
#include "orbit/sgp4/sgp4.h"

#include <cmath>

#include "clock/calendar.h"
#include "orbit/sgp4/constants.h"

namespace vistrak::sgp4 {

// Turns one set of mean elements into a position and velocity at a time counted in minutes from
// the epoch. The constructor does the work that depends on the elements alone and keeps it as
// coefficients; propagate() then evaluates polynomials and periodic terms in time from them. A
// failure found while building is stored and handed back by every later propagation. Orbits with
// periods of 225 minutes or more branch into the deep-space methods at three points: once while
// building, then for the resonance and for the lunar-solar periodics in each propagation.
const char* failure_text(Failure failure) {
    switch (failure) {
        case Failure::none:
            return "no failure";
        case Failure::mean_eccentricity:
            return "mean eccentricity out of range";
        case Failure::mean_motion:
            return "mean motion too small";
        case Failure::perturbed_eccentricity:
            return "perturbed eccentricity out of range";
        case Failure::semi_latus_rectum:
            return "orbit's semi-latus rectum below zero";
        case Failure::decayed:
            return "satellite has decayed";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case in the switch, compilers can still warn when a new enumerator is left out.
    return "unknown failure";
}

// The result is negative before 1950 and zero for 1950 itself; 1953 gives 365 + 365 + 366 = 1096,
// since 1952 is a leap year.
double days_1950_to_year_start(int year) {
    return static_cast<double>(days_before_year(year, LeapRule::gregorian) -
                               days_before_year(1950, LeapRule::gregorian));
}

namespace {

// Greenwich mean sidereal time at the epoch, IAU 1982 (the expression of
// clock/sidereal.h), radians, as the theory's initialisation evaluates it:
// in degrees of turn, reduced by fmod. The shared gmst_rad() reduces whole
// turns of time instead; the two differ in the last bits, and the theory's
// deep-space terms carry this angle into every later state (moved to the
// shared form, a geostationary set's culmination in the pass list moves by
// a second), so the theory keeps its own evaluation.
double epoch_gmst_rad(double jd_ut1) {
    const double t = (jd_ut1 - julian_date_of_j2000) / 36525.0;
    // The polynomial gives seconds of time; 240 of them make one degree (86400 / 360), hence the
    // divisor on the next line.
    double seconds = -6.2e-6 * t * t * t + 0.093104 * t * t +
                     (876600.0 * 3600.0 + 8640184.812866) * t + 67310.54841;
    double angle = std::fmod(seconds * (full_pi / 180.0) / 240.0, full_two_pi);
    // fmod keeps the sign of its dividend, so an epoch well before 2000 comes out negative and
    // needs one turn added.
    if (angle < 0.0) angle += full_two_pi;
    return angle;
}

// The operational software's sidereal angle, counted from 1970 Jan 0.0.
double gmst_afspc(double epoch_1950) {
    // 7305 days separate the two origins: 20 years of 365 days plus the five leap days of 1952 to
    // 1968.
    const double days_1970 = epoch_1950 - 7305.0;
    // The small nudge makes an epoch that rounding left just under midnight count as the new day.
    // For 99.999999995, whole is 100 and fraction is -5e-9, instead of 99 and almost a full day.
    const double whole = std::floor(days_1970 + 1.0e-8);
    const double fraction = days_1970 - whole;
    const double rate = 1.72027916940703639e-2;  // radians per day beyond whole turns
    const double at_1970 = 1.7321343856509374;
    const double quadratic = 5.07551419432269442e-15;
    // Whole days contribute only their excess over a full turn, which keeps the dividend small;
    // the part day has to carry the full turn as well.
    double angle = std::fmod(at_1970 + rate * whole + (rate + full_two_pi) * fraction +
                                 days_1970 * days_1970 * quadratic,
                             full_two_pi);
    if (angle < 0.0) angle += full_two_pi;
    return angle;
}

}  // namespace

Model::Model(const MeanElements& el, Mode mode) : mode_(mode) {
    epoch_ = el.epoch_days_1950;
    ecco_ = el.eccentricity;
    inclo_ = el.inclination_deg * full_deg_to_rad;
    nodeo_ = el.raan_deg * full_deg_to_rad;
    argpo_ = el.arg_perigee_deg * full_deg_to_rad;
    mo_ = el.mean_anomaly_deg * full_deg_to_rad;
    bstar_ = el.bstar;
    // Revolutions per day become radians per minute, the unit of the rates and times used from
    // here on.
    const double n_kozai = el.mean_motion * full_two_pi / minutes_per_day;

    // Written as a negated comparison so that a NaN is rejected too. Returning early leaves the
    // coefficients at their zero defaults, which is why propagate() must test init_failure_ before
    // using them.
    if (!(n_kozai > 0.0) || !std::isfinite(n_kozai)) {
        init_failure_ = Failure::mean_motion;
        return;
    }
    // An eccentricity of exactly 1 is refused because beta2 would be zero and is a divisor below.
    if (!(ecco_ >= 0.0 && ecco_ < 1.0)) {
        init_failure_ = Failure::mean_eccentricity;
        return;
    }

    // Recover the original (Brouwer) mean motion and semi-major axis from
    // the published (Kozai) mean motion.
    const double e2 = ecco_ * ecco_;
    const double beta2 = 1.0 - e2;
    const double beta = std::sqrt(beta2);
    const double cosi = std::cos(inclo_);
    const double cosi2 = cosi * cosi;
    const double sini = std::sin(inclo_);
    {
        // Kepler's third law in earth radii and minutes gives a first axis; one series correction
        // refines it, with no iteration. The sign of d1 follows 3 cos² i - 1, so the recovered
        // motion is below the published one at low inclinations and above it between about 54.7
        // and 125.3 degrees.
        const double a1 = std::pow(xke / n_kozai, 2.0 / 3.0);
        const double d1 = 0.75 * j2 * (3.0 * cosi2 - 1.0) / (beta * beta2);
        double delta = d1 / (a1 * a1);
        const double a0 =
            a1 * (1.0 - delta * delta - delta * (1.0 / 3.0 + 134.0 * delta * delta / 81.0));
        delta = d1 / (a0 * a0);
        no_ = n_kozai / (1.0 + delta);
    }
    const double ao = std::pow(xke / no_, 2.0 / 3.0);
    ao_ = ao;
    const double po = ao * beta2;
    const double posq = po * po;
    const double perigee_er = ao * (1.0 - ecco_);
    con41_ = 3.0 * cosi2 - 1.0;
    const double con42 = 1.0 - 5.0 * cosi2;
    x1mth2_ = 1.0 - cosi2;
    x7thm1_ = 7.0 * cosi2 - 1.0;

    gsto_ = mode_ == Mode::afspc ? gmst_afspc(epoch_)
                                 : epoch_gmst_rad(epoch_ + julian_date_of_1950_jan0);

    // Below 220 km perigee the drag series is cut to its first terms.
    simple_drag_ = perigee_er < 220.0 / earth_radius_km + 1.0;

    // The atmosphere's density parameter s and (q0 - s)^4, lowered for
    // perigees under 156 km.
    double s = 78.0 / earth_radius_km + 1.0;
    double qoms24 = std::pow((120.0 - 78.0) / earth_radius_km, 4.0);
    const double perigee_km = (perigee_er - 1.0) * earth_radius_km;
    // A perigee of 140 km gives s_km = 62 and (120 - 62) in the fourth power. The pieces join
    // without a jump: s_km is 78 at 156 km, the default above, and 20 at 98 km, where it is held
    // for anything lower.
    if (perigee_km < 156.0) {
        double s_km = perigee_km - 78.0;
        if (perigee_km < 98.0) s_km = 20.0;
        qoms24 = std::pow((120.0 - s_km) / earth_radius_km, 4.0);
        s = s_km / earth_radius_km + 1.0;
    }

    const double pinvsq = 1.0 / posq;
    const double tsi = 1.0 / (ao - s);
    eta_ = ao * ecco_ * tsi;
    const double etasq = eta_ * eta_;
    const double eeta = ecco_ * eta_;
    // The absolute value keeps the 3.5 power below real; a negative base would give NaN.
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qoms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * no_ *
                       (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                        0.375 * j2 * tsi / psisq * con41_ * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    cc1_ = bstar_ * cc2;
    double cc3 = 0.0;
    // Eccentricity is a divisor here, and eeta, which goes with its square, is one for xmcof_.
    // Both use the same threshold, so for a nearly circular orbit omgcof_ and xmcof_ are zero and
    // the shift between anomaly and perigee in propagate() vanishes.
    if (ecco_ > 1.0e-4) cc3 = -2.0 * coef * tsi * j3_over_j2 * no_ * sini / ecco_;
    cc4_ = 2.0 * no_ * coef1 * ao * beta2 *
           (eta_ * (2.0 + 0.5 * etasq) + ecco_ * (0.5 + 2.0 * etasq) -
            j2 * tsi / (ao * psisq) *
                (-3.0 * con41_ * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                 0.75 * x1mth2_ * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * argpo_)));
    cc5_ = 2.0 * coef1 * ao * beta2 * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);

    // Secular rates of the mean anomaly, perigee and node from J2 and J4.
    const double cosi4 = cosi2 * cosi2;
    const double temp1 = 1.5 * j2 * pinvsq * no_;
    const double temp2 = 0.5 * temp1 * j2 * pinvsq;
    const double temp3 = -0.46875 * j4 * pinvsq * pinvsq * no_;
    mdot_ = no_ + 0.5 * temp1 * beta * con41_ +
            0.0625 * temp2 * beta * (13.0 - 78.0 * cosi2 + 137.0 * cosi4);
    // con42 is zero near 63.4 degrees of inclination, where the leading J2 drift of the perigee
    // stops and only the smaller terms remain.
    argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosi2 + 395.0 * cosi4) +
               temp3 * (3.0 - 36.0 * cosi2 + 49.0 * cosi4);
    const double node_j2 = -temp1 * cosi;
    nodedot_ =
        node_j2 + (0.5 * temp2 * (4.0 - 19.0 * cosi2) + 2.0 * temp3 * (3.0 - 7.0 * cosi2)) * cosi;
    omgcof_ = bstar_ * cc3 * std::cos(argpo_);
    if (ecco_ > 1.0e-4) xmcof_ = -(2.0 / 3.0) * coef * bstar_ / eeta;
    nodecf_ = 3.5 * beta2 * node_j2 * cc1_;
    t2cof_ = 1.5 * cc1_;

    // Long-period terms of J3 (the 1 + cos i denominator kept off zero).
    const double one_plus_cosi =
        std::fabs(cosi + 1.0) > small_denominator ? 1.0 + cosi : small_denominator;
    xlcof_ = -0.25 * j3_over_j2 * sini * (3.0 + 5.0 * cosi) / one_plus_cosi;
    aycof_ = -0.5 * j3_over_j2 * sini;

    // These are the epoch values of expressions that propagate() forms again at the later anomaly.
    // It subtracts them, so the periodic drag terms start from zero at the epoch.
    const double delm = 1.0 + eta_ * std::cos(mo_);
    delmo_ = delm * delm * delm;
    sinmao_ = std::sin(mo_);

    // The period comes from the recovered motion, not the published one, so a set close to 225
    // minutes (6.4 revolutions a day) is classed by no_. Setting simple_drag_ here must come
    // before the test below, which then skips the higher drag terms.
    if (full_two_pi / no_ >= 225.0) {
        deep_ = true;
        simple_drag_ = true;
        init_deep_space();
    }

    // When this is skipped the higher coefficients stay zero, and propagate() skips the terms that
    // use them under the same flag.
    if (!simple_drag_) {
        const double cc1sq = cc1_ * cc1_;
        d2_ = 4.0 * ao * tsi * cc1sq;
        const double temp = d2_ * tsi * cc1_ / 3.0;
        d3_ = (17.0 * ao + s) * temp;
        d4_ = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * s) * cc1_;
        t3cof_ = d2_ + 2.0 * cc1sq;
        t4cof_ = 0.25 * (3.0 * d3_ + cc1_ * (12.0 * d2_ + 10.0 * cc1sq));
        t5cof_ = 0.2 * (3.0 * d4_ + 12.0 * cc1_ * d3_ + 6.0 * d2_ * d2_ +
                        15.0 * cc1sq * (2.0 * d2_ + cc1sq));
    }
}

State Model::propagate(double t) const {
    State out;
    if (init_failure_ != Failure::none) {
        out.failure = init_failure_;
        return out;
    }

    // Secular gravity and drag.
    const double m_df = mo_ + mdot_ * t;
    const double argp_df = argpo_ + argpdot_ * t;
    const double node_df = nodeo_ + nodedot_ * t;
    const double t2 = t * t;
    Mean m{ecco_, inclo_, node_df + nodecf_ * t2, argp_df, m_df, no_};
    // Drag gathers in three quantities applied further down: tempa scales the semi-major axis
    // through its square, tempe is taken off the eccentricity, and templ, multiplied by no_,
    // advances the mean anomaly.
    double tempa = 1.0 - cc1_ * t;
    double tempe = bstar_ * cc4_ * t;
    double templ = t2cof_ * t2;
    if (!simple_drag_) {
        const double delomg = omgcof_ * t;
        const double delm_base = 1.0 + eta_ * std::cos(m_df);
        const double delm = xmcof_ * (delm_base * delm_base * delm_base - delmo_);
        // What is added to the anomaly is taken from the perigee, so their sum, and with it the
        // mean longitude, is unchanged.
        const double shift = delomg + delm;
        m.anomaly = m_df + shift;
        m.argp = argp_df - shift;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
        // Uses the anomaly after the shift, so this has to follow its update.
        tempe = tempe + bstar_ * cc5_ * (std::sin(m.anomaly) - sinmao_);
        templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
    }

    // The mean anomaly without the resonance's share, counted on from the
    // epoch: it tells how many whole turns the model's own one has made.
    double counted_anomaly = m.anomaly;
    if (deep_) {
        counted_anomaly += dmdt_ * t;
        integrate_resonance(t, m);
    }

    // The negated test also stops a NaN motion before it reaches the cube root and the divisions.
    if (!(m.motion > 0.0)) {
        out.failure = Failure::mean_motion;
        return out;
    }
    // Semi-major axis from the mean motion: the epoch's unless the resonance
    // has changed it.
    const double base_a = m.motion == no_ ? ao_ : std::cbrt((xke / m.motion) * (xke / m.motion));
    // With tempa = 0.99 the axis shrinks to 0.9801 of its base, and the motion below rises by 1 /
    // 0.99³, about 3 percent.
    const double am = base_a * tempa * tempa;
    const double nm = xke / (am * std::sqrt(am));
    double em = m.ecc - tempe;
    // A slightly negative eccentricity is tolerated and then raised to the floor: -0.0005 becomes
    // 1e-6, while -0.002 fails. NaN fails as well.
    if (!(em < 1.0 && em >= -0.001)) {
        out.failure = Failure::mean_eccentricity;
        return out;
    }
    if (em < 1.0e-6) em = 1.0e-6;
    m.anomaly = m.anomaly + no_ * templ;
    // The longitude is summed before its parts are reduced, and the anomaly is recovered as the
    // remainder, so the three reduced angles still agree with it to within whole turns.
    double xlm = m.anomaly + m.argp + m.node;
    m.node = less_whole_turns(m.node);
    m.argp = less_whole_turns(m.argp);
    xlm = less_whole_turns(xlm);
    m.anomaly = less_whole_turns(xlm - m.argp - m.node);

    out.mean_motion_rad_min = nm;
    out.mean_anomaly_rad = m.anomaly < 0.0 ? m.anomaly + full_two_pi : m.anomaly;
    // counted_anomaly was copied before the drag advance, so the same advance is added here.
    counted_anomaly += no_ * templ;
    // The counted angle only selects the number of turns; the reduced one supplies the value. With
    // 13.0 counted and 0.5 reduced, 12.5 / 2 pi rounds to 2, giving 0.5 + 4 pi, about 13.07. The
    // count holds while the two differ by less than half a turn beyond whole turns.
    out.mean_anomaly_total_rad =
        out.mean_anomaly_rad +
        full_two_pi * round_half_away((counted_anomaly - out.mean_anomaly_rad) / full_two_pi);
    out.mean_eccentricity = em;

    // Osculating-free elements with the lunar-solar periodics.
    double ep = em, incl = m.incl, node = m.node, argp = m.argp, anomaly = m.anomaly;
    double aycof = aycof_, xlcof = xlcof_;
    double con41 = con41_, x1mth2 = x1mth2_, x7thm1 = x7thm1_;
    if (deep_) {
        apply_lunar_solar_periodics(t, ep, incl, node, argp, anomaly);
        // A negative inclination describes the same plane as the positive one with the node half a
        // turn away; moving the perigee back by half a turn keeps the direction of perigee, and
        // the sum of the two angles, unchanged.
        if (incl < 0.0) {
            incl = -incl;
            node += full_pi;
            argp -= full_pi;
        }
        if (ep < 0.0 || ep > 1.0) {
            out.failure = Failure::perturbed_eccentricity;
            return out;
        }
    }
    const double sinip = std::sin(incl);
    const double cosip = std::cos(incl);
    // The periodics have altered the inclination, so the geometry stored for the epoch inclination
    // no longer fits. Near-earth orbits keep the stored values.
    if (deep_) {
        aycof = -0.5 * j3_over_j2 * sinip;
        const double one_plus_cosi =
            std::fabs(cosip + 1.0) > small_denominator ? 1.0 + cosip : small_denominator;
        xlcof = -0.25 * j3_over_j2 * sinip * (3.0 + 5.0 * cosip) / one_plus_cosi;
        const double cosisq = cosip * cosip;
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }

    // Long-period periodics: the eccentricity vector and mean longitude.
    const double cos_argp = std::cos(argp), sin_argp = std::sin(argp);
    const double axnl = ep * cos_argp;
    double temp = 1.0 / (am * (1.0 - ep * ep));
    const double aynl = ep * sin_argp + temp * aycof;
    const double xl = anomaly + argp + node + temp * xlcof * axnl;

    // Kepler's equation in the equinoctial form, Newton steps bounded.
    const double u = less_whole_turns(xl - node);
    double eo1 = u;
    double sineo1 = 0.0, coseo1 = 0.0;
    // Any value above the tolerance would do: it only makes the loop run its first pass.
    double step = 9999.9;
    for (int k = 1; std::fabs(step) >= 1.0e-12 && k <= 10; ++k) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        // The slope of Kepler's equation, 1 - e cos E. It gets small near perigee of an eccentric
        // orbit, where a full Newton step could overshoot; hence the limit of 0.95 radians below.
        step = 1.0 - coseo1 * axnl - sineo1 * aynl;
        step = (u - aynl * coseo1 + axnl * sineo1 - eo1) / step;
        if (std::fabs(step) >= 0.95) step = step > 0.0 ? 0.95 : -0.95;
        eo1 += step;
    }

    // The eccentric anomaly is the eccentric longitude less the perigee.
    out.ecc_anomaly_rad = eo1 - argp;
    // The angle-difference formulas reuse the loop's last sine and cosine. Those were taken before
    // the final step, which is under 1e-12 once the loop has converged.
    out.sin_ecc_anomaly = sineo1 * cos_argp - coseo1 * sin_argp;
    out.cos_ecc_anomaly = coseo1 * cos_argp + sineo1 * sin_argp;

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    // This happens when the long-period terms push the squared eccentricity el2 above 1. It must
    // be tested before the square roots of pl and 1 - el2 below.
    if (pl < 0.0) {
        out.failure = Failure::semi_latus_rectum;
        return out;
    }
    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    // sinu and cosu belong to the argument of latitude, the angle from the node to the satellite;
    // atan2 places it in the right quadrant.
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * j2 * temp;
    const double temp2 = temp1 * temp;

    // The corrections from here on use sin2u and cos2u of the uncorrected angle, so changing su on
    // the next line does not feed into the others.
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su = su - 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = node + 1.5 * temp2 * cosip * sin2u;
    const double xinc = incl + 1.5 * temp2 * cosip * sinip * cos2u;
    // Dividing nm by xke brings radians per minute to the units of rdotl and rvdotl, which
    // velocity_unit_km_s later turns into km/s.
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / xke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / xke;

    // Orientation vectors and the state.
    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    // u is the unit vector towards the satellite and v the one at right angles to it in the orbit
    // plane, along the motion. With su = 0, u is (cnod, snod, 0), the direction of the ascending
    // node.
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;
    out.position_km = {mrt * ux * earth_radius_km, mrt * uy * earth_radius_km,
                       mrt * uz * earth_radius_km};
    out.velocity_km_s = {(mvt * ux + rvdot * vx) * velocity_unit_km_s,
                         (mvt * uy + rvdot * vy) * velocity_unit_km_s,
                         (mvt * uz + rvdot * vz) * velocity_unit_km_s};
    // The radius is in earth radii, so 1 stands for 6378.135 km from the centre. Unlike the
    // earlier failures, this one is set after position and velocity have been filled in, so
    // callers must look at failure and not at zeros.
    if (mrt < 1.0) out.failure = Failure::decayed;
    return out;
}

}  // namespace vistrak::sgp4
