// The pass list: every pass of the loaded satellites over the station in a
// period, as an aligned text table, one JSON document, comma-separated
// values or an iCalendar document, with the Doppler
// shift of each beacon and, on request, a track line every few seconds.
//
// The passes come from plan_passes() over the element table and the station
// as start-up left them; the pictures of the passes are drawn from the same
// PassPlan. Each form of the list has its writer: the table in
// table_writer.h, the JSON document in json_writer.h, CSV in csv_writer.h
// and iCalendar in ical_writer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock/date_text.h"  // iso_utc
#include "horizon/horizon_mask.h"
#include "orbit/propagator.h"
#include "passes/plan.h"
#include "radio/transmitters.h"

namespace vistrak {

struct StandardMagnitudes;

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
    // The standard magnitudes (--magnitudes): each visible pass's brightest
    // magnitude and the one at its culmination; null: none are known.
    const StandardMagnitudes* magnitudes = nullptr;
    // Only the passes whose brightest magnitude reaches this (--brighter);
    // NaN: every pass.
    double brighter = std::numeric_limits<double>::quiet_NaN();
    // The transmitters of vistrak.trx: each pass gives the one its
    // satellite is worked on in work_mode; empty: none known.
    std::vector<radio::Transmitter> transmitters;
    radio::WorkMode work_mode = radio::WorkMode::any;
    // The passes are wanted after the list (the pictures): the list is
    // planned whole and the plan returned with them. Otherwise the JSON
    // and CSV forms are written as they are found and hold no more than
    // a block of them.
    bool keep_passes = false;
};

// The transmitter a satellite of the list is worked on (its name exactly
// as in vistrak.trx), as the pass list gives it; nullopt for none.
struct WorkedTransmitter {
    std::string downlink;  // MHz as in vistrak.trx, a passband LOW-HIGH; empty: none
    std::string uplink;    // the same
    std::string mode;      // of the downlink; empty: none named
};
bool worked_transmitter(const PassListRequest& request, const std::string& satellite,
                        WorkedTransmitter& worked);

// Spans of time as ISO 8601 intervals, "2026-12-22T06:41:31Z/2026-12-22T06:44:02Z",
// one blank between two; "" for none.
std::string iso_span_list(const std::vector<TimeSpan>& spans);

// A beacon's Doppler by the radio's first-order form of a downlink: the
// frequency received on the ground in MHz and its shift from the beacon's
// own in Hz (0: no beacon gives 0).
double beacon_received_mhz(double beacon_mhz, double range_rate_km_s);
double beacon_shift_hz(double beacon_mhz, double range_rate_km_s);

// The text of the list goes out through this, piece by piece, so that a
// long track never stands in memory whole. False: the output has failed,
// and nothing more need be made.
using TextSink = std::function<bool(std::string_view)>;

// Text for a sink gathered into pieces of some 64 KiB, so that a list of
// many short rows goes out in few writes and holds no more than a piece.
class GatheredText {
  public:
    explicit GatheredText(TextSink out) : out_(std::move(out)) {}
    // Appends before (a separator) and text; a full piece goes out. False
    // once the sink has said no.
    bool add(std::string_view text, std::string_view before = {}) {
        text_.append(before).append(text);
        return text_.size() < piece_bytes || flush();
    }
    // What is gathered goes out now (an empty piece too).
    bool flush() {
        const bool going = out_(text_);
        text_.clear();
        return going;
    }

    static constexpr std::size_t piece_bytes = std::size_t{1} << 16;

  private:
    TextSink out_;
    std::string text_;
};

// write_pass_list
//   Given:    request
//             station, element_table (unless request.sets) as start-up left them
//   Returned: the table or the document on streams.out; for a satellite
//             whose model fails, one message on streams.err
//             (value) the plan, for the pictures (its passes only with
//                     request.keep_passes or in the forms planned whole:
//                     the table and the calendar)
PassPlan write_pass_list(const PassListRequest& request);

}  // namespace vistrak
