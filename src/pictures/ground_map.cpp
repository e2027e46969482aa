// The map of a period: plate carree (longitude to the right, latitude up),
// east to the right, the land of Natural Earth when the program carries it,
// the ground track of one orbit from each rise, the station and the ground
// that sees each satellite at its culmination.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/pictures.h"
#include "pictures/svg_writer.h"

namespace vistrak {

namespace {

constexpr double radians_per_degree = full_deg_to_rad;
// How much of a period the map draws. The first try draws up to 80 passes;
// a period too rich for the size cap is drawn again with coarser tracks,
// then fewer passes.
struct Budget {
    std::size_t passes = 80;
    std::size_t orbit_points = 4000;  // over all drawn passes
    // 48 points put a corner every 7.5 degrees of bearing; the 24 of a smaller retry put one every
    // 15.
    int circle_points = 48;
};

// Print-safe colours that tell satellites apart on white.
constexpr const char* palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                   "#8c564b", "#e377c2", "#17a2b8", "#7f7f00", "#5c6bc0"};
constexpr std::size_t palette_size = sizeof palette / sizeof palette[0];

// Brings a longitude into the range from -180 to 180, where 180 itself becomes -180. For 190,
// fmod(370, 360) is 10 and the result is -170. For -190, fmod gives -10, which is raised to 350
// and ends as 170. A value that is not finite becomes 0.
double fold_longitude(double lon) {
    if (!std::isfinite(lon)) return 0.0;
    double l = std::fmod(lon + 180.0, 360.0);
    if (l < 0.0) l += 360.0;
    return l - 180.0;
}

// Map position in tenths of a pixel, whole numbers, so that relative path
// steps add up exactly.
long tenths_x(double lon) {
    // Nothing is folded or clamped here, so callers with a longitude beyond 180 must fold it first
    // or get a place outside the plot.
    return std::lround((map_plot_left + (lon + 180.0) / 360.0 * map_plot_width_px) * 10.0);
}
// Latitude 90 maps to the top edge because y grows downward in SVG. Values beyond the poles are
// held at the edge, and one that is not finite lands on the equator, so lround gets a finite
// number.
long tenths_y(double lat) {
    const double l = std::isfinite(lat) ? std::clamp(lat, -90.0, 90.0) : 0.0;
    return std::lround((map_plot_top + (90.0 - l) / 180.0 * map_plot_height_px) * 10.0);
}

// Path data with absolute moves and relative lines, in tenths of a pixel.
class PathData {
  public:
    // Starts a new subpath at an absolute place. Clearing line_open_ makes the next line write its
    // own 'l', as numbers straight after an 'M' pair would be read as absolute lines.
    void move(long x, long y) {
        out_ += 'M';
        after_letter_ = true;
        put(x);
        put(y);
        x_ = x, y_ = y;
        line_open_ = false;
    }
    // Writes the step from the last position, which is kept in whole tenths, so rounding cannot
    // pile up along a path. A step that rounds to nothing is left out. For example, move(100,
    // 200), line(115, 195) and line(125, 195) give "M10 20l1.5-0.5 1 0".
    void line(long x, long y) {
        if (x == x_ && y == y_) return;
        if (!line_open_) {
            out_ += 'l';
            after_letter_ = true;
            line_open_ = true;
        }
        put(x - x_);
        put(y - y_);
        x_ = x, y_ = y;
    }
    // In SVG the pen returns to the start of the subpath here, while x_ and y_ still hold the last
    // point. The next call therefore has to be move, not line, as it is in the land loop.
    void close() {
        out_ += 'z';
        line_open_ = false;
    }
    const std::string& text() const { return out_; }
    bool empty() const { return out_.empty(); }

  private:
    void put(long tenths) {
        char buffer[32];
        // The sign is kept apart from the digits because -5 tenths has a whole part of 0, which
        // would lose its minus; it is written as -0.5. A zero tenth is dropped to save bytes.
        const long whole = std::labs(tenths) / 10, tenth = std::labs(tenths) % 10;
        const char* sign = tenths < 0 ? "-" : "";
        if (tenth == 0) {
            std::snprintf(buffer, sizeof buffer, "%s%ld", sign, whole);
        } else {
            std::snprintf(buffer, sizeof buffer, "%s%ld.%ld", sign, whole, tenth);
        }
        // A command letter or a minus sign separates numbers by itself.
        if (!after_letter_ && tenths >= 0) out_ += ' ';
        after_letter_ = false;
        out_ += buffer;
    }
    std::string out_;
    long x_ = 0, y_ = 0;
    // True while the last command written is 'l', so that further pairs can follow without
    // repeating the letter.
    bool line_open_ = false;
    bool after_letter_ = false;
};

// A ground line, every stride-th point and the last, broken where it
// crosses longitude 180: each crossing ends at one edge of the map and goes
// on from the other.
void add_ground_line(PathData& path, const std::vector<GroundPoint>& points, std::size_t stride,
                     bool closed) {
    if (points.empty()) return;
    // A stride of 0 would keep the loop below at its first point for ever.
    stride = std::max<std::size_t>(stride, 1);
    std::vector<GroundPoint> used;
    for (std::size_t i = 0; i < points.size(); i += stride) used.push_back(points[i]);
    // Adds the last point only when the stride missed it. Ten points at stride 4 use 0, 4 and 8,
    // and then 9; at stride 3 the loop already ends on 9.
    if ((points.size() - 1) % stride != 0) used.push_back(points.back());
    // The line is closed by repeating its first point, not with 'z'. After a break at longitude
    // 180, 'z' would run back to the latest move at the map's edge instead of the true start.
    if (closed) used.push_back(used.front());

    double lon = fold_longitude(used[0].longitude_east), lat = used[0].latitude;
    path.move(tenths_x(lon), tenths_y(lat));
    if (used.size() == 1) {
        // One tenth of a pixel to the side, because PathData leaves out a line of no length and
        // nothing would be drawn.
        path.line(tenths_x(lon) + 1, tenths_y(lat));  // a dot, for a track that stands still
        return;
    }
    for (std::size_t i = 1; i < used.size(); ++i) {
        const double next_lon = fold_longitude(used[i].longitude_east);
        const double next_lat = used[i].latitude;
        double step = next_lon - lon;
        // A jump of more than 180 degrees means that the shorter way crosses longitude 180. From
        // 170 to -170 the step is -340, which becomes 20. The edge is then 180 and f is 0.5, so
        // the line runs to the right edge at the latitude halfway between, and starts again from
        // the left edge at that same latitude.
        if (std::fabs(step) > 180.0) {
            step += step > 0.0 ? -360.0 : 360.0;
            const double edge = step > 0.0 ? 180.0 : -180.0;
            // f is the part of the step that lies before the edge; the test keeps a zero step from
            // dividing by zero.
            const double f = step != 0.0 ? (edge - lon) / step : 0.0;
            const double cross_lat = lat + f * (next_lat - lat);
            path.line(tenths_x(edge), tenths_y(cross_lat));
            path.move(tenths_x(-edge), tenths_y(cross_lat));
        }
        path.line(tenths_x(next_lon), tenths_y(next_lat));
        lon = next_lon, lat = next_lat;
    }
}

std::string longitude_label(int lon) {
    char buffer[16];
    // These meridians belong to neither side, so they carry no E or W.
    if (lon == 0 || lon == 180 || lon == -180) {
        std::snprintf(buffer, sizeof buffer, "%d\u00B0", std::abs(lon));
    } else {
        std::snprintf(buffer, sizeof buffer, "%d\u00B0%s", std::abs(lon), lon > 0 ? "E" : "W");
    }
    return buffer;
}

std::string latitude_label(int lat) {
    char buffer[16];
    if (lat == 0) return "0\u00B0";
    std::snprintf(buffer, sizeof buffer, "%d\u00B0%s", std::abs(lat), lat > 0 ? "N" : "S");
    return buffer;
}

// The grid every 30 degrees; the equator and the meridian of Greenwich a
// little darker.
void draw_grid(svg::Document& doc) {
    const double right = map_plot_left + map_plot_width_px;
    const double bottom = map_plot_top + map_plot_height_px;
    // The meridians at 180 and the poles are left out because they are the edges of the plot,
    // where map_within draws the frame.
    for (int lon = -150; lon <= 150; lon += 30) {
        // Going through tenths_x gives the grid the same rounding as the tracks, so a point on a
        // meridian falls exactly on its line.
        const double x = tenths_x(lon) / 10.0;
        doc.line(x, map_plot_top, x, bottom,
                 lon == 0 ? "stroke=\"#8a8a8a\" stroke-width=\"1\""
                          : "stroke=\"#b5b5b5\" stroke-width=\"0.8\"");
    }
    for (int lat = -60; lat <= 60; lat += 30) {
        const double y = tenths_y(lat) / 10.0;
        doc.line(map_plot_left, y, right, y,
                 lat == 0 ? "stroke=\"#8a8a8a\" stroke-width=\"1\""
                          : "stroke=\"#b5b5b5\" stroke-width=\"0.8\"");
    }
}

// Unlike the grid, the labels include the edges. They stand outside the plot, so this must run
// after the clipped group is closed, or they would be cut away.
void draw_grid_labels(svg::Document& doc) {
    const double bottom = map_plot_top + map_plot_height_px;
    for (int lon = -180; lon <= 180; lon += 30) {
        doc.text(tenths_x(lon) / 10.0, bottom + 20.0, "font-size=\"13\" text-anchor=\"middle\"",
                 longitude_label(lon));
    }
    for (int lat = -90; lat <= 90; lat += 30) {
        doc.text(map_plot_left - 6.0, tenths_y(lat) / 10.0 + 4.5,
                 "font-size=\"13\" text-anchor=\"end\"", latitude_label(lat));
    }
}

// Draws the whole map once for a given budget. SVG paints later elements over earlier ones, so the
// order of the calls is the stacking: land, grid, passes, station, and after the clipped group the
// labels, the frame and the legend.
std::string map_within(const MapPeriod& period, const std::vector<LandRing>& land,
                       const Budget& budget) {
    const double offset = period.scale.offset_s;
    const DateTime from = shown_time(period.from_utc_s, offset);
    const DateTime to = shown_time(period.to_utc_s, offset);
    const std::string title = "Ground tracks of the passes over " + period.station;
    const std::string when = iso_date_text(from) + " " + time_of_day_text(from) + " to " +
                             iso_date_text(to) + " " + time_of_day_text(to) + " " +
                             period.scale.name;

    // Satellites in order of their first pass, each with its colour.
    std::vector<std::string> satellites;
    // A small budget keeps the front of period.passes and drops its end. Satellites are gathered
    // from the drawn passes alone, so the legend names none that is missing from the map.
    const std::size_t drawn = std::min(period.passes.size(), budget.passes);
    for (std::size_t i = 0; i < drawn; ++i) {
        const std::string& name = period.passes[i].satellite;
        if (std::find(satellites.begin(), satellites.end(), name) == satellites.end()) {
            satellites.push_back(name);
        }
    }
    // The colour follows from the place in satellites, and the legend uses the same index, so the
    // two agree. After ten satellites the colours start again: the eleventh has that of the first.
    const auto colour_of = [&](const std::string& name) {
        const auto at = std::find(satellites.begin(), satellites.end(), name);
        return palette[static_cast<std::size_t>(at - satellites.begin()) % palette_size];
    };

    constexpr std::size_t legend_columns = 5;
    // Rounds up: 6 satellites need (6 + 4) / 5 = 2 rows, and none need 0.
    const std::size_t legend_rows = (satellites.size() + legend_columns - 1) / legend_columns;
    const double legend_top = map_plot_top + map_plot_height_px + 56.0;
    // The last 96 pixels hold the three lines of notes, which stand 14, 36 and 58 pixels below the
    // end of the legend rows.
    const double height = legend_top + 24.0 * static_cast<double>(legend_rows) + 96.0;

    svg::Document doc(map_width_px, height, title + ", " + when);
    doc.text(map_width_px / 2.0, 32.0,
             "font-size=\"22\" font-weight=\"bold\" text-anchor=\"middle\"", title);
    std::string subtitle = when + ", " + std::to_string(period.passes.size()) +
                           (period.passes.size() == 1 ? " pass" : " passes");
    if (drawn < period.passes.size()) {
        subtitle += ", the first " + std::to_string(drawn) + " drawn";
    }
    if (!period.model.empty()) subtitle += ", " + period.model + " model";
    doc.text(map_width_px / 2.0, 58.0, "font-size=\"16\" text-anchor=\"middle\"", subtitle);

    // Everything in the group that uses this clip path is cut at the border of the plot, including
    // thick strokes and the station's label.
    doc.raw("<defs><clipPath id=\"frame\"><rect x=\"").num(map_plot_left).raw("\" y=\"");
    doc.num(map_plot_top).raw("\" width=\"").num(map_plot_width_px).raw("\" height=\"");
    doc.num(map_plot_height_px).raw("\"/></clipPath></defs>\n");
    doc.raw("<rect x=\"").num(map_plot_left).raw("\" y=\"").num(map_plot_top);
    doc.raw("\" width=\"").num(map_plot_width_px).raw("\" height=\"").num(map_plot_height_px);
    doc.raw("\" fill=\"#ffffff\"/>\n");
    doc.raw("<g clip-path=\"url(#frame)\">\n");

    if (!land.empty()) {
        // Whole pixels are a third of a degree: finer than the 1:110m land.
        const auto whole = [](long tenths) { return (tenths + (tenths >= 0 ? 5 : -5)) / 10 * 10; };
        PathData path;
        // Rings are drawn as they come, without the fold and the break at longitude 180 that
        // add_ground_line makes. A ring across that meridian has to be cut in the data already; a
        // point beyond it falls outside the plot and is clipped.
        for (const LandRing& ring : land) {
            // Fewer than three points enclose no area to fill.
            if (ring.points.size() < 3) continue;
            path.move(whole(tenths_x(ring.points[0].longitude_east)),
                      whole(tenths_y(ring.points[0].latitude)));
            // Positions go to the nearest whole pixel: 1234 tenths become 1230 and 1235 become
            // 1240. Neighbouring points often fall together then, and PathData leaves out the
            // repeats, which shortens the text.
            for (std::size_t i = 1; i < ring.points.size(); ++i) {
                path.line(whole(tenths_x(ring.points[i].longitude_east)),
                          whole(tenths_y(ring.points[i].latitude)));
            }
            path.close();
        }
        doc.raw("<path fill=\"#ebe5d3\" stroke=\"#8f8a7a\" stroke-width=\"0.7\" d=\"");
        doc.raw(path.text()).raw("\"/>\n");
    }
    draw_grid(doc);

    std::size_t orbit_points = 0;
    for (std::size_t i = 0; i < drawn; ++i) orbit_points += period.passes[i].orbit.size();
    // One stride for all drawn passes: 32,000 points with a budget of 4,000 give 32000 / 4000 + 1
    // = 9, and fewer than 4,000 give 1, which keeps every point. The thick tracks are not counted
    // in the sum but are thinned by the same stride.
    const std::size_t stride = orbit_points / std::max<std::size_t>(budget.orbit_points, 1) + 1;

    for (std::size_t i = 0; i < drawn; ++i) {
        const MapPass& pass = period.passes[i];
        const std::string colour = colour_of(pass.satellite);
        PathData orbit, above, circle;
        add_ground_line(orbit, pass.orbit, stride, false);
        add_ground_line(above, pass.above, stride, false);
        // A radius of 0 is what visibility_radius_deg returns when it has no circle to give; the
        // path then stays empty and is not written.
        if (pass.visibility_radius_deg > 0.0) {
            add_ground_line(
                circle,
                ground_circle(pass.culmination, pass.visibility_radius_deg, budget.circle_points),
                1, true);
        }
        doc.raw("<g stroke=\"").raw(colour).raw("\" fill=\"none\" stroke-linejoin=\"round\">");
        // Viewers commonly show a title element as a tooltip over its group. The name goes through
        // escaped because characters such as & and < would break the markup.
        doc.raw("<title>").escaped(pass.satellite + " " + compact_utc(pass.rise_utc_s));
        doc.raw("</title>\n");
        if (!orbit.empty())
            doc.raw("<path stroke-width=\"1.2\" d=\"").raw(orbit.text()).raw("\"/>\n");
        if (!circle.empty()) {
            doc.raw("<path stroke-width=\"1\" stroke-dasharray=\"5 4\" d=\"");
            doc.raw(circle.text()).raw("\"/>\n");
        }
        if (!above.empty()) {
            doc.raw("<path stroke-width=\"3.5\" stroke-linecap=\"round\" d=\"");
            doc.raw(above.text()).raw("\"/>\n");
        }
        doc.raw("</g>\n");
    }

    // The station, over everything.
    const double sx = tenths_x(fold_longitude(period.station_point.longitude_east)) / 10.0;
    const double sy = tenths_y(period.station_point.latitude) / 10.0;
    doc.raw("<rect x=\"").num(sx - 6.0).raw("\" y=\"").num(sy - 6.0);
    doc.raw("\" width=\"12\" height=\"12\" fill=\"").raw(station_colour);
    doc.raw("\" stroke=\"#ffffff\" stroke-width=\"2\"/>\n");
    // Within 140 pixels of the right edge the label goes to the left of the marker and ends there,
    // or the clip path could cut it.
    const bool label_left = sx > map_plot_left + map_plot_width_px - 140.0;
    doc.text(label_left ? sx - 12.0 : sx + 12.0, sy - 8.0,
             std::string("font-size=\"15\" font-weight=\"bold\" stroke=\"#ffffff\" "
                         "stroke-width=\"3\" paint-order=\"stroke\" text-anchor=\"") +
                 (label_left ? "end" : "start") + "\"",
             period.station);
    // Ends the clipped group. The frame comes after it because its stroke is centred on the
    // border, and clipping would remove the outer half.
    doc.raw("</g>\n");
    draw_grid_labels(doc);
    doc.raw("<rect x=\"").num(map_plot_left).raw("\" y=\"").num(map_plot_top);
    doc.raw("\" width=\"").num(map_plot_width_px).raw("\" height=\"").num(map_plot_height_px);
    doc.raw("\" fill=\"none\" stroke=\"#444444\" stroke-width=\"1.2\"/>\n");

    // Legend: the satellites, then what the lines mean.
    for (std::size_t i = 0; i < satellites.size(); ++i) {
        // Filled row by row: index 6 goes to column 1 of row 1, which is 216 pixels to the right
        // and 24 down.
        const double x = map_plot_left + 216.0 * static_cast<double>(i % legend_columns);
        const double y = legend_top + 24.0 * static_cast<double>(i / legend_columns);
        doc.line(x, y - 5.0, x + 28.0, y - 5.0,
                 std::string("stroke=\"") + palette[i % palette_size] + "\" stroke-width=\"3.5\"");
        doc.text(x + 36.0, y, "font-size=\"15\"", satellites[i]);
    }
    double y = legend_top + 24.0 * static_cast<double>(legend_rows) + 14.0;
    doc.text(map_plot_left, y, "font-size=\"14\" fill=\"#333333\"",
             "Thick: above the horizon; thin: one orbit from each rise; dashed: the ground that "
             "sees the satellite above the horizon at its highest; black square: the station.");
    y += 22.0;
    doc.text(map_plot_left, y, "font-size=\"14\" fill=\"#333333\"",
             "East is to the right and longitudes are labelled E and W; the pass list and the "
             "table count longitudes positive to the west.");
    if (land.empty()) {
        y += 22.0;
        doc.text(map_plot_left, y, "font-size=\"14\" fill=\"#333333\"",
                 "This program was built without coastlines: the grid alone.");
    } else {
        y += 22.0;
        doc.text(map_plot_left, y, "font-size=\"12\" fill=\"#555555\"",
                 "Land: Natural Earth 1:110m (public domain).");
    }
    return doc.finish();
}

}  // namespace

std::string ground_map_svg(const MapPeriod& period, const std::vector<LandRing>& land) {
    // A margin under the cap for the texts of long names.
    constexpr std::size_t target = max_picture_bytes - 4096;
    Budget budget;
    std::string text = map_within(period, land, budget);
    // First the tracks get coarser, from 4,000 points to 2,000 and 1,000, with circles of 24
    // points from the first retry on. Then the passes are halved: 80, 40, 20, 10, 5, 2, 1. That
    // makes at most eight redraws. With one pass left the text is returned whatever its size.
    while (text.size() > target && budget.passes > 1) {
        if (budget.orbit_points > 1000) {
            budget.orbit_points /= 2;
            budget.circle_points = 24;
        } else {
            budget.passes /= 2;
        }
        text = map_within(period, land, budget);
    }
    return text;
}

// The angle at the earth's centre from the point below the satellite to the farthest ground that
// sees it at horizon_deg, on a sphere. At 400 km and a horizon of 0, acos(6378.16 / 6778.16) is
// about 19.8 degrees; a horizon of 10 degrees brings it down to about 12.1.
double visibility_radius_deg(double altitude_km, double horizon_deg) {
    constexpr double ground_radius_km = 6378.16;
    if (!(altitude_km > 0.0) || !std::isfinite(horizon_deg)) return 0.0;
    const double h = std::clamp(horizon_deg, -90.0, 90.0) * radians_per_degree;
    const double c = ground_radius_km / (ground_radius_km + altitude_km) * std::cos(h);
    const double angle = std::acos(std::clamp(c, -1.0, 1.0)) - h;
    return std::max(0.0, angle / radians_per_degree);
}

// Walks round the centre at equal steps of bearing, from north through east, and finds each point
// by spherical trigonometry. The first point is not repeated at the end; add_ground_line does that
// when asked for a closed line.
std::vector<GroundPoint> ground_circle(GroundPoint centre, double radius_deg, int count) {
    std::vector<GroundPoint> points;
    if (count <= 0) return points;
    const double lat0 = centre.latitude * radians_per_degree;
    const double lon0 = centre.longitude_east * radians_per_degree;
    const double rho = radius_deg * radians_per_degree;
    for (int k = 0; k < count; ++k) {
        const double bearing = full_two_pi * k / count;
        const double sin_lat =
            std::sin(lat0) * std::cos(rho) + std::cos(lat0) * std::sin(rho) * std::cos(bearing);
        // Rounding can push the sine a little past 1 near a pole, where asin would return NaN.
        const double lat = std::asin(std::clamp(sin_lat, -1.0, 1.0));
        const double lon = lon0 + std::atan2(std::sin(bearing) * std::sin(rho) * std::cos(lat0),
                                             std::cos(rho) - std::sin(lat0) * sin_lat);
        // lon0 plus the offset can pass 180, hence the fold.
        points.push_back({lat / radians_per_degree, fold_longitude(lon / radians_per_degree)});
    }
    return points;
}

}  // namespace vistrak
