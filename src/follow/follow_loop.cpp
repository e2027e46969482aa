/*
 * Follows one satellite on a clock that moves one second a tick, in real time or faster. Each tick
 * finds the satellite's position and the passes ahead, hands them to the parts, and then gathers
 * the parts' messages and status lines into a frame that goes out as a screen or a plain line.
 * Between ticks the loop waits in poll() on input, on the parts' descriptors and for the nearest
 * deadline. Parts are ticked before their messages and status lines are taken, so a frame can show
 * what its own tick brought about. Whichever FollowEnd comes back, run_follow calls finish() on
 * the parts.
 */
#include "follow/follow_loop.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>

#include "console/terminal.h"
#include "radio/doppler.h"
#include "records/shown_text.h"

namespace vistrak::follow {
namespace {

// The passes searched ahead of the clock, and how often the search is made
// again at most while fewer than shown_passes are left in it.
constexpr double search_ahead_s = 3.0 * 86400.0;
constexpr double search_behind_s = 1800.0;  // so that a pass under way keeps its rise
// Counted on the follow clock: at a speed of 60 this hour is one real minute.
constexpr double search_again_s = 3600.0;
constexpr std::size_t shown_passes = 4;  // the one up or next, and three after it
constexpr std::size_t kept_messages = 4;
// With once: the longest real time to wait for the parts after the set.
constexpr double settle_limit_s = 30.0;
// On a terminal the view is drawn at most this often in real time in a
// rehearsal (every tick still reaches the parts).
constexpr double least_redraw_s = 0.2;

// steady_clock does not jump when the computer's time is set, so waits stay right; only the
// difference of two readings has a meaning.
double real_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The passes the view shows, searched again as the clock goes on.
class PassAhead {
  public:
    PassAhead(const SkyTrack& track, double horizon_deg, double min_elevation_deg)
        : track_(track), horizon_(horizon_deg), least_(min_elevation_deg) {}

    // The passes not yet set at utc_s, the one up or next first.
    const std::vector<Pass>& at(double utc_s) {
        // A pass that sets exactly at utc_s is dropped too, so the front pass still has its set to
        // come.
        std::erase_if(passes_, [&](const Pass& p) { return p.set.utc_s <= utc_s; });
        // The hour's pause keeps an orbit with few or no passes from being searched at every tick.
        // The first call searches at once, since searched_at_ starts at minus infinity.
        if (passes_.size() < shown_passes && utc_s >= searched_at_ + search_again_s) {
            searched_at_ = utc_s;
            std::vector<Pass> found;
            const PassWindow window{utc_s - search_behind_s, utc_s + search_ahead_s, horizon_};
            find_passes(track_, window, found);
            passes_.clear();
            // The window reaches back half an hour, so passes that have already set can be found
            // and are left out here.
            for (const Pass& p : found)
                if (p.set.utc_s > utc_s && p.culmination.look.elevation >= least_)
                    passes_.push_back(p);
        }
        // This is the list itself, not a copy: the next call of at() may change it.
        return passes_;
    }

  private:
    const SkyTrack& track_;
    double horizon_, least_;
    double searched_at_ = -std::numeric_limits<double>::infinity();
    std::vector<Pass> passes_;
};

std::string transmitter_label(const radio::Transmitter& t) {
    std::string label = t.description.empty() ? "(no description)" : t.description;
    if (!t.mode.empty()) label += " " + t.mode;
    if (t.is_transponder()) label += t.inverting ? " inverting" : " linear";
    if (!t.alive) label += " (dead)";
    return shown_text(label);
}

// Keys and the end of input: the terminal's keys, or bytes of a pipe or file.
class Input {
  public:
    explicit Input(bool once) : once_(once) {
        keys_ = terminal_start();
        fd_ = fileno(streams.in);
        open_ = fd_ >= 0;
    }
    // Runs on each return from follow_until_end, so the terminal is given back whichever way the
    // run ends.
    ~Input() { terminal_restore(); }

    void add_poll(std::vector<pollfd>& fds) const {
        if (open_) fds.push_back({fd_, POLLIN, 0});
    }

    // After poll(): true when q was pressed or input ended (not with once).
    bool quits(const pollfd& p) {
        if (!open_ || p.fd != fd_ || p.revents == 0) return false;
        if (keys_) {
            if (p.revents & POLLIN) {
                const int key = terminal_read_key();
                if (key == 'q' || key == 'Q') return true;
                // Key 0 falls through to the hang-up test below; another key is passed over and
                // the run goes on.
                if (key != 0) return false;
            }
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return ended();
            return false;
        }
        char bytes[256];
        const ssize_t got = read(fd_, bytes, sizeof bytes);
        if (got <= 0) return ended();
        // A q anywhere in the bytes read ends the run, so "abq" typed into a pipe counts.
        for (ssize_t i = 0; i < got; ++i)
            if (bytes[i] == 'q' || bytes[i] == 'Q') return true;
        return false;
    }

  private:
    bool ended() {
        // Ended input leaves the poll set; otherwise poll() would report it ready each time and
        // the loop would spin without sleeping.
        open_ = false;
        return !once_;
    }
    bool once_;
    bool keys_ = false;
    int fd_ = -1;
    bool open_ = false;
};

}  // namespace

void working_frequencies(const radio::Transmitter& t, double point_hz, double& downlink_hz,
                         double& uplink_hz) {
    downlink_hz = static_cast<double>(t.downlink_low_hz);
    uplink_hz = static_cast<double>(t.uplink_low_hz);
    if (!t.is_transponder()) return;
    const radio::Passbands plan{static_cast<double>(t.uplink_low_hz),
                                static_cast<double>(t.uplink_high_hz),
                                static_cast<double>(t.downlink_low_hz),
                                static_cast<double>(t.downlink_high_hz), t.inverting};
    downlink_hz = point_hz > 0.0 ? point_hz : radio::passband_middle_hz(plan);
    uplink_hz = radio::transponder_uplink_hz(plan, downlink_hz);
}

namespace {

FollowEnd follow_until_end(const FollowSetup& s, std::vector<std::unique_ptr<FollowPart>>& parts) {
    ModelStatus status = ModelStatus::ok;
    // An orbit through the earth is no satellite: its "passes" every few
    // seconds mean nothing, whichever the model.
    const std::unique_ptr<OrbitPropagator> model =
        perigee_inside_earth(s.set) ? nullptr : make_propagator(s.model, s.set, status);
    // make_propagator was not called in this case and status still says ok, so the reason for the
    // message is set here.
    if (perigee_inside_earth(s.set)) status = ModelStatus::perigee_inside_earth;
    if (model == nullptr) {
        std::fprintf(streams.err,
                     "vistrak: --follow %s: the orbit model takes no state from "
                     "its elements: %s\n",
                     shown_text(s.set.name).c_str(), model_status_text(status));
        return FollowEnd::no_model;
    }
    // PassAhead keeps a reference to this track and each tick carries a pointer to it, so it must
    // live as long as the loop.
    const SkyTrack track(*model, s.site);
    PassAhead ahead(track, s.horizon_deg, s.min_elevation_deg);
    const bool drawn = isatty(fileno(streams.out)) != 0;
    Input input(s.once);

    FollowFrame frame;
    frame.name = shown_text(s.set.name);
    frame.slot = s.slot;
    frame.model_name = s.model == OrbitModel::sgp4 ? "SGP4" : "secular";
    frame.site = s.site;
    frame.horizon_deg = s.horizon_deg;
    frame.speed = s.speed;
    std::vector<double> downlinks, uplinks;
    for (const radio::Transmitter& t : s.transmitters) {
        double down = 0.0, up = 0.0;
        working_frequencies(t, s.downlink_point_hz, down, up);
        downlinks.push_back(down);
        uplinks.push_back(up);
        TransmitterShown shown;
        shown.label = transmitter_label(t);
        // The size before push_back is this transmitter's index, counted from 0; a picked of -1
        // matches none.
        shown.picked = static_cast<int>(frame.transmitters.size()) == s.picked;
        frame.transmitters.push_back(shown);
    }
    std::deque<std::string> messages;
    auto take_messages = [&] {
        for (auto& part : parts)
            for (std::string& m : part->take_messages()) {
                // Standard error gets each message; the view keeps the latest four, dropping the
                // oldest.
                std::fprintf(streams.err, "vistrak: %s\n", m.c_str());
                messages.push_back(std::move(m));
                if (messages.size() > kept_messages) messages.pop_front();
            }
    };

    // Puts the start back to where the first second began. At speed 1 and 0.4 s into the second,
    // tick 1 is due 0.6 s from now.
    const double start_real = real_seconds() - s.into_first_second_s / s.speed;
    // NaN stands for "no pass seen yet". Once set, the value stays, so later searches do not move
    // the end of the first pass.
    double first_set_utc = std::numeric_limits<double>::quiet_NaN();
    double over_since_real = -1.0;
    double last_draw_real = -1e9;
    std::vector<pollfd> fds;
    for (long k = 0;; ++k) {
        // Sleep until the tick's real time, waking for keys and answers;
        // the first tick is drawn before any key is looked at.
        const double due = start_real + static_cast<double>(k) / s.speed;
        // Ticks are not skipped when the loop falls behind: an overdue tick goes through poll()
        // once with no wait, so keys and parts are still served.
        while (k > 0) {
            const double now = real_seconds();
            double wait = due - now;
            for (auto& part : parts) wait = std::min(wait, part->seconds_to_deadline(now));
            fds.clear();
            input.add_poll(fds);  // first, when there is input to read
            const bool reading = !fds.empty();
            for (auto& part : parts) part->add_poll(fds);
            // Rounded up, because a wait of 0.4 ms cut to 0 would make the loop spin until the
            // tick. The limit of one minute keeps a far or infinite deadline within an int.
            const int timeout_ms =
                wait <= 0.0 ? 0 : static_cast<int>(std::min(std::ceil(wait * 1000.0), 60000.0));
            const int ready = poll(fds.data(), fds.size(), timeout_ms);
            // After a failed or interrupted poll() the revents are not looked at; the parts are
            // still served and the wait starts again.
            if (ready > 0 && reading && input.quits(fds[0])) return FollowEnd::done;
            const double after = real_seconds();
            for (auto& part : parts) part->service(after);
            if (after >= due) break;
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
            // A pass is up from its rise, that second included, until its set, that second left
            // out, as at() has dropped it by then.
            tick.up = tick.pass.rise.utc_s <= tick.utc_s;
            if (std::isnan(first_set_utc)) first_set_utc = tick.pass.set.utc_s;
        }
        tick.first_pass_over = !std::isnan(first_set_utc) && tick.utc_s >= first_set_utc;
        for (auto& part : parts) part->tick(tick);
        take_messages();

        frame.utc_s = tick.utc_s;
        frame.have_point = tick.have_point;
        frame.point = tick.point;
        frame.status = here;
        frame.have_pass = tick.have_pass;
        frame.pass = tick.pass;
        frame.up = tick.up;
        // Skips the pass shown on its own: of six passes, the second to the fourth are copied.
        // With an empty list both ends are begin().
        frame.later.assign(passes.begin() + (passes.empty() ? 0 : 1),
                           passes.begin() + std::min(passes.size(), shown_passes));
        for (std::size_t i = 0; i < frame.transmitters.size(); ++i) {
            const radio::Tuning t =
                radio::tuning_at(downlinks[i], uplinks[i], tick.point.look.range_rate_km_s);
            // Without a position there is no range rate to correct for, and 0 is shown as "-".
            frame.transmitters[i].receive_hz = tick.have_point ? t.receive_hz : 0.0;
            frame.transmitters[i].transmit_hz = tick.have_point ? t.transmit_hz : 0.0;
        }
        frame.parts.clear();
        for (auto& part : parts) frame.parts.push_back(part->status_line(tick.real_s));
        frame.messages.assign(messages.begin(), messages.end());

        bool end = false;
        if (s.once) {
            // The first tick has already searched, so a satellite without passes ends the run at
            // once.
            if (std::isnan(first_set_utc)) {
                std::fprintf(streams.err, "vistrak: --once: %s has no pass in the next %.0f days\n",
                             frame.name.c_str(), search_ahead_s / 86400.0);
                end = true;
            } else if (tick.first_pass_over) {
                // The limit runs in real time from the first tick after the set; at a speed of 60
                // it spans some 1800 ticks.
                if (over_since_real < 0.0) over_since_real = tick.real_s;
                bool settled = true;
                for (auto& part : parts) settled = settled && part->settled();
                if (!settled && tick.real_s - over_since_real > settle_limit_s) {
                    std::fprintf(streams.err,
                                 "vistrak: --once: the rotator or the radio did not settle "
                                 "within %.0f s of the set; ending\n",
                                 settle_limit_s);
                    settled = true;
                }
                end = settled;
            }
        }
        if (drawn) {
            // At a speed of 60 ticks come about 17 ms apart, so roughly every twelfth is drawn.
            // The last frame is drawn in any case, so the screen shows how the run ended.
            if (end || s.speed <= 1.0 || tick.real_s - last_draw_real >= least_redraw_s) {
                last_draw_real = tick.real_s;
                // Writes over the old view from the top left corner, clearing the rest of each
                // line and then what lies below. Shorter lines leave no old text behind, and the
                // screen is not blanked first.
                std::string text = "\x1b[H";
                const std::string body = screen_text(frame);
                std::size_t from = 0;
                while (from < body.size()) {
                    const std::size_t eol = body.find('\n', from);
                    text += body.substr(from, eol - from) + "\x1b[K\n";
                    from = eol + 1;
                }
                text += "\x1b[J";
                std::fputs(text.c_str(), streams.out);
            }
        } else {
            std::fputs(plain_line(frame).c_str(), streams.out);
        }
        std::fflush(streams.out);
        // Tested after the flush, so that a write held in the buffer shows its failure at this
        // tick.
        if (std::ferror(streams.out)) return FollowEnd::output_failed;
        if (end) return FollowEnd::done;
    }
}

}  // namespace

FollowEnd run_follow(const FollowSetup& s, std::vector<std::unique_ptr<FollowPart>>& parts) {
    const FollowEnd end = follow_until_end(s, parts);
    // By now the track and the propagator are gone and the terminal is restored, so a part must
    // not use a track pointer kept from a tick.
    for (auto& part : parts) part->finish(real_seconds());
    return end;
}

}  // namespace vistrak::follow
