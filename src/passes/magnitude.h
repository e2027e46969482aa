// How bright a sunlit satellite looks: its visual magnitude from a
// standard magnitude, its range and its phase angle.
//
// The standard magnitude is the convention of the published visual lists
// (McCants' Quicksat file, Heavens-Above, the amateur observers' lists):
// the magnitude of the satellite at a range of 1,000 km and half phase,
// that is with a phase angle of 90 degrees (the Sun, the satellite and the
// observer at a right angle at the satellite).
//
// The satellite is taken for a diffusely reflecting (Lambert) sphere, whose
// light at phase angle p, the angle at the satellite between the Sun and
// the observer, goes with
//
//     F(p) = sin p + (pi - p) cos p       (pi at full phase, 1 at half, 0 new)
//
// (H. N. Russell, "On the albedo of the planets and their satellites",
// Astrophysical Journal 43, 1916; the law that Quicksat and Heavens-Above
// use), and with the inverse square of the range:
//
//     m = standard + 5 log10(range / 1000 km) - 2.5 log10 F(p)
//
// The law knows nothing of a satellite's shape, attitude or shining
// panels: for most satellites the magnitude it gives is within about a
// magnitude of what an observer sees, and a flat panel's flare (several
// magnitudes brighter for seconds) is outside it. The earth's atmosphere
// dims a satellite low in the sky by a few tenths more (extinction), which
// is left out, as the lists leave it out.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "orbit/propagator.h"
#include "passes/pass_search.h"
#include "passes/plan.h"
#include "records/records.h"

namespace vistrak {

// The range of a standard magnitude: the brightest objects of the lists
// are near -3, the faintest catalogued near +15.
inline constexpr double brightest_standard_magnitude = -30.0;
inline constexpr double faintest_standard_magnitude = 30.0;

// The standard magnitudes of a file, by catalogue number.
struct StandardMagnitudes {
    std::unordered_map<std::int64_t, double> by_catalogue;
    // The standard magnitude of a set; NaN when it has none (no catalogue
    // number, or none in the file).
    double of(const ElementSet& set) const;
};

// read_standard_magnitudes
//   Given:    text      the file: one satellite a line, its catalogue
//                       number and its standard magnitude separated by a
//                       comma or blanks; '#' starts a comment to the end of
//                       the line; blank lines
//             file      its name, for the messages
//   Returned: magnitudes the satellites (a number given twice: the last)
//             problems  one message for each line that is not such a line
//                       ("FILE:LINE: ..."), which is left out
void read_standard_magnitudes(const std::string& text, const std::string& file,
                              StandardMagnitudes& magnitudes, std::vector<std::string>& problems);

// The angle at the satellite between the directions to the Sun and to the
// observer, radians, 0 to pi; positions in one frame, km.
double phase_angle_rad(const Vector3& satellite_km, const Vector3& observer_km,
                       const Vector3& sun_km);

// The diffuse sphere's light at the phase angle against half phase: F(p)
// above, pi at 0, 1 at pi/2, 0 at pi.
double diffuse_sphere_phase(double phase_rad);

// The visual magnitude of a satellite of the standard magnitude at the
// range (km) and phase angle; +infinity at new phase (p = pi) or a range
// of 0 or less, where the law gives no light or no sense.
double apparent_magnitude(double standard_magnitude, double range_km, double phase_rad);

// The magnitude at one look from the station (the Sun of the look's time);
// NaN when the look finds the satellite in the earth's umbra, where it
// sheds no light.
double magnitude_at(const Station& site, const SkyPoint& point, double standard_magnitude);

// pass_magnitudes
//   Given:    track     the satellite and its station
//             pass      a pass with its light (light_pass)
//             standard  its standard magnitude; NaN: unknown
//   Returned: brightest the least magnitude over the pass's visible spans
//                       (to about 0.01 magnitude); NaN when the pass has no
//                       visible span or the standard magnitude is unknown
//             at_top    the magnitude at the culmination, when the
//                       satellite is sunlit there; NaN otherwise
void pass_magnitudes(const SkyTrack& track, const Pass& pass, double standard, double& brightest,
                     double& at_top);

// light_magnitudes
//   Given:    plan        a plan of passes with their light
//             magnitudes  the standard magnitudes, by catalogue number
//             brighter    keep only the passes whose brightest magnitude is
//                         this or brighter (less); NaN: every pass
//   Returned: plan        each visible pass with its magnitudes (NaN where
//                         the set's standard magnitude is unknown); with
//                         `brighter`, the other passes gone from the
//                         satellites and the list (a pass of unknown
//                         magnitude never reaches it), counted in each
//                         satellite's fainter_passes
void light_magnitudes(PassPlan& plan, const StandardMagnitudes& magnitudes, double brighter);

}  // namespace vistrak
