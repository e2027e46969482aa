// What a pass looks like from the ground: the terrain's horizon that it
// rises and sets behind, the sunlight on the satellite and the darkness of
// the sky at the station, and from those when it can be seen.
//
// A pass is visible while the satellite is sunlit (outside the earth's
// umbra), in view (above the horizon, or the mask when there is one) and
// the Sun stands below the twilight elevation at the station. Every
// crossing is found as a bracketed root to a millisecond, from scan points
// a few seconds apart whose local extrema are searched as well, so a short
// dip or a grazing touch between two points is not lost.
#pragma once

#include <functional>
#include <vector>

#include "horizon/horizon_mask.h"
#include "passes/pass_search.h"

namespace vistrak {

// The Sun below this, degrees, makes a dark sky unless asked otherwise: the
// end of civil twilight.
inline constexpr double default_twilight_deg = -6.0;

// positive_spans
//   Given:    g        a function of time, continuous (a kink is fine)
//             from, to the stretch searched, from <= to
//             step_s   scan points this far apart at most, > 0
//   Returned: (value)  the maximal spans inside [from, to] where g > 0, in
//                      order; a span reaching from or to starts or ends
//                      there. Crossings to 0.001 s; a sign change between
//                      scan points that leaves no trace at them (a dip below
//                      0 and back, a touch above it) is found where the scan
//                      points show a local extremum.
std::vector<TimeSpan> positive_spans(const std::function<double(double)>& g, double from, double to,
                                     double step_s);

// certified_spans
//   Given:    g        a function of time that changes by at most rate a
//                      second (a bound, > 0)
//             from, to the stretch searched
//   Returned: (value)  the spans inside [from, to] where g > 0, as
//                      positive_spans gives them, from a walk whose every
//                      step is as long as |g| / rate (at least a second), so
//                      that no crossing lies inside a step: far from 0 the
//                      walk takes few points. Two crossings less than a
//                      second apart may be passed over.
//   Notes:    The fast path beside positive_spans for the shadow and the
//             sky, whose bounds are known: the plan of 2,000 low orbits over
//             7 days (bench/catalogue_bench, BM_plan_2000_leo_7_days/1/0,
//             one core, Release) took 6.5 s with positive_spans for both,
//             2.9 s with this walk, 1.85 s without sunlight at all. The
//             tests hold it to positive_spans on functions of known roots
//             and to a dense sampling of every pass of a table of seasons.
std::vector<TimeSpan> certified_spans(const std::function<double(double)>& g, double from,
                                      double to, double rate);

// mask_spans
//   Given:    track     the satellite and station
//             mask      the terrain's horizon, not empty
//             from, to  the stretch searched
//             above_deg the elevation the satellite stands above all
//                       through (from, to), as between the rise and set of a
//                       pass found at that horizon; -90 when nothing is known
//   Returned: (value)   the spans inside [from, to] where the satellite
//                       stands above the mask, as positive_spans of its
//                       elevation over the mask every 2 s gives them, bit
//                       for bit: the same grid of points, looked at only
//                       where a crossing can be. From a point of the grid a
//                       walk takes the longest run of cells (doubling) in
//                       which the sign cannot change, from the bounds of the
//                       orbit's angular speed as the station sees it and of
//                       the mask over the arc of azimuth it can reach; the
//                       cells no bound clears, and the first and the last,
//                       are taken point by point as positive_spans takes
//                       them.
//   Notes:    The fast path beside positive_spans every 2 s, which the
//             tests hold it to, crossing for crossing: a pass grazing a
//             mask's peak, dipping behind a tree, a wall's edge at north, a
//             pass through the zenith and a mast just after it, slow passes
//             of a navigation orbit high in the sky, the passes of two days
//             under masks of corners, spikes and a point every 0.1 degree.
//             See docs/performance.md for what it saves.
std::vector<TimeSpan> mask_spans(const SkyTrack& track, const HorizonMask& mask, double from,
                                 double to, double above_deg = -90.0);

// Whether a look at the satellite finds it outside the umbra.
bool sunlit_at(const SkyPoint& point);

// shape_pass
//   Given:    track      the satellite that made the pass
//             pass       a pass found at search_horizon_deg(mask,
//                        horizon_deg), at or below every elevation of the
//                        mask and of horizon_deg
//             mask       the terrain's horizon; empty: the flat one
//             horizon_deg the flat horizon
//   Returned: shaped     the pass rising and setting at the mask, with its
//                        dips behind it, its culmination the highest point
//                        between, and its flat-horizon crossings; without a
//                        mask the pass as it is
//             (value)    false when the pass never climbs over the mask
bool shape_pass(const SkyTrack& track, const Pass& pass, const HorizonMask& mask,
                double horizon_deg, Pass& shaped);

// The horizon to search passes at so that shape_pass sees every part of
// them above the mask and above the flat horizon.
double search_horizon_deg(const HorizonMask& mask, double horizon_deg);

// light_pass
//   Given:    track        the satellite, its station
//             twilight_deg the sky is dark while the Sun is below this
//   Returned: pass.light   sunlight at rise, culmination and set, the umbra's
//                          crossings between them, the Sun's elevation at
//                          the culmination, and the visible spans
void light_pass(const SkyTrack& track, double twilight_deg, Pass& pass);

}  // namespace vistrak
