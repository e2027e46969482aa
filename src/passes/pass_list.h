// The pass list: every pass of the loaded satellites over the station in a
// period, as an aligned text table or one JSON document, with the Doppler
// shift of each beacon and, on request, a track line every few seconds.
//
// The passes come from plan_passes() over the element table and the station
// as start-up left them; the pictures of the passes are drawn from the same
// PassPlan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock/date_text.h"  // iso_utc
#include "horizon/horizon_mask.h"
#include "orbit/propagator.h"
#include "passes/plan.h"

namespace vistrak {

// What the list is asked to cover.
struct PassListRequest {
    double from_utc_s = 0.0;         // start, seconds since 1970-01-01 00:00 UTC
    double to_utc_s = 0.0;           // end
    double horizon_deg = 0.0;        // elevation of rise and set
    double min_elevation_deg = 0.0;  // list only passes that climb this high
    std::vector<int> slots;          // the sets to list (1: the first), each once; empty: all
    // Every element set of the file, as the pass list loaded them; null: the
    // element table's.
    const std::vector<ElementSet>* sets = nullptr;
    bool local = false;        // text times in the station's local time
    bool json = false;         // one JSON document instead of the table
    bool ical = false;         // an iCalendar document instead of the table
    bool csv = false;          // comma-separated values instead of the table
    double stamp_utc_s = 0.0;  // when the calendar is made (its DTSTAMP)
    double track_s = 0.0;      // a track line every track_s seconds; 0: none
    bool wide = false;         // the table with every column (over 80 wide)
    OrbitModel model = OrbitModel::secular;
    int jobs = 1;                // threads of the search
    double twilight_deg = -6.0;  // the sky is dark while the Sun is below this
    bool visible_only = false;   // only passes with a visible part, each with its times
    bool light_column = false;   // the table's Lit and V columns (always in the JSON)
    HorizonMask mask;            // rise and set at this terrain's horizon; empty: none
    std::string mask_name;       // the mask's file, as the header names it
    int alarm_minutes = -1;      // the calendar's alarm before each pass, minutes; < 0: none
};

// Spans of time as ISO 8601 intervals, "2026-12-22T06:41:31Z/2026-12-22T06:44:02Z",
// one blank between two; "" for none.
std::string iso_span_list(const std::vector<TimeSpan>& spans);

// Doppler at a beacon in MHz (0: none): the received frequency
// f (1 - range_rate / c) and its shift from f, in Hz.
double received_mhz(double beacon_mhz, double range_rate_km_s);
double doppler_shift_hz(double beacon_mhz, double range_rate_km_s);

// element_age_days
//   Given:    set      an element set
//             utc_s    a time, seconds since 1970-01-01 00:00 UTC
//   Returned: (value)  days from the set's epoch to that time (below 0
//                      before the epoch)
double element_age_days(const ElementSet& set, double utc_s);

// The 16-point compass word of an azimuth in degrees: "N", "NNE", ... "NNW".
const char* compass_word(double azimuth_deg);

// The table (times in UTC, or local time with request.local) and the JSON
// document (times always UTC) of the plan made for request, as text.
std::string pass_table_text(const PassPlan& plan, const PassListRequest& request);
std::string pass_json_text(const PassPlan& plan, const PassListRequest& request);

// write_pass_list
//   Given:    request
//             station, element_table (unless request.sets) as start-up left them
//   Returned: the table or the document on streams.out; for a satellite
//             whose model fails, one message on streams.err
//             (value) the plan, for the pictures
PassPlan write_pass_list(const PassListRequest& request);

}  // namespace vistrak
