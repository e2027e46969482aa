#include "passes/pass_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "clock/calendar.h"
#include "clock/clock.h"
#include "orbit/table.h"

namespace vistrak {

namespace {

// Scan step: this fraction of the orbit's shortest time scale, the time in
// which it turns by one radian about the earth's centre at perigee (about
// 900 s for a low orbit, 13700 s for a geostationary one).
constexpr double scan_fraction = 0.1;

// Refinement tolerances, seconds.
constexpr double root_tolerance_s = 0.01;
constexpr double maximum_tolerance_s = 0.01;

// Margins of the far-away skip: the angle from the geocentric to the
// geodetic vertical (0.19 degree at most) and some more, and the rates.
constexpr double vertical_margin_deg = 0.25;
constexpr double visibility_margin_rad = 1.0 * model_deg_to_rad;
constexpr double rate_margin = 1.1;
constexpr double radius_margin = 1.01;

// golden section: (3 - sqrt(5)) / 2
constexpr double golden_section = 0.38196601125010515;

// f(t) = elevation - horizon, degrees; failures end the search.
class Elevation {
  public:
    Elevation(const SkyTrack& track, double horizon_deg) : track_(track), horizon_(horizon_deg) {}

    double operator()(double t) {
        SkyPoint p;
        const ModelStatus s = track_.at(t, p);
        if (s != ModelStatus::ok) {
            if (status_ == ModelStatus::ok) status_ = s;
            return -1000.0;
        }
        last_ = p;
        return p.look.elevation - horizon_;
    }
    bool failed() const { return status_ != ModelStatus::ok; }
    void clear() { status_ = ModelStatus::ok; }
    ModelStatus status() const { return status_; }
    const SkyPoint& last() const { return last_; }

  private:
    const SkyTrack& track_;
    double horizon_;
    ModelStatus status_ = ModelStatus::ok;
    SkyPoint last_;
};

// A time where f changes sign between a and b, with fa and fb of opposite
// sides of 0 (fa <= 0 < fb or fb <= 0 < fa): Brent's method, bisection
// kept as the fallback of inverse quadratic and secant steps.
double find_root(Elevation& f, double a, double fa, double b, double fb) {
    double c = a, fc = fa;
    double d = b - a, e = d;
    for (int step = 0; step < 200; ++step) {
        if ((fb > 0.0) == (fc > 0.0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol =
            2.0 * std::numeric_limits<double>::epsilon() * std::fabs(b) + 0.5 * root_tolerance_s;
        const double half = 0.5 * (c - b);
        if (std::fabs(half) <= tol || fb == 0.0) break;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2.0 * half * s;
                q = 1.0 - s;
            } else {
                const double qa = fa / fc, r = fb / fc;
                p = s * (2.0 * half * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            if (2.0 * p < std::min(3.0 * half * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = half;
                e = d;
            }
        } else {
            d = half;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (half > 0.0 ? tol : -tol);
        fb = f(b);
        if (f.failed()) break;
    }
    return b;
}

struct Extremum {
    double t = 0.0;
    double f = 0.0;
};

// The highest (sign +1) or lowest (sign -1) value of f on [a, b]: Brent's
// golden-section search with parabolic steps, to maximum_tolerance_s.
Extremum find_extremum(Elevation& elevation, double a, double b, double sign) {
    auto g = [&](double t) { return -sign * elevation(t); };  // minimised
    double x = a + golden_section * (b - a);
    double w = x, v = x;
    double fx = g(x), fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int step = 0; step < 200 && !elevation.failed(); ++step) {
        const double m = 0.5 * (a + b);
        const double tol = maximum_tolerance_s;
        const double tol2 = 2.0 * tol;
        if (std::fabs(x - m) <= tol2 - 0.5 * (b - a)) break;
        bool golden = true;
        if (std::fabs(e) > tol) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            else
                q = -q;
            const double previous = e;
            e = d;
            if (std::fabs(p) < std::fabs(0.5 * q * previous) && p > q * (a - x) &&
                p < q * (b - x)) {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = m > x ? tol : -tol;
                golden = false;
            }
        }
        if (golden) {
            e = x >= m ? a - x : b - x;
            d = golden_section * e;
        }
        const double u = std::fabs(d) >= tol ? x + d : x + (d > 0.0 ? tol : -tol);
        const double fu = g(u);
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    return {x, -sign * fx};
}

struct Sample {
    double t = 0.0;
    double f = 0.0;              // elevation - horizon
    bool certified_gap = false;  // the satellite cannot be up between the
                                 // previous sample and this one
};

struct Crossing {
    double t = 0.0;
    bool rising = false;
};

// The orbit's bounds over the window, for the step and the skip.
struct ScanPlan {
    double step_s = 60.0;          // regular step
    double visible_rad = full_pi;  // largest earth-central angle from which it can be up
    double turn_rate_rad_s = 1.0;  // fastest turn of its direction, earth-fixed
};

ScanPlan plan_scan(const SkyTrack& track, const PassWindow& window) {
    ScanPlan plan;
    const ElementSet& set = track.model().elements();
    const double e = std::clamp(set.eccentricity, 0.0, 0.99);
    const double epoch_s = year_start_utc_s(set.epoch_year) + set.epoch_day * seconds_per_day;
    auto mean_motion_at = [&](double t) {  // rev/day
        return set.mean_motion + 2.0 * set.decay * ((t - epoch_s) / seconds_per_day);
    };
    const double n_low =
        std::min(mean_motion_at(window.from_utc_s), mean_motion_at(window.to_utc_s));
    const double n_high =
        std::max(mean_motion_at(window.from_utc_s), mean_motion_at(window.to_utc_s));
    if (!(n_low > 0.0) || !std::isfinite(n_high)) {
        plan.step_s = 60.0;
        plan.visible_rad = full_pi;  // no skipping: the model will say what is wrong
        return plan;
    }
    const double n_rad_s = n_high * model_two_pi / seconds_per_day;
    const double perigee_turn =
        n_rad_s * std::sqrt((1.0 + e) / ((1.0 - e) * (1.0 - e) * (1.0 - e)));
    plan.step_s = scan_fraction / perigee_turn;
    plan.turn_rate_rad_s = rate_margin * (perigee_turn + earth_rotation_rad_s);

    // From an earth-central angle psi between station and satellite, the
    // elevation above the geocentric horizon falls as psi grows and rises
    // with the satellite's distance; at the apogee it is up from psi below
    // acos(rho cos h / r) - h.
    const double a_far = std::cbrt(gm_over_4pi2 / (n_low * n_low));
    const double r_far = radius_margin * a_far * (1.0 + e);
    const Station& s = track.site();
    const double rho = std::sqrt(s.x_km * s.x_km + s.y_km * s.y_km + s.z_km * s.z_km);
    const double h = std::max(window.horizon_deg - vertical_margin_deg, -90.0) * model_deg_to_rad;
    const double ratio = std::min(rho * std::cos(h) / r_far, 1.0);
    plan.visible_rad = std::acos(ratio) - h + visibility_margin_rad;
    return plan;
}

// Earth-central angle between the station and the satellite, radians.
double central_angle(const Station& s, const Vector3& p) {
    const double cx = s.y_km * p.z_km - s.z_km * p.y_km;
    const double cy = s.z_km * p.x_km - s.x_km * p.z_km;
    const double cz = s.x_km * p.y_km - s.y_km * p.x_km;
    const double dot = s.x_km * p.x_km + s.y_km * p.y_km + s.z_km * p.z_km;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
}

}  // namespace

SkyTrack::SkyTrack(const OrbitPropagator& model, const Station& site)
    : model_(model), site_(site), year_start_s_(year_start_utc_s(model.elements().epoch_year)) {}

ModelStatus SkyTrack::at(double utc_s, SkyPoint& point) const {
    ++evaluations_;
    const double days = (utc_s - year_start_s_) / seconds_per_day;
    OrbitState state;
    const ModelStatus status = model_.state_at(days, state);
    if (status != ModelStatus::ok) return status;
    point.utc_s = utc_s;
    // Each model turns its own inertial frame earth-fixed.
    point.look = look_angles(state, site_, model_.earth_rotation_angle(days));
    point.orbit_number = state.orbit_number;
    return ModelStatus::ok;
}

namespace {

// A scan point higher than its neighbours (or than its one neighbour, at
// either end of the scan), where a pass around it may culminate: its
// value and where its neighbours stand.
struct Candidate {
    double t = 0.0;
    double f = 0.0;
    double before_t = 0.0, after_t = 0.0;  // the neighbours' times
    bool first = false, last = false;      // the scan's first or last point
};

// The highest point of f on [rise, set]: every local maximum of the scan
// points inside, refined within its neighbours, and those already known;
// a pass between two points is searched whole. A pass under way at the
// start of the scan or still up at its end is cut there, and the first or
// the last point is inside it: a maximum next to either edge is searched
// between the edge and its neighbour like any other, so the culmination is
// the highest point of the part of the pass inside the scan (the edge only
// when the elevation falls away from it).
//
// candidates are the scan's local maxima in time order (those of the pass
// among them), first_inside the time of the first scan point inside the
// pass (at or after the rise from the start, after it otherwise), first
// and last the scan's first and last points.
Extremum find_culmination(Elevation& f, const std::vector<Candidate>& candidates,
                          double first_inside, const Sample& first, const Sample& last, double rise,
                          double set, const std::vector<Extremum>& known_maxima, bool from_start,
                          bool to_end) {
    Extremum best{rise, -std::numeric_limits<double>::infinity()};
    auto consider = [&](const Extremum& x) {
        if (x.f > best.f) best = x;
    };
    for (const Extremum& x : known_maxima)
        if (x.t >= rise && x.t <= set) consider(x);
    if (from_start) consider({first.t, first.f});
    if (to_end) consider({last.t, last.f});
    const bool inside = to_end ? first_inside <= set : first_inside < set;
    for (const Candidate& m : candidates) {
        if (f.failed()) break;
        if (!from_start && !(m.t > rise)) continue;
        if (to_end ? m.t > set : !(m.t < set)) break;
        const double lo = m.first ? m.t : std::max(rise, m.before_t);
        const double hi = m.last ? m.t : std::min(set, m.after_t);
        consider({m.t, m.f});
        if (hi > lo) consider(find_extremum(f, lo, hi, 1.0));
    }
    if (!inside && best.f == -std::numeric_limits<double>::infinity() && set > rise)
        consider(find_extremum(f, rise, set, 1.0));
    return best;
}

}  // namespace

// The search of one window, a point of the scan at a time. As each point
// comes, the crossing between it and the point before is found, and the
// point before is looked at as a local maximum below the horizon (a pass
// hidden between points) or a local minimum above it (a dip hidden between
// points), which needs both its neighbours. A crossing earlier than the
// point before the newest can no longer be preceded by one found later,
// so those are taken in time order: each rise opens a pass, each set
// closes it, and a closed pass gets its culmination from the points and
// maxima already at hand. The points before the pass under way (and
// before the last two) are let go.
class PassGenerator::Scan {
  public:
    Scan(const SkyTrack& track, const PassWindow& window)
        : track_(track),
          window_(window),
          plan_(plan_scan(track, window)),
          scan_f_(track, window.horizon_deg),
          f_(track, window.horizon_deg),
          next_t_(window.from_utc_s) {}

    // The rise of the next pass, searched for when needed; NaN when there
    // are no more.
    double next_rise() {
        while (ready_ == ready_passes_.size() && !done_) step();
        return ready_ == ready_passes_.size() ? std::nan("") : ready_passes_[ready_].rise.utc_s;
    }

    // The next pass (own_rise_utc_s left NaN); false when there are no more.
    bool next(Pass& pass) {
        if (std::isnan(next_rise())) return false;
        const Closed& c = ready_passes_[ready_];
        pass = Pass();
        pass.rise = c.rise;
        pass.culmination = c.culmination;
        pass.set = c.set;
        pass.rise_at_start = c.rise_at_start;
        pass.set_at_end = c.set_at_end;
        if (++ready_ == ready_passes_.size()) {
            ready_passes_.clear();
            ready_ = 0;
        }
        return true;
    }

    const SkyTrack& track() const { return track_; }
    const PassWindow& window() const { return window_; }

    ModelStatus status() const { return scan_f_.failed() ? scan_f_.status() : f_.status(); }

  private:
    // One point of the scan, and all it settles.
    void step() {
        if (scan_over_) return finish();
        Sample s;
        s.t = next_t_;
        s.f = scan_f_(next_t_);
        s.certified_gap = next_certified_;
        if (scan_f_.failed()) {
            scan_over_ = true;
            return;
        }
        // A point every step, or further on when the satellite is too far
        // round the earth to rise before the next point.
        if (s.t >= window_.to_utc_s) {
            scan_over_ = true;
        } else {
            const double psi = central_angle(track_.site(), scan_f_.last().look.earth_fixed);
            const double skip = (psi - plan_.visible_rad) / plan_.turn_rate_rad_s;
            next_certified_ = skip > plan_.step_s;
            next_t_ = std::min(s.t + (next_certified_ ? skip : plan_.step_s), window_.to_utc_s);
        }
        if (count_ == 0) {
            first_ = s;
            up_ = s.f > 0.0;
            rise_ = s.t;
            rise_at_start_ = up_;
        }
        points_.push_back(s);
        ++count_;
        const std::size_t j = count_ - 1;
        if (j >= 1) {
            const Sample& a = point(j - 1);
            const Sample& b = point(j);
            if ((a.f > 0.0) != (b.f > 0.0))
                crossings_.push_back({find_root(f_, a.t, a.f, b.t, b.f), b.f > 0.0});
            if (!stopped()) hidden_at(j - 1, false);
            candidate_at(j - 1, false);
        }
        if (stopped()) return stop();
        if (j >= 1) take_crossings(point(j - 1).t);
        if (done_) return;
        // Kept: the two points before the newest (a pass under way keeps
        // its local maxima as candidates, not its points).
        const std::size_t keep = j >= 2 ? j - 2 : 0;
        if (keep > base_) {
            points_.erase(points_.begin(),
                          points_.begin() + static_cast<std::ptrdiff_t>(keep - base_));
            base_ = keep;
        }
    }

    // The scan is over: its last point is looked at with no neighbour
    // after it, and every crossing left is taken.
    void finish() {
        done_ = true;
        if (count_ == 0) return;
        hidden_at(count_ - 1, true);
        if (stopped()) return;
        candidate_at(count_ - 1, true);
        take_crossings(std::numeric_limits<double>::infinity());
        if (done_stopped_) return;
        if (up_ && !scan_f_.failed()) emit(point(count_ - 1).t, true);
    }

    const Sample& point(std::size_t k) const { return points_[k - base_]; }

    // Point k as a local maximum of the points, once its neighbours are in.
    void candidate_at(std::size_t k, bool last) {
        const Sample& m = point(k);
        const bool first = k == 0;
        const bool rises_to = first || m.f > point(k - 1).f;
        const bool falls_from = last || m.f >= point(k + 1).f;
        if (!rises_to || !falls_from) return;
        candidates_.push_back(
            {m.t, m.f, first ? m.t : point(k - 1).t, last ? m.t : point(k + 1).t, first, last});
    }

    // A local maximum below the horizon at point k that turns out above
    // it (a pass), or a local minimum above it that turns out below (a dip).
    void hidden_at(std::size_t k, bool last) {
        const Sample& m = point(k);
        const bool first = k == 0;
        // A gap the scan certified holds no pass: the bracket stops at m.
        const bool open_left = !first && !m.certified_gap;
        const bool open_right = !last && !point(k + 1).certified_gap;
        if (m.f <= 0.0) {
            if (open_left && !(m.f > point(k - 1).f)) return;
            if (open_right && !(m.f >= point(k + 1).f)) return;
            if (!open_left && !open_right) return;
            const double lo = open_left ? point(k - 1).t : m.t;
            const double hi = open_right ? point(k + 1).t : m.t;
            const Extremum top = find_extremum(f_, lo, hi, 1.0);
            if (f_.failed() || !(top.f > 0.0)) return;
            const double flo = open_left ? point(k - 1).f : m.f;
            const double fhi = open_right ? point(k + 1).f : m.f;
            crossings_.push_back({find_root(f_, lo, flo, top.t, top.f), true});
            crossings_.push_back({find_root(f_, top.t, top.f, hi, fhi), false});
            known_maxima_.push_back(top);
        } else if (open_left && open_right && m.f < point(k - 1).f && m.f <= point(k + 1).f) {
            const Sample& before = point(k - 1);
            const Sample& after = point(k + 1);
            const Extremum low = find_extremum(f_, before.t, after.t, -1.0);
            if (f_.failed() || low.f > 0.0) return;
            crossings_.push_back({find_root(f_, before.t, before.f, low.t, low.f), false});
            crossings_.push_back({find_root(f_, low.t, low.f, after.t, after.f), true});
        }
    }

    // The crossings before `until`, in time order: rises open passes, sets
    // close them.
    void take_crossings(double until) {
        std::vector<Crossing> taken, left;
        for (const Crossing& c : crossings_) (c.t < until ? taken : left).push_back(c);
        crossings_.swap(left);
        std::sort(taken.begin(), taken.end(),
                  [](const Crossing& x, const Crossing& y) { return x.t < y.t; });
        // Where the model failed, only the passes that ended before it
        // stand; no crossing lies past the last good point.
        const double good_until =
            scan_over_ ? point(count_ - 1).t : std::numeric_limits<double>::infinity();
        for (const Crossing& c : taken) {
            if (c.t > good_until) break;
            if (c.rising && !up_) {
                up_ = true;
                rise_ = c.t;
                rise_at_start_ = false;
                // The first point after the rise: among those held (the
                // rise lies after the point two before the newest), or none.
                const auto after =
                    std::upper_bound(points_.begin(), points_.end(), rise_,
                                     [](double t, const Sample& sample) { return t < sample.t; });
                first_inside_ =
                    after == points_.end() ? std::numeric_limits<double>::infinity() : after->t;
            } else if (!c.rising && up_) {
                up_ = false;
                if (!emit(c.t, false)) return stop();
            }
        }
        // Maxima before the pass under way (or before `until`, between
        // passes) belong to no pass still to come.
        const double from = up_ ? rise_ : until;
        known_maxima_.erase(std::remove_if(known_maxima_.begin(), known_maxima_.end(),
                                           [from](const Extremum& x) { return x.t < from; }),
                            known_maxima_.end());
        candidates_.erase(std::remove_if(candidates_.begin(), candidates_.end(),
                                         [from](const Candidate& x) { return x.t < from; }),
                          candidates_.end());
    }

    bool emit(double set, bool set_at_end) {
        const Sample& last = point(count_ - 1);
        const Extremum top =
            find_culmination(f_, candidates_, rise_at_start_ ? first_.t : first_inside_, first_,
                             last, rise_, set, known_maxima_, rise_at_start_, set_at_end);
        Closed p;
        p.rise_at_start = rise_at_start_;
        p.set_at_end = set_at_end;
        if (track_.at(rise_, p.rise) != ModelStatus::ok) return false;
        if (track_.at(top.t, p.culmination) != ModelStatus::ok) return false;
        if (track_.at(set, p.set) != ModelStatus::ok) return false;
        if (f_.failed()) return false;
        ready_passes_.push_back(p);
        return true;
    }

    bool stopped() const { return f_.failed() || done_stopped_; }
    // A failure while refining: the search ends here.
    void stop() {
        done_ = true;
        done_stopped_ = true;
    }

    const SkyTrack& track_;
    PassWindow window_;
    ScanPlan plan_;
    Elevation scan_f_;  // the scan's points
    Elevation f_;       // the roots and extrema between them

    double next_t_;
    bool next_certified_ = false;
    bool scan_over_ = false;
    bool done_ = false;
    bool done_stopped_ = false;

    // The points of the scan held, from point number base_ on.
    std::vector<Sample> points_;
    std::size_t base_ = 0;
    std::size_t count_ = 0;               // points of the scan so far
    Sample first_;                        // the scan's first point
    std::vector<Crossing> crossings_;     // found, not yet taken
    std::vector<Extremum> known_maxima_;  // of hidden passes, not yet behind
    std::vector<Candidate> candidates_;   // local maxima of the points, not yet behind

    bool up_ = false;  // a pass is under way
    double rise_ = 0.0;
    bool rise_at_start_ = false;
    double first_inside_ = 0.0;  // the first point after the rise
    // A pass closed and not yet given: what the scan gives it (the rest of
    // a Pass is made when it is given; a search holds one of these most of
    // the time).
    struct Closed {
        SkyPoint rise, culmination, set;
        bool rise_at_start = false, set_at_end = false;
    };
    std::vector<Closed> ready_passes_;  // from ready_ on
    std::size_t ready_ = 0;
};

namespace {

ModelStatus search_window(const SkyTrack& track, const PassWindow& window,
                          std::vector<Pass>& passes);

// The rise of a pass already up at from_utc_s: the last pass of a search
// over the revolution before it, when that pass rose in it. A satellite up
// for a whole revolution is up all the time (a geostationary one over the
// station), and its pass has no rise of its own.
double rise_before(const SkyTrack& track, double from_utc_s, double horizon_deg) {
    const double mean_motion = track.model().elements().mean_motion;  // rev/day
    if (!(mean_motion > 0.0) || !std::isfinite(mean_motion)) return std::nan("");
    const double revolution_s = std::min(seconds_per_day / mean_motion, 400.0 * seconds_per_day);
    // Searched back in spans that double from ten minutes up to the
    // revolution and a tenth: the rise of a low pass lies within the first,
    // and a set whose decay has driven its mean motion far past its epoch's
    // is not searched over a whole revolution of that epoch (tens of
    // thousands of passes for one rise).
    const double longest_s = 1.1 * revolution_s;
    for (double span_s = std::min(600.0, longest_s);; span_s = std::min(2.0 * span_s, longest_s)) {
        std::vector<Pass> before;
        if (search_window(track, {from_utc_s - span_s, from_utc_s, horizon_deg}, before) !=
                ModelStatus::ok ||
            before.empty() || !before.back().set_at_end)
            return std::nan("");
        if (!before.back().rise_at_start) return before.back().rise.utc_s;
        if (span_s >= longest_s) return std::nan("");
    }
}

}  // namespace

ModelStatus find_passes(const SkyTrack& track, const PassWindow& window,
                        std::vector<Pass>& passes) {
    PassGenerator search(track, window);
    for (Pass p; search.next(p);) passes.push_back(std::move(p));
    return search.status();
}

double rise_second(const SkyTrack& track, double rise_utc_s, double horizon_deg) {
    if (!std::isfinite(rise_utc_s)) return std::nan("");
    const auto up_at = [&](double t, bool& up) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return false;
        up = p.look.elevation > horizon_deg;
        return true;
    };
    // The rise is within a hundredth of a second of the true one: the
    // second after it, or the one before or after that when the rise lies
    // that close to a whole second.
    double second = std::ceil(rise_utc_s);
    bool up = false, up_before = false;
    if (!up_at(second, up)) return std::nan("");
    if (!up) return up_at(second + 1.0, up) && up ? second + 1.0 : std::nan("");
    if (!up_at(second - 1.0, up_before)) return std::nan("");
    return up_before ? second - 1.0 : second;
}

namespace {

ModelStatus search_window(const SkyTrack& track, const PassWindow& window,
                          std::vector<Pass>& passes) {
    PassGenerator::Scan scan(track, window);
    for (Pass p; scan.next(p);) passes.push_back(std::move(p));
    return scan.status();
}

}  // namespace

PassGenerator::PassGenerator(const SkyTrack& track, const PassWindow& window)
    : scan_(std::make_unique<Scan>(track, window)) {}
PassGenerator::~PassGenerator() = default;
PassGenerator::PassGenerator(PassGenerator&&) noexcept = default;
PassGenerator& PassGenerator::operator=(PassGenerator&&) noexcept = default;

bool PassGenerator::next(Pass& pass) {
    if (!scan_->next(pass)) return false;
    pass.own_rise_utc_s =
        pass.rise_at_start
            ? rise_before(scan_->track(), scan_->window().from_utc_s, scan_->window().horizon_deg)
            : pass.rise.utc_s;
    return true;
}

double PassGenerator::next_rise() { return scan_->next_rise(); }

ModelStatus PassGenerator::status() const { return scan_->status(); }

}  // namespace vistrak
