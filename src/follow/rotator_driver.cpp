/*
 * Steers an antenna rotator through one pass at a time over a rotctld connection. Each tick first
 * takes in the answers and the rotator's range, then adopts a pass if one is due, sends the next
 * move, asks for the position and checks whether the pass is finished. The pass in hand, its
 * planned path and the memory of what was sent live in worked_. Answers are matched to moves by
 * order alone, through moves_in_flight_, so each move sent has to be listed there. Pacing follows
 * the follow clock, while waits on the rotator follow real time.
 */
#include "follow/rotator_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "clock/station_time.h"
#include "passes/plan.h"  // sample_track
#include "records/number_text.h"

namespace vistrak::follow {

namespace {

// After the set, the least real time between two read-backs of the
// position while the rotator turns to the park.
constexpr double park_read_s = 0.25;

std::string aim_text(double azimuth_deg, double elevation_deg) {
    char text[64];
    std::snprintf(text, sizeof text, "az %.1f el %.1f", azimuth_deg, elevation_deg);
    return text;
}

}  // namespace

// Takes the part that the user's limits and the rotator's range share: 0 to 360 given against -180
// to 270 leaves 0 to 270. Limits of 0 to 90 against 180 to 270 would give 180 to 90, which is no
// range at all, so the rotator's own is used. Without limits from the user the range is taken as
// it is and the note stays empty.
RotatorLimits limits_with_range(const RotatorLimits& given, bool given_by_user,
                                const hamlib::RotatorRange& range, std::string& note) {
    note.clear();
    RotatorLimits taken{range.az_min_deg, range.az_max_deg, range.el_max_deg};
    if (given_by_user) {
        taken.az_min_deg = std::max(given.az_min_deg, range.az_min_deg);
        taken.az_max_deg = std::min(given.az_max_deg, range.az_max_deg);
        taken.el_max_deg = std::min(given.el_max_deg, range.el_max_deg);
        // Nothing both allow: the rotator's own range is all it can do.
        if (!(taken.az_min_deg < taken.az_max_deg))
            taken = {range.az_min_deg, range.az_max_deg, range.el_max_deg};
    }
    const bool differs =
        given_by_user &&
        (range.az_min_deg != given.az_min_deg || range.az_max_deg != given.az_max_deg ||
         range.el_min_deg != 0.0 || range.el_max_deg != given.el_max_deg);
    if (differs) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "rotator: rotctld gives azimuth %g to %g, elevation %g to %g; "
                      "--rotator-limits %g,%g,%g; the rotator is pointed within azimuth %g to %g, "
                      "elevation up to %g",
                      range.az_min_deg, range.az_max_deg, range.el_min_deg, range.el_max_deg,
                      given.az_min_deg, given.az_max_deg, given.el_max_deg, taken.az_min_deg,
                      taken.az_max_deg, taken.el_max_deg);
        note = text;
    }
    return taken;
}

// The connection and the limits are built from settings_, not from the parameter, which has been
// moved from by then. Members are built in the order of their declaration, so settings_ has to be
// declared before both.
RotatorDriver::RotatorDriver(RotatorSettings settings)
    : settings_(std::move(settings)),
      rotctld_(settings_.endpoint, settings_.timing),
      limits_(settings_.limits) {}

void RotatorDriver::take_range(RotatorReport& report) {
    // A range new to this run (the first, or another rotator behind the
    // port after a reconnect): the limits again, and the pass in hand
    // planned again within them.
    if (!rotctld_.range_settled() || !rotctld_.range() || rotctld_.ranges_read() == ranges_taken_)
        return;
    ranges_taken_ = rotctld_.ranges_read();
    std::string note;
    // Starts from the user's limits each time, not from limits_, so a second rotator is not
    // narrowed by the range of the first.
    const RotatorLimits taken =
        limits_with_range(settings_.limits, settings_.limits_given, *rotctld_.range(), note);
    if (!note.empty()) report.messages.push_back(note);
    const bool changed = taken.az_min_deg != limits_.az_min_deg ||
                         taken.az_max_deg != limits_.az_max_deg ||
                         taken.el_max_deg != limits_.el_max_deg;
    limits_ = taken;
    // Only a real change in the limits replaces the path, as a new plan in mid-pass can send the
    // rotator another way round. The plan is then told again, and the old aim is forgotten because
    // it belonged to the old path.
    if (changed && worked_ && !worked_->done) {
        std::optional<double> current;
        if (rotctld_.position()) current = rotctld_.position()->azimuth_deg;
        worked_->paced.path = planned_path(worked_->pass, current);
        worked_->plan_told = false;
        worked_->memory.last_aim.reset();
    }
}

// The current azimuth is empty until a position has been read, and the plan is then made without
// it.
RotatorPath RotatorDriver::planned_path(const FollowedPass& pass,
                                        std::optional<double> current) const {
    RotatorPath path = plan_rotator_path(pass.track, limits_, current);
    if (path.kind == PathKind::turn_round && settings_.site) {
        // The UTC text shows the whole second the turn falls in.
        const DateTime local =
            station_time(std::floor(path.stop_crossed_utc_s), true, *settings_.site).fields;
        path.text += printed(" (%02d:%02d:%02d local)", local.hour, local.minute, local.second);
    }
    return path;
}

// Starts with an empty pacing memory, so nothing sent for the last pass counts for this one.
// Clearing the read-back time lets the first read-back go without waiting out a period.
void RotatorDriver::adopt(const FollowedPass& pass) {
    Worked worked;
    worked.pass = pass;
    worked.paced.rise_utc_s = pass.rise_utc_s;
    worked.paced.set_utc_s = pass.set_utc_s;
    worked.paced.horizon_deg = pass.horizon_deg;
    std::optional<double> current;
    if (rotctld_.position()) current = rotctld_.position()->azimuth_deg;
    worked.paced.path = planned_path(pass, current);
    worked_ = std::move(worked);
    last_read_back_utc_s_.reset();
}

RotatorReport RotatorDriver::tick(double utc_s, double real_s, const SkyPoint& look,
                                  const Pass* pass, const SkyTrack& track) {
    // Sampling the whole track is costly to repeat, so it is done once for each rise time. A new
    // search that moves the rise even slightly gives a new value and samples the pass again.
    if (pass && pass->rise.utc_s != last_sampled_rise_s_) {
        last_sampled_rise_s_ = pass->rise.utc_s;
        sampled_ = FollowedPass{};
        sampled_.rise_utc_s = pass->rise.utc_s;
        sampled_.set_utc_s = pass->set.utc_s;
        sampled_.horizon_deg = settings_.horizon_deg;
        for (const SkyPoint& p : sample_track(track, *pass, settings_.sample_step_s))
            sampled_.track.push_back({p.utc_s, p.look.azimuth, p.look.elevation});
    }
    TrackSample now{utc_s, look.look.azimuth, look.look.elevation};
    return tick(utc_s, real_s, now, pass && !sampled_.track.empty() ? &sampled_ : nullptr);
}

// The order of the steps matters. Answers are taken before the next move is worked out, so a move
// lost with the connection can be sent again in this same tick, and the range comes before adopt,
// so that a new pass is planned within the right limits.
RotatorReport RotatorDriver::tick(double utc_s, double real_s, const TrackSample& look,
                                  const FollowedPass* pass) {
    RotatorReport report;
    rotctld_.line().set_clock(utc_s);
    rotctld_.update(real_s);
    take_answers(real_s, report);
    take_range(report);

    // A pass with the rise time of the one in hand is never taken again, so a finished pass that
    // is still being offered is not worked twice.
    if (pass && !pass->track.empty()) {
        // A new pass is taken once the one in hand is done with, or when the
        // one in hand has not risen yet (the loop's plan changed).
        if (!worked_ || (pass->rise_utc_s != worked_->pass.rise_utc_s &&
                         (worked_->done || utc_s < worked_->pass.rise_utc_s)))
            adopt(*pass);
    }

    if (worked_ && !worked_->done) {
        Worked& w = *worked_;
        if (!first_tick_real_s_) first_tick_real_s_ = real_s;
        // The plan is held back until the range is known, as the range may change it. After
        // retry_pause_s of real time it is told anyway, so that a missing rotator does not keep it
        // from the user.
        const bool range_known = rotctld_.range_settled() ||
                                 real_s - *first_tick_real_s_ >= settings_.timing.retry_pause_s;
        if (!w.plan_told && range_known) {
            report.messages.push_back(w.paced.path.text);
            w.plan_told = true;
        }
        if (rotctld_.connected()) {
            std::optional<RotatorMove> move =
                next_move(settings_.pacing, w.paced, utc_s, look, w.memory);
            // A rotator whose elevation starts above 0 is held at its lowest.
            if (move && rotctld_.range())
                move->aim.elevation_deg =
                    std::max(move->aim.elevation_deg, rotctld_.range()->el_min_deg);
            // The move is remembered only when point() takes it; otherwise the memory is unchanged
            // and next_move decides afresh at the next tick. The kind is queued in the order sent,
            // which take_answers relies on.
            if (move && rotctld_.point(real_s, move->aim.azimuth_deg, move->aim.elevation_deg)) {
                remember_move(w.memory, *move, utc_s);
                moves_in_flight_.push_back(move->kind);
                ++moves_sent_;
                moving_ = true;
            }
            // Read the position back once a period while the pass is worked;
            // after the set, while the rotator turns to the park, at most
            // every park_read_s of real time.
            bool working = w.memory.lead_sent || utc_s >= w.paced.rise_utc_s;
            const bool paced =
                utc_s <= w.paced.set_utc_s || real_s - last_read_back_real_s_ >= park_read_s;
            // One read-back at most is waiting at a time. The 1e-6 absorbs rounding in the clock:
            // with a period of 1 s, a tick 0.9999999 s after the last one still counts, instead of
            // slipping to the next tick. read_back() stands last so that it is called only when
            // all else allows it.
            if (working && paced && !read_back_waiting_ &&
                (!last_read_back_utc_s_ ||
                 utc_s - *last_read_back_utc_s_ >= settings_.pacing.period_s - 1e-6) &&
                rotctld_.read_back(real_s)) {
                last_read_back_utc_s_ = utc_s;
                last_read_back_real_s_ = real_s;
                read_back_waiting_ = true;
            }
        }
        // Once done is set this block is no longer entered, so a message from finished() is given
        // once for a pass.
        w.done = finished(utc_s, real_s, report);
    }

    report.pass_done = worked_ && worked_->done;
    report.plan = worked_ ? worked_->paced.path.text : std::string();
    report.status = status_line(real_s);
    return report;
}

// Needs a position that was read after the park was answered; an older one could show where the
// rotator stood before it turned. The last aim is then the park itself, and one pacing step of
// difference is close enough. worked_ has to be set.
bool RotatorDriver::at_park() const {
    const Worked& w = *worked_;
    if (!w.read_since_park || !rotctld_.position() || !w.memory.last_aim) return false;
    const RotatorAim at{rotctld_.position()->azimuth_deg, rotctld_.position()->elevation_deg};
    return aim_change(at, *w.memory.last_aim) <= settings_.pacing.step_deg + 1e-9;
}

// A pass is never finished before its set. Without parking it ends right there; with it, the end
// comes when the park is refused, when the position cannot be read and so cannot be checked, when
// the rotator is there, or when park_wait_s of real time has gone by since the park was answered.
bool RotatorDriver::finished(double utc_s, double real_s, RotatorReport& report) const {
    const Worked& w = *worked_;
    if (utc_s <= w.paced.set_utc_s) return false;
    if (!settings_.pacing.park) return true;
    if (w.park_answered) {
        if (w.park_refused || read_back_refused_ || at_park()) return true;
        if (real_s - w.park_answered_real_s < settings_.park_wait_s) return false;
        std::string said = "rotator: not at the park after " +
                           printed("%.0f", settings_.park_wait_s) + " s of real time";
        if (rotctld_.position())
            said += "; at " +
                    aim_text(rotctld_.position()->azimuth_deg, rotctld_.position()->elevation_deg);
        report.messages.push_back(said);
        return true;
    }
    // No park without a daemon: a try has failed since the set.
    if (!w.memory.park_sent && rotctld_.line().link() == hamlib::LineClient::Link::pausing) {
        report.messages.push_back("rotator: not parked: no connection to the rotator");
        return true;
    }
    return false;
}

// In rotctld's commands a small p asks for the position and a capital P sets it, so the case of
// the letter tells a read-back from a move.
void RotatorDriver::take_answers(double real_s, RotatorReport& report) {
    for (std::string& m : rotctld_.take_messages()) report.messages.push_back(std::move(m));
    for (const hamlib::Answer& answer : rotctld_.take_answers()) {
        if (answer.command == "p") {
            // Cleared for a lost answer too, or no further read-back would ever be sent.
            read_back_waiting_ = false;
            if (answer.lost) continue;
            read_back_refused_ = !answer.ok();
            if (worked_ && worked_->park_answered && answer.ok()) worked_->read_since_park = true;
            // How far the rotator stands from where it was last sent.
            if (answer.ok() && worked_ && worked_->memory.last_aim && rotctld_.position()) {
                const RotatorAim& aim = *worked_->memory.last_aim;
                // The larger of the two axes counts, not their sum: aimed at az 120 el 30 and
                // standing at az 118.5 el 30.4, the error is 1.5. A rotator still turning counts
                // as well.
                const double error =
                    std::max(std::fabs(rotctld_.position()->azimuth_deg - aim.azimuth_deg),
                             std::fabs(rotctld_.position()->elevation_deg - aim.elevation_deg));
                largest_error_deg_ = std::max(largest_error_deg_, error);
            }
            continue;
        }
        if (answer.command.empty() || answer.command[0] != 'P' || moves_in_flight_.empty())
            continue;
        // The oldest move is the one answered. It leaves the queue even when the answer was lost
        // or no pass is in hand, or each later answer would be matched to the wrong move.
        MoveKind kind = moves_in_flight_.front();
        moves_in_flight_.erase(moves_in_flight_.begin());
        if (!answer.lost && !answer.ok()) ++moves_refused_;
        if (!worked_) continue;
        PacingMemory& memory = worked_->memory;
        if (answer.lost) {
            // Told again as soon as the rotator is back.
            memory.last_aim.reset();
            memory.last_command_utc_s.reset();
            // Without this the memory would hold that the lead or the park had been sent, and
            // finished() would wait for an answer that cannot come.
            if (kind == MoveKind::lead) memory.lead_sent = false;
            if (kind == MoveKind::park) memory.park_sent = false;
            continue;
        }
        if (kind == MoveKind::park) {
            // The park wait counts from this answer, not from the sending. Once the park is
            // accepted moving_ is off, so that stop() does not halt the turn to it.
            worked_->park_answered = true;
            worked_->park_answered_real_s = real_s;
            worked_->park_refused = !answer.ok();
            if (answer.ok()) moving_ = false;
        }
    }
}

// The path is that of the last pass worked and keeps its default when there was none; the counts
// and the largest error cover the whole run.
RotatorTally RotatorDriver::tally() const {
    RotatorTally t;
    if (worked_) {
        switch (worked_->paced.path.kind) {
            case PathKind::plain:
                t.path = "plain";
                break;
            case PathKind::overlap:
                t.path = "overlap";
                break;
            case PathKind::flip:
                t.path = "flip";
                break;
            case PathKind::turn_round:
                t.path = "turn_round";
                break;
        }
    }
    t.sent = moves_sent_;
    t.refused = moves_refused_;
    t.largest_error_deg = largest_error_deg_;
    return t;
}

std::string RotatorDriver::status_line(double real_s) const {
    // Without a connection the aim and the last position read may be out of date, so only the
    // state of the link is shown.
    if (!rotctld_.connected()) return "rotator: " + rotctld_.status_text(real_s);
    std::string line = "rotator: " + rotctld_.status_text(real_s);
    if (worked_ && worked_->memory.last_aim)
        line += "; aimed " + aim_text(worked_->memory.last_aim->azimuth_deg,
                                      worked_->memory.last_aim->elevation_deg);
    if (rotctld_.position())
        line += "; at " +
                aim_text(rotctld_.position()->azimuth_deg, rotctld_.position()->elevation_deg);
    if (!rotctld_.last_error().empty()) line += "; " + rotctld_.last_error();
    const std::string troubles = rotctld_.line().troubles().status_text();
    if (!troubles.empty()) line += "; " + troubles;
    return line;
}

// Halts a rotator that may still be turning, but leaves alone one whose park has been answered.
void RotatorDriver::stop(double real_s, double wait_s) {
    bool parked = worked_ && worked_->park_answered;
    if (!moving_ || parked || !rotctld_.connected()) return;
    if (!rotctld_.stop(real_s)) return;
    moving_ = false;
    auto start = std::chrono::steady_clock::now();
    // Goes on until nothing is in flight, or for wait_s at most. The steady clock is not moved by
    // changes to the system time, and adding elapsed to real_s keeps the client's clock running on
    // from the last tick.
    for (;;) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= wait_s || rotctld_.line().in_flight() == 0) break;
        rotctld_.update(real_s + elapsed, wait_s - elapsed);
    }
}

// The connection is finished first, so that messages arising from that are collected too.
std::vector<std::string> RotatorDriver::last_words() {
    rotctld_.finish();
    return rotctld_.take_messages();
}

}  // namespace vistrak::follow
