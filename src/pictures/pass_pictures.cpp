/*
 * Turns the passes of a list into SVG files, a sky chart for each pass that has a track and one
 * map of the period. write_list_pictures flattens the list's plan into plain records and hands
 * them to write_pass_pictures, which runs each pass through sky_pass_of and map_pass_of. Both draw
 * their points from sample, and a string passed along with them carries the first failure of the
 * model back to the caller. Charts are written one by one as the loop goes; the map comes last
 * because it gathers every pass.
 */
#include "pictures/pass_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "clock/station_time.h"
#include "passes/pass_sky.h"
#include "records/records.h"

namespace vistrak {

namespace {

constexpr std::size_t max_chart_samples = 20000;  // a few seconds apart over a long pass
// Caps the points by widening the step. At the default 30 s the cap takes hold above 12000 s: an
// orbit of 5400 s keeps 30 s, one of 86400 s is sampled every 216 s.
constexpr std::size_t max_orbit_samples = 400;

ChartPoint chart_point(const SkyPoint& p) {
    return {p.utc_s, p.look.azimuth, p.look.elevation, sunlit_at(p)};
}

// The sub-satellite point, longitude turned from west-positive to east.
GroundPoint ground_point(const SkyPoint& p) { return {p.look.sub_lat, -p.look.sub_lon}; }

// The moment is given in UTC even when the pictures show local time.
std::string model_problem(const ListedPass& listed, double utc_s, ModelStatus status) {
    return listed.satellite + " at " + compact_utc(utc_s) + ": " + model_status_text(status) +
           "; its picture stops there";
}

// Samples the track on the whole multiples of step_s between from and to,
// with from and to themselves; stops at the first failure of the model.
template <typename Make, typename Point>
void sample(const ListedPass& listed, double from, double to, double step_s, Make make,
            std::vector<Point>& out, std::string& problem) {
    SkyPoint p;
    const auto take = [&](double t) {
        const ModelStatus s = listed.track->at(t, p);
        if (s != ModelStatus::ok) {
            // Only the first failure is kept, so a pass sampled several times with the same string
            // yields one message.
            if (problem.empty()) problem = model_problem(listed, t, s);
            return false;
        }
        out.push_back(make(p));
        return true;
    };
    if (!take(from)) return;
    // Starts at the first multiple strictly after from, so from is not taken twice: with a step of
    // 5, both 10 and 12 lead to 15. The loop ends short of to, which is taken once below.
    for (double t = std::floor(from / step_s + 1.0) * step_s; t < to; t += step_s) {
        if (!take(t)) return;
    }
    if (to > from) take(to);
}

}  // namespace

PicturesWritten write_list_pictures(const std::string& folder, const PassPlan& plan, bool local) {
    PicturePlan pictures;
    pictures.folder = folder;
    pictures.station = plan.station.id;
    pictures.station_point = {plan.station.latitude, -plan.station.longitude};
    pictures.window = {plan.period.from_utc_s, plan.period.to_utc_s, plan.period.horizon_deg};
    pictures.local = local;
    pictures.model = plan.model == OrbitModel::sgp4 ? "SGP4" : "secular";
    pictures.mask = plan.period.mask;
    std::vector<ListedPass> passes;
    passes.reserve(plan.listed.size());
    for (const ListEntry& entry : plan.listed) {
        // Entries without a pass or a track have nothing to draw.
        if (entry.satellite == nullptr || entry.pass == nullptr || !entry.satellite->track)
            continue;
        // The track pointer is borrowed from plan, which outlives the call below.
        passes.push_back({entry.satellite->set.name, entry.satellite->track.get(), *entry.pass});
    }
    return write_pass_pictures(pictures, passes);
}

TimeScale station_time_scale(bool local, double utc_s) {
    TimeScale scale;
    if (!local) return scale;
    // The offset is fixed for the moment asked about. A chart asks at its rise and keeps that
    // offset up to the set; the map asks at the start of the window.
    scale.offset_s = static_cast<double>(station_time(utc_s, true, station).offset_s);
    // The computer's zone as it stands on that day, not as its clock finds
    // it now.
    scale.name = station.utc_from_zone ? std::string("local time: ") + zone_description_at(utc_s)
                                       : scale_name(true, station);
    return scale;
}

SkyPass sky_pass_of(const ListedPass& listed, const PicturePlan& plan, std::string& problem) {
    SkyPass sky;
    sky.satellite = listed.satellite;
    sky.station = plan.station;
    sky.horizon = plan.window.horizon_deg;
    sky.scale = station_time_scale(plan.local, listed.pass.rise.utc_s);
    sky.model = plan.model;
    const Pass& pass = listed.pass;
    // The three marks come from the pass as found, not from sampling, so they are there even when
    // the track stops early.
    sky.rise = chart_point(pass.rise);
    sky.culmination = chart_point(pass.culmination);
    sky.set = chart_point(pass.set);
    sky.rise_at_start = pass.rise_at_start;
    sky.set_at_end = pass.set_at_end;
    for (const MaskPoint& m : plan.mask.points())
        sky.mask.push_back({m.azimuth_deg, m.elevation_deg});
    const double duration = pass.set.utc_s - pass.rise.utc_s;
    // At the default 5 s the step widens only for passes longer than 100000 s; one of 200000 s
    // gets 10 s.
    const double step = std::max(plan.chart_step_s, duration / max_chart_samples);
    sample(listed, pass.rise.utc_s, pass.set.utc_s, step, chart_point, sky.track, problem);
    // The culmination in its place, so that the line runs through its mark.
    const auto at = std::lower_bound(sky.track.begin(), sky.track.end(), sky.culmination.utc_s,
                                     [](const ChartPoint& p, double t) { return p.utc_s < t; });
    // A track that broke off before the culmination gets no extra point, as the line would
    // otherwise leap over the gap. A sample at that very moment is not doubled.
    if (at != sky.track.end() && at->utc_s != sky.culmination.utc_s) {
        sky.track.insert(at, sky.culmination);
    }
    return sky;
}

MapPass map_pass_of(const ListedPass& listed, const PicturePlan& plan, std::string& problem) {
    MapPass map;
    map.satellite = listed.satellite;
    const Pass& pass = listed.pass;
    map.rise_utc_s = pass.rise.utc_s;
    const double mean_motion = listed.track->model().elements().mean_motion;  // rev/day
    // A mean motion of zero or less would give no usable period, so a day stands in; the next line
    // limits very slow orbits to ten days.
    const double period_s = mean_motion > 0.0 ? seconds_per_day / mean_motion : seconds_per_day;
    const double orbit_s = std::min(period_s, 10.0 * seconds_per_day);
    const double step = std::max(plan.map_step_s, orbit_s / max_orbit_samples);
    sample(listed, pass.rise.utc_s, pass.rise.utc_s + orbit_s, step, ground_point, map.orbit,
           problem);
    // Three times finer than the orbit, since a pass is short: at the defaults 10 s, or about 60
    // points for 600 s, widening beyond 4000 s.
    const double above_step =
        std::max(plan.map_step_s / 3.0, (pass.set.utc_s - pass.rise.utc_s) / max_orbit_samples);
    sample(listed, pass.rise.utc_s, pass.set.utc_s, above_step, ground_point, map.above, problem);
    map.culmination = ground_point(pass.culmination);
    const Vector3& r = pass.culmination.look.earth_fixed;
    // The length of the vector is the distance from the earth's centre; less the earth's radius it
    // gives the height.
    const double radius_km = std::sqrt(r.x_km * r.x_km + r.y_km * r.y_km + r.z_km * r.z_km);
    map.visibility_radius_deg =
        visibility_radius_deg(radius_km - earth_radius_km, plan.window.horizon_deg);
    return map;
}

PicturesWritten write_pass_pictures(const PicturePlan& plan,
                                    const std::vector<ListedPass>& passes) {
    PicturesWritten written;
    MapPeriod period;
    period.station = plan.station;
    period.station_point = plan.station_point;
    period.from_utc_s = plan.window.from_utc_s;
    period.to_utc_s = plan.window.to_utc_s;
    period.horizon = plan.window.horizon_deg;
    period.scale = station_time_scale(plan.local, plan.window.from_utc_s);
    period.model = plan.model;
    std::vector<std::string> names;
    // Counted before the folder is tried, so that an early return still tells how many charts were
    // due.
    for (const ListedPass& listed : passes) written.charts_wanted += listed.track != nullptr;
    // A folder that cannot take them is said once, not once a picture.
    if (std::string problem = prepare_picture_folder(plan.folder); !problem.empty()) {
        written.problems.push_back(problem);
        return written;
    }
    for (const ListedPass& listed : passes) {
        if (listed.track == nullptr) continue;
        std::string problem;
        const SkyPass sky = sky_pass_of(listed, plan, problem);
        std::string name = sky_chart_file_name(listed.satellite, listed.pass.rise.utc_s);
        // Cuts off the four characters of ".svg", so that the number goes before the ending.
        const std::string stem = name.substr(0, name.size() - 4);
        for (int k = 2; std::find(names.begin(), names.end(), name) != names.end(); ++k) {
            name = stem + "-" + std::to_string(k) + ".svg";
        }
        // The name is taken even if the write below fails; a later pass of the same name still
        // gets "-2".
        names.push_back(name);
        if (const std::string failed = write_picture(plan.folder, name, sky_chart_svg(sky));
            failed.empty()) {
            written.files.push_back(name);
            ++written.charts_written;
        } else {
            written.problems.push_back(failed);
        }
        // The pass goes on the map whether or not its chart could be written.
        period.passes.push_back(map_pass_of(listed, plan, problem));
        if (!problem.empty()) written.problems.push_back(problem);
    }
    const std::string map_name = ground_map_file_name(plan.window.from_utc_s);
    if (const std::string failed =
            write_picture(plan.folder, map_name, ground_map_svg(period, built_in_land()));
        failed.empty()) {
        written.files.push_back(map_name);
        written.map_written = true;
    } else {
        written.problems.push_back(failed);
    }
    return written;
}

}  // namespace vistrak
