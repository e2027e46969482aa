// The rotator's path through one pass, planned before the rise from the
// pass's sampled sky track and the rotator's range.
//
// A rotator's azimuth runs between two end stops. A pass whose azimuth
// crosses the stop (north on a 0..360 rotator, south on a -180..180 one)
// would make a rotator that follows it plainly turn round through a whole
// circle in the middle of the pass, the antenna pointing nowhere for a
// minute. Two things avoid that: a range wider than a circle (0..450: the
// overlap beyond 360 takes the part past the stop), or a flip mount, whose
// elevation runs to 180: pointing at azimuth az + 180 with the elevation
// 180 - el looks at the same place in the sky from the other side, and the
// flipped pass no longer crosses the stop. The plan picks one for the whole
// pass, so that the antenna moves only as the satellite does.
//
// Everything here is a pure function of its arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrak::follow {

// --rotator-limits AZMIN,AZMAX,ELMAX: the rotator's azimuth range and its
// highest elevation, degrees; elevation starts at 0.
struct RotatorLimits {
    double az_min_deg = 0.0;
    double az_max_deg = 360.0;
    double el_max_deg = 90.0;
};

// Given: the text "AZMIN,AZMAX,ELMAX". Returned: true and the limits; false
// and a line saying what is wrong, limits untouched. The azimuth range must
// hold at least a whole circle (AZMAX - AZMIN >= 360, at most 720, AZMIN
// from -360 to 360) and ELMAX run from 90 to 180.
bool parse_rotator_limits(std::string_view text, RotatorLimits& limits, std::string& problem);

// One look at the satellite in the sky: azimuth 0..360 from north through
// east, elevation in degrees.
struct TrackSample {
    double utc_s = 0.0;
    double azimuth_deg = 0.0;
    double elevation_deg = 0.0;
};

// A position in the rotator's own frame: the azimuth as the rotator counts
// it (below 0 or past 360 within its range), the elevation past 90 when
// flipped.
struct RotatorAim {
    double azimuth_deg = 0.0;
    double elevation_deg = 0.0;
};

enum class PathKind {
    plain,       // the pass does not cross the azimuth stop
    overlap,     // it crosses, and the range past a circle takes it
    flip,        // it crosses, and the flipped pass does not
    turn_round,  // it crosses and nothing helps: the antenna turns round once
};

struct RotatorPath {
    PathKind kind = PathKind::plain;
    bool flipped = false;  // points at az + 180 with elevation 180 - el
    RotatorLimits limits;
    // The planned aim at each sample, in time order, azimuth continuous
    // (except across the one turn of a turn_round path).
    std::vector<double> sample_utc_s;
    std::vector<RotatorAim> aims;
    double stop_crossed_utc_s = 0.0;  // turn_round: when the antenna turns round
    // Before the rise: which way the pass will be followed.
    std::string text;
};

// plan_rotator_path
//   Given:    pass        the pass's sky track from rise to set, in time
//                         order, a few seconds apart at most (at least one)
//             limits      the rotator's range
//             current_az  where the rotator's azimuth stands, when known: of
//                         two ways that fit equally, the one that starts
//                         nearer to it is taken
//   Returned: (value)     the path (see PathKind; plain and overlap are
//                         preferred to the flip)
RotatorPath plan_rotator_path(const std::vector<TrackSample>& pass, const RotatorLimits& limits,
                              std::optional<double> current_az = std::nullopt);

// aim_for
//   Given:    path   a planned path
//             look   the satellite's sky azimuth and elevation at a time
//                    within the pass (or near it)
//   Returned: (value) where to point the rotator: the turn of the azimuth
//                     nearest the planned aim at that time, flipped when the
//                     path is, inside the rotator's limits
RotatorAim aim_for(const RotatorPath& path, const TrackSample& look);

// Whether an aim lies within the limits: azimuth AZMIN to AZMAX, elevation
// 0 to ELMAX, both ends included.
bool inside_limits(const RotatorLimits& limits, const RotatorAim& aim);

// The aim moved onto the nearest edge of the limits on each axis it is
// outside (unchanged when inside): no command of the follow run points the
// rotator past its stops.
RotatorAim held_inside(const RotatorLimits& limits, const RotatorAim& aim);

// The cardinal point of a sky azimuth in a word when the azimuth lies on
// one of the four ("north", "east", "south", "west", within the plan's
// slack), else empty: how the rotator's stop is named.
std::string_view cardinal_word(double azimuth_deg);

}  // namespace vistrak::follow
