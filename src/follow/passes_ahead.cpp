/*
 * Keeps a list of coming passes, dropping those that have set and searching again when too few
 * remain.
 */
#include "follow/passes_ahead.h"

namespace vistrak::follow {
namespace {

constexpr double search_behind_s = 1800.0;  // so that a pass under way keeps its rise
constexpr double search_again_s = 3600.0;

}  // namespace

const std::vector<Pass>& PassesAhead::at(double utc_s) {
    std::erase_if(passes_, [&](const Pass& p) { return p.set.utc_s <= utc_s; });
    // The hourly limit keeps a satellite with few passes from causing a search at each tick; the
    // first call always searches.
    if (passes_.size() < kept_ && utc_s >= searched_at_ + search_again_s) {
        searched_at_ = utc_s;
        std::vector<Pass> found;
        const PassWindow window{utc_s - search_behind_s, utc_s + search_ahead_s, horizon_};
        find_passes(track_, window, found);
        passes_.clear();
        for (const Pass& p : found)
            if (p.set.utc_s > utc_s && p.culmination.look.elevation >= least_) passes_.push_back(p);
    }
    return passes_;
}

}  // namespace vistrak::follow
