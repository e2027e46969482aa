// The polar sky chart of one pass: the sky as seen from the station with
// the zenith at the centre, the horizon at the edge, north up and east to
// the right, as on a compass card held overhead.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/pictures.h"
#include "pictures/svg_writer.h"
#include "records/compass.h"

namespace vistrak {

namespace {

// Turns one pass record into the text of an SVG document by mapping azimuth and elevation to
// pixels and writing shapes in painting order: grid, mask, track, ticks, marks, labels, legend.
// The samples and their screen points travel as two parallel vectors of equal length, and the
// helpers index one by a position found in the other. A single Placed object is shared by the
// label code, so the order of claims decides which label keeps its spot: grid labels first, then
// culmination, rise and set, then the minute labels. Moments stay in UTC seconds until a text is
// made, where the offset of the pass's time scale is added.
constexpr double radians_per_degree = full_deg_to_rad;
// The limit holds for each polyline separately, so an eclipsed stretch drawn over the main line
// has an allowance of its own.
constexpr std::size_t max_track_points = 1500;  // keeps a long pass well under the size cap
constexpr int max_ticks = 90;
// Elevations below this are drawn as if at it, which bounds the distance from the centre: 300 *
// (90 + 30) / 90 = 400 px, or 100 px outside the horizon circle.
constexpr double lowest_drawn_elevation = -30.0;

// A screen position or direction in pixels, with y growing downward as SVG has it.
struct Xy {
    double x = 0.0, y = 0.0;
};

// Elevation gives the distance from the centre and azimuth the direction, with the cosine
// subtracted because screen y grows downward. Azimuth 90 at elevation 45 gives r = 300 * 45 / 90 =
// 150 and the point (530, 440), straight right of the centre. The clamp keeps r between 0 and 400.
Xy sky_xy(double azimuth, double elevation) {
    const double el = std::clamp(elevation, lowest_drawn_elevation, 90.0);
    const double r = sky_radius_px * (90.0 - el) / 90.0;
    const double a = azimuth * radians_per_degree;
    return {sky_centre_x + r * std::sin(a), sky_centre_y - r * std::cos(a)};
}

// The screen point of the track at time t, linear between samples.
Xy track_at(const std::vector<ChartPoint>& track, const std::vector<Xy>& xy, double t) {
    // Times outside the samples take the nearest end point. These two returns also guarantee that
    // the search below finds a sample after t that is not the first, so both j and j - 1 are
    // valid. The track must not be empty.
    if (t <= track.front().utc_s) return xy.front();
    if (t >= track.back().utc_s) return xy.back();
    // Finds the first sample strictly later than t, so among samples of equal time the last one
    // becomes the start of the interval.
    const auto after = std::upper_bound(track.begin(), track.end(), t,
                                        [](double v, const ChartPoint& p) { return v < p.utc_s; });
    const std::size_t j = static_cast<std::size_t>(after - track.begin());
    const std::size_t i = j - 1;
    const double span = track[j].utc_s - track[i].utc_s;
    const double f = span > 0.0 ? (t - track[i].utc_s) / span : 0.0;
    // The interpolation runs in pixels and not in degrees, so a track crossing north from azimuth
    // 359 to 1 takes the short way and does not swing round the whole chart.
    return {xy[i].x + f * (xy[j].x - xy[i].x), xy[i].y + f * (xy[j].y - xy[i].y)};
}

// A unit normal of the track at t, turned away from the zenith.
Xy outward_normal(const std::vector<ChartPoint>& track, const std::vector<Xy>& xy, double t,
                  Xy at) {
    // The direction of the track is taken from a chord of six seconds about t. At the ends of the
    // track track_at holds one end of the chord still, which leaves a one-sided chord of three
    // seconds or more if the track is that long.
    const Xy a = track_at(track, xy, t - 3.0);
    const Xy b = track_at(track, xy, t + 3.0);
    double nx = -(b.y - a.y), ny = b.x - a.x;
    const double length = std::hypot(nx, ny);
    // With no movement on screen there is no chord to turn, so the direction from the centre to
    // the point serves instead. At the zenith itself that has no length either, and the normal is
    // simply to the right. Both tests keep the divisions away from zero.
    if (length < 1e-9) {
        nx = at.x - sky_centre_x, ny = at.y - sky_centre_y;
        const double r = std::hypot(nx, ny);
        return r < 1e-9 ? Xy{1.0, 0.0} : Xy{nx / r, ny / r};
    }
    nx /= length, ny /= length;
    // A negative dot product with the direction from the centre means that the normal points
    // inward, so it is reversed. The labels rely on this side: minute labels follow the normal and
    // the culmination's label goes against it.
    if (nx * (at.x - sky_centre_x) + ny * (at.y - sky_centre_y) < 0.0) nx = -nx, ny = -ny;
    return {nx, ny};
}

// The box a label takes, from its anchor point and its size: labels that
// would cover one already placed are left out (the legend has the times).
struct Box {
    // Pixels, with (x0, y0) the top left and (x1, y1) the bottom right corner; the overlap test
    // needs them in that order.
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

class Placed {
  public:
    // True, and the box kept, when it is clear of every box placed so far.
    bool take(const Box& b) {
        for (const Box& o : boxes_) {
            // Two boxes collide when they overlap on both axes, and the 2 px margin makes near
            // misses count as well.
            if (b.x0 < o.x1 + 2.0 && o.x0 < b.x1 + 2.0 && b.y0 < o.y1 + 2.0 && o.y0 < b.y1 + 2.0)
                return false;
        }
        boxes_.push_back(b);
        return true;
    }

    // Keeps the box whether or not it is clear: a label drawn all the same.
    void keep(const Box& b) { boxes_.push_back(b); }

  private:
    std::vector<Box> boxes_;
};

// A box grown by `margin` on every side: the room kept clear round a
// mark's label and dot, so that no minute label touches them.
Box grown(const Box& b, double margin) {
    return {b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin};
}

// The room that a mark's label keeps clear of the minute labels, px.
constexpr double mark_label_margin = 10.0;

// Digits and colons of DejaVu Sans are about 0.64 em wide, bold ones 0.7.
Box text_box(double x, double baseline, const char* anchor, std::size_t chars, double size_px,
             bool bold) {
    // The width is an estimate from the number of characters, not bytes, so a degree sign counts
    // as one. Five regular characters at 13 px take 5 * 13 * 0.64 = 41.6 px.
    const double width = static_cast<double>(chars) * size_px * (bold ? 0.7 : 0.64);
    // The first letter is enough to tell "start" from "end"; anything else is treated as "middle".
    const double left = anchor[0] == 's' ? x : anchor[0] == 'e' ? x - width : x - width / 2.0;
    // Text stands on its baseline, so the box reaches 0.75 of the size above it and 0.2 below.
    return {left, baseline - 0.75 * size_px, left + width, baseline + 0.2 * size_px};
}

// Makes the text extend away from the track: a label pushed right starts at its anchor point and
// one pushed left ends there. Within about 20 degrees of straight up or down it is centred.
const char* anchor_for(double nx) {
    if (nx > 0.35) return "start";
    if (nx < -0.35) return "end";
    return "middle";
}

// Minutes between ticks: one, or more on a pass too long for a tick a minute.
int tick_minutes(double duration_s) {
    static constexpr int steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720, 1440};
    for (int step : steps) {
        // The first step that divides the duration into at most max_ticks intervals wins, so the
        // steps must stay in rising order. A pass of 5400 s still gets a tick each minute, while
        // one of 5401 s gets one every 2 minutes.
        if (duration_s / (60.0 * step) <= max_ticks) return step;
    }
    return 2880;
}

std::string degrees_text(double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f\u00B0", decimals, value);
    return buffer;
}

std::string azimuth_text(double azimuth) {
    // Rounding comes before the fold, so 359.6 becomes 360 and then 0, never "360". Adding 360
    // first brings a slightly negative azimuth into range, since fmod keeps the sign of its
    // argument. The compass word is chosen from the unrounded azimuth.
    const double whole = std::fmod(std::round(azimuth) + 360.0, 360.0);
    return degrees_text(whole, 0) + " " + compass_word(azimuth);
}

void draw_grid(svg::Document& doc, double horizon) {
    // The filled disc has to come first, or it would cover the rings and hairlines. Its fill
    // colour is used again in draw_track to blank the line in the shadow.
    doc.circle(sky_centre_x, sky_centre_y, sky_radius_px,
               "fill=\"#f3f6fa\" stroke=\"#444444\" stroke-width=\"2\"");
    for (double el : {30.0, 60.0}) {
        const double r = sky_radius_px * (90.0 - el) / 90.0;
        doc.circle(sky_centre_x, sky_centre_y, r,
                   "fill=\"none\" stroke=\"#8a8a8a\" stroke-width=\"1.2\"");
        // The positions and sizes of the ring and azimuth labels are repeated in sky_chart_svg,
        // where their room is claimed. A change here needs the same change there.
        doc.text(sky_centre_x + 4.0, sky_centre_y - r - 4.0, "font-size=\"13\" fill=\"#555555\"",
                 degrees_text(el, 0));
    }
    const char* hair = "stroke=\"#c4c4c4\" stroke-width=\"1\"";
    doc.line(sky_centre_x - sky_radius_px, sky_centre_y, sky_centre_x + sky_radius_px, sky_centre_y,
             hair);
    doc.line(sky_centre_x, sky_centre_y - sky_radius_px, sky_centre_x, sky_centre_y + sky_radius_px,
             hair);
    // The zenith.
    doc.line(sky_centre_x - 7.0, sky_centre_y, sky_centre_x + 7.0, sky_centre_y,
             "stroke=\"#444444\" stroke-width=\"1.5\"");
    doc.line(sky_centre_x, sky_centre_y - 7.0, sky_centre_x, sky_centre_y + 7.0,
             "stroke=\"#444444\" stroke-width=\"1.5\"");
    for (int az = 0; az < 360; az += 10) {
        const double a = az * radians_per_degree;
        const double s = std::sin(a), c = std::cos(a);
        const double length = az % 30 == 0 ? 12.0 : 7.0;
        doc.line(sky_centre_x + sky_radius_px * s, sky_centre_y - sky_radius_px * c,
                 sky_centre_x + (sky_radius_px + length) * s,
                 sky_centre_y - (sky_radius_px + length) * c,
                 "stroke=\"#444444\" stroke-width=\"1.2\"");
        // Multiples of 90 get a letter and other multiples of 30 a number; the remaining ticks
        // have no text. The small amounts added to y lower the baseline so that the text is
        // centred on its spoke.
        if (az % 90 == 0) {
            static constexpr const char* cardinal[4] = {"N", "E", "S", "W"};
            doc.text(sky_centre_x + (sky_radius_px + 30.0) * s,
                     sky_centre_y - (sky_radius_px + 30.0) * c + 7.0,
                     "font-size=\"20\" font-weight=\"bold\" text-anchor=\"middle\"",
                     cardinal[az / 90]);
        } else if (az % 30 == 0) {
            doc.text(sky_centre_x + (sky_radius_px + 28.0) * s,
                     sky_centre_y - (sky_radius_px + 28.0) * c + 5.0,
                     "font-size=\"13\" fill=\"#555555\" text-anchor=\"middle\"",
                     degrees_text(az, 0));
        }
    }
    // A horizon of 0 is the edge of the chart already, and one outside the drawable range has no
    // proper circle. A horizon of 10 degrees gives a radius of 300 * 80 / 90, about 267 px.
    if (horizon != 0.0 && horizon > lowest_drawn_elevation && horizon < 90.0) {
        const double r = sky_radius_px * (90.0 - horizon) / 90.0;
        doc.circle(sky_centre_x, sky_centre_y, r,
                   "fill=\"none\" stroke=\"#8d6e63\" stroke-width=\"2\" "
                   "stroke-dasharray=\"8 5\"");
        // The label sits to the south-west, at the lower left of the circle, between the spokes
        // for 210 and 240 degrees.
        const double a = 225.0 * radians_per_degree;
        doc.text(sky_centre_x + r * std::sin(a) - 6.0, sky_centre_y - r * std::cos(a) + 18.0,
                 "font-size=\"13\" fill=\"#6d4c41\" text-anchor=\"end\"",
                 "horizon " + degrees_text(horizon, 1));
    }
}

// The mask's elevation at an azimuth, linear between its points round the
// circle (the points sorted by azimuth).
double mask_at(const std::vector<ChartMaskPoint>& mask, double azimuth) {
    // A single point means the same elevation all round. The caller must not pass an empty mask if
    // it wants a profile, as that gives 0.
    if (mask.size() == 1) return mask.front().elevation;
    for (std::size_t k = 0; k < mask.size(); ++k) {
        const ChartMaskPoint& lo = mask[k];
        const ChartMaskPoint& hi = mask[(k + 1) % mask.size()];
        // The last point is joined to the first across north, where both differences can be
        // negative and are brought back by 360. With points at 20 (elevation 4) and 350 (elevation
        // 10), azimuth 5 falls in the second interval: span 30, into 15, so the result is 10 - 6 *
        // 15 / 30 = 7.
        double span = hi.azimuth - lo.azimuth, into = azimuth - lo.azimuth;
        if (span <= 0.0) span += 360.0;
        if (into < 0.0) into += 360.0;
        if (into <= span) return lo.elevation + (hi.elevation - lo.elevation) * (into / span);
    }
    return 0.0;
}

// The band between the horizon circle and the mask's profile, filled.
void draw_mask(svg::Document& doc, std::vector<ChartMaskPoint> mask) {
    if (mask.empty()) return;
    // Sorts the function's own copy, since mask_at needs neighbours in order of azimuth; the pass
    // record stays as it was.
    std::sort(mask.begin(), mask.end(), [](const ChartMaskPoint& a, const ChartMaskPoint& b) {
        return a.azimuth < b.azimuth;
    });
    doc.raw("<path fill=\"").raw(sky_mask_colour);
    doc.raw("\" fill-opacity=\"0.45\" fill-rule=\"evenodd\" stroke=\"").raw(sky_mask_colour);
    doc.raw("\" stroke-width=\"1\" d=\"");
    // Two closed rings go into one path: the horizon circle, then the mask's profile. Under the
    // even-odd rule the area inside both counts as outside, so just the band between them is
    // filled. The profile is sampled at whole degrees, so detail between them is not drawn.
    for (int ring = 0; ring < 2; ++ring) {
        for (int az = 0; az < 360; ++az) {
            const Xy p = sky_xy(az, ring == 0 ? 0.0 : mask_at(mask, az));
            doc.raw(az == 0 ? "M" : "L").num(p.x).raw(",").num(p.y).raw(" ");
        }
        doc.raw("Z ");
    }
    doc.raw("\"/>\n");
}

// Draws the points from to to, both included, and needs from <= to because the subtraction is
// unsigned.
void polyline(svg::Document& doc, const std::vector<Xy>& xy, std::size_t from, std::size_t to,
              const std::string& style) {
    doc.raw("<polyline fill=\"none\" ").raw(style).raw(" points=\"");
    // The division rounds up, so the stride is the smallest that keeps within the limit. For 0 to
    // 4000 it is 5499 / 1500 = 3, which gives 1334 points.
    const std::size_t stride =
        std::max<std::size_t>((to - from + max_track_points - 1) / max_track_points, 1);
    for (std::size_t i = from; i < to; i += stride) doc.num(xy[i].x).raw(",").num(xy[i].y).raw(" ");
    // The last point is written outside the loop, so the line reaches its true end even when the
    // stride would step over it.
    doc.num(xy[to].x).raw(",").num(xy[to].y).raw("\"/>\n");
}

void draw_track(svg::Document& doc, const SkyPass& pass, const std::vector<ChartPoint>& track,
                const std::vector<Xy>& xy, Placed& placed) {
    std::string colour = sky_track_colour;
    polyline(doc, xy, 0, xy.size() - 1,
             "stroke=\"" + colour +
                 "\" stroke-width=\"3\" stroke-linejoin=\"round\" stroke-linecap=\"round\"");
    // The stretches in the earth's shadow: the line blanked, then dashed grey.
    for (std::size_t i = 0; i < track.size();) {
        if (track[i].sunlit) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < track.size() && !track[j + 1].sunlit) ++j;
        const std::size_t from = i > 0 ? i - 1 : i, to = j + 1 < track.size() ? j + 1 : j;
        if (to > from) {
            polyline(doc, xy, from, to,
                     "stroke=\"#f3f6fa\" stroke-width=\"5\" stroke-linejoin=\"round\"");
            polyline(
                doc, xy, from, to,
                std::string("stroke=\"") + sky_eclipsed_colour +
                    "\" stroke-width=\"3\" stroke-dasharray=\"7 5\" stroke-linejoin=\"round\"");
        }
        i = j + 1;
    }

    // The stretches behind the terrain's mask: blanked, then dashed in the
    // mask's colour.
    const auto behind = [&](std::size_t k) {
        return !pass.mask.empty() && track[k].elevation < mask_at(pass.mask, track[k].azimuth);
    };
    for (std::size_t i = 0; i < track.size();) {
        if (!behind(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < track.size() && behind(j + 1)) ++j;
        const std::size_t from = i > 0 ? i - 1 : i, to = j + 1 < track.size() ? j + 1 : j;
        if (to > from) {
            polyline(doc, xy, from, to,
                     "stroke=\"#f3f6fa\" stroke-width=\"5\" stroke-linejoin=\"round\"");
            polyline(doc, xy, from, to,
                     std::string("stroke=\"") + sky_behind_mask_colour +
                         "\" stroke-width=\"3\" stroke-dasharray=\"2 4\" stroke-linecap=\"round\"");
        }
        i = j + 1;
    }

    // Ticks on the whole minutes (or longer steps) of the shown clock.
    const double start = track.front().utc_s, end = track.back().utc_s;
    const double step_s = 60.0 * tick_minutes(end - start);
    const double offset = pass.scale.offset_s;
    double t = std::ceil((start + offset) / step_s) * step_s - offset;
    const std::string tick_style = "stroke=\"" + colour + "\" stroke-width=\"2\"";
    const std::string label_style = "font-size=\"13\" fill=\"" + colour + "\" text-anchor=\"";
    for (; t <= end; t += step_s) {
        const Xy p = track_at(track, xy, t);
        const Xy n = outward_normal(track, xy, t, p);
        doc.line(p.x - 6.0 * n.x, p.y - 6.0 * n.y, p.x + 6.0 * n.x, p.y + 6.0 * n.y, tick_style);
        const Xy at{p.x + 12.0 * n.x, p.y + 12.0 * n.y + 4.5 + 4.0 * n.y};
        const char* anchor = anchor_for(n.x);
        if (!placed.take(text_box(at.x, at.y, anchor, 5, 13.0, false))) continue;
        doc.text(at.x, at.y, label_style + anchor + "\"", minute_text(shown_time(t, offset)));
    }
}

// The mark is placed from the event's own azimuth and elevation and not by looking up the track,
// so it does not depend on how finely the track was sampled.
void draw_mark(svg::Document& doc, const ChartPoint& point, const char* colour, double radius) {
    const Xy p = sky_xy(point.azimuth, point.elevation);
    doc.circle(p.x, p.y, radius,
               std::string("fill=\"") + colour + "\" stroke=\"#ffffff\" stroke-width=\"1.5\"");
}

// Where the time label of a mark goes: beside the culmination on the
// inner side of the track (the minute labels take the outer one), inward
// from the rise and the set.
struct MarkLabel {
    // The place is settled before the ticks are drawn and the text written after them, so the
    // result is kept here in between. The colour and anchor point to text owned elsewhere.
    Xy at;
    const char* anchor = "middle";
    std::string text;
    const char* colour = "";
};

MarkLabel place_mark_label(const SkyPass& pass, const ChartPoint& point, const char* colour,
                           const std::vector<ChartPoint>& track, const std::vector<Xy>& xy,
                           bool on_track_normal, Placed& placed) {
    const Xy p = sky_xy(point.azimuth, point.elevation);
    Xy n{0.0, 0.0};
    if (on_track_normal) {
        n = outward_normal(track, xy, point.utc_s, p);
        n = {-n.x, -n.y};
    } else {
        const double dx = sky_centre_x - p.x, dy = sky_centre_y - p.y;
        const double r = std::hypot(dx, dy);
        n = r < 1e-9 ? Xy{1.0, 0.0} : Xy{dx / r, dy / r};
    }
    // The chosen side when it is clear, else the other; when both are
    // taken (marks close together) the label still goes on the chosen side.
    MarkLabel label;
    label.text = time_of_day_text(shown_time(point.utc_s, pass.scale.offset_s));
    label.colour = colour;
    const auto on_side = [&](double side) {
        label.at = {p.x + 16.0 * side * n.x, p.y + 16.0 * side * n.y + 5.0 + 5.0 * side * n.y};
        label.anchor = anchor_for(side * n.x);
        return grown(text_box(label.at.x, label.at.y, label.anchor, 8, 14.0, true),
                     mark_label_margin);
    };
    if (placed.take(on_side(1.0)) || placed.take(on_side(-1.0))) return label;
    // Drawn on the chosen side all the same, and kept clear of what comes
    // after it.
    placed.keep(on_side(1.0));
    return label;
}

void draw_mark_label(svg::Document& doc, const MarkLabel& label) {
    // The white outline is painted before the fill, so it surrounds the letters without thinning
    // them and keeps them readable where they cross the track or grid.
    doc.text(label.at.x, label.at.y,
             std::string("font-size=\"14\" font-weight=\"bold\" fill=\"") + label.colour +
                 "\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\" text-anchor=\"" +
                 label.anchor + "\"",
             label.text);
}

// The time from rise to set as the pass list gives it: the difference of
// the two times shown, each rounded to the second.
std::string duration_text(double rise_utc_s, double set_utc_s) {
    // A rise at 100.4 and a set at 200.6 are shown as 100 and 201, so the duration is 101 s,
    // "1:41", although the true difference is 100.2 s. Subtracting first would disagree with the
    // times in the legend.
    const double seconds = std::floor(set_utc_s + 0.5) - std::floor(rise_utc_s + 0.5);
    // A set before the rise gives 0 instead of a negative time.
    const long s = static_cast<long>(std::fmax(0.0, seconds));
    char buffer[40];
    // From one hour on the hours get a field of their own: 3725 s reads "1:02:05", while 125 s
    // reads "2:05".
    if (s >= 3600) {
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld", s / 60, s % 60);
    }
    return buffer;
}

void legend_line(svg::Document& doc, double y, const char* colour, const std::string& label,
                 const std::string& rest) {
    // The dot is raised from the baseline to stand level with the middle of the text; the fixed
    // columns keep the three lines aligned.
    doc.circle(64.0, y - 5.0, 7.0, std::string("fill=\"") + colour + "\"");
    doc.text(80.0, y, "font-size=\"16\" font-weight=\"bold\"", label);
    doc.text(230.0, y, "font-size=\"16\"", rest);
}

}  // namespace

std::string sky_chart_svg(const SkyPass& pass) {
    const double offset = pass.scale.offset_s;
    const DateTime rise_shown = shown_time(pass.rise.utc_s, offset);
    const std::string title = pass.satellite + " over " + pass.station;
    bool eclipsed = false, hidden = false;
    for (const ChartPoint& p : pass.track) {
        eclipsed = eclipsed || !p.sunlit;
        hidden = hidden || (!pass.mask.empty() && p.elevation < mask_at(pass.mask, p.azimuth));
    }
    const int notes = (eclipsed ? 1 : 0) + (pass.mask.empty() ? 0 : 1) + (hidden ? 1 : 0);
    svg::Document doc(sky_width_px, sky_height_px + 20.0 * notes,
                      title + ", " + iso_date_text(rise_shown));

    doc.text(sky_width_px / 2.0, 42.0,
             "font-size=\"24\" font-weight=\"bold\" text-anchor=\"middle\"", title);
    // Two short lines, each well inside the picture: the pass, then the
    // time scale (a zone's name and offset on the pass's day are long).
    doc.text(sky_width_px / 2.0, 68.0, "font-size=\"16\" text-anchor=\"middle\"",
             "Pass of " + iso_date_text(rise_shown) + ", highest " +
                 degrees_text(pass.culmination.elevation, 1) +
                 (pass.model.empty() ? "" : ", " + pass.model + " model"));
    doc.text(sky_width_px / 2.0, 89.0, "font-size=\"14\" fill=\"#444444\" text-anchor=\"middle\"",
             "Times in " + pass.scale.name);

    draw_grid(doc, pass.horizon);
    draw_mask(doc, pass.mask);

    // The track from rise to set; a pass with no samples is drawn through
    // its three events.
    std::vector<ChartPoint> track = pass.track;
    if (track.size() < 2) track = {pass.rise, pass.culmination, pass.set};
    std::vector<Xy> xy;
    xy.reserve(track.size());
    for (const ChartPoint& p : track) xy.push_back(sky_xy(p.azimuth, p.elevation));
    // The marks' labels first claim their room, the culmination's before
    // all; the minute labels fit round them.
    Placed placed;
    // The grid's labels, drawn with the grid: the rings' and the azimuths'.
    for (double el : {30.0, 60.0}) {
        const double r = sky_radius_px * (90.0 - el) / 90.0;
        placed.take(text_box(sky_centre_x + 4.0, sky_centre_y - r - 4.0, "start", 3, 13.0, false));
    }
    for (int az = 0; az < 360; az += 30) {
        const double a = az * radians_per_degree;
        const bool cardinal = az % 90 == 0;
        const double r = sky_radius_px + (cardinal ? 30.0 : 28.0);
        placed.take(text_box(sky_centre_x + r * std::sin(a),
                             sky_centre_y - r * std::cos(a) + (cardinal ? 7.0 : 5.0), "middle",
                             cardinal ? 1 : 4, cardinal ? 20.0 : 13.0, cardinal));
    }
    const MarkLabel top =
        place_mark_label(pass, pass.culmination, sky_culmination_colour, track, xy, true, placed);
    const MarkLabel up =
        place_mark_label(pass, pass.rise, sky_rise_colour, track, xy, false, placed);
    const MarkLabel down =
        place_mark_label(pass, pass.set, sky_set_colour, track, xy, false, placed);
    // The marks' dots too stay clear of the minute labels.
    for (const ChartPoint* mark : {&pass.rise, &pass.set, &pass.culmination}) {
        const Xy p = sky_xy(mark->azimuth, mark->elevation);
        placed.keep({p.x - 10.0, p.y - 10.0, p.x + 10.0, p.y + 10.0});
    }
    draw_track(doc, pass, track, xy, placed);

    draw_mark(doc, pass.rise, sky_rise_colour, 7.0);
    draw_mark(doc, pass.set, sky_set_colour, 7.0);
    draw_mark(doc, pass.culmination, sky_culmination_colour, 8.0);
    for (const MarkLabel* label : {&up, &down, &top}) draw_mark_label(doc, *label);

    const auto when = [&](const ChartPoint& p) {
        return time_of_day_text(shown_time(p.utc_s, offset));
    };
    double y = 806.0;
    legend_line(
        doc, y, sky_rise_colour, pass.rise_at_start ? "Up at start" : "Rise",
        when(pass.rise) + ",   azimuth " + azimuth_text(pass.rise.azimuth) +
            (pass.rise_at_start ? ", elevation " + degrees_text(pass.rise.elevation, 1) : ""));
    y += 24.0;
    legend_line(doc, y, sky_culmination_colour, "Highest",
                when(pass.culmination) + ",   elevation " +
                    degrees_text(pass.culmination.elevation, 1) + ", azimuth " +
                    azimuth_text(pass.culmination.azimuth));
    y += 24.0;
    legend_line(doc, y, sky_set_colour, pass.set_at_end ? "Up at end" : "Set",
                when(pass.set) + ",   azimuth " + azimuth_text(pass.set.azimuth) +
                    (pass.set_at_end ? ", elevation " + degrees_text(pass.set.elevation, 1) : "") +
                    ",   duration " + duration_text(pass.rise.utc_s, pass.set.utc_s));
    y += 30.0;
    const int step = tick_minutes(track.back().utc_s - track.front().utc_s);
    doc.text(44.0, y, "font-size=\"14\" fill=\"#444444\"",
             "Zenith at the centre, horizon at the edge, rings at 30\u00B0 and 60\u00B0 "
             "elevation; north up, east right.");
    y += 20.0;
    std::string ticks = "A tick every ";
    ticks += step == 1 ? std::string("minute") : std::to_string(step) + " minutes";
    ticks += " of the shown time";
    if (pass.horizon != 0.0) ticks += "; dashed: the horizon of the pass list";
    doc.text(44.0, y, "font-size=\"14\" fill=\"#444444\"", ticks + ".");
    if (eclipsed) {
        y += 20.0;
        doc.text(44.0, y, std::string("font-size=\"14\" fill=\"") + sky_eclipsed_colour + "\"",
                 "Dashed grey: in the earth's shadow (eclipsed, not lit by the Sun).");
    }
    if (!pass.mask.empty()) {
        y += 20.0;
        doc.text(44.0, y, std::string("font-size=\"14\" fill=\"") + sky_mask_colour + "\"",
                 "Shaded at the edge: the horizon mask; the pass rises and sets at it.");
    }
    if (hidden) {
        y += 20.0;
        doc.text(44.0, y, std::string("font-size=\"14\" fill=\"") + sky_behind_mask_colour + "\"",
                 "Dotted brown: behind the horizon mask (hidden by the terrain).");
    }
    return doc.finish();
}

}  // namespace vistrak
