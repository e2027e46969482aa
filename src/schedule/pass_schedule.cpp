/*
 * Turns a pass plan into a station's work schedule and writes it out in one of four formats.
 * write_station_schedule drives the run: it picks the element sets, has plan_passes compute the
 * passes, reports satellites whose model failed, then calls schedule_plan and one of the text
 * builders. schedule_plan hands the passes to make_schedule as candidates, each able to ask
 * pass_pointing where its satellite stands, and pairs every decision with its pass by index.
 * Nearly everything here points into the PassPlan instead of owning data, so the plan must outlive
 * the schedule made from it.
 */
#include "schedule/pass_schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "clock/calendar.h"
#include "clock/date_text.h"
#include "passes/csv_writer.h"
#include "passes/ical_writer.h"
#include "passes/json_writer.h"
#include "records/number_text.h"
#include "records/records.h"
#include "records/shown_text.h"

namespace vistrak::schedule {

namespace {

// Station longitude counts positive to the west, so 122.5 prints as "122.5000 W" and -13.4 as
// "13.4000 E". The sign lives only in the letter; exactly zero reads as N and E.
std::string station_words(const Station& site) {
    const double lat = site.latitude, west = site.longitude;
    return printed("%s (%.4f %c, %.4f %c, %.0f m)", site.id, std::fabs(lat), lat < 0.0 ? 'S' : 'N',
                   std::fabs(west), west > 0.0 ? 'W' : 'E', site.height_m);
}

std::string clock_of(double utc_s) { return time_of_day_text(shown_time(utc_s, 0.0)); }
std::string date_of(double utc_s) { return iso_date_text(shown_time(utc_s, 0.0)); }

// The satellites in priority order, as the header and the JSON name them.
std::vector<const SatellitePasses*> by_priority(const PassPlan& plan) {
    // The order is simply that of plan.satellites, so it is a priority order only because the sets
    // went into the plan that way. The pointers are borrowed from the plan.
    std::vector<const SatellitePasses*> out;
    for (const auto& sat : plan.satellites) out.push_back(sat.get());
    return out;
}

}  // namespace

// Tries the satellite's track first; without a track, or when the model fails at that time, it
// falls back to the three stored points of the pass, so the scheduler gets a pointing in either
// case.
Pointing pass_pointing(const ListEntry& entry, double utc_s) {
    const Pass& p = *entry.pass;
    SkyPoint point;
    if (entry.satellite->track != nullptr &&
        entry.satellite->track->at(utc_s, point) == ModelStatus::ok)
        return {point.look.azimuth, point.look.elevation};
    // The comparison is strict, so a tie keeps the earlier point. With rise at 0 s, culmination at
    // 300 s and set at 600 s, a time of 150 s gives the rise and 460 s gives the set (140 s away
    // against 160 s).
    const SkyPoint* nearest = &p.rise;
    for (const SkyPoint* s : {&p.culmination, &p.set})
        if (std::fabs(s->utc_s - utc_s) < std::fabs(nearest->utc_s - utc_s)) nearest = s;
    return {nearest->look.azimuth, nearest->look.elevation};
}

StationSchedule schedule_plan(const PassPlan& plan, const std::vector<int>& priorities,
                              const Rules& rules) {
    StationSchedule schedule;
    // An empty list is the signal for equal priorities: the loop below then never runs and each
    // pass keeps priority 1, which leaves make_schedule to rank by culmination.
    schedule.equal_priority = priorities.empty();
    std::vector<Candidate> candidates;
    for (const ListEntry& l : plan.listed) {
        int priority = 1;
        // Satellites are matched by address, so the entries must point at the very objects
        // plan.satellites holds. priorities runs parallel to that vector.
        for (std::size_t i = 0; i < plan.satellites.size() && i < priorities.size(); ++i)
            if (plan.satellites[i].get() == l.satellite) priority = priorities[i];
        // The look function carries its own copy of the entry, yet the pointers in that copy still
        // lead into the plan.
        const ListEntry entry = l;
        // The name is passed through shown_text here because make_schedule builds it into the
        // reasons of other passes, which the table prints as they come.
        candidates.push_back({shown_text(l.satellite->set.name), priority, l.pass->rise.utc_s,
                              l.pass->set.utc_s, l.pass->culmination.look.elevation,
                              [entry](double t) { return pass_pointing(entry, t); }});
        schedule.passes.push_back({l, priority, {}});
    }
    // Decisions come back in the order of the candidates, and candidates and schedule.passes were
    // filled in step, so index i means the same pass in all three.
    const std::vector<Decision> decisions = make_schedule(candidates, rules);
    for (std::size_t i = 0; i < decisions.size(); ++i) schedule.passes[i].decision = decisions[i];
    return schedule;
}

// Builds the text from top to bottom: the conditions of the run, the passes grouped by day, the
// totals, then the satellites whose model failed.
std::string schedule_table_text(const PassPlan& plan, const StationSchedule& schedule,
                                const ScheduleRequest& request) {
    const PassListRequest& list = request.list;
    std::string text;
    text += "Schedule over " + shown_text(station_words(plan.station)) + "\n";
    text += "From " + date_of(list.from_utc_s) + " " + clock_of(list.from_utc_s) + " to " +
            date_of(list.to_utc_s) + " " + clock_of(list.to_utc_s) + " UTC\n";
    text +=
        std::string("Orbit model: ") + (list.model == OrbitModel::sgp4 ? "SGP4" : "secular") + "\n";
    // A mask replaces the fixed horizon, so only one of the two is named.
    if (list.mask.empty())
        text += printed("Rise and set at %.1f degrees elevation", list.horizon_deg);
    else
        text += "Rise and set at the mask " + shown_text(list.mask_name);
    // The minimum is mentioned only when it is above the horizon, where it can actually drop
    // passes.
    if (list.min_elevation_deg > list.horizon_deg)
        text += printed(", passes that climb to %.1f degrees", list.min_elevation_deg);
    text += "\n";
    if (request.all) {
        text += "Priority: every satellite alike, the higher culmination first\n";
    } else {
        text += "Priority:";
        int rank = 0;
        for (const SatellitePasses* sat : by_priority(plan)) {
            // The separator comes before the number, so two satellites A and B give "Priority: 1
            // A, 2 B" with no trailing comma.
            text += printed("%s %d ", rank == 0 ? "" : ",", rank + 1) + shown_text(sat->set.name);
            ++rank;
        }
        text += "\n";
    }
    text += printed(
        "Rotator %.1f degrees a second, lead %.0f s; a shortened pass lasts %.0f s "
        "or more\n\n",
        request.rules.rotator_speed_deg_s, request.rules.lead_s, request.rules.min_pass_s);

    // The column is as wide as the longest name after shown_text, the same form the rows print,
    // and at least the 9 characters of its heading.
    std::size_t name_width = std::string("Satellite").size();
    for (const ScheduledPass& s : schedule.passes)
        name_width = std::max(name_width, shown_text(s.entry.satellite->set.name).size());
    const int w = static_cast<int>(name_width);
    text += printed("%-*s  Pri  Rise      Top   Set       Worked\n", w, "Satellite");
    std::string last_date;
    for (const ScheduledPass& s : schedule.passes) {
        const Pass& p = *s.entry.pass;
        const std::string date = date_of(p.rise.utc_s);
        // A date line appears when the rise date differs from the row before, so passes need to be
        // in rise order for each day to appear once. A pass rising at 23:55 and setting at 00:05
        // stands under the day it rises.
        if (date != last_date) text += date + "\n";
        last_date = date;
        const Decision& d = s.decision;
        std::string worked;
        // Skipped is tested first because the work times carry no meaning for a skipped pass.
        if (d.skipped)
            worked = "skipped: " + d.reason;
        else if (d.whole)
            worked = "whole";
        else
            worked = clock_of(d.work_from_utc_s) + "-" + clock_of(d.work_to_utc_s);
        text +=
            printed("%-*s  %3d  %s  %4s  %s  ", w, shown_text(s.entry.satellite->set.name).c_str(),
                    s.priority, clock_of(p.rise.utc_s).c_str(),
                    fixed(p.culmination.look.elevation, 1).c_str(), clock_of(p.set.utc_s).c_str()) +
            worked + "\n";
    }
    int worked = 0, skipped = 0;
    // The conditional yields the counter itself, so the increment lands on either skipped or
    // worked.
    for (const ScheduledPass& s : schedule.passes) ++(s.decision.skipped ? skipped : worked);
    text += printed("%d pass%s worked, %d skipped\n", worked, worked == 1 ? "" : "es", skipped);
    // A failed satellite is listed here even when some of its passes made it into the table above.
    for (const auto& sat : plan.satellites)
        if (sat->status != ModelStatus::ok)
            text += shown_text(sat->set.name) + ": " + model_status_text(sat->status) + "\n";
    return text;
}

// Keys that may have no value are still written, as null, so every pass object has the same shape.
std::string schedule_json_text(const PassPlan& plan, const StationSchedule& schedule,
                               const ScheduleRequest& request) {
    const PassListRequest& list = request.list;
    const Station& site = plan.station;
    JsonWriter j;
    j.begin_object();
    j.key("station").begin_object();
    j.key("id").string(site.id);
    j.key("latitude").number(site.latitude, 6);
    j.key("longitude_west").number(site.longitude, 6);
    // Negating 0.0 would give negative zero, which could be written with a minus sign, so zero is
    // kept as it is.
    j.key("longitude_east").number(site.longitude == 0.0 ? 0.0 : -site.longitude, 6);
    j.key("height_m").number(site.height_m, 1);
    j.end_object();
    j.key("from").string(iso_utc(list.from_utc_s));
    j.key("to").string(iso_utc(list.to_utc_s));
    j.key("horizon").number(list.horizon_deg, 3);
    j.key("min_elevation").number(list.min_elevation_deg, 3);
    j.key("model").string(list.model == OrbitModel::sgp4 ? "sgp4" : "secular");
    j.key("rotator_speed").number(request.rules.rotator_speed_deg_s, 3);
    j.key("lead_s").number(request.rules.lead_s, 3);
    j.key("min_pass_s").number(request.rules.min_pass_s, 3);
    j.key("equal_priority").boolean(request.all);
    j.key("satellites").begin_array();
    int rank = 0;
    for (const SatellitePasses* sat : by_priority(plan)) {
        ++rank;
        j.begin_object();
        j.key("satellite").string(sat->set.name);
        j.key("slot").integer(sat->slot);
        // This is the position in the plan, while each pass below carries the priority it was
        // scheduled with. The two agree because write_station_schedule numbers its priorities 1,
        // 2, 3 in the same order.
        j.key("priority").integer(request.all ? 1 : rank);
        j.end_object();
    }
    j.end_array();
    j.key("passes").begin_array();
    for (const ScheduledPass& s : schedule.passes) {
        const Pass& p = *s.entry.pass;
        const Decision& d = s.decision;
        j.begin_object();
        j.key("satellite").string(s.entry.satellite->set.name);
        j.key("slot").integer(s.entry.satellite->slot);
        j.key("catalogue");
        // Only a negative number means none; a catalogue number of 0 is written as such.
        if (s.entry.satellite->set.catalogue < 0)
            j.null();
        else
            j.integer(static_cast<long long>(s.entry.satellite->set.catalogue));
        j.key("priority").integer(s.priority);
        j.key("aos").string(iso_utc(p.rise.utc_s));
        j.key("tca").string(iso_utc(p.culmination.utc_s));
        j.key("los").string(iso_utc(p.set.utc_s));
        j.key("aos_azimuth").number(p.rise.look.azimuth, 2);
        j.key("los_azimuth").number(p.set.look.azimuth, 2);
        j.key("max_elevation").number(p.culmination.look.elevation, 3);
        j.key("skipped").boolean(d.skipped);
        j.key("whole").boolean(!d.skipped && d.whole);
        j.key("work_from");
        if (d.skipped)
            j.null();
        else
            j.string(iso_utc(d.work_from_utc_s));
        j.key("work_to");
        if (d.skipped)
            j.null();
        else
            j.string(iso_utc(d.work_to_utc_s));
        j.key("work_s");
        if (d.skipped)
            j.null();
        else
            j.number(d.work_to_utc_s - d.work_from_utc_s, 1);
        // A pass worked in part can have a reason too, so this key is not tied to skipped.
        j.key("reason");
        if (d.reason.empty())
            j.null();
        else
            j.string(d.reason);
        j.end_object();
    }
    j.end_array();
    j.key("failures").begin_array();
    for (const auto& sat : plan.satellites) {
        if (sat->status == ModelStatus::ok) continue;
        j.begin_object();
        j.key("satellite").string(sat->set.name);
        j.key("slot").integer(sat->slot);
        j.key("reason").string(model_status_text(sat->status));
        j.end_object();
    }
    j.end_array();
    j.end_object();
    return j.take();
}

void write_station_schedule(const ScheduleRequest& request) {
    const PassListRequest& list = request.list;
    PassPeriod period;
    period.from_utc_s = list.from_utc_s;
    period.to_utc_s = list.to_utc_s;
    period.horizon_deg = list.horizon_deg;
    period.min_elevation_deg = list.min_elevation_deg;
    period.twilight_deg = list.twilight_deg;
    period.mask = list.mask;
    period.visible_only = list.visible_only;
    // The sets in priority order (all: in the file's order).
    std::vector<PlannedSet> sets;
    std::vector<int> priorities;
    const std::vector<ElementSet>& file = *list.sets;
    // priorities stays empty in this branch, which tells schedule_plan to treat the satellites
    // alike; list.slots is not consulted.
    if (request.all) {
        for (std::size_t i = 0; i < file.size(); ++i)
            sets.push_back({static_cast<int>(i) + 1, file[i]});
    } else {
        for (int slot : list.slots) {
            // Slots count from 1, and one outside the file is passed over without using up a
            // priority. With 5 sets and slots 4, 9, 2, set 4 gets priority 1 and set 2 gets
            // priority 2, so sets and priorities stay in step.
            if (slot < 1 || slot > static_cast<int>(file.size())) continue;
            sets.push_back({slot, file[static_cast<std::size_t>(slot - 1)]});
            priorities.push_back(static_cast<int>(priorities.size()) + 1);
        }
    }
    PassPlan plan = plan_passes(station, sets, period, list.model, list.jobs);
    // Failures are reported before any output is chosen, because the calendar and the CSV have no
    // list of failures passed to them.
    for (const auto& sat : plan.satellites) {
        if (sat->status == ModelStatus::ok) continue;
        say("vistrak: satellite #%d (%s): %s; %s\n", sat->slot, shown_text(sat->set.name).c_str(),
            model_status_text(sat->status),
            sat->passes.empty() ? "no passes scheduled for it" : "its later passes are left out");
    }
    const StationSchedule schedule = schedule_plan(plan, priorities, request.rules);
    std::string text;
    // When several formats are requested, JSON wins over the calendar, and the calendar over CSV.
    if (list.json) {
        text = schedule_json_text(plan, schedule, request);
    } else if (list.ical || list.csv) {
        // The worked passes alone, each with its worked part.
        std::vector<ListEntry> worked_entries;
        // Runs parallel to worked_entries: element i is the span worked of listed pass i, so both
        // must be filled together.
        std::vector<TimeSpan> worked;
        for (const ScheduledPass& s : schedule.passes) {
            if (s.decision.skipped) continue;
            worked_entries.push_back(s.entry);
            worked.push_back({s.decision.work_from_utc_s, s.decision.work_to_utc_s});
        }
        // The writers read plan.listed, so it is narrowed to the worked passes. The schedule holds
        // its own copies of the entries and is not affected.
        plan.listed = worked_entries;
        text = list.ical ? pass_ical_text(plan, list.stamp_utc_s,
                                          {list.alarm_minutes, &worked, list.local})
                         : pass_csv_text(plan, &worked);
    } else {
        text = schedule_table_text(plan, schedule, request);
    }
    write_out(text.data(), text.size());
}

}  // namespace vistrak::schedule
