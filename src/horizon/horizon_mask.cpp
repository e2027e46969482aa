/*
 * Turns text of azimuth and elevation pairs into a closed horizon line and answers what its height
 * is at an angle or over an arc. The reader checks line by line and stops at the first bad one;
 * only once the whole text has parsed does it merge repeated azimuths and hand the points to the
 * HorizonMask constructor. The constructor sorts them and builds a table of ranges over runs of 1,
 * 2, 4 up to 256 degrees, so that range_over needs two lookups whatever the arc's width. That
 * table is filled through elevation_at, which therefore relies on the sorted points alone.
 */
#include "horizon/horizon_mask.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "records/small_file.h"

namespace vistrak {

namespace {

// The angle brought into 0 to below 360; a value that is not finite
// reads as north.
double turned(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    double a = std::fmod(degrees, 360.0);
    // fmod keeps the sign, so -10 becomes 350. A tiny negative such as -1e-20 rounds to exactly
    // 360 here, which the next line brings to 0: callers use the result as a table index below
    // 360.
    if (a < 0.0) a += 360.0;
    return a >= 360.0 ? 0.0 : a;
}

// A decimal number of the usual forms (sign, digits, point, exponent) and
// nothing else: no nan, no infinity, no hexadecimal.
bool decimal_number(const std::string& word, double& value) {
    // strtod alone would take "inf", "nan" and "0x10"; the permitted characters keep them out.
    if (word.empty() || word.find_first_not_of("+-.0123456789eE") != std::string::npos)
        return false;
    if (word.find_first_of("0123456789") == std::string::npos) return false;
    char* end = nullptr;
    // strtod sets errno on overflow or underflow but never clears it, so an older ERANGE would
    // refuse a good number.
    errno = 0;
    const double v = std::strtod(word.c_str(), &end);
    // Parsing must reach the word's end: "1.2.3" stops after 1.2 and is refused.
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the line's end leave i equal to start, and no empty word is added.
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// Control characters become "?" and long words are cut at 40 bytes, so that the problem stays one
// short line.
std::string quoted(const std::string& word) {
    std::string shown;
    for (char c : word.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        shown += u < 0x20 || u == 0x7F ? '?' : c;
    }
    return "\"" + shown + (word.size() > 40 ? "...\"" : "\"");
}

std::string number_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// ok stays false and the mask empty; "|" comments gathered before the bad line are not passed on.
MaskReading refused(long line, std::string problem) {
    MaskReading r;
    r.line = line;
    r.problem = std::move(problem);
    return r;
}

}  // namespace

HorizonMask::HorizonMask(std::vector<MaskPoint> points) : points_(std::move(points)) {
    // elevation_at searches by bisection, so the order must stand before the table is filled
    // below.
    std::sort(points_.begin(), points_.end(),
              [](const MaskPoint& a, const MaskPoint& b) { return a.azimuth_deg < b.azimuth_deg; });
    if (points_.empty()) return;
    lowest_ = highest_ = points_.front().elevation_deg;
    for (const MaskPoint& p : points_) {
        lowest_ = std::min(lowest_, p.elevation_deg);
        highest_ = std::max(highest_, p.elevation_deg);
    }
    // Between two points the mask is a straight line, so over a degree it
    // lies between its values at the degree's ends and at the points inside.
    runs_.assign(360, MaskRange{});
    for (int d = 0; d < 360; ++d) {
        const double a = elevation_at(d), b = elevation_at(d + 1);
        runs_[d] = {std::min(a, b), std::max(a, b), 0.0};
    }
    // A peak inside a degree shows at neither end: with a point at 90.5, the values at 90 and 91
    // can both lie lower.
    for (const MaskPoint& p : points_) {
        MaskRange& r = runs_[std::clamp(static_cast<int>(p.azimuth_deg), 0, 359)];
        r.lowest_deg = std::min(r.lowest_deg, p.elevation_deg);
        r.highest_deg = std::max(r.highest_deg, p.elevation_deg);
    }
    // Each straight piece's slope, in every degree it crosses (the last
    // piece across north).
    for (std::size_t k = 0; k < points_.size() && points_.size() > 1; ++k) {
        const MaskPoint& lo = points_[k];
        const MaskPoint& hi = points_[(k + 1) % points_.size()];
        double span = hi.azimuth_deg - lo.azimuth_deg;
        // The last piece runs from the highest azimuth to the lowest: 350 to 10 gives -340, then
        // 20 degrees.
        if (span <= 0.0) span += 360.0;
        const double slope = std::fabs(hi.elevation_deg - lo.elevation_deg) / span;
        steepest_ = std::max(steepest_, slope);
        const int first = std::clamp(static_cast<int>(lo.azimuth_deg), 0, 359);
        // The end is left unwrapped to count degrees: from 350.5 over 20 it is 370 - 350 = 20, so
        // the loop marks 350 to 359 and 0 to 10. The cap of 359 keeps a nearly full turn from
        // visiting a degree twice.
        const int degrees = static_cast<int>(std::floor(lo.azimuth_deg + span)) - first;
        for (int d = 0; d <= std::min(degrees, 359); ++d) {
            MaskRange& r = runs_[(first + d) % 360];
            r.steepest = std::max(r.steepest, slope);
        }
    }
    // Each level joins two neighbouring runs of the level before: at width 1, entry 359 covers
    // degrees 359 and 0. The last pass, at width 128, makes the runs of 256.
    for (int width = 1; 2 * width <= 256; width *= 2) {
        const std::size_t below = runs_.size() - 360;
        for (int d = 0; d < 360; ++d) {
            const MaskRange& x = runs_[below + d];
            const MaskRange& y = runs_[below + (d + width) % 360];
            // The new range is complete before push_back may move the storage that x and y refer
            // to.
            runs_.push_back({std::min(x.lowest_deg, y.lowest_deg),
                             std::max(x.highest_deg, y.highest_deg),
                             std::max(x.steepest, y.steepest)});
        }
    }
}

MaskRange HorizonMask::range_over(double from_deg, double width_deg) const {
    if (points_.empty()) return {};
    // The negated comparisons also catch a NaN width, which would pass a plain "width_deg >=
    // 360.0" test.
    if (!(width_deg < 360.0) || !std::isfinite(from_deg) || !(width_deg >= 0.0))
        return {lowest_, highest_, steepest_};
    const double start = std::floor(turned(from_deg));
    // Not wrapped at 360, so that the difference counts degrees across north: from 359.5 over 1
    // gives 360 - 359 + 1 = 2.
    const double end = std::floor(turned(from_deg) + width_deg);
    const int first = static_cast<int>(start);
    const int count = static_cast<int>(end - start) + 1;  // whole degrees touched
    if (count >= 360) return {lowest_, highest_, steepest_};
    // Two runs of the longest length within count, from each end.
    int level = 0;
    while ((2 << level) <= count) ++level;
    // For 5 degrees the width is 4, and the runs start at first and first + 1. Their overlap does
    // no harm to a minimum or maximum.
    const int width = 1 << level;
    const MaskRange& x = runs_[360 * level + first];
    const MaskRange& y = runs_[360 * level + (first + count - width) % 360];
    return {std::min(x.lowest_deg, y.lowest_deg), std::max(x.highest_deg, y.highest_deg),
            std::max(x.steepest, y.steepest)};
}

double HorizonMask::elevation_at(double azimuth_deg) const {
    if (points_.empty()) return 0.0;
    if (points_.size() == 1) return points_.front().elevation_deg;
    const double a = turned(azimuth_deg);
    // The first point past a, and the one before it round the circle.
    const auto after =
        std::upper_bound(points_.begin(), points_.end(), a,
                         [](double v, const MaskPoint& p) { return v < p.azimuth_deg; });
    // Past the last point or before the first, the neighbours are the last and first points. With
    // 350 at 10 degrees high and 10 at 20, azimuth 355 gives span 20, into 5 and so 12.5; azimuth
    // 5 gives into 15 and so 17.5.
    const MaskPoint& hi = after == points_.end() ? points_.front() : *after;
    const MaskPoint& lo = after == points_.begin() ? points_.back() : *(after - 1);
    double span = hi.azimuth_deg - lo.azimuth_deg;
    double into = a - lo.azimuth_deg;
    if (span <= 0.0) span += 360.0;  // across north
    if (into < 0.0) into += 360.0;
    const double f = into / span;
    return lo.elevation_deg + f * (hi.elevation_deg - lo.elevation_deg);
}

MaskReading read_horizon_mask(std::string_view text) {
    MaskReading reading;
    std::vector<MaskPoint> points;
    std::vector<long> point_lines;
    long number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Comments and blank lines count too, so the number matches what an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Tested before the comment signs, so a NUL refuses the file even inside a comment.
        if (line.find('\0') != std::string_view::npos)
            return refused(number, "holds a NUL byte: not a text line");
        // Only the first column marks a comment; after a leading blank, ";" is read as a word and
        // refused.
        if (!line.empty() && line.front() == ';') continue;
        if (!line.empty() && line.front() == '|') {
            reading.shown.emplace_back(line.substr(1));
            continue;
        }
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        if (words.size() < 2)
            return refused(number, "has " + quoted(words[0]) +
                                       " alone: a line holds an azimuth and an elevation, "
                                       "such as 135 12.5");
        if (words.size() > 2)
            return refused(number, "has " + quoted(words[2]) +
                                       " after the azimuth and the elevation; comments take "
                                       "lines of their own, starting with ;");
        double azimuth = 0.0, elevation = 0.0;
        if (!decimal_number(words[0], azimuth))
            return refused(number, "has " + quoted(words[0]) +
                                       " for an azimuth, which is not a decimal number of degrees");
        if (!decimal_number(words[1], elevation))
            return refused(number, "has " + quoted(words[1]) +
                                       " for an elevation, which is not a decimal number of "
                                       "degrees");
        if (azimuth < 0.0 || azimuth > 360.0)
            return refused(
                number, "has the azimuth " + number_text(azimuth) + ", outside 0 to 360 degrees");
        if (elevation < -90.0 || elevation > 90.0)
            return refused(number, "has the elevation " + number_text(elevation) +
                                       ", outside -90 to 90 degrees");
        // Done after the range check, so that 360 is accepted yet stored as 0, below 360 as the
        // mask requires.
        if (azimuth == 360.0) azimuth = 0.0;
        // Repeated points count towards the limit, since they are dropped only later.
        if (points.size() >= max_mask_points)
            return refused(number, "is past the " + std::to_string(max_mask_points) +
                                       " points that a mask holds at most");
        points.push_back({azimuth, elevation});
        point_lines.push_back(number);
    }
    // One azimuth, one elevation: the same point again (0 and 360 alike) is
    // dropped, a second elevation refused at the later of its lines.
    std::vector<std::size_t> order(points.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorting indices keeps each point tied to its line, and stability keeps equal azimuths in
    // file order, so the first of a group is its earliest line.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return points[a].azimuth_deg < points[b].azimuth_deg;
    });
    std::vector<MaskPoint> distinct;
    long clash = 0, clash_with = 0;
    double clash_azimuth = 0.0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const MaskPoint& p = points[order[k]];
        std::size_t first = k;
        while (first > 0 && points[order[first - 1]].azimuth_deg == p.azimuth_deg) --first;
        if (first == k) {
            distinct.push_back(p);
            continue;
        }
        const MaskPoint& q = points[order[first]];
        if (q.elevation_deg != p.elevation_deg) {
            const long later = point_lines[order[k]];
            if (clash == 0 || later < clash) {
                clash = later;
                clash_with = point_lines[order[first]];
                clash_azimuth = p.azimuth_deg;
            }
        }
    }
    if (clash != 0)
        return refused(clash, "gives the azimuth " + number_text(clash_azimuth) +
                                  " a second elevation (line " + std::to_string(clash_with) +
                                  " has it); a vertical edge is two azimuths a little apart, "
                                  "such as 90 and 90.1");
    points = std::move(distinct);
    // Counted after the merging: "0 5" and "360 5" make one point and are refused.
    if (points.size() < 2)
        return refused(0, std::string("has ") + (points.empty() ? "no point" : "one point") +
                              ": a mask needs at least two azimuth and elevation pairs");
    reading.ok = true;
    reading.mask = HorizonMask(std::move(points));
    return reading;
}

MaskReading read_horizon_mask_file(const std::string& path) {
    const SmallFile file = read_small_file(path, max_mask_file_bytes);
    if (file.outcome == SmallFile::cannot_open)
        return refused(0, std::string("cannot be opened: ") + std::strerror(file.error));
    if (file.outcome == SmallFile::too_large)
        return refused(0, "is larger than " + std::to_string(max_mask_file_bytes / 1024) +
                              " KiB, more than a horizon mask needs");
    if (file.outcome == SmallFile::cannot_read)
        return refused(0, std::string("cannot be read: ") + std::strerror(file.error));
    return read_horizon_mask(file.text);
}

}  // namespace vistrak
