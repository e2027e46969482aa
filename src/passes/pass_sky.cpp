#include "passes/pass_sky.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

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

// The spans over zero between from and to, given the crossings of a
// function in any order and whether it starts above (appended; the roots
// are sorted). Returned: whether it is above at the end.
bool spans_between_roots(std::vector<double>& roots, bool up, double from, double to,
                         std::vector<TimeSpan>& spans) {
    std::sort(roots.begin(), roots.end());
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
    return up;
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
std::vector<TimeSpan> spans_of_points(const std::function<double(double)>& g,
                                      const std::vector<double>& t, const std::vector<double>& v) {
    std::vector<TimeSpan> spans;
    const std::size_t n = t.size();
    if (n == 0) return spans;
    const double from = t.front(), to = t.back();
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
    const bool up_at_end = spans_between_roots(roots, v.front() > 0.0, from, to, spans);
    if (up_at_end && to == from) spans.push_back({from, to});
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

namespace {

// What bounds how fast the line of sight from the station to a satellite
// turns: the satellite's speed in the earth-fixed frame (the station stands
// still in it) and the least range it can come to.
struct SightBounds {
    double speed_km_s = 0.0;
    double least_range_km = 0.0;
};

// The earth-fixed speed, from the orbit's size, shape and inclination: the
// radial speed is at most e sqrt(mu / p); across the radius the orbit moves
// at h / r and the earth's turn carries the ground at omega r cos(latitude)
// to the east, the two at an angle whose cosine is cos(i) / cos(latitude),
// so that the square of their difference is at most h^2 / r^2 + omega^2 r^2
// - 2 h omega cos(i), largest at perigee or apogee. A geostationary orbit
// all but stands still in that frame, a low one moves at nearly its whole
// speed. The inclination is taken 2 degrees farther from the earth's turn
// and the eccentricity 0.01 larger (the drift of the deep-space terms over the
// years a set is used), and the whole a fifth again for the decay and the
// models' short-period terms (a few parts in a thousand). The range is at
// least the perigee's radius, less a twentieth, less the station's
// distance from the earth's centre.
SightBounds sight_bounds(const ElementSet& set, const Station& site) {
    const double n = set.mean_motion * full_two_pi / seconds_per_day;
    SightBounds b;
    if (!(n > 0.0)) return b;
    const double a = std::cbrt(gm_km3_s2 / (n * n));
    const double e = std::clamp(set.eccentricity + 0.01, 0.0, 0.99);
    const double i = std::fmin(std::fabs(set.inclination) + 2.0, 180.0);
    const double p = a * (1.0 - e * e);
    const double h = std::sqrt(gm_km3_s2 * p);
    const double radial = e * std::sqrt(gm_km3_s2 / p);
    const double w = earth_turn_rad_s;
    const auto across = [&](double r) { return h * h / (r * r) + w * w * r * r; };
    const double squared = radial * radial +
                           std::fmax(across(a * (1.0 - e)), across(a * (1.0 + e))) -
                           2.0 * h * w * std::cos(i * full_deg_to_rad);
    b.speed_km_s = 1.2 * std::sqrt(std::fmax(squared, 0.0)) + 0.05;
    b.least_range_km =
        std::fmax(0.95 * a * (1.0 - e) - std::fmax(site.radius_km, earth_radius_km), 1.0);
    return b;
}

// The most the line of sight can turn in h seconds from a range of
// range_km, degrees. Its angular rate is the speed across it over the
// range, at most v / r(t), and the range shrinks at most at v: the integral
// of v / (r - v t) is ln(r / (r - v h)), and at v / least range once the
// range may have come down to that.
double sight_turn_deg(const SightBounds& b, double range_km, double h) {
    const double v = b.speed_km_s, least = b.least_range_km;
    const double r = std::fmax(range_km, least);
    const double near = r - v * h;
    const double rad = near >= least ? std::log(r / near)
                                     : std::log(r / least) + (h - (r - least) / v) * v / least;
    return rad / full_deg_to_rad;
}

// The points of the grid every mask_step_s from from to to that positive_spans
// takes, each looked at once and kept.
class MaskGrid {
  public:
    struct Look {
        bool ok = false;
        double elevation = 0.0, azimuth = 0.0, range_km = 0.0;
        double g = -1.0;  // over the mask; -1 where the model fails
    };

    MaskGrid(const SkyTrack& track, const HorizonMask& mask, double from, double to)
        : track_(track),
          mask_(mask),
          from_(from),
          to_(to),
          cells_(std::max(1.0, std::ceil((to - from) / mask_step_s))) {}

    long cells() const { return static_cast<long>(cells_); }
    double time(long k) const {
        const double kk = static_cast<double>(k);
        return kk == cells_ ? to_ : from_ + (to_ - from_) * (kk / cells_);
    }
    const Look& at(long k) {
        const auto found = looks_.find(k);
        if (found != looks_.end()) return found->second;
        Look l;
        SkyPoint p;
        if (track_.at(time(k), p) == ModelStatus::ok) {
            l.ok = true;
            l.elevation = p.look.elevation;
            l.azimuth = p.look.azimuth;
            l.range_km = p.look.range_km;
            l.g = p.look.elevation - mask_.elevation_at(p.look.azimuth);
        }
        return looks_.emplace(k, l).first->second;
    }
    bool up(long k) { return at(k).g > 0.0; }

  private:
    const SkyTrack& track_;
    const HorizonMask& mask_;
    double from_, to_, cells_;
    std::unordered_map<long, Look> looks_;
};

// The sign of the elevation over the mask all through (t, t + h) from a
// look at t, where that can be told from the bounds: 1 over the mask, -1
// under it, 0 when it cannot.
//
// Why no crossing lies inside such a step: over h the line of sight turns
// through at most turn degrees (sight_turn_deg), so the elevation stays
// within turn of its value at t, and the azimuth moves at most turn /
// cos(elevation) (on the sky the azimuth's rate is the sight's rate across
// the meridian over the cosine of the elevation), taken at the elevation of
// the largest size the step can reach. Between its points the mask is a
// straight line in azimuth, and range_over bounds it over the whole arc
// the azimuth can reach. The satellite is over the mask all through when
// its least elevation is above the mask's highest over the arc, or (inside
// a pass found at above_deg) when the mask over the arc is nowhere above
// above_deg; under it when its highest elevation is below the mask's
// lowest; or when its height over the mask at t is more than the turn and
// the most the mask can rise or fall under it (its steepest slope on the
// arc times the azimuth's reach), or its depth under it is. Near the zenith
// the cosine goes to 0 and the arc to the whole circle: there the mask's
// highest point of all decides, which the satellite stands above or it
// would not be near the zenith over the mask.
int sign_through(const MaskGrid::Look& l, double h, const SightBounds& b, const HorizonMask& mask,
                 double above_deg) {
    if (!l.ok || !(b.speed_km_s > 0.0)) return 0;
    const double turn = sight_turn_deg(b, l.range_km, h);
    const double low = l.elevation - turn, high = l.elevation + turn;
    const double tallest = std::fmax(std::fabs(low), std::fabs(high));
    MaskRange r{mask.lowest_deg(), mask.highest_deg(), 0.0};
    double moved = HUGE_VAL;  // the most the mask's elevation can change under it
    if (tallest < 89.0) {
        const double half = turn / std::cos(tallest * full_deg_to_rad);
        if (half < 180.0) {
            r = mask.range_over(l.azimuth - half, 2.0 * half);
            moved = r.steepest * half;
        }
    }
    if (low > r.highest_deg || r.highest_deg <= above_deg || l.g - turn > moved) return 1;
    if (high < r.lowest_deg || -l.g - turn > moved) return -1;
    return 0;
}

// highest_point
//   The highest elevation on [rise, set] as a scan of points every
//   mask_step_s finds it: the higher end, then each local maximum of the
//   points searched by golden section between its neighbours, in order,
//   where it is higher still. Only a point whose neighbours' cells may hold
//   an elevation as high as the higher end is looked at: from a point below
//   it, the elevation cannot climb more than the sight's turn
//   (sight_turn_deg), so the cells before it reaches the end's height hold
//   no such maximum and are passed over.
Extreme highest_point(const SkyTrack& track, double rise, double set) {
    const auto elevation = [&](double t) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return -1000.0;
        return p.look.elevation;
    };
    Extreme best{rise, elevation(rise)};
    const double e_set = elevation(set);
    if (e_set > best.g) best = {set, e_set};
    const double bar = best.g;
    const double count = std::max(1.0, std::ceil((set - rise) / mask_step_s));
    const long cells = static_cast<long>(count);
    if (cells < 2) return best;
    const auto at_point = [&](long k) {
        return rise + (set - rise) * (static_cast<double>(k) / count);
    };
    struct Look {
        bool ok = false;
        double elevation = -1000.0, range_km = 0.0;
    };
    std::unordered_map<long, Look> looks;
    const auto look = [&](long k) -> const Look& {
        const auto found = looks.find(k);
        if (found != looks.end()) return found->second;
        Look l;
        SkyPoint p;
        if (track.at(at_point(k), p) == ModelStatus::ok) {
            l.ok = true;
            l.elevation = p.look.elevation;
            l.range_km = p.look.range_km;
        }
        return looks.emplace(k, l).first->second;
    };
    const SightBounds bounds = sight_bounds(track.model().elements(), track.site());
    std::vector<long> examined;  // the points next to a cell not passed over
    for (long k = 0; k < cells;) {
        const Look l = look(k);
        long run = 0;
        if (l.ok && l.elevation < bar && bounds.speed_km_s > 0.0) {
            for (long c = 1; k < cells; c *= 2) {
                const long end = std::min(k + c, cells);
                const double h = at_point(end) - at_point(k);
                if (!(l.elevation + sight_turn_deg(bounds, l.range_km, h) < bar)) break;
                run = end - k;
                if (end == cells) break;
            }
        }
        if (run >= 1) {
            k += run;
            continue;
        }
        if (k >= 1 && (examined.empty() || examined.back() != k)) examined.push_back(k);
        if (k + 1 <= cells - 1) examined.push_back(k + 1);
        k += 1;
    }
    for (const long k : examined) {
        const double e = look(k).elevation;
        if (e >= look(k - 1).elevation && e >= look(k + 1).elevation) {
            const Extreme top = extreme(elevation, at_point(k - 1), at_point(k + 1), -1.0);
            if (top.g > best.g) best = top;
        }
    }
    return best;
}

}  // namespace

std::vector<TimeSpan> mask_spans(const SkyTrack& track, const HorizonMask& mask, double from,
                                 double to, double above_deg) {
    const auto over_mask = [&](double t) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return -1.0;
        return p.look.elevation - mask.elevation_at(p.look.azimuth);
    };
    if (!(to >= from) || mask.empty()) return {};
    MaskGrid grid(track, mask, from, to);
    const long cells = grid.cells();
    // A short stretch: the grid itself.
    if (cells <= 4) return positive_spans(over_mask, from, to, mask_step_s);
    const SightBounds bounds = sight_bounds(track.model().elements(), track.site());

    // The walk over the grid: from each point the longest run of cells
    // (doubling) whose inside keeps one sign by sign_through; two cells at
    // least, or the one cell next, to be looked at as the grid does.
    struct Run {
        long a = 0, b = 0;
        int sign = 0;  // 0: one cell not certified
    };
    std::vector<Run> runs;
    // The first cell and the last are taken as the grid takes them: at a
    // rise or set where the mask meets the horizon searched the satellite
    // may stand over it by a hair at an end, or dip under it for a moment
    // before, as the grid's points see it.
    runs.push_back({0, 1, 0});
    for (long k = 1; k < cells - 1;) {
        const MaskGrid::Look l = grid.at(k);
        long best = 0;
        int sign = 0;
        for (long c = 2; k + c / 2 < cells - 1; c *= 2) {
            const long end = std::min(k + c, cells - 1);
            const int s = sign_through(l, grid.time(end) - grid.time(k), bounds, mask, above_deg);
            if (s == 0 || (sign != 0 && s != sign)) break;
            best = end - k;
            sign = s;
            if (end == cells - 1) break;
        }
        if (best >= 2) {
            runs.push_back({k, k + best, sign});
            k += best;
        } else {
            runs.push_back({k, k + 1, 0});
            k += 1;
        }
    }
    runs.push_back({cells - 1, cells, 0});

    // The crossings that positive_spans finds from every point of the
    // grid. Inside a certified run every point has the run's sign: a
    // crossing lies in its first cell when its start is of the other side,
    // in its last when its end is, and none elsewhere; nor can a local
    // extremum of the points there hide one. The cells not certified, and
    // the points at their ends, are taken as the grid takes them.
    std::vector<double> roots;
    std::vector<long> looked;  // the points of cells not certified
    for (const Run& r : runs) {
        if (r.sign != 0) {
            const bool up = r.sign > 0;
            if (grid.up(r.a) != up)
                roots.push_back(crossing(over_mask, grid.time(r.a), grid.time(r.a + 1)));
            if (grid.up(r.b) != up)
                roots.push_back(crossing(over_mask, grid.time(r.b - 1), grid.time(r.b)));
            continue;
        }
        if (grid.up(r.a) != grid.up(r.b))
            roots.push_back(crossing(over_mask, grid.time(r.a), grid.time(r.b)));
        if (looked.empty() || looked.back() != r.a) looked.push_back(r.a);
        looked.push_back(r.b);
    }
    for (const long k : looked) {
        const bool first = k == 0, last = k == cells;
        const double v = grid.at(k).g;
        const double lo = grid.time(first ? k : k - 1), hi = grid.time(last ? k : k + 1);
        const bool up = v > 0.0;
        const double before = first ? v : grid.at(k - 1).g, after = last ? v : grid.at(k + 1).g;
        const bool left_ok = first || (up ? v < before : v > before);
        const bool right_ok = last || (up ? v <= after : v >= after);
        if (!left_ok || !right_ok) continue;
        if (!first && (before > 0.0) != up) continue;  // a plain crossing is there
        if (!last && (after > 0.0) != up) continue;
        const Extreme e = extreme(over_mask, lo, hi, up ? 1.0 : -1.0);
        if ((e.g > 0.0) == up) continue;
        if (e.t > lo) roots.push_back(crossing(over_mask, lo, e.t));
        if (e.t < hi) roots.push_back(crossing(over_mask, e.t, hi));
    }
    std::vector<TimeSpan> spans;
    spans_between_roots(roots, grid.up(0), from, to, spans);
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
    const std::vector<TimeSpan> spans =
        mask_spans(track, mask, from, to, search_horizon_deg(mask, horizon_deg));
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
        const Extreme best = highest_point(track, rise, set);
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
