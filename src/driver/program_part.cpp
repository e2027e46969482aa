#include "driver/program_part.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "records/number_text.h"
#include "records/shown_text.h"

namespace vistrak {

namespace {

// Two sightings of a pass are the same pass when they rise within this of
// each other (the passes ahead are found again as the clock goes on).
constexpr double same_pass_s = 60.0;

// How often a running program is looked at, real seconds: an early exit
// or the end of its SIGTERM is seen within this.
constexpr double look_every_s = 0.25;

std::string program_name(const std::vector<std::string>& words) {
    return words.empty() ? std::string() : shown_text(words.front());
}

}  // namespace

void NotifyPrograms::start(const std::vector<std::string>& words, const schedule::Environment& pass,
                           const std::string& log, std::vector<std::string>& messages) {
    auto note = std::make_unique<schedule::PassProgram>();
    note->let_go();
    if (note->start(words, pass, log))
        running_.push_back(std::move(note));
    else
        messages.push_back("--notify: " + note->problem());
}

void NotifyPrograms::service(double real_s, const std::vector<std::string>& words,
                             std::vector<std::string>& messages) {
    for (auto it = running_.begin(); it != running_.end();) {
        if ((*it)->poll(real_s) != schedule::PassProgram::State::ended) {
            ++it;
            continue;
        }
        if ((*it)->exit_status() != 0)
            messages.push_back("--notify: " + program_name(words) + " " + (*it)->ending_text());
        it = running_.erase(it);
    }
}

schedule::PassFacts ProgramPart::facts_of(const Pass& pass) const {
    schedule::PassFacts f = settings_.satellite;
    f.rise_utc_s = pass.rise.utc_s;
    f.culmination_utc_s = pass.culmination.utc_s;
    f.set_utc_s = pass.set.utc_s;
    f.max_elevation_deg = pass.culmination.look.elevation;
    f.work_from_utc_s = std::max(pass.rise.utc_s, settings_.work_from_utc_s);
    f.work_to_utc_s = std::min(pass.set.utc_s, settings_.work_to_utc_s);
    return f;
}

void ProgramPart::tick(const follow::FollowTick& t) {
    // The end of the worked part: SIGTERM, once.
    if (run_ != nullptr && !run_stop_sent_ && t.utc_s >= run_set_utc_s_) {
        run_->stop(t.real_s, settings_.kill_after_s);
        run_stop_sent_ = true;
    }
    if (!t.have_pass) return;
    const Pass& p = t.pass;
    if (!settings_.notify.empty() && t.utc_s >= p.rise.utc_s - settings_.alarm_s &&
        t.utc_s < p.set.utc_s && std::fabs(p.rise.utc_s - notified_rise_utc_s_) > same_pass_s) {
        notified_rise_utc_s_ = p.rise.utc_s;
        notes_.start(settings_.notify, schedule::pass_environment(facts_of(p)), settings_.run_log,
                     messages_);
    }
    const double work_to = std::min(p.set.utc_s, settings_.work_to_utc_s);
    if (!settings_.run.empty() && t.up && t.utc_s >= settings_.work_from_utc_s &&
        t.utc_s < work_to && std::fabs(p.rise.utc_s - run_rise_utc_s_) > same_pass_s) {
        look_at_run(t.real_s);
        if (run_ != nullptr && !run_stop_sent_) {
            run_->stop(t.real_s, settings_.kill_after_s);  // a pass after a pass
            run_stop_sent_ = true;
        }
        if (run_ != nullptr) return;  // the last one still ending: started when it has
        run_rise_utc_s_ = p.rise.utc_s;
        run_set_utc_s_ = work_to;
        run_stop_sent_ = false;
        auto run = std::make_unique<schedule::PassProgram>();
        if (run->start(settings_.run, schedule::pass_environment(facts_of(p)), settings_.run_log)) {
            status_ = "program: " + program_name(settings_.run) + " running";
            run_ = std::move(run);
            ran_ = true;
        } else {
            status_ = "program: " + program_name(settings_.run) + " did not start";
            messages_.push_back("--run: " + run->problem());
        }
    }
}

void ProgramPart::look_at_run(double real_s) {
    if (run_ == nullptr) return;
    const schedule::PassProgram::State s = run_->poll(real_s);
    if (s != schedule::PassProgram::State::ended) return;
    const std::string name = program_name(settings_.run);
    last_status_ = run_->exit_status();
    last_ending_ = run_->ending_text();
    if (!run_stop_sent_)
        messages_.push_back("--run: " + name + " " + run_->ending_text() +
                            " before the end of the pass");
    else if (run_->killed())
        messages_.push_back("--run: " + name + " did not end on SIGTERM; killed " +
                            printed("%g", settings_.kill_after_s) + " s later");
    else if (last_status_ != 0 &&
             last_status_ != 128 + SIGTERM)  // SIGTERM's own end is its way out
        messages_.push_back("--run: " + name + " " + run_->ending_text());
    status_ = "program: " + name + " " + run_->ending_text();
    run_.reset();
}

void ProgramPart::service(double real_s) {
    look_at_run(real_s);
    notes_.service(real_s, settings_.notify, messages_);
}

double ProgramPart::seconds_to_deadline(double) const {
    if (run_ != nullptr || !notes_.empty()) return look_every_s;
    return std::numeric_limits<double>::infinity();
}

std::string ProgramPart::status_line(double) const { return status_; }

std::vector<std::string> ProgramPart::take_messages() {
    std::vector<std::string> out;
    out.swap(messages_);
    return out;
}

bool ProgramPart::settled() const { return run_ == nullptr; }

void ProgramPart::finish(double real_s) {
    // The run ends: the program is told to end, given its time, and killed
    // with whatever it started if it will not go.
    if (run_ == nullptr) return;
    if (!run_stop_sent_) {
        run_->stop(real_s, settings_.kill_after_s);
        run_stop_sent_ = true;
    }
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (;;) {
        const double now = real_s + std::chrono::duration<double>(clock::now() - start).count();
        look_at_run(now);
        // Past its SIGKILL and a little more: the record's end waits for it.
        if (run_ == nullptr || now > real_s + settings_.kill_after_s + 1.0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vistrak
