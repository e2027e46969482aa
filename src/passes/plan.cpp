#include "passes/plan.h"

#include <algorithm>

#include "passes/pass_sky.h"

namespace vistrak {

void keep_passes(const SkyTrack& track, const std::vector<Pass>& found, const PassPeriod& period,
                 std::vector<Pass>& kept) {
    for (const Pass& p : found) {
        Pass shaped;
        if (!shape_pass(track, p, period.mask, period.horizon_deg, shaped)) continue;
        if (!(shaped.culmination.look.elevation >= period.min_elevation_deg)) continue;
        light_pass(track, period.twilight_deg, shaped);
        if (period.visible_only && shaped.light.visible.empty()) continue;
        kept.push_back(std::move(shaped));
    }
}

PassPlan plan_passes(const Station& site, const std::vector<PlannedSet>& sets,
                     const PassPeriod& period, OrbitModel model) {
    PassPlan plan;
    plan.station = site;
    plan.period = period;
    plan.model = model;
    const PassWindow window{period.from_utc_s, period.to_utc_s,
                            search_horizon_deg(period.mask, period.horizon_deg)};
    for (const PlannedSet& planned : sets) {
        auto sat = std::make_unique<SatellitePasses>();
        sat->slot = planned.slot;
        sat->set = planned.set;
        sat->model = make_propagator(model, sat->set, sat->status);
        if (sat->model != nullptr) {
            sat->track = std::make_unique<SkyTrack>(*sat->model, site);
            std::vector<Pass> found;
            sat->status = find_passes(*sat->track, window, found);
            keep_passes(*sat->track, found, period, sat->passes);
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
    if (!(step_s > 0.0)) return points;
    const double rise = pass.rise.utc_s, set = pass.set.utc_s;
    for (long k = 0;; ++k) {
        const double t = rise + static_cast<double>(k) * step_s;
        if (t >= set) break;
        SkyPoint p;
        if (track.at(t, p) == ModelStatus::ok) points.push_back(p);
    }
    points.push_back(pass.set);
    return points;
}

}  // namespace vistrak
