#include "follow/follow_loop.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <limits>
#include <string>

#include "clock/date_text.h"
#include "follow/follow_keys.h"
#include "follow/follow_output.h"
#include "follow/follow_view.h"
#include "follow/once_end.h"
#include "follow/passes_ahead.h"
#include "follow/station_parts.h"
#include "records/shown_text.h"
#include "terminal/terminal.h"

namespace vistrak::follow {
namespace {

constexpr std::size_t kept_messages = 4;
// A stall: the loop more than this many real seconds behind the tick due,
// and as long again not running at all since the tick before (stopped,
// the computer asleep), as the processor time it took tells. A loop late
// from its own work (a slow build, a long search) ticks every second.
constexpr double stall_limit_s = 1.5;
// At the end, the longest real time the last frame and the messages may
// take to go out.
constexpr double last_frame_wait_s = 1.0;

using Parts = std::vector<std::unique_ptr<FollowPart>>;

// One message of the run, a whole line on standard error: queued, never
// waited for, while the daemons are driven.
void tell(FollowOutput& said, const char* format, ...) __attribute__((format(printf, 2, 3)));
void tell(FollowOutput& said, const char* format, ...) {
    std::va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    said.offer(text);
}

// steady_clock does not jump when the computer's time is set, so waits stay right; only the
// difference of two readings has a meaning.
double real_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double processor_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The orbit model of the run, or nullptr after saying why there is none.
// An orbit through the earth is no satellite: its "passes" every few
// seconds mean nothing, whichever the model.
std::unique_ptr<OrbitPropagator> run_model(const FollowSetup& s, FollowOutput& said) {
    ModelStatus status = ModelStatus::perigee_inside_earth;
    std::unique_ptr<OrbitPropagator> model;
    if (!perigee_inside_earth(s.set)) model = make_propagator(s.model, s.set, status);
    if (model == nullptr)
        tell(said,
             "vistrak: --follow %s: the orbit model takes no state from "
             "its elements: %s\n",
             shown_text(s.set.name).c_str(), model_status_text(status));
    return model;
}

// What ends a wait.
enum class Wake { due, quit, signal };

// The loop's poll(): the keys, the signals' pipe, standard output while a
// frame is still going out, standard error while messages wait, and the
// parts' descriptors and deadlines.
// Sleeps until the real time due and services the parts and the output at
// each wake.
Wake wait_until_due(double due, FollowKeys& keys, const CaughtSignals& signals,
                    FollowOutput& output, FollowOutput& said, Parts& parts,
                    std::vector<pollfd>& fds) {
    for (;;) {
        if (signals.caught() != 0) return Wake::signal;
        const double now = real_seconds();
        double wait = due - now;
        for (auto& part : parts) wait = std::min(wait, part->seconds_to_deadline(now));
        fds.clear();
        keys.add_poll(fds);  // first, when there is input to read
        const bool reading = !fds.empty();
        if (signals.fd() >= 0) fds.push_back({signals.fd(), POLLIN, 0});
        output.add_poll(fds);
        said.add_poll(fds);
        for (auto& part : parts) part->add_poll(fds);
        const int timeout_ms =
            wait <= 0.0 ? 0 : static_cast<int>(std::min(std::ceil(wait * 1000.0), 60000.0));
        const int ready = poll(fds.data(), fds.size(), timeout_ms);
        if (signals.caught() != 0) return Wake::signal;
        if (ready > 0 && reading && keys.quits(fds[0])) return Wake::quit;
        for (const int key : keys.take_keys())
            for (auto& part : parts) part->key(key);
        const double after = real_seconds();
        output.write_some();
        said.write_some();
        for (auto& part : parts) part->service(after);
        if (after >= due) return Wake::due;
    }
}

// Whether a run with once ends at this tick, said on standard error when
// it ends otherwise than settled.
bool once_ends(OnceEnd& once, const FollowTick& tick, bool pass_known, const Parts& parts,
               const std::string& name, FollowOutput& said) {
    bool settled = true;
    for (const auto& part : parts) settled = settled && part->settled();
    switch (once.at(pass_known, tick.first_pass_over, settled, tick.real_s)) {
        case OnceVerdict::going_on:
            return false;
        case OnceVerdict::no_pass:
            tell(said, "vistrak: --once: %s has no pass in the next %.0f days\n", name.c_str(),
                 search_ahead_s / 86400.0);
            return true;
        case OnceVerdict::gave_up:
            tell(said,
                 "vistrak: --once: the rotator or the radio did not settle "
                 "within %.0f s of the set; ending\n",
                 settle_limit_s);
            return true;
        case OnceVerdict::settled:
            return true;
    }
    return true;
}

std::string skipped_text(long seconds, double late_s, double on_utc_s) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the run was held up for %.1f s of real time (stopped, or the computer "
                  "slept): %ld s of the clock skipped, on from %s",
                  late_s, seconds, iso_utc(on_utc_s).c_str());
    return text;
}

// A satellite still up at the end of the search (a geostationary one) has
// no set for once to wait for: the run ends with the search.
void say_never_sets(const std::string& name, double search_end_utc_s, FollowOutput& said) {
    tell(said,
         "vistrak: --once: %s does not set in the %.0f days searched; the run follows "
         "it to the end of the search, %s, and ends there\n",
         name.c_str(), search_ahead_s / 86400.0, iso_utc(search_end_utc_s).c_str());
}

FollowEnd signal_end(int sig) {
    if (sig == SIGINT) return FollowEnd::interrupted;
    if (sig == SIGHUP) return FollowEnd::hung_up;
    return FollowEnd::terminated;
}

FollowEnd follow_until_end(const FollowSetup& s, Parts& parts, const CaughtSignals& signals,
                           FollowOutput& output, FollowOutput& said) {
    const std::unique_ptr<OrbitPropagator> model = run_model(s, said);
    if (model == nullptr) return FollowEnd::no_model;
    if (output.failed()) return FollowEnd::output_failed;
    const SkyTrack track(*model, s.site);
    PassesAhead ahead(track, s.horizon_deg, s.min_elevation_deg, 1 + later_passes_shown);
    const bool terminal = isatty(fileno(streams.out)) != 0;
    FollowScreen screen(terminal, s.speed);
    auto read_size = [&] {
        int columns = 0, rows = 0;
        if (terminal_size(fileno(streams.out), columns, rows))
            screen.resize(view_size(columns, rows));
    };
    if (terminal) {
        terminal_resized();  // from now on SIGWINCH is heard
        read_size();
    }
    // A run that ends by itself (--once, a schedule's part) is a script's: the
    // end of its input does not end it.
    FollowKeys keys(s.once || std::isfinite(s.end_utc_s));
    OnceEnd once;
    FollowFrame frame = opening_frame(s);
    std::deque<std::string> messages;
    auto note = [&](const std::string& text) {
        said.offer("vistrak: " + text + "\n");
        messages.push_back(text);
        if (messages.size() > kept_messages) messages.pop_front();
    };

    const double start_real = real_seconds() - s.into_first_second_s / s.speed;
    double first_set_utc = std::numeric_limits<double>::quiet_NaN();
    double last_tick_real = real_seconds(), last_tick_processor = processor_seconds();
    std::vector<pollfd> fds;
    for (long k = 0;; ++k) {
        // The first tick is drawn before any key is looked at.
        const double due = start_real + static_cast<double>(k) / s.speed;
        if (k > 0) {
            switch (wait_until_due(due, keys, signals, output, said, parts, fds)) {
                case Wake::due:
                    break;
                case Wake::quit:
                    return FollowEnd::done;
                case Wake::signal:
                    return signal_end(signals.caught());
            }
            if (output.failed()) return FollowEnd::output_failed;
            // A stall (the process stopped, the computer asleep): on to the
            // clock's present second, never the seconds gone by.
            const double now = real_seconds(), processor = processor_seconds();
            const double late_s = now - due;
            const double held_s = (now - last_tick_real) - (processor - last_tick_processor);
            last_tick_real = now;
            last_tick_processor = processor;
            if (late_s > stall_limit_s && held_s > stall_limit_s) {
                const long now_k = static_cast<long>(std::floor(late_s * s.speed)) + k;
                note(skipped_text(now_k - k, late_s, s.start_utc_s + static_cast<double>(now_k)));
                k = now_k;
            }
        }

        FollowTick tick;
        tick.utc_s = s.start_utc_s + static_cast<double>(k);
        tick.real_s = real_seconds();
        tick.speed = s.speed;
        tick.track = &track;
        tick.horizon_deg = s.horizon_deg;
        const ModelStatus here = track.at(tick.utc_s, tick.point);
        tick.have_point = here == ModelStatus::ok;
        const std::vector<Pass>& passes = ahead.at(tick.utc_s);
        tick.have_pass = !passes.empty();
        if (tick.have_pass) {
            tick.pass = passes.front();
            tick.up = tick.pass.rise.utc_s <= tick.utc_s;
            if (std::isnan(first_set_utc)) {
                first_set_utc = tick.pass.set.utc_s;
                if (s.once && tick.pass.set_at_end) say_never_sets(frame.name, first_set_utc, said);
            }
        }
        tick.first_pass_over = !std::isnan(first_set_utc) && tick.utc_s >= first_set_utc;
        for (auto& part : parts) part->tick(tick);
        for (auto& part : parts)
            for (const std::string& m : part->take_messages()) note(m);

        // The transmitter a part works, where it works it now.
        for (const auto& part : parts) {
            std::size_t index = 0;
            double down = 0.0, up = 0.0;
            if (!part->working(index, down, up) || index >= frame.transmitters.size()) continue;
            for (std::size_t i = 0; i < frame.transmitters.size(); ++i)
                frame.transmitters[i].picked = i == index;
            frame.transmitters[index].downlink_hz = down;
            frame.transmitters[index].uplink_hz = up;
        }
        show_moment(frame, tick, here, passes);
        frame.parts.clear();
        for (auto& part : parts) frame.parts.push_back(part->status_line(tick.real_s));
        frame.messages.assign(messages.begin(), messages.end());

        const bool end =
            s.once && once_ends(once, tick, !std::isnan(first_set_utc), parts, frame.name, said);
        if (terminal && terminal_resized()) read_size();
        const std::string text = screen.text(frame, tick.real_s, end);
        if (!text.empty()) output.offer(text);
        if (output.failed()) return FollowEnd::output_failed;
        if (end) return FollowEnd::done;
        if (tick.utc_s >= s.end_utc_s) return FollowEnd::scheduled_end;
    }
}

}  // namespace

FollowEnd run_follow(const FollowSetup& s) {
    Parts parts = station_parts(s);
    return run_follow(s, parts);
}

FollowEnd run_follow(const FollowSetup& s, Parts& parts) {
    // Taken before anything else, so that a signal at any moment ends the
    // run through the parts' last words.
    const CaughtSignals signals;
    return run_follow(s, parts, signals);
}

namespace {

// One run, its messages in said; drawings: how many drawings of the view
// were left out, for the closing line. The last frame is given its moment
// at the end, and with own_messages the messages too (a schedule's wait
// for the next run, not between them).
FollowEnd run_one(const FollowSetup& s, Parts& parts, const CaughtSignals& signals,
                  FollowOutput& said, bool own_messages, long& drawings) {
    drawings = 0;
    if (const int sig = signals.caught(); sig != 0) {
        // Caught before this run began (between two passes of a schedule).
        for (auto& part : parts) part->finish(real_seconds());
        return signal_end(sig);
    }
    FollowOutput output(streams.out);
    const FollowEnd end = follow_until_end(s, parts, signals, output, said);
    for (auto& part : parts) part->finish(real_seconds());
    // The parts' last words: the counts of troubles that went on to the end.
    for (auto& part : parts)
        for (const std::string& m : part->take_messages()) said.offer("vistrak: " + m + "\n");
    if (own_messages) {
        drain_together({&output, &said}, last_frame_wait_s);
    } else {
        output.drain(last_frame_wait_s);
    }
    if (!output.failed()) drawings = output.dropped();
    if (output.failed() && end == FollowEnd::done) return FollowEnd::output_failed;
    return end;
}

const char* const drawings_left_out =
    "vistrak: %ld drawings of the view were left out: standard output did not take them in "
    "time\n";

void tell_dropped(const FollowOutput& said) {
    if (said.dropped() > 0 && !said.failed())
        std::fprintf(streams.err,
                     "vistrak: %ld messages were left out: standard error did not take them "
                     "in time\n",
                     said.dropped());
}

}  // namespace

FollowEnd run_follow(const FollowSetup& s, Parts& parts, const CaughtSignals& signals) {
    FollowOutput said(streams.err, WhenFull::queue_lines);
    long drawings = 0;
    const FollowEnd end = run_one(s, parts, signals, said, true, drawings);
    // The run is over and the rotator stopped: what did not go in the
    // drain is given up, and the closing lines may wait for their reader.
    said.give_up();
    if (drawings > 0) std::fprintf(streams.err, drawings_left_out, drawings);
    tell_dropped(said);
    return end;
}

FollowEnd run_follow(const FollowSetup& s, Parts& parts, const CaughtSignals& signals,
                     FollowOutput& said) {
    long drawings = 0;
    const FollowEnd end = run_one(s, parts, signals, said, false, drawings);
    if (drawings > 0) tell(said, drawings_left_out, drawings);
    return end;
}

void end_messages(FollowOutput& said, double wait_s) {
    said.drain(wait_s);
    said.give_up();
    tell_dropped(said);
}

}  // namespace vistrak::follow
