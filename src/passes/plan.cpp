#include "passes/plan.h"

#include <algorithm>
#include <cmath>

namespace vistrak {

double days_from_epoch(const ElementSet& set, double utc_s) {
    const double epoch_s = year_start_utc_s(set.epoch_year) + set.epoch_day * 86400.0;
    return (utc_s - epoch_s) / 86400.0;
}

PassPlan plan_passes(const Station& site, const std::vector<PlannedSet>& sets,
                     const PassPeriod& period, OrbitModel model) {
    PassPlan plan;
    plan.station = site;
    plan.period = period;
    plan.model = model;
    const PassWindow window{period.from_utc_s, period.to_utc_s, period.horizon_deg};
    for (const PlannedSet& planned : sets) {
        auto sat = std::make_unique<SatellitePasses>();
        sat->slot = planned.slot;
        sat->set = planned.set;
        // An orbit through the earth gives "passes" every few seconds that
        // mean nothing (and cost time with the square of the period): named
        // and left out, whichever model.
        const double farthest = std::max(std::fabs(days_from_epoch(sat->set, period.from_utc_s)),
                                         std::fabs(days_from_epoch(sat->set, period.to_utc_s)));
        if (perigee_inside_earth(sat->set))
            sat->status = ModelStatus::perigee_inside_earth;
        else if (model == OrbitModel::sgp4 && farthest > sgp4_farthest_days)
            sat->status = ModelStatus::too_far_from_epoch;
        else
            sat->model = make_propagator(model, sat->set, sat->status);
        if (sat->model != nullptr) {
            sat->track = std::make_unique<SkyTrack>(*sat->model, site);
            std::vector<Pass> found;
            sat->status = find_passes(*sat->track, window, found);
            for (const Pass& p : found)
                if (p.culmination.look.elevation >= period.min_elevation_deg)
                    sat->passes.push_back(p);
            plan.evaluations += sat->track->evaluations();
        }
        plan.satellites.push_back(std::move(sat));
    }
    for (const auto& sat : plan.satellites)
        for (const Pass& p : sat->passes) plan.listed.push_back({sat.get(), &p});
    std::stable_sort(plan.listed.begin(), plan.listed.end(),
                     [](const ListEntry& a, const ListEntry& b) {
                         return a.pass->rise.utc_s < b.pass->rise.utc_s;
                     });
    return plan;
}

std::vector<SkyPoint> sample_track(const SkyTrack& track, const Pass& pass, double step_s) {
    std::vector<SkyPoint> points;
    for_each_track_point(track, pass, step_s, [&](const SkyPoint& p) {
        points.push_back(p);
        return true;
    });
    return points;
}

}  // namespace vistrak
