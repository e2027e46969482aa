#include "driver/station_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock/calendar.h"
#include "clock/clock.h"
#include "clock/date_text.h"
#include "driver/follow_mode.h"
#include "driver/program_part.h"
#include "driver/run.h"
#include "follow/follow_loop.h"
#include "follow/station_parts.h"
#include "passes/plan.h"
#include "records/records.h"
#include "records/shown_text.h"
#include "schedule/pass_program.h"
#include "schedule/pass_schedule.h"
#include "schedule/station_log.h"

namespace vistrak {
namespace {

// The schedule is planned this far ahead, and again from the end of its
// last pass when that is worked.
constexpr double planned_ahead_s = 86400.0;

// What a part of the station said and worked during one pass, for the log:
// every part is wrapped in one, which passes each call on.
struct PassRecord {
    std::vector<std::string> troubles;
    bool followed = false;
    double first_utc_s = 0.0, last_utc_s = 0.0;  // the ticks of the worked part
    double last_tick_utc_s = 0.0;                // the last tick of the run
    int transmitter = -1;
    double down_low = 0.0, down_high = 0.0, up_low = 0.0, up_high = 0.0;
};

class RecordedPart final : public follow::FollowPart {
  public:
    RecordedPart(std::unique_ptr<follow::FollowPart> inner, PassRecord& record, double from,
                 double to)
        : inner_(std::move(inner)), record_(record), from_(from), to_(to) {}
    void tick(const follow::FollowTick& t) override {
        inner_->tick(t);
        record_.last_tick_utc_s = t.utc_s;
        if (t.utc_s >= from_ && t.utc_s <= to_ + 1.0) {
            if (!record_.followed) record_.first_utc_s = t.utc_s;
            record_.followed = true;
            record_.last_utc_s = t.utc_s;
            std::size_t index = 0;
            double down = 0.0, up = 0.0;
            if (inner_->working(index, down, up)) {
                const auto widen = [](double value, double& low, double& high) {
                    if (!(value > 0.0)) return;
                    low = low > 0.0 ? std::min(low, value) : value;
                    high = std::max(high, value);
                };
                record_.transmitter = static_cast<int>(index);
                widen(down, record_.down_low, record_.down_high);
                widen(up, record_.up_low, record_.up_high);
            }
        }
    }
    void service(double real_s) override { inner_->service(real_s); }
    void add_poll(std::vector<pollfd>& fds) const override { inner_->add_poll(fds); }
    double seconds_to_deadline(double real_s) const override {
        return inner_->seconds_to_deadline(real_s);
    }
    std::string status_line(double real_s) const override { return inner_->status_line(real_s); }
    std::vector<std::string> take_messages() override {
        std::vector<std::string> said = inner_->take_messages();
        record_.troubles.insert(record_.troubles.end(), said.begin(), said.end());
        return said;
    }
    bool settled() const override { return inner_->settled(); }
    void finish(double real_s) override { inner_->finish(real_s); }
    void key(int k) override { inner_->key(k); }
    bool working(std::size_t& index, double& downlink_hz, double& uplink_hz) const override {
        return inner_->working(index, downlink_hz, uplink_hz);
    }
    std::string log_fields() const override { return inner_->log_fields(); }

  private:
    std::unique_ptr<follow::FollowPart> inner_;
    PassRecord& record_;
    double from_, to_;
};

// The view's line of the schedule: the part worked now and the passes
// after it, as many as fit in a line of the view.
class SchedulePart final : public follow::FollowPart {
  public:
    explicit SchedulePart(std::string line) : line_(std::move(line)) {}
    void tick(const follow::FollowTick&) override {}
    void service(double) override {}
    void add_poll(std::vector<pollfd>&) const override {}
    double seconds_to_deadline(double) const override {
        return std::numeric_limits<double>::infinity();
    }
    std::string status_line(double) const override { return line_; }
    std::vector<std::string> take_messages() override { return {}; }
    bool settled() const override { return true; }
    void finish(double) override {}

  private:
    std::string line_;
};

// --notify for every pass of the schedule, whichever satellite the view
// follows at the time: each note started --alarm minutes before its pass's
// worked part (at once when the run comes to it later), never waited for.
struct Note {
    double due_utc_s = 0.0;          // the worked part's start less the alarm
    double end_utc_s = 0.0;          // the worked part's end: no note after it
    std::pair<int, long long> pass;  // slot and rise second
    schedule::PassFacts facts;
};

class NotifyPart final : public follow::FollowPart {
  public:
    // log: where the programs' output is appended (ProgramSettings'
    // run_log).
    NotifyPart(const Options& options, std::string log, std::vector<Note> notes,
               std::set<std::pair<int, long long>>& sent)
        : words_(options.notify_words),
          log_(std::move(log)),
          notes_(std::move(notes)),
          sent_(sent) {}
    void tick(const follow::FollowTick& t) override {
        for (const Note& n : notes_) {
            if (t.utc_s < n.due_utc_s || t.utc_s >= n.end_utc_s || !sent_.insert(n.pass).second)
                continue;
            running_.start(words_, schedule::pass_environment(n.facts), log_, messages_);
        }
    }
    void service(double real_s) override { running_.service(real_s, words_, messages_); }
    void add_poll(std::vector<pollfd>&) const override {}
    double seconds_to_deadline(double) const override {
        return running_.empty() ? std::numeric_limits<double>::infinity() : 0.25;
    }
    // The next note to come.
    std::string status_line(double) const override {
        for (const Note& n : notes_)
            if (sent_.count(n.pass) == 0)
                return "notify: next " + shown_text(n.facts.satellite) + " at " +
                       time_of_day_text(shown_time(std::max(n.due_utc_s, 0.0), 0.0));
        return "notify: none to come";
    }
    std::vector<std::string> take_messages() override {
        std::vector<std::string> out;
        out.swap(messages_);
        return out;
    }
    bool settled() const override { return true; }
    void finish(double) override {}

  private:
    std::vector<std::string> words_;
    std::string log_;
    std::vector<Note> notes_;
    std::set<std::pair<int, long long>>& sent_;
    NotifyPrograms running_;
    std::vector<std::string> messages_;
};

std::string minute_of(double utc_s) { return minute_text(shown_time(utc_s, 0.0)); }
std::string second_of(double utc_s) { return time_of_day_text(shown_time(utc_s, 0.0)); }

std::string schedule_line(const std::vector<const schedule::ScheduledPass*>& worked,
                          std::size_t now) {
    constexpr std::size_t width = 79;
    const schedule::ScheduledPass& w = *worked[now];
    std::string line = "schedule: " + shown_text(w.entry.satellite->set.name) + " " +
                       second_of(w.decision.work_from_utc_s) + "-" +
                       second_of(w.decision.work_to_utc_s);
    std::string rest;
    std::size_t shown = 0;
    for (std::size_t i = now + 1; i < worked.size(); ++i) {
        const std::string item = (shown == 0 ? "; then " : ", ") +
                                 shown_text(worked[i]->entry.satellite->set.name) + " " +
                                 minute_of(worked[i]->decision.work_from_utc_s);
        const std::size_t left = worked.size() - i - 1;
        const std::string more = left > 0 ? " and " + std::to_string(left) + " more" : "";
        if (line.size() + rest.size() + item.size() + more.size() > width) {
            rest += " and " + std::to_string(worked.size() - i) + " more";
            break;
        }
        rest += item;
        ++shown;
    }
    return line + rest;
}

// A pass as the run's records know it: its satellite's slot and the
// second it rises.
std::pair<int, long long> pass_key(const schedule::ScheduledPass& s) {
    return {s.entry.satellite->slot, std::llround(s.entry.pass->rise.utc_s)};
}

schedule::LoggedPass logged(const schedule::ScheduledPass& s) {
    const Pass& p = *s.entry.pass;
    schedule::LoggedPass l;
    l.satellite = s.entry.satellite->set.name;
    l.catalogue = s.entry.satellite->set.catalogue;
    l.priority = s.priority;
    l.rise_utc_s = p.rise.utc_s;
    l.culmination_utc_s = p.culmination.utc_s;
    l.set_utc_s = p.set.utc_s;
    l.max_elevation_deg = p.culmination.look.elevation;
    l.skipped = s.decision.skipped;
    l.reason = s.decision.reason;
    l.work_from_utc_s = s.decision.work_from_utc_s;
    l.work_to_utc_s = s.decision.work_to_utc_s;
    return l;
}

void write_log(const Options& options, const schedule::LoggedPass& pass,
               follow::FollowOutput& said) {
    if (options.log_file.empty()) return;
    std::string problem;
    if (!schedule::append_log_line(options.log_file, schedule::log_line(pass), problem))
        said.offer("vistrak: --log: " + problem + "\n");
}

// Standard error of the whole schedule, one queue over its runs: a message
// left waiting at the end of a pass goes out in the next, and none is
// waited for between them. Its end (every return) gives the rest a moment
// and says how many lines were dropped.
struct ScheduleMessages {
    follow::FollowOutput said{streams.err, follow::WhenFull::queue_lines};
    ScheduleMessages() = default;
    ScheduleMessages(const ScheduleMessages&) = delete;
    ScheduleMessages& operator=(const ScheduleMessages&) = delete;
    ~ScheduleMessages() { follow::end_messages(said, 1.0); }
};

}  // namespace

int run_station_mode(const Options& options) {
    // The satellites, in priority order, each once.
    std::vector<int> slots;
    std::vector<int> priorities;
    if (options.follow_all) {
        for (int s = 1; s < element_table.next_slot; ++s) slots.push_back(s);
    } else {
        for (const SatelliteChoice& choice : options.followed_list) {
            const int slot = followed_slot(choice);
            if (slot == 0) return exit_usage;
            if (std::find(slots.begin(), slots.end(), slot) != slots.end()) continue;
            slots.push_back(slot);
            priorities.push_back(static_cast<int>(priorities.size()) + 1);
        }
    }
    // Each satellite's view is made once (its transmitters read once), and
    // each pass's view is a copy of its satellite's.
    std::map<int, follow::FollowSetup> views;
    for (const int slot : slots) {
        follow::FollowSetup& view = views[slot];
        if (const int refused = make_follow_setup(options, slot, view); refused != 0)
            return refused;
    }
    std::vector<PlannedSet> sets;
    for (const int slot : slots) sets.push_back({slot, element_table.sets[slot]});
    schedule::Rules rules;
    rules.rotator_speed_deg_s = options.rotator_speed_deg_s;
    rules.lead_s = options.rotator_pacing.lead_s;
    rules.min_pass_s = options.min_pass_s;
    rules.azimuth_min_deg = options.rotator_limits.az_min_deg;
    rules.azimuth_max_deg = options.rotator_limits.az_max_deg;

    // Caught for the whole run: a signal between two passes ends it as one
    // in a pass does.
    const CaughtSignals signals;
    ScheduleMessages messages;
    follow::FollowOutput& said = messages.said;
    follow::FollowSetup clock;
    start_follow_clock(clock);
    double now = clock.start_utc_s, into_second = clock.into_first_second_s;
    const bool computer_clock = local_clock_source == read_system_local_clock;
    std::set<std::pair<int, long long>> logged_passes;  // slot and rise second, logged once
    std::set<std::pair<int, long long>> notified;       // the passes --notify was started for
    // With --work-hours the run works the passes of those hours and ends.
    const double end_utc_s = now + options.work_hours * 3600.0;
    for (;;) {
        PassPeriod period;
        period.from_utc_s = now;
        period.to_utc_s = options.work_hours_given ? end_utc_s : now + planned_ahead_s;
        period.horizon_deg = options.horizon_deg;
        period.min_elevation_deg =
            options.min_elevation_given ? options.min_elevation_deg : options.horizon_deg;
        const PassPlan plan = plan_passes(station, sets, period, options.model);
        const schedule::StationSchedule planned = schedule::schedule_plan(plan, priorities, rules);
        // The log's line of each skipped pass that rose by then, once.
        const auto log_skipped_until = [&](double utc_s) {
            for (const schedule::ScheduledPass& s : planned.passes) {
                if (!s.decision.skipped || s.entry.pass->rise.utc_s > utc_s) continue;
                if (logged_passes.insert(pass_key(s)).second) write_log(options, logged(s), said);
            }
        };
        std::vector<const schedule::ScheduledPass*> worked;
        for (const schedule::ScheduledPass& s : planned.passes)
            if (!s.decision.skipped && s.decision.work_to_utc_s > now) worked.push_back(&s);
        std::sort(worked.begin(), worked.end(), [](const auto* a, const auto* b) {
            return a->decision.work_from_utc_s < b->decision.work_from_utc_s;
        });
        if (worked.empty()) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "vistrak: --follow: no pass of the schedule in the next %g hours\n",
                          (period.to_utc_s - now) / 3600.0);
            flush_out();  // what standard output holds goes first, as say() has it
            said.offer(text);
            return exit_normal;
        }
        for (std::size_t k = 0; k < worked.size(); ++k) {
            const schedule::ScheduledPass& w = *worked[k];
            follow::FollowSetup setup = views.at(w.entry.satellite->slot);
            setup.once = false;
            setup.start_utc_s = now;
            setup.into_first_second_s = into_second;
            setup.end_utc_s = w.decision.work_to_utc_s;
            PassRecord record;
            std::vector<std::unique_ptr<follow::FollowPart>> parts;
            const double from = w.decision.work_from_utc_s, to = w.decision.work_to_utc_s;
            for (auto& part : follow::station_parts(setup))
                parts.push_back(std::make_unique<RecordedPart>(std::move(part), record, from, to));
            ProgramPart* program = nullptr;
            if (!options.run_words.empty()) {
                ProgramSettings p = program_settings(options, setup);
                p.notify.clear();  // the schedule's notes are NotifyPart's
                p.work_from_utc_s = from;
                p.work_to_utc_s = to;
                auto made = std::make_unique<ProgramPart>(std::move(p));
                program = made.get();
                parts.push_back(std::make_unique<RecordedPart>(std::move(made), record, from, to));
            }
            if (!options.notify_words.empty()) {
                std::vector<Note> notes;
                for (std::size_t n = k; n < worked.size(); ++n) {
                    const schedule::ScheduledPass& later = *worked[n];
                    const int slot = later.entry.satellite->slot;
                    schedule::PassFacts facts = program_settings(options, views.at(slot)).satellite;
                    const Pass& p = *later.entry.pass;
                    facts.rise_utc_s = p.rise.utc_s;
                    facts.culmination_utc_s = p.culmination.utc_s;
                    facts.set_utc_s = p.set.utc_s;
                    facts.max_elevation_deg = p.culmination.look.elevation;
                    facts.work_from_utc_s = later.decision.work_from_utc_s;
                    facts.work_to_utc_s = later.decision.work_to_utc_s;
                    notes.push_back({later.decision.work_from_utc_s - options.alarm_minutes * 60.0,
                                     later.decision.work_to_utc_s, pass_key(later), facts});
                }
                parts.push_back(std::make_unique<RecordedPart>(
                    std::make_unique<NotifyPart>(options, program_settings(options, setup).run_log,
                                                 std::move(notes), notified),
                    record, from, to));
            }
            parts.push_back(std::make_unique<SchedulePart>(schedule_line(worked, k)));
            const follow::FollowEnd end = follow::run_follow(setup, parts, signals, said);

            // The log: this pass as it went, then the skipped passes whose
            // time has gone by.
            schedule::LoggedPass line = logged(w);
            line.worked = record.followed;
            line.worked_from_utc_s = record.first_utc_s;
            line.worked_to_utc_s = record.last_utc_s;
            if (record.transmitter >= 0 &&
                static_cast<std::size_t>(record.transmitter) < setup.transmitters.size())
                line.transmitter =
                    setup.transmitters[static_cast<std::size_t>(record.transmitter)].description;
            line.downlink_low_hz = record.down_low;
            line.downlink_high_hz = record.down_high;
            line.uplink_low_hz = record.up_low;
            line.uplink_high_hz = record.up_high;
            if (program != nullptr) {
                line.program_ran = program->ran();
                line.program_status = program->last_exit_status();
                line.program_end = program->last_ending();
            }
            line.troubles = record.troubles;
            for (const auto& part : parts)
                if (const std::string more = part->log_fields(); !more.empty())
                    line.more_fields += (line.more_fields.empty() ? "" : ",") + more;
            write_log(options, line, said);
            logged_passes.insert(pass_key(w));
            log_skipped_until(record.last_tick_utc_s);
            if (end != follow::FollowEnd::scheduled_end) return exit_status_of(end);
            if (options.once || (options.work_hours_given && k + 1 == worked.size())) {
                // The skipped passes after the last worked one, to the end.
                if (!options.once) log_skipped_until(std::numeric_limits<double>::infinity());
                return exit_normal;
            }
            // The next pass from the second after this one, on the
            // computer's clock from its present second.
            if (computer_clock) {
                start_follow_clock(clock);
                now = clock.start_utc_s;
                into_second = clock.into_first_second_s;
            } else {
                now = record.last_tick_utc_s + 1.0;
                into_second = 0.0;
            }
        }
    }
}

}  // namespace vistrak
