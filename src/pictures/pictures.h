// Pictures of passes as SVG files: a polar sky chart of each pass and one
// equirectangular map of the ground tracks of a period.
//
// The writers are functions of plain records: a pass or a period in, the
// text of one SVG document out. They read no program-wide state, so that a
// test can draw any pass it likes. Every text that reaches a document goes
// through xml_text(); every document stays under max_picture_bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vistrak {

// Moments are seconds of UTC from 1970-01-01 00:00:00 (leap seconds not
// counted), with fraction.

// One point of a pass as seen from the station. Degrees: azimuth 0..360
// from north through east, elevation -90..90.
struct ChartPoint {
    double utc_s = 0.0;
    double azimuth = 0.0;
    double elevation = 0.0;
    bool sunlit = true;  // outside the earth's umbra
};

// One point of the terrain's horizon: degrees, linear between points.
struct ChartMaskPoint {
    double azimuth = 0.0;
    double elevation = 0.0;
};

// How the times of a picture are shown: UTC, or a fixed offset from it.
struct TimeScale {
    double offset_s = 0.0;     // added to UTC for every shown time
    std::string name = "UTC";  // e.g. "UTC" or "local time (UTC-05:00)"
};

// One pass for its sky chart.
struct SkyPass {
    std::string satellite;  // any bytes; escaped when written
    std::string station;
    double horizon = 0.0;  // degrees: the elevation of rise and set
    ChartPoint rise, culmination, set;
    bool rise_at_start = false;     // already up when the period starts
    bool set_at_end = false;        // still up when the period ends
    std::vector<ChartPoint> track;  // rise to set, in time order
    TimeScale scale;
    std::string model;  // the orbit model's name ("SGP4"); empty: not said
    // The horizon mask, drawn as a filled band at the edge; empty: none.
    std::vector<ChartMaskPoint> mask;
};

// A point on the ground: geocentric latitude north positive, longitude
// EAST positive (-180..180 or 0..360; the map folds it), degrees.
struct GroundPoint {
    double latitude = 0.0;
    double longitude_east = 0.0;
};

// One pass on the map: its satellite's track over one orbit from the rise,
// the part of it above the horizon, and the circle on the ground from which
// the satellite stands above the horizon at culmination.
struct MapPass {
    std::string satellite;
    double rise_utc_s = 0.0;
    std::vector<GroundPoint> orbit;      // one orbit from the rise, in time order
    std::vector<GroundPoint> above;      // rise to set
    GroundPoint culmination;             // sub-satellite point at culmination
    double visibility_radius_deg = 0.0;  // earth central angle of that circle
};

struct MapPeriod {
    std::string station;
    GroundPoint station_point;
    double from_utc_s = 0.0;
    double to_utc_s = 0.0;
    double horizon = 0.0;
    TimeScale scale;
    std::vector<MapPass> passes;  // in order of rise
    std::string model;            // the orbit model's name ("SGP4"); empty: not said
};

// Land rings for the map: closed rings of east longitude and latitude in
// degrees, drawn clipped to the map's frame (a ring may run past +-180).
struct LandRing {
    std::vector<GroundPoint> points;
};

// ---------------------------------------------------------------------------
// Layout: fixed, so that a reader of the rendered picture (and a test) can
// find the geometry in it.

inline constexpr std::size_t max_picture_bytes = 100 * 1024;

// Sky chart: the horizon circle of radius sky_radius_px about the zenith at
// (sky_centre_x, sky_centre_y); elevation falls off linearly to the edge.
inline constexpr double sky_width_px = 760.0;
inline constexpr double sky_height_px = 920.0;
inline constexpr double sky_centre_x = 380.0;
inline constexpr double sky_centre_y = 440.0;
inline constexpr double sky_radius_px = 300.0;

// Map: plate carree in a frame of map_plot_width_px by map_plot_height_px
// whose top left corner is at (map_plot_left, map_plot_top); longitude -180
// on its left edge, latitude 90 on its top edge.
inline constexpr double map_plot_left = 60.0;
inline constexpr double map_plot_top = 80.0;
inline constexpr double map_plot_width_px = 1080.0;
inline constexpr double map_plot_height_px = 540.0;
inline constexpr double map_width_px = 1200.0;

// Sky chart colours (text #222222 on white).
inline constexpr const char* sky_track_colour = "#1f4e9c";
inline constexpr const char* sky_rise_colour = "#2e7d32";
inline constexpr const char* sky_culmination_colour = "#c62828";
inline constexpr const char* sky_set_colour = "#6a1b9a";
inline constexpr const char* station_colour = "#000000";
inline constexpr const char* sky_eclipsed_colour = "#757575";     // dashed: in the shadow
inline constexpr const char* sky_mask_colour = "#8d6e63";         // the mask's band
inline constexpr const char* sky_behind_mask_colour = "#5d4037";  // dotted: behind the mask

// ---------------------------------------------------------------------------
// Writers.

// The SVG document of one pass's polar sky chart.
std::string sky_chart_svg(const SkyPass& pass);

// The SVG document of the map of a period. Without land rings the map is
// the grid alone.
std::string ground_map_svg(const MapPeriod& period, const std::vector<LandRing>& land);

// The land rings built into the program (Natural Earth 1:110m), parsed once;
// empty when the program was built without them.
const std::vector<LandRing>& built_in_land();

// Parses the ring text of data/land-110m.txt: '#' comment lines, then one
// ring a line as whole hundredths of a degree (first point absolute, then
// differences). A line that does not read as pairs of integers is skipped.
std::vector<LandRing> parse_land_rings(std::string_view text);

// ---------------------------------------------------------------------------
// Pieces the writers share, open for tests.

// text escaped for XML character data and attribute values: & < > " ' as
// entities; bytes that are not well-formed UTF-8, and characters XML 1.0
// does not allow (control characters other than tab, line feed and carriage
// return; U+FFFE, U+FFFF), become U+FFFD.
std::string xml_text(std::string_view text);

// Earth central angle (degrees) from the sub-satellite point to the edge of
// the ground seeing a satellite at altitude_km above elevation horizon_deg,
// on a sphere of the earth's equatorial radius. 0 when the altitude is not
// above the ground.
double visibility_radius_deg(double altitude_km, double horizon_deg);

// The points of a small circle of angular radius radius_deg about centre on
// the sphere, count of them, starting due north of the centre.
std::vector<GroundPoint> ground_circle(GroundPoint centre, double radius_deg, int count);

// "20261222T064131Z": the moment rounded to the nearest second, UTC.
std::string compact_utc(double utc_s);

// The picture file names: "<satellite>-<compact rise>.svg" with every byte
// that is not a letter, digit, '-' or '.' replaced by '_', and
// "ground-track-<compact from>.svg".
std::string sky_chart_file_name(std::string_view satellite, double rise_utc_s);
std::string ground_map_file_name(double from_utc_s);

// The folder of the pictures made when missing (with its parents); "" when
// it is there to write into, else a message naming it and the reason.
std::string prepare_picture_folder(const std::string& folder);

// Writes text as the file name inside folder, creating the folder (and its
// parents) when missing: whole into a temporary file of the same folder,
// then renamed into place, the temporary file removed on any failure and on
// SIGINT or SIGTERM. An existing regular file of that name is replaced (a
// hard link at the name is replaced by a file of its own, the file it
// shared left as it was); a symbolic link, a folder or any other kind of
// file there is refused, and so is a folder path that is not a folder.
// Returns "" on success, else a message naming the path and the reason.
std::string write_picture(const std::string& folder, const std::string& name,
                          const std::string& text);

}  // namespace vistrak
