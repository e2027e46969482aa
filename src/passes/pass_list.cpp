#include "passes/pass_list.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "passes/csv_writer.h"
#include "passes/ical_writer.h"
#include "passes/json_writer.h"
#include "passes/magnitude.h"
#include "passes/table_writer.h"
#include "radio/doppler.h"
#include "records/shown_text.h"

namespace vistrak {

namespace {

// The sets of the request's slots, each once, in slot order; no slots:
// every loaded set.
std::vector<PlannedSet> requested_sets(const PassListRequest& request) {
    const auto loaded = [&request]() -> int {
        if (request.sets != nullptr) return static_cast<int>(request.sets->size());
        return element_table.next_slot - 1;
    };
    const auto set_of = [&request](int slot) -> const ElementSet& {
        if (request.sets != nullptr) return (*request.sets)[static_cast<std::size_t>(slot - 1)];
        return element_table.sets[slot];
    };
    std::vector<int> slots = request.slots;
    if (slots.empty())
        for (int s = 1; s <= loaded(); ++s) slots.push_back(s);
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::vector<PlannedSet> sets;
    sets.reserve(slots.size());
    for (int slot : slots)
        if (slot >= 1 && slot <= loaded()) sets.push_back({slot, set_of(slot)});
    return sets;
}

}  // namespace

double beacon_received_mhz(double beacon_mhz, double range_rate_km_s) {
    return radio::downlink_on_ground_hz(beacon_mhz * 1e6, range_rate_km_s) / 1e6;
}

bool worked_transmitter(const PassListRequest& request, const std::string& satellite,
                        WorkedTransmitter& worked) {
    std::vector<radio::Transmitter> own;
    for (const radio::Transmitter& t : request.transmitters)
        if (t.satellite == satellite) own.push_back(t);
    const int k = radio::transmitter_for(own, request.work_mode);
    if (k < 0) return false;
    const radio::Transmitter& t = own[static_cast<std::size_t>(k)];
    auto link = [](std::int64_t low, std::int64_t high) {
        if (low <= 0) return std::string();
        if (high <= low) return radio::mhz_text(low);
        return radio::mhz_text(low) + "-" + radio::mhz_text(high);
    };
    worked.downlink = link(t.downlink_low_hz, t.downlink_high_hz);
    worked.uplink = link(t.uplink_low_hz, t.uplink_high_hz);
    worked.mode = t.mode;
    return true;
}

double beacon_shift_hz(double beacon_mhz, double range_rate_km_s) {
    const double sent_hz = beacon_mhz * 1e6;
    return radio::downlink_on_ground_hz(sent_hz, range_rate_km_s) - sent_hz;
}

std::string iso_span_list(const std::vector<TimeSpan>& spans) {
    std::string text;
    for (const TimeSpan& s : spans) {
        if (!text.empty()) text += ' ';
        text += iso_utc(s.from_utc_s) + "/" + iso_utc(s.to_utc_s);
    }
    return text;
}

PassPlan write_pass_list(const PassListRequest& request) {
    PassPeriod period;
    period.from_utc_s = request.from_utc_s;
    period.to_utc_s = request.to_utc_s;
    period.horizon_deg = request.horizon_deg;
    period.min_elevation_deg = request.min_elevation_deg;
    period.twilight_deg = request.twilight_deg;
    period.mask = request.mask;
    period.visible_only = request.visible_only;
    // The sunlight of each pass only for the forms that show it: every
    // form but the plain table.
    period.light =
        request.json || request.ical || request.csv || request.light_column || request.visible_only;
    const std::vector<PlannedSet> sets = requested_sets(request);
    // A period long before the elements' epoch: the orbit they give is a
    // guess. (Elements older than the period are told at start-up, with
    // their age.)
    for (const PlannedSet& s : sets) {
        const double age = days_from_epoch(s.set, request.from_utc_s);
        if (age >= -365.25) continue;
        say("vistrak: warning: satellite #%d (%s): the period starts %.0f days (%.1f years) "
            "before the epoch of its elements; its predictions are rough\n",
            s.slot, shown_text(s.set.name).c_str(), -age, -age / 365.25);
    }
    // Written as it is made; a failed write is kept by the stream (and
    // told at the end), and nothing more is made for a stream that failed.
    const TextSink to_output = [](std::string_view piece) {
        return write_out(piece.data(), piece.size());
    };
    const auto say_threads = [](const PassPlan& plan) {
        if (plan.threads_made < plan.threads_asked)
            say("vistrak: --jobs: %d threads were to search the sets, and the system made only "
                "%d; the passes are the same\n",
                plan.threads_asked, plan.threads_made);
    };
    // A satellite whose model failed: said before the list when the list
    // is planned whole, after it when it is written as it is found (where
    // a failure within the period is known only once the search is there).
    const auto say_failures = [](const PassPlan& plan) {
        for (const auto& sat : plan.satellites) {
            if (sat->status == ModelStatus::ok) continue;
            const bool none = sat->passes.empty() && sat->streamed_passes == 0;
            say("vistrak: satellite #%d (%s): %s; %s\n", sat->slot,
                shown_text(sat->set.name).c_str(), model_status_text(sat->status),
                none ? "no passes listed for it" : "its later passes are left out");
        }
    };
    if ((request.json || request.csv) && !request.keep_passes) {
        PassStreamCalls calls;
        if (request.magnitudes != nullptr) {
            // As light_magnitudes does for a whole plan.
            const StandardMagnitudes& magnitudes = *request.magnitudes;
            const double brighter = request.brighter;
            calls.keep = [&magnitudes, brighter](SatellitePasses& sat, Pass& p) {
                pass_magnitudes(*sat.track, p, magnitudes.of(sat.set), p.light.magnitude,
                                p.light.magnitude_culmination);
                if (std::isnan(brighter) || p.light.magnitude <= brighter) return true;
                ++sat.fainter_passes;
                return false;
            };
        }
        std::optional<PassJsonStream> document;
        GatheredText rows(to_output);
        if (request.json) {
            document.emplace(station, request, to_output);
            calls.text = [&document](const ListEntry& l, std::string& text) {
                document->pass_text(l, text);
            };
            calls.write = [&document](const ListEntry& l, const std::string& text) {
                return document->add(l, text);
            };
        } else {
            if (!to_output(pass_csv_head(&request, false))) return PassPlan();
            calls.text = [&request](const ListEntry& l, std::string& text) {
                pass_csv_row(l, &request, nullptr, text);
            };
            calls.write = [&rows](const ListEntry&, const std::string& text) {
                return rows.add(text);
            };
        }
        // The threads are made before the first pass is searched: what
        // they say comes before the list, as it did.
        calls.started = say_threads;
        PassPlan plan = stream_passes(station, sets, period, request.model, request.jobs, calls);
        if (document)
            document->finish(plan);
        else
            rows.flush();
        say_failures(plan);
        return plan;
    }
    PassPlan plan = plan_passes(station, sets, period, request.model, request.jobs);
    if (request.magnitudes != nullptr)
        light_magnitudes(plan, *request.magnitudes, request.brighter);
    say_threads(plan);
    say_failures(plan);
    if (request.json) {
        write_pass_json(plan, request, to_output);
    } else if (request.csv) {
        write_pass_csv(plan, nullptr, request.jobs, &request, to_output);
    } else if (request.ical) {
        to_output(pass_ical_text(plan, request.stamp_utc_s,
                                 {request.alarm_minutes, nullptr, request.local}));
    } else {
        write_pass_table(plan, request, to_output);
    }
    return plan;
}

}  // namespace vistrak
