// A horizon that follows the terrain: the elevation below which the
// station cannot see, as a function of azimuth, from a short text file of
// azimuth and elevation pairs.
//
// The file: one pair a line, azimuth then elevation in degrees, separated
// by blanks or tabs; lines that start with ";" (silent) or "|" (shown, as
// in vistrak.dat) are comments, and blank lines are passed over. Azimuths
// run from 0 to 360 (360 is north again) in any order; between two points
// the elevation is linear in azimuth, and the last point joins the first
// across north, so the circle is closed. A vertical edge (a wall's corner)
// is two points a little apart, such as 90 0 and 90.1 25.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vistrak {

// The lowest and highest of a mask over an arc of azimuth, and its
// steepest slope there (degrees of elevation a degree of azimuth).
struct MaskRange {
    double lowest_deg = 0.0;
    double highest_deg = 0.0;
    double steepest = 0.0;
};

struct MaskPoint {
    double azimuth_deg = 0.0;    // 0 to below 360, from north through east
    double elevation_deg = 0.0;  // -90 to 90
};

// Limits of a file that a hand or a survey tool writes: far above any
// real horizon, low enough that a wrong file is refused before it costs.
inline constexpr std::size_t max_mask_points = 10000;
inline constexpr std::size_t max_mask_file_bytes = 1024 * 1024;

class HorizonMask {
  public:
    // No mask: the flat horizon everywhere.
    HorizonMask() = default;
    // Points with distinct azimuths in 0 to below 360, at least two; they
    // are kept sorted by azimuth.
    explicit HorizonMask(std::vector<MaskPoint> points);

    bool empty() const { return points_.empty(); }
    const std::vector<MaskPoint>& points() const { return points_; }

    // elevation_at
    //   Given:    azimuth_deg  any angle, degrees (taken modulo 360)
    //   Returned: (value)      the mask's elevation there, linear between the
    //                          two neighbouring points round the circle; 0
    //                          for an empty mask
    double elevation_at(double azimuth_deg) const;

    double lowest_deg() const { return lowest_; }
    double highest_deg() const { return highest_; }

    // range_over
    //   Given:    from_deg   where the arc starts, any angle (modulo 360)
    //             width_deg  how far it turns east from there, >= 0; 360 or
    //                        more (or not finite): the whole circle
    //   Returned: (value)    at or below the mask's lowest elevation on the
    //                        arc, at or above its highest and its steepest
    //                        slope: taken over the whole degrees of azimuth
    //                        the arc touches, so a bound a little wider than
    //                        the arc's own; all 0 for an empty mask
    MaskRange range_over(double from_deg, double width_deg) const;

  private:
    std::vector<MaskPoint> points_;
    double lowest_ = 0.0, highest_ = 0.0, steepest_ = 0.0;
    // Of each whole degree of azimuth d (the mask over d to d + 1) and of
    // runs of 2, 4, ... 256 of them round the circle from d: level j holds
    // the runs of 2^j degrees, 360 a level.
    std::vector<MaskRange> runs_;
};

// What reading a mask file gave.
struct MaskReading {
    bool ok = false;
    HorizonMask mask;
    std::vector<std::string> shown;  // the "|" comments, without the "|"
    long line = 0;                   // the line that was refused (0: the file as a whole)
    std::string problem;             // why, one line without the file's name
};

// read_horizon_mask
//   Given:    text     the whole file
//   Returned: (value)  the mask, or the first line that is wrong and why:
//                      not two numbers, text after them, nan or infinity,
//                      an azimuth outside 0 to 360, an elevation outside -90
//                      to 90, one azimuth with two elevations; fewer than
//                      two points or more than max_mask_points in all
MaskReading read_horizon_mask(std::string_view text);

// The same from a file: a file that cannot be opened or read, or that is
// larger than max_mask_file_bytes, is refused with the reason.
MaskReading read_horizon_mask_file(const std::string& path);

}  // namespace vistrak
