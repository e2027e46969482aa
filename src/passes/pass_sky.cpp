#include "passes/pass_sky.h"

#include <algorithm>
#include <cmath>

#include "records/angles.h"
#include "sun/shadow.h"
#include "sun/sun.h"

namespace vistrak {

namespace {

constexpr double crossing_tolerance_s = 0.001;
constexpr int golden_steps = 30;                      // a bracket shrinks 0.618 a step
constexpr double golden_ratio = 0.61803398874989485;  // (sqrt(5) - 1) / 2
constexpr double mask_step_s = 2.0;                   // a mask's features are a few degrees wide
constexpr double flat_step_s = 5.0;
// The least step of a walk of certified steps, seconds: two crossings
// closer than this (a graze of the umbra's edge for under a second) may be
// passed over.
constexpr double least_step_s = 1.0;
constexpr double gm_km3_s2 = 398600.4418;
constexpr double earth_turn_rad_s = 7.2921159e-5;
// The fastest the Sun's elevation changes anywhere, degrees a second: the
// earth's turn (15.04 degrees an hour) and the Sun's own 1 degree a day.
constexpr double sun_elevation_rate_deg_s = 360.0 / 86164.0 + 1.0 / 86400.0;

// A root of g between a (g(a) > 0 or not) and b (the other side).
double crossing(const std::function<double(double)>& g, double a, double b) {
    const bool a_up = g(a) > 0.0;
    while (b - a > crossing_tolerance_s) {
        const double m = 0.5 * (a + b);
        if ((g(m) > 0.0) == a_up)
            a = m;
        else
            b = m;
    }
    return 0.5 * (a + b);
}

struct Extreme {
    double t = 0.0, g = 0.0;
};

// The lowest (sign 1) or highest (sign -1) value of g on [a, b], golden section.
Extreme extreme(const std::function<double(double)>& g, double a, double b, double sign) {
    double x1 = b - golden_ratio * (b - a), x2 = a + golden_ratio * (b - a);
    double f1 = sign * g(x1), f2 = sign * g(x2);
    for (int k = 0; k < golden_steps; ++k) {
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - golden_ratio * (b - a);
            f1 = sign * g(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + golden_ratio * (b - a);
            f2 = sign * g(x2);
        }
    }
    return f1 < f2 ? Extreme{x1, sign * f1} : Extreme{x2, sign * f2};
}

SkyPoint look_at(const SkyTrack& track, double t, const SkyPoint& fallback) {
    SkyPoint p;
    if (track.at(t, p) != ModelStatus::ok) return fallback;
    return p;
}

// The spans of a inside the spans of b.
std::vector<TimeSpan> common(const std::vector<TimeSpan>& a, const std::vector<TimeSpan>& b) {
    std::vector<TimeSpan> out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const double from = std::max(a[i].from_utc_s, b[j].from_utc_s);
        const double to = std::min(a[i].to_utc_s, b[j].to_utc_s);
        if (to > from) out.push_back({from, to});
        if (a[i].to_utc_s < b[j].to_utc_s)
            ++i;
        else
            ++j;
    }
    return out;
}

// The fastest the umbra margin of a satellite can change, radians a second:
// seen from it, the earth's centre turns at most at (v + omega r) / r, the
// Sun at omega in the earth-fixed frame, and the earth's angular radius
// asin(R / r) changes at R r' / (r sqrt(r^2 - R^2)). The orbit's speed,
// radius and radial speed are bounded from its mean motion and eccentricity,
// with half again for the decay and the models' differences.
double umbra_margin_rate(const ElementSet& set) {
    const double n = set.mean_motion * full_two_pi / seconds_per_day;
    const double e = std::clamp(set.eccentricity, 0.0, 0.99);
    if (!(n > 0.0)) return 1.0;
    const double a = std::cbrt(gm_km3_s2 / (n * n));
    const double r_low = a * (1.0 - e), r_high = a * (1.0 + e);
    const double v_high = std::sqrt(gm_km3_s2 / a * (1.0 + e) / (1.0 - e));
    const double radial = e * std::sqrt(gm_km3_s2 / (a * (1.0 - e * e)));
    const double R = shadow_earth_radius_km;
    const double grazing = std::sqrt(std::fmax(r_low * r_low - R * R, 1.0));
    const double rate = (v_high + earth_turn_rad_s * r_high) / r_low + earth_turn_rad_s +
                        R * radial / (r_low * grazing);
    return 1.5 * rate;
}

}  // namespace

std::vector<TimeSpan> certified_spans(const std::function<double(double)>& g, double from,
                                      double to, double rate) {
    std::vector<TimeSpan> spans;
    if (!(to >= from) || !(rate > 0.0)) return spans;
    double t = from, v = g(t);
    bool up = v > 0.0;
    double start = from;
    while (t < to) {
        const double step = std::fmax(std::fabs(v) / rate, least_step_s);
        const double u = std::fmin(t + step, to);
        const double w = g(u);
        if ((w > 0.0) != up) {
            const double r = crossing(g, t, u);
            if (up)
                spans.push_back({start, r});
            else
                start = r;
            up = !up;
        }
        t = u;
        v = w;
    }
    if (up) spans.push_back({start, to});
    return spans;
}

std::vector<TimeSpan> positive_spans(const std::function<double(double)>& g, double from, double to,
                                     double step_s) {
    std::vector<TimeSpan> spans;
    if (!(to >= from) || !(step_s > 0.0)) return spans;
    std::vector<double> t, v;
    const double count = std::max(1.0, std::ceil((to - from) / step_s));
    for (double k = 0.0; k <= count; k += 1.0) {
        const double at = k == count ? to : from + (to - from) * (k / count);
        t.push_back(at);
        v.push_back(g(at));
    }
    const std::size_t n = t.size();
    std::vector<double> roots;
    for (std::size_t k = 1; k < n; ++k)
        if ((v[k - 1] > 0.0) != (v[k] > 0.0)) roots.push_back(crossing(g, t[k - 1], t[k]));
    // Local extrema of the scan points, the ends included: the bracket
    // between the neighbours may hide two crossings.
    for (std::size_t k = 0; k < n && n > 1; ++k) {
        const bool first = k == 0, last = k + 1 == n;
        const double lo = first ? t[k] : t[k - 1], hi = last ? t[k] : t[k + 1];
        const bool up = v[k] > 0.0;
        const bool left_ok = first || (up ? v[k] < v[k - 1] : v[k] > v[k - 1]);
        const bool right_ok = last || (up ? v[k] <= v[k + 1] : v[k] >= v[k + 1]);
        if (!left_ok || !right_ok) continue;
        if (!first && (v[k - 1] > 0.0) != up) continue;  // a plain crossing is there
        if (!last && (v[k + 1] > 0.0) != up) continue;
        const Extreme e = extreme(g, lo, hi, up ? 1.0 : -1.0);
        if ((e.g > 0.0) == up) continue;
        if (e.t > lo) roots.push_back(crossing(g, lo, e.t));
        if (e.t < hi) roots.push_back(crossing(g, e.t, hi));
    }
    std::sort(roots.begin(), roots.end());
    bool up = v.front() > 0.0;
    double start = from;
    for (double r : roots) {
        if (up) {
            if (r > start) spans.push_back({start, r});
        } else {
            start = r;
        }
        up = !up;
    }
    if (up && to > start) spans.push_back({start, to});
    if (up && to == from) spans.push_back({from, to});
    return spans;
}

bool sunlit_at(const SkyPoint& point) {
    return sunlit(shadow_look(point.look.earth_fixed, sun_earth_fixed_km(point.utc_s)));
}

double search_horizon_deg(const HorizonMask& mask, double horizon_deg) {
    return mask.empty() ? horizon_deg : std::min(horizon_deg, mask.lowest_deg());
}

bool shape_pass(const SkyTrack& track, const Pass& pass, const HorizonMask& mask,
                double horizon_deg, Pass& shaped) {
    shaped = pass;
    shaped.above_flat_horizon = true;
    shaped.flat_rise = pass.rise;
    shaped.flat_set = pass.set;
    shaped.behind_mask.clear();
    if (mask.empty()) return true;
    const double from = pass.rise.utc_s, to = pass.set.utc_s;
    const auto over_mask = [&](double t) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return -1.0;
        return p.look.elevation - mask.elevation_at(p.look.azimuth);
    };
    const std::vector<TimeSpan> spans = positive_spans(over_mask, from, to, mask_step_s);
    if (spans.empty()) return false;
    shaped.rise = look_at(track, spans.front().from_utc_s, pass.rise);
    shaped.set = look_at(track, spans.back().to_utc_s, pass.set);
    shaped.rise_at_start = pass.rise_at_start && spans.front().from_utc_s == from;
    shaped.set_at_end = pass.set_at_end && spans.back().to_utc_s == to;
    for (std::size_t k = 1; k < spans.size(); ++k)
        shaped.behind_mask.push_back({spans[k - 1].to_utc_s, spans[k].from_utc_s});

    // The highest point between the rise and the set over the mask.
    const double rise = shaped.rise.utc_s, set = shaped.set.utc_s;
    if (!(pass.culmination.utc_s >= rise && pass.culmination.utc_s <= set)) {
        const auto elevation = [&](double t) {
            SkyPoint p;
            if (track.at(t, p) != ModelStatus::ok) return -1000.0;
            return p.look.elevation;
        };
        Extreme best{rise, elevation(rise)};
        const double e_set = elevation(set);
        if (e_set > best.g) best = {set, e_set};
        const double count = std::max(1.0, std::ceil((set - rise) / mask_step_s));
        for (double k = 1.0; k < count; k += 1.0) {
            const double t = rise + (set - rise) * (k / count);
            const double lo = rise + (set - rise) * ((k - 1.0) / count);
            const double hi = rise + (set - rise) * ((k + 1.0) / count);
            const double e = elevation(t);
            if (e >= elevation(lo) && e >= elevation(hi)) {
                const Extreme top = extreme(elevation, lo, hi, -1.0);
                if (top.g > best.g) best = top;
            }
        }
        shaped.culmination = look_at(track, best.t, pass.culmination);
    }

    // The flat horizon: the pass as found when that is the horizon searched.
    if (search_horizon_deg(mask, horizon_deg) == horizon_deg) return true;
    const auto over_flat = [&](double t) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return -1.0;
        return p.look.elevation - horizon_deg;
    };
    const std::vector<TimeSpan> flat = positive_spans(over_flat, from, to, flat_step_s);
    shaped.above_flat_horizon = !flat.empty();
    if (!flat.empty()) {
        shaped.flat_rise = look_at(track, flat.front().from_utc_s, pass.rise);
        shaped.flat_set = look_at(track, flat.back().to_utc_s, pass.set);
    }
    return true;
}

void light_pass(const SkyTrack& track, double twilight_deg, Pass& pass) {
    PassLight& light = pass.light;
    light = PassLight{};
    const double rise = pass.rise.utc_s, set = pass.set.utc_s;
    light.sunlit_rise = sunlit_at(pass.rise);
    light.sunlit_culmination = sunlit_at(pass.culmination);
    light.sunlit_set = sunlit_at(pass.set);
    const Station& site = track.site();
    light.sun_elevation_culmination = sun_elevation_deg(site, pass.culmination.utc_s);

    const auto lit = [&](double t) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return -1.0;
        return umbra_margin(shadow_look(p.look.earth_fixed, sun_earth_fixed_km(t)));
    };
    const std::vector<TimeSpan> sunlit_spans =
        certified_spans(lit, rise, set, umbra_margin_rate(track.model().elements()));
    for (const TimeSpan& s : sunlit_spans) {
        if (s.from_utc_s > rise) light.leaves_shadow.push_back(s.from_utc_s);
        if (s.to_utc_s < set) light.enters_shadow.push_back(s.to_utc_s);
    }
    const auto dark = [&](double t) { return twilight_deg - sun_elevation_deg(site, t); };
    const std::vector<TimeSpan> dark_spans =
        certified_spans(dark, rise, set, 1.5 * sun_elevation_rate_deg_s);

    std::vector<TimeSpan> in_view;
    double from = rise;
    for (const TimeSpan& gap : pass.behind_mask) {
        in_view.push_back({from, gap.from_utc_s});
        from = gap.to_utc_s;
    }
    in_view.push_back({from, set});
    light.visible = common(common(in_view, sunlit_spans), dark_spans);
    // Where to look: the first visible moment and the last.
    if (!light.visible.empty()) {
        light.visible_from = look_at(track, light.visible.front().from_utc_s, pass.rise);
        light.visible_to = look_at(track, light.visible.back().to_utc_s, pass.set);
    }
}

}  // namespace vistrak
