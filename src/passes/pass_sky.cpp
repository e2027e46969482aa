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
constexpr double mask_scan_s = 20.0;                  // between the corners of the mask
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

namespace {

// The spans where g > 0 from its values v at scan points t (in time order,
// from the first to the last): the crossings between points of opposite
// sides, and those hidden where the points show a local extremum.
//
// With a grid (its step), a crossing between two points is brought first
// into the grid's cell that holds it, the grid of positive_spans with that
// step, and found from there: the same crossing, bit for bit, that
// positive_spans finds from every point of the grid.
std::vector<TimeSpan> spans_of_points(const std::function<double(double)>& g,
                                      const std::vector<double>& t, const std::vector<double>& v,
                                      double grid_step_s = 0.0) {
    std::vector<TimeSpan> spans;
    const std::size_t n = t.size();
    if (n == 0) return spans;
    const double from = t.front(), to = t.back();
    const double cells =
        grid_step_s > 0.0 ? std::max(1.0, std::ceil((to - from) / grid_step_s)) : 0.0;
    const auto grid_at = [&](double k) {
        return k == cells ? to : from + (to - from) * (k / cells);
    };
    const auto root_between = [&](double a, double fa, double b) {
        if (!(cells > 0.0)) return crossing(g, a, b);
        // The grid's points around [a, b]; the sign at a and at b is known.
        double lo = std::floor((a - from) / (to - from) * cells);
        double hi = std::ceil((b - from) / (to - from) * cells);
        lo = std::clamp(lo, 0.0, cells);
        hi = std::clamp(hi, 0.0, cells);
        while (lo > 0.0 && grid_at(lo) > a) lo -= 1.0;
        while (hi < cells && grid_at(hi) < b) hi += 1.0;
        const bool up_at_a = fa > 0.0;
        // Where the grid's ends around [a, b] are not of a's side and b's,
        // the grid's cells there hold more than this crossing.
        if ((g(grid_at(lo)) > 0.0) != up_at_a || (g(grid_at(hi)) > 0.0) == up_at_a)
            return crossing(g, a, b);
        while (hi - lo > 1.0) {
            const double mid = std::floor(0.5 * (lo + hi));
            const double at = grid_at(mid);
            const double value = at == a ? fa : g(at);
            if ((value > 0.0) == up_at_a) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        return crossing(g, grid_at(lo), grid_at(hi));
    };
    std::vector<double> roots;
    for (std::size_t k = 1; k < n; ++k)
        if ((v[k - 1] > 0.0) != (v[k] > 0.0))
            roots.push_back(root_between(t[k - 1], v[k - 1], t[k]));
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

}  // namespace

std::vector<TimeSpan> positive_spans(const std::function<double(double)>& g, double from, double to,
                                     double step_s) {
    if (!(to >= from) || !(step_s > 0.0)) return {};
    std::vector<double> t, v;
    const double count = std::max(1.0, std::ceil((to - from) / step_s));
    for (double k = 0.0; k <= count; k += 1.0) {
        const double at = k == count ? to : from + (to - from) * (k / count);
        t.push_back(at);
        v.push_back(g(at));
    }
    return spans_of_points(g, t, v);
}

std::vector<TimeSpan> mask_spans(const SkyTrack& track, const HorizonMask& mask, double from,
                                 double to) {
    const auto over_mask = [&](double t) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return -1.0;
        return p.look.elevation - mask.elevation_at(p.look.azimuth);
    };
    if (!(to >= from) || mask.empty()) return {};
    // The regular points, with their azimuths.
    std::vector<double> t, v, az;
    const auto look = [&](double at) {
        SkyPoint p;
        const bool ok = track.at(at, p) == ModelStatus::ok;
        t.push_back(at);
        az.push_back(ok ? p.look.azimuth : 0.0);
        v.push_back(ok ? p.look.elevation - mask.elevation_at(p.look.azimuth) : -1.0);
    };
    // The first and the last are the ends and the grid's points next to
    // them: at a rise or set where the mask meets the horizon searched the
    // satellite may stand over it by a hair at an end, as the grid sees it.
    const double cells = std::max(1.0, std::ceil((to - from) / mask_step_s));
    const double count = std::max(1.0, std::ceil((to - from) / mask_scan_s));
    look(from);
    if (cells > 2.0) look(from + (to - from) * (1.0 / cells));
    for (double k = 1.0; k < count; k += 1.0) {
        const double at = from + (to - from) * (k / count);
        if (at > t.back() && at < from + (to - from) * ((cells - 1.0) / cells)) look(at);
    }
    if (cells > 2.0) look(from + (to - from) * ((cells - 1.0) / cells));
    if (to > from) look(to);

    // Between two of them, a point where the azimuth passes each corner of
    // the mask (placed by the azimuth's straight line between them), or a
    // point every mask_step_s when that is fewer.
    const std::vector<MaskPoint>& corners = mask.points();
    std::vector<double> tt, vv;
    tt.push_back(t.front());
    vv.push_back(v.front());
    std::vector<double> between;
    for (std::size_t k = 1; k < t.size(); ++k) {
        double turn = std::fmod(az[k] - az[k - 1], 360.0);
        if (turn > 180.0) turn -= 360.0;
        if (turn <= -180.0) turn += 360.0;
        between.clear();
        const double span = t[k] - t[k - 1];
        const std::size_t most = static_cast<std::size_t>(std::ceil(span / mask_step_s));
        // The corners in the arc from az[k-1] turning by turn (either way).
        const double lo = turn >= 0.0 ? az[k - 1] : az[k - 1] + turn;
        const double width = std::fabs(turn);
        const auto in_arc = [&](double a) {
            double d = std::fmod(a - lo, 360.0);
            if (d < 0.0) d += 360.0;
            return d;
        };
        bool dense = false;
        if (width > 0.0 && !corners.empty()) {
            // The corners run round from north in order: from the first
            // after the arc's start on, round the circle once at most.
            double start = std::fmod(lo, 360.0);
            if (start < 0.0) start += 360.0;
            const std::size_t first = static_cast<std::size_t>(
                std::upper_bound(corners.begin(), corners.end(), start,
                                 [](double a, const MaskPoint& c) { return a < c.azimuth_deg; }) -
                corners.begin());
            for (std::size_t j = 0; j < corners.size(); ++j) {
                const double d = in_arc(corners[(first + j) % corners.size()].azimuth_deg);
                if (!(d < width)) break;
                if (!(d > 0.0)) continue;
                if (between.size() >= most) {
                    dense = true;
                    break;
                }
                const double f = turn >= 0.0 ? d / width : 1.0 - d / width;
                between.push_back(t[k - 1] + f * span);
            }
        }
        if (dense) {  // the grid of positive_spans every mask_step_s there
            between.clear();
            for (double j = std::floor((t[k - 1] - from) / (to - from) * cells); j <= cells;
                 j += 1.0) {
                const double at = j == cells ? to : from + (to - from) * (j / cells);
                if (at >= t[k]) break;
                if (at > t[k - 1]) between.push_back(at);
            }
        }
        std::sort(between.begin(), between.end());
        for (const double at : between) {
            if (!(at > tt.back() && at < t[k])) continue;
            tt.push_back(at);
            vv.push_back(over_mask(at));
        }
        tt.push_back(t[k]);
        vv.push_back(v[k]);
    }
    return spans_of_points(over_mask, tt, vv, mask_step_s);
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
    const std::vector<TimeSpan> spans = mask_spans(track, mask, from, to);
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
