// The schedule over a pass plan: the plan's passes of the chosen
// satellites, each with its priority and the part of it the station works
// (or why it is skipped), and the schedule as text, a JSON document, a
// calendar and a spreadsheet's table for --passes --schedule.
#pragma once

#include <string>
#include <vector>

#include "passes/pass_list.h"
#include "passes/plan.h"
#include "schedule/schedule.h"

namespace vistrak::schedule {

// A pass of the plan and what the schedule makes of it.
struct ScheduledPass {
    ListEntry entry;
    int priority = 1;
    Decision decision;
};

struct StationSchedule {
    std::vector<ScheduledPass> passes;  // every pass of the plan, in rise order
    bool equal_priority = false;        // every satellite alike (`all`)
};

// Where a pass's satellite stands at a time, from its track: the nearest of
// rise, culmination and set where the model fails there.
Pointing pass_pointing(const ListEntry& entry, double utc_s);

// schedule_plan
//   Given:    plan        the passes of the chosen satellites
//             priorities  the priority of each of plan.satellites, in its
//                         order (1 the highest); empty: all alike
//             rules       the rotator and the shortest part worth working
//   Returned: (value)     the schedule of every pass of the plan
StationSchedule schedule_plan(const PassPlan& plan, const std::vector<int>& priorities,
                              const Rules& rules);

// What --passes --schedule is asked for: the list's request, and the rules.
struct ScheduleRequest {
    PassListRequest list;  // its slots in priority order, each once; local and track unused
    bool all = false;      // every set alike, the higher culmination first
    Rules rules;
};

// The schedule as an aligned text table in UTC and as one JSON document.
std::string schedule_table_text(const PassPlan& plan, const StationSchedule& schedule,
                                const ScheduleRequest& request);
std::string schedule_json_text(const PassPlan& plan, const StationSchedule& schedule,
                               const ScheduleRequest& request);

// write_station_schedule
//   Given:    request   as above; request.list.sets the file's sets
//             station   as start-up left it
//   Returned: the schedule on streams.out (the table, or the JSON document,
//             or the calendar and the CSV table of the worked passes, each
//             with its worked part); for a satellite whose model fails,
//             one message on streams.err
void write_station_schedule(const ScheduleRequest& request);

}  // namespace vistrak::schedule
