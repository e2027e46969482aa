// Passes of one satellite over one station: when it rises above a horizon
// elevation, when it culminates and how high, when it sets.
//
// Times are UTC seconds since 1970-01-01 00:00 on the model's calendar
// (every fourth year a leap year, which is the civil calendar from 1901 to
// 2099). A coarse scan brackets every crossing of the horizon and every
// local maximum of the elevation; each crossing is then found as a
// bracketed root and each culmination as a bracketed maximum, so a pass
// that is up for a few seconds between two scan points is still found.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "clock/calendar.h"
#include "orbit/model.h"
#include "records/records.h"

namespace vistrak {

// One look at a satellite from the station.
struct SkyPoint {
    double utc_s = 0.0;         // seconds since 1970-01-01 00:00 UTC
    LookAngles look;            // azimuth, elevation, range, range rate, sub-satellite point
    double orbit_number = 0.0;  // whole orbits, as the table counts them
};

// A satellite as the station sees it: a propagator, the earth's rotation of
// the set's epoch year and the station. Every call of at() is one
// evaluation of the orbit model, and they are counted.
class SkyTrack {
  public:
    // Given: model (kept by reference, must outlive the track), site after
    // setup_station().
    SkyTrack(const OrbitPropagator& model, const Station& site);

    // at
    //   Given:    utc_s   time, seconds since 1970-01-01 00:00 UTC
    //   Returned: point   the look angles at that time
    //             (value) ok, or the model's failure (point untouched)
    ModelStatus at(double utc_s, SkyPoint& point) const;

    long evaluations() const { return evaluations_; }
    const OrbitPropagator& model() const { return model_; }
    const Station& site() const { return site_; }

  private:
    const OrbitPropagator& model_;
    Station site_;
    double year_start_s_;  // Jan 0.0 UT of the epoch year
    mutable long evaluations_ = 0;
};

// A stretch of time, seconds since 1970-01-01 00:00 UTC.
struct TimeSpan {
    double from_utc_s = 0.0;
    double to_utc_s = 0.0;
};

// Sunlight on the satellite and darkness at the station over a pass (see
// passes/pass_sky.h): sunlit means outside the earth's umbra.
struct PassLight {
    bool sunlit_rise = false;
    bool sunlit_culmination = false;
    bool sunlit_set = false;
    std::vector<double> enters_shadow;       // into the umbra, between rise and set
    std::vector<double> leaves_shadow;       // out of it, between rise and set
    std::vector<TimeSpan> visible;           // sunlit, in view, the sky dark; in order
    double sun_elevation_culmination = 0.0;  // degrees, the Sun at the station
    // Where a visible pass is first seen (the start of its first visible
    // span: out of the shadow, over the horizon or the mask, or into a dark
    // enough sky) and where it fades (the end of its last); with `visible`.
    SkyPoint visible_from, visible_to;
    // The visual magnitudes (passes/magnitude.h): the brightest over the
    // visible spans and the one at the culmination; NaN where unknown (no
    // standard magnitude, no visible span, in the shadow at the top).
    double magnitude = std::numeric_limits<double>::quiet_NaN();
    double magnitude_culmination = std::numeric_limits<double>::quiet_NaN();
};

struct Pass {
    SkyPoint rise;               // rise through the horizon, or the window's start
    SkyPoint culmination;        // the highest elevation of the pass
    SkyPoint set;                // set through the horizon, or the window's end
    bool rise_at_start = false;  // already up at the window's start
    bool set_at_end = false;     // still up at the window's end
    // The rise through the horizon searched that began this pass, which is
    // the pass's own whatever window it is found in: the rise above, or,
    // for a pass already up at the window's start, the rise found before
    // the start; NaN when the satellite stood above the horizon for a whole
    // revolution before the start (up all the time) or the model fails
    // there.
    double own_rise_utc_s = std::numeric_limits<double>::quiet_NaN();

    // Under a horizon mask, rise and set above are at the mask, and the
    // pass is one from its first rise over the mask to its last set behind
    // it; these are where it crosses the flat horizon (the same points
    // without a mask), when it climbs above that at all.
    bool above_flat_horizon = true;
    SkyPoint flat_rise, flat_set;
    std::vector<TimeSpan> behind_mask;  // dips behind the mask between rise and set

    PassLight light;
};

struct PassWindow {
    double from_utc_s = 0.0;   // start, seconds since 1970-01-01 00:00 UTC
    double to_utc_s = 0.0;     // end, after from_utc_s
    double horizon_deg = 0.0;  // elevation of rise and set, -90 to 90
};

// find_passes
//   Given:    track     the satellite and station
//             window    the period and the horizon elevation
//   Returned: passes    every pass over the horizon in the window, in time
//                       order (appended); a pass with several local maxima
//                       of the elevation is one pass culminating at the
//                       highest; a satellite up for the whole window gives
//                       one pass with both flags
//             (value)   ok, or the model's failure: the passes that ended
//                       before the failing time are kept, nothing after
//   Notes:    Rise and set to about 0.01 s, the culmination's time to about
//             0.05 s, of the model's own elevation. The scan step is a tenth
//             of the fastest time scale of the orbit (about 90 s for a low
//             orbit) and stretches where the satellite is too far from the
//             station to rise before the next point.
ModelStatus find_passes(const SkyTrack& track, const PassWindow& window, std::vector<Pass>& passes);

// The passes of find_passes one at a time, as the search comes to them:
// the same scan from the window's start in the same steps, the same
// brackets and the same roots, so that the passes are bit for bit those of
// find_passes over the whole window, and the search holds only the points
// of the pass under way (a long window takes no more memory than a short
// one). The track must outlive the generator.
class PassGenerator {
  public:
    PassGenerator(const SkyTrack& track, const PassWindow& window);
    ~PassGenerator();
    PassGenerator(PassGenerator&&) noexcept;
    PassGenerator& operator=(PassGenerator&&) noexcept;

    // next
    //   Returned: pass     the next pass of the window in time order, with
    //                      its own_rise_utc_s
    //             (value)  false when there is none (status() says why)
    bool next(Pass& pass);
    // The rise of the pass that next() gives next (searched for when
    // needed, and left there); NaN when there is none.
    double next_rise();
    // ok, or the model's failure that ended the search (once next() has
    // said false; a failure ends the search where it comes, and the
    // passes given before it stand).
    ModelStatus status() const;

    class Scan;  // the search's state, in pass_search.cpp

  private:
    std::unique_ptr<Scan> scan_;
};

// rise_second
//   Given:    track        the satellite and station
//             rise_utc_s   a rise through horizon_deg as find_passes gives it
//                          (own_rise_utc_s), to about 0.01 s; NaN for none
//             horizon_deg  the horizon it was found at
//   Returned: (value)      the first whole second at which the satellite
//                          stands above the horizon after that rise, from
//                          the model at whole seconds (so the same second
//                          whatever window the rise was found in); NaN for
//                          none or when the model fails there
double rise_second(const SkyTrack& track, double rise_utc_s, double horizon_deg);

}  // namespace vistrak
