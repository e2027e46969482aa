/*
 * Chooses how a whole pass fits between the rotator's stops, then turns single looks into aims on
 * that choice. plan_rotator_path makes the sampled azimuths continuous, looks for whole turns that
 * bring them inside the limits, and stores one aim per sample with the sample times. aim_for later
 * reads those aims to keep each live look on the turn that was planned. Azimuths in aims are
 * therefore rotator positions, which may lie below 0 or above 360, while the looks are sky
 * directions. The limits are parsed here as well, and the path carries its own copy of them.
 */
#include "follow/rotator_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "passes/pass_search.h"  // utc_fields_of

namespace vistrak::follow {

namespace {

constexpr double circle = 360.0;
// Room for rounding where a pass just touches a limit.
constexpr double slack_deg = 1e-6;

// An azimuth difference brought to (-180, 180].
double half_turn(double difference) {
    // fmod keeps the sign of its input, so both ends need a correction: 350 becomes -10, and -350
    // becomes 10.
    double d = std::fmod(difference, circle);
    if (d > 180.0) d -= circle;
    if (d <= -180.0) d += circle;
    return d;
}

double wrap_into(double azimuth, double low) {
    // The remainder is negative for an azimuth below low and is lifted by a circle, so the result
    // starts at low: 350 with low -180 gives 530, then 170, then -10.
    double d = std::fmod(azimuth - low, circle);
    if (d < 0.0) d += circle;
    return low + d;
}

// The azimuths of the track, shifted by shift_deg and made continuous: each
// follows the one before by the shorter way round.
std::vector<double> continuous_azimuths(const std::vector<TrackSample>& pass, double shift_deg) {
    // Only the first value is wrapped into 0 to 360; later ones may leave that range. Samples at
    // 350 and 10 give 350 and 370, so a crossing of north is no jump.
    std::vector<double> u;
    u.reserve(pass.size());
    for (const TrackSample& s : pass) {
        double az = s.azimuth_deg + shift_deg;
        if (u.empty())
            u.push_back(wrap_into(az, 0.0));
        else
            u.push_back(u.back() + half_turn(az - u.back()));
    }
    return u;
}

// The whole turns k for which u + 360 k lies within [low, high].
struct Turns {
    long first = 0, last = -1;
    bool any() const { return first <= last; }
};
// The lowest azimuth bounds k from below and the highest from above. For 350 to 370 in 0..360,
// first is 0 and last is -1, so nothing fits; in 0..450 both are 0. u must not be empty, since
// both iterators are dereferenced.
Turns fitting_turns(const std::vector<double>& u, double low, double high) {
    auto [lo_it, hi_it] = std::minmax_element(u.begin(), u.end());
    Turns t;
    t.first = std::lround(std::ceil((low - *lo_it - slack_deg) / circle));
    t.last = std::lround(std::floor((high - *hi_it + slack_deg) / circle));
    return t;
}

// Of the turns that fit, the one that starts nearest the rotator, or
// without a known position the one that starts within the first circle of
// the range, else the lowest.
long pick_turn(const Turns& turns, double start, const RotatorLimits& limits,
               std::optional<double> current_az) {
    // The caller must have checked any(), because the first turn is returned even when the range
    // of turns is empty. The strict comparison below keeps the lower turn on a tie.
    long best = turns.first;
    if (current_az) {
        for (long k = turns.first; k <= turns.last; ++k)
            if (std::fabs(start + circle * double(k) - *current_az) <
                std::fabs(start + circle * double(best) - *current_az))
                best = k;
        return best;
    }
    // Starting low leaves the overlap free. The fallback serves a pass that starts at 10 and runs
    // down to -20 in 0..450: only k = 1 fits, and its start at 370 is beyond the first circle.
    for (long k = turns.first; k <= turns.last; ++k) {
        double s = start + circle * double(k);
        if (s >= limits.az_min_deg - slack_deg && s < limits.az_min_deg + circle) return k;
    }
    return best;
}

double clamp_elevation(double el, const RotatorLimits& limits) {
    return std::clamp(el, 0.0, limits.el_max_deg);
}

std::string degrees_text(double value) {
    char text[32];
    // A value such as -0.4 rounds to negative zero, which would print as "-0"; the comparison
    // below replaces it with plain zero.
    double r = std::round(value);
    std::snprintf(text, sizeof text, "%.0f", r == 0.0 ? 0.0 : r);
    return text;
}

std::string stop_text(const RotatorLimits& limits) {
    // The stop is named by its sky direction, so a lower limit of -180 reads as 180 (south).
    double direction = wrap_into(limits.az_min_deg, 0.0);
    std::string text = "the stop at " + degrees_text(direction);
    std::string_view word = cardinal_word(direction);
    if (!word.empty()) text += " (" + std::string(word) + ")";
    return text;
}

std::string clock_text(double utc_s) {
    DateTime f = utc_fields_of(utc_s);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d UTC", f.hour, f.minute, f.second);
    return text;
}

// Reads one number of the limits: the whole piece must be a finite number.
bool read_piece(std::string_view piece, double& value) {
    std::string text(piece);
    // strtod skips leading blanks, so a space in front has to be refused here.
    if (text.empty() || text.front() == ' ') return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Trailing characters leave end short of the text, and "inf" or "nan", which strtod accepts,
    // fail the finite test.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

std::string_view cardinal_word(double azimuth_deg) {
    double a = wrap_into(azimuth_deg, 0.0);
    if (std::fabs(a) < slack_deg || std::fabs(a - circle) < slack_deg) return "north";
    if (std::fabs(a - 90.0) < slack_deg) return "east";
    if (std::fabs(a - 180.0) < slack_deg) return "south";
    if (std::fabs(a - 270.0) < slack_deg) return "west";
    return {};
}

bool parse_rotator_limits(std::string_view text, RotatorLimits& limits, std::string& problem) {
    std::size_t first = text.find(',');
    std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos || text.find(',', second + 1) != std::string_view::npos) {
        problem =
            std::string("'").append(text).append("' is not AZMIN,AZMAX,ELMAX (three numbers)");
        return false;
    }
    // Read into a local first, so the caller's limits stay unchanged on every failure.
    RotatorLimits read;
    if (!read_piece(text.substr(0, first), read.az_min_deg) ||
        !read_piece(text.substr(first + 1, second - first - 1), read.az_max_deg) ||
        !read_piece(text.substr(second + 1), read.el_max_deg)) {
        problem =
            std::string("'").append(text).append("' is not AZMIN,AZMAX,ELMAX (three numbers)");
        return false;
    }
    if (read.az_min_deg < -360.0 || read.az_max_deg > 720.0) {
        problem = "the azimuth range must lie within -360 to 720 degrees";
        return false;
    }
    // At least a full circle lets every sky direction be reached; the planning relies on that when
    // it wraps an azimuth up from the lower stop.
    double width = read.az_max_deg - read.az_min_deg;
    if (width < circle || width > 2.0 * circle) {
        problem = "the azimuth range must span 360 to 720 degrees (AZMAX - AZMIN)";
        return false;
    }
    if (read.el_max_deg < 90.0 || read.el_max_deg > 180.0) {
        problem = "the highest elevation must be from 90 to 180 degrees";
        return false;
    }
    limits = read;
    return true;
}

// Tries plain, overlap, flip and turn round in that order and returns the first that fits, so a
// flip is considered only when no unflipped turn holds the whole pass. An empty pass gives a path
// with limits but no aims.
RotatorPath plan_rotator_path(const std::vector<TrackSample>& pass, const RotatorLimits& limits,
                              std::optional<double> current_az) {
    RotatorPath path;
    path.limits = limits;
    if (pass.empty()) return path;
    for (const TrackSample& s : pass) path.sample_utc_s.push_back(s.utc_s);

    // The clamp takes off what the slack in fitting_turns let through, so the stored aims never
    // pass a stop.
    auto fill = [&](const std::vector<double>& u, long k, bool flipped) {
        path.flipped = flipped;
        path.aims.clear();
        for (std::size_t i = 0; i < pass.size(); ++i) {
            double el = flipped ? 180.0 - pass[i].elevation_deg : pass[i].elevation_deg;
            path.aims.push_back(
                {std::clamp(u[i] + circle * double(k), limits.az_min_deg, limits.az_max_deg),
                 clamp_elevation(el, limits)});
        }
    };
    // Reads the aims just stored, so fill has to run before it.
    auto from_to = [&] {
        return "from azimuth " + degrees_text(path.aims.front().azimuth_deg) + " to " +
               degrees_text(path.aims.back().azimuth_deg);
    };

    // Plainly: the pass within one circle of the range from its lower stop.
    std::vector<double> u = continuous_azimuths(pass, 0.0);
    double first_circle_top = std::min(limits.az_max_deg, limits.az_min_deg + circle);
    // The first circle only decides whether the pass is plain; the turn is then picked from the
    // whole range. A pass from 10 to 50 in 0..450 with the rotator at 400 is followed from 370 to
    // 410.
    if (fitting_turns(u, limits.az_min_deg, first_circle_top).any()) {
        Turns all = fitting_turns(u, limits.az_min_deg, limits.az_max_deg);
        fill(u, pick_turn(all, u.front(), limits, current_az), false);
        path.kind = PathKind::plain;
        path.text = "rotator: follows the pass " + from_to();
        return path;
    }
    const std::string crossing = "rotator: the pass crosses " + stop_text(limits);

    // Through the overlap beyond a circle.
    Turns overlap = fitting_turns(u, limits.az_min_deg, limits.az_max_deg);
    if (overlap.any()) {
        fill(u, pick_turn(overlap, u.front(), limits, current_az), false);
        path.kind = PathKind::overlap;
        path.text = crossing + "; followed through the overlap " + from_to();
        return path;
    }

    // Flipped: the other side of the sky, elevation over 90.
    double lowest = pass.front().elevation_deg;
    for (const TrackSample& s : pass) lowest = std::min(lowest, s.elevation_deg);
    std::vector<double> f = continuous_azimuths(pass, 180.0);
    Turns flip = fitting_turns(f, limits.az_min_deg, limits.az_max_deg);
    // The lowest sample gives the highest flipped elevation: a pass that starts at 0 needs a limit
    // of 180, one that never goes below 10 needs 170.
    if (flip.any() && 180.0 - std::max(lowest, 0.0) <= limits.el_max_deg + slack_deg) {
        fill(f, pick_turn(flip, f.front(), limits, current_az), true);
        path.kind = PathKind::flip;
        path.text = crossing + "; followed flipped (elevation over 90) " + from_to();
        return path;
    }

    // Nothing helps: the antenna follows within the range and turns round
    // once where the pass crosses the stop.
    path.kind = PathKind::turn_round;
    path.aims.clear();
    double top = std::min(limits.az_max_deg, limits.az_min_deg + circle);
    bool crossed = false;
    for (std::size_t i = 0; i < pass.size(); ++i) {
        double az = std::min(wrap_into(pass[i].azimuth_deg, limits.az_min_deg), top);
        path.aims.push_back({az, clamp_elevation(pass[i].elevation_deg, limits)});
        if (i == 0 || crossed) continue;
        // Where the continuous azimuth passes a stop, between two samples.
        double before = std::floor((u[i - 1] - limits.az_min_deg) / circle);
        double after = std::floor((u[i] - limits.az_min_deg) / circle);
        if (before != after) {
            // The larger circle count names the stop for either direction. From 350 to 370 with a
            // lower stop at 0, the counts are 0 and 1, the stop is 360 and w is 0.5; from 10 to
            // -10 they are 0 and -1, and the stop is 0.
            double stop = limits.az_min_deg + circle * std::max(before, after);
            double w = (stop - u[i - 1]) / (u[i] - u[i - 1]);
            path.stop_crossed_utc_s = pass[i - 1].utc_s + w * (pass[i].utc_s - pass[i - 1].utc_s);
            crossed = true;
        }
    }
    char range[64];
    std::snprintf(range, sizeof range, "%s..%s", degrees_text(limits.az_min_deg).c_str(),
                  degrees_text(limits.az_max_deg).c_str());
    path.text = crossing + " and the range " + range +
                " has no room past it: the antenna turns round at " +
                clock_text(path.stop_crossed_utc_s);
    return path;
}

RotatorAim aim_for(const RotatorPath& path, const TrackSample& look) {
    const RotatorLimits& limits = path.limits;
    double el = path.flipped ? 180.0 - look.elevation_deg : look.elevation_deg;
    RotatorAim aim{0.0, clamp_elevation(el, limits)};
    double top = std::min(limits.az_max_deg, limits.az_min_deg + circle);
    // Without a planned turn to keep to, the look is simply wrapped up from the lower stop.
    if (path.aims.empty() || path.kind == PathKind::turn_round) {
        aim.azimuth_deg = std::min(wrap_into(look.azimuth_deg, limits.az_min_deg), top);
        return aim;
    }
    // The planned azimuth at this time, between the samples around it.
    const std::vector<double>& t = path.sample_utc_s;
    double planned = path.aims.front().azimuth_deg;
    if (look.utc_s >= t.back()) {
        planned = path.aims.back().azimuth_deg;
    } else if (look.utc_s > t.front()) {
        // The checks above put the time strictly between the first and last sample, so i is at
        // least 1 and within the vector, provided the sample times ascend.
        std::size_t i = std::size_t(std::upper_bound(t.begin(), t.end(), look.utc_s) - t.begin());
        double span = t[i] - t[i - 1];
        double w = span > 0.0 ? (look.utc_s - t[i - 1]) / span : 0.0;
        planned = path.aims[i - 1].azimuth_deg +
                  w * (path.aims[i].azimuth_deg - path.aims[i - 1].azimuth_deg);
    }
    double base = look.azimuth_deg + (path.flipped ? 180.0 : 0.0);
    // The plan supplies only the turn, the look the exact direction: a look at 5 with 364 planned
    // is moved up one circle to 365.
    double az = base + circle * std::round((planned - base) / circle);
    aim.azimuth_deg = std::clamp(az, limits.az_min_deg, limits.az_max_deg);
    return aim;
}

bool inside_limits(const RotatorLimits& limits, const RotatorAim& aim) {
    // Both ends count as inside, and no rounding slack is given.
    return aim.azimuth_deg >= limits.az_min_deg && aim.azimuth_deg <= limits.az_max_deg &&
           aim.elevation_deg >= 0.0 && aim.elevation_deg <= limits.el_max_deg;
}

// The lower azimuth limit must not exceed the upper one, as std::clamp is undefined then.
RotatorAim held_inside(const RotatorLimits& limits, const RotatorAim& aim) {
    return {std::clamp(aim.azimuth_deg, limits.az_min_deg, limits.az_max_deg),
            std::clamp(aim.elevation_deg, 0.0, limits.el_max_deg)};
}

}  // namespace vistrak::follow
