#include "schedule/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "clock/date_text.h"

namespace vistrak::schedule {

namespace {

// The positions of an azimuth within the rotator's range: the azimuth and
// its turns of 360 degrees that lie in it; none there, the nearer stop.
std::vector<double> positions_in_range(double azimuth_deg, const Rules& rules) {
    double a = std::fmod(azimuth_deg, 360.0);
    if (a < 0.0) a += 360.0;
    if (!std::isfinite(a)) a = 0.0;
    std::vector<double> found;
    const double lo = rules.azimuth_min_deg, hi = rules.azimuth_max_deg;
    for (double p = a + 360.0 * std::floor((lo - a) / 360.0); p <= hi; p += 360.0)
        if (p >= lo) found.push_back(p);
    if (found.empty()) found.push_back(std::clamp(a, lo, std::max(lo, hi)));
    return found;
}

double elevation_in_reach(double elevation_deg) {
    if (!(elevation_deg > 0.0)) return 0.0;
    return std::min(elevation_deg, 90.0);
}

// A worked part taken into the schedule, with where it starts and ends.
struct Taken {
    int index = 0;
    double from_utc_s = 0.0, to_utc_s = 0.0;
    Pointing first, last;
};

// The pass of a candidate as grid points: its rise, the whole seconds
// between, its set.
struct Grid {
    double rise, set;
    // The first point at or after x; +inf past the set.
    double at_or_after(double x) const {
        if (x <= rise) return rise;
        const double c = std::ceil(x);
        if (c < set) return c;
        return x <= set ? set : std::numeric_limits<double>::infinity();
    }
    // The last point at or before x; -inf before the rise.
    double at_or_before(double x) const {
        if (x >= set) return set;
        const double f = std::floor(x);
        if (f > rise) return f;
        return x >= rise ? rise : -std::numeric_limits<double>::infinity();
    }
};

}  // namespace

double turn_seconds(const Pointing& from, const Pointing& to, const Rules& rules) {
    const std::vector<double> starts = positions_in_range(from.azimuth_deg, rules);
    const std::vector<double> ends = positions_in_range(to.azimuth_deg, rules);
    double azimuth_travel = 0.0;
    for (double s : starts) {
        double nearest = std::numeric_limits<double>::infinity();
        for (double e : ends) nearest = std::min(nearest, std::fabs(e - s));
        azimuth_travel = std::max(azimuth_travel, nearest);
    }
    const double elevation_travel =
        std::fabs(elevation_in_reach(from.elevation_deg) - elevation_in_reach(to.elevation_deg));
    return std::max(azimuth_travel, elevation_travel) / rules.rotator_speed_deg_s;
}

double gap_seconds(const Pointing& from, const Pointing& to, const Rules& rules) {
    return std::max(rules.lead_s, turn_seconds(from, to, rules));
}

std::string overlap_reason(const Candidate& other, const Decision& other_decision,
                           bool equal_priority) {
    const std::string from = minute_text(shown_time(other_decision.work_from_utc_s, 0.0));
    const std::string to = minute_text(shown_time(other_decision.work_to_utc_s, 0.0));
    char tail[64];
    if (equal_priority)
        std::snprintf(tail, sizeof tail, ", higher at %.1f degrees", other.max_elevation_deg);
    else
        std::snprintf(tail, sizeof tail, ", priority %d", other.priority);
    return "overlaps " + other.satellite + " " + from + "-" + to + tail;
}

std::vector<Decision> make_schedule(const std::vector<Candidate>& passes, const Rules& rules) {
    std::vector<Decision> decisions(passes.size());
    std::vector<int> order(passes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&passes](int x, int y) {
        const Candidate& a = passes[static_cast<std::size_t>(x)];
        const Candidate& b = passes[static_cast<std::size_t>(y)];
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.max_elevation_deg != b.max_elevation_deg)
            return a.max_elevation_deg > b.max_elevation_deg;
        return a.rise_utc_s < b.rise_utc_s;
    });

    std::vector<Taken> by_time;    // the worked parts so far, in time order
    std::vector<Taken> by_taking;  // the same, in the order they were taken
    for (const int i : order) {
        const Candidate& c = passes[static_cast<std::size_t>(i)];
        Decision& d = decisions[static_cast<std::size_t>(i)];
        const Grid grid{c.rise_utc_s, std::max(c.rise_utc_s, c.set_utc_s)};
        const auto after_ok = [&](double a, std::size_t k) {  // clear of by_time[0..k)
            const Pointing here = c.look(a);
            for (std::size_t j = 0; j < k; ++j)
                if (!(by_time[j].to_utc_s + gap_seconds(by_time[j].last, here, rules) <= a))
                    return false;
            return true;
        };
        const auto before_ok = [&](double b, std::size_t k) {  // clear of by_time[k..]
            const Pointing here = c.look(b);
            for (std::size_t j = k; j < by_time.size(); ++j)
                if (!(b + gap_seconds(here, by_time[j].first, rules) <= by_time[j].from_utc_s))
                    return false;
            return true;
        };

        // Between two worked parts the start of a part answers only to
        // those before it and its end only to those after: the longest
        // part there runs from its earliest clear start to its latest
        // clear end.
        bool found = false;
        double best_from = 0.0, best_to = 0.0;
        const double inf = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k <= by_time.size(); ++k) {
            const double lo = std::max(grid.rise, k > 0 ? by_time[k - 1].to_utc_s : -inf);
            const double hi = std::min(grid.set, k < by_time.size() ? by_time[k].from_utc_s : inf);
            if (lo > hi) continue;
            double a = grid.at_or_after(lo);
            while (a <= hi && !after_ok(a, k)) a = grid.at_or_after(std::floor(a) + 1.0);
            if (!(a <= hi)) continue;
            double b = grid.at_or_before(hi);
            while (b >= a && !before_ok(b, k)) b = grid.at_or_before(std::ceil(b) - 1.0);
            if (!(b >= a)) continue;
            if (!found || b - a > best_to - best_from) {
                found = true;
                best_from = a;
                best_to = b;
            }
        }

        d.whole = found && best_from == grid.rise && best_to == grid.set;
        if (!d.whole) {
            // The first-taken pass that the whole pass leaves no room for.
            const Pointing at_rise = c.look(grid.rise), at_set = c.look(grid.set);
            for (const Taken& w : by_taking) {
                const bool before = grid.set + gap_seconds(at_set, w.first, rules) <= w.from_utc_s;
                const bool after = w.to_utc_s + gap_seconds(w.last, at_rise, rules) <= grid.rise;
                if (before || after) continue;
                const Candidate& other = passes[static_cast<std::size_t>(w.index)];
                d.gave_way_to = w.index;
                d.reason = overlap_reason(other, decisions[static_cast<std::size_t>(w.index)],
                                          other.priority == c.priority);
                break;
            }
        }
        if (!found || (!d.whole && best_to - best_from < rules.min_pass_s)) {
            d.skipped = true;
            if (found) {
                char tail[96];
                std::snprintf(tail, sizeof tail, "; %.0f s left clear, under %.0f s",
                              best_to - best_from, rules.min_pass_s);
                d.reason += tail;
            }
            continue;
        }
        d.work_from_utc_s = best_from;
        d.work_to_utc_s = best_to;
        const Taken taken{i, best_from, best_to, c.look(best_from), c.look(best_to)};
        by_taking.push_back(taken);
        by_time.insert(std::upper_bound(by_time.begin(), by_time.end(), taken,
                                        [](const Taken& x, const Taken& y) {
                                            return x.from_utc_s < y.from_utc_s;
                                        }),
                       taken);
    }
    return decisions;
}

}  // namespace vistrak::schedule
