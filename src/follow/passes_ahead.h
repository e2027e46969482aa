// The passes the live view shows, searched ahead of the follow clock and
// searched again as it goes on.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "passes/pass_search.h"

namespace vistrak::follow {

// The days searched ahead of the clock.
inline constexpr double search_ahead_s = 3.0 * 86400.0;

class PassesAhead {
  public:
    // kept: how many passes the caller wants in hand (the one up or next,
    // and those after it); fewer left makes a new search, at most once an
    // hour of the clock.
    PassesAhead(const SkyTrack& track, double horizon_deg, double min_elevation_deg,
                std::size_t kept)
        : track_(track), horizon_(horizon_deg), least_(min_elevation_deg), kept_(kept) {}

    // The passes not yet set at utc_s that climb to the least elevation,
    // the one up or next first.
    const std::vector<Pass>& at(double utc_s);

  private:
    const SkyTrack& track_;
    double horizon_, least_;
    std::size_t kept_;
    double searched_at_ = -std::numeric_limits<double>::infinity();
    std::vector<Pass> passes_;
};

}  // namespace vistrak::follow
