#include "follow/follow_view.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "clock/station_time.h"
#include "passes/pass_list.h"
#include "radio/doppler.h"
#include "records/compass.h"
#include "records/number_text.h"
#include "records/shown_text.h"

namespace vistrak::follow {
namespace {

double whole(double s) { return std::floor(s + 0.5); }

std::string latitude_text(double lat) { return fixed(std::fabs(lat), 2) + (lat < 0.0 ? "S" : "N"); }

// Degrees west 0..360 as 0..180 east or west.
std::string longitude_text(double west) {
    double w = std::fmod(west, 360.0);
    if (w < 0.0) w += 360.0;
    if (w > 180.0) return fixed(360.0 - w, 2) + "E";
    return fixed(w, 2) + "W";
}

std::string mhz(double hz) { return hz > 0.0 ? printed("%.6f", hz / 1e6) : "-"; }

std::string clock_of(const DateTime& f) {
    return printed("%02d:%02d:%02d", f.hour, f.minute, f.second);
}

double seconds_until(double from, double to) { return std::max(0.0, whole(to) - whole(from)); }

std::string transmitter_label(const radio::Transmitter& t) {
    std::string label = t.description.empty() ? "(no description)" : t.description;
    if (!t.mode.empty()) label += " " + t.mode;
    if (t.is_transponder()) label += t.inverting ? " inverting" : " linear";
    if (!t.alive) label += " (dead)";
    return shown_text(label);
}

}  // namespace

FollowFrame opening_frame(const FollowSetup& s) {
    FollowFrame frame;
    frame.name = shown_text(s.set.name);
    frame.slot = s.slot;
    frame.model_name = s.model == OrbitModel::sgp4 ? "SGP4" : "secular";
    frame.site = s.site;
    frame.horizon_deg = s.horizon_deg;
    frame.speed = s.speed;
    for (const radio::Transmitter& t : s.transmitters) {
        TransmitterShown shown;
        working_frequencies(t, s.downlink_point_hz, shown.downlink_hz, shown.uplink_hz);
        shown.label = transmitter_label(t);
        shown.picked = static_cast<int>(frame.transmitters.size()) == s.picked;
        frame.transmitters.push_back(shown);
    }
    return frame;
}

void show_moment(FollowFrame& frame, const FollowTick& tick, ModelStatus status,
                 const std::vector<Pass>& passes) {
    frame.utc_s = tick.utc_s;
    frame.have_point = tick.have_point;
    frame.point = tick.point;
    frame.status = status;
    frame.have_pass = tick.have_pass;
    frame.pass = tick.pass;
    frame.up = tick.up;
    frame.later.assign(passes.begin() + (passes.empty() ? 0 : 1),
                       passes.begin() + std::min(passes.size(), 1 + later_passes_shown));
    for (TransmitterShown& shown : frame.transmitters) {
        const radio::Tuning t =
            radio::tuning_at(shown.downlink_hz, shown.uplink_hz, tick.point.look.range_rate_km_s);
        shown.receive_hz = tick.have_point ? t.receive_hz : 0.0;
        shown.transmit_hz = tick.have_point ? t.transmit_hz : 0.0;
    }
}

std::string span_text(double seconds) {
    const long s = static_cast<long>(std::max(0.0, seconds));
    if (s >= 3600) return printed("%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return printed("%ld:%02ld", s / 60, s % 60);
}

std::string plain_line(const FollowFrame& f) {
    std::string line = iso_utc(f.utc_s) + " " +
                       clock_of(station_time(f.utc_s, true, f.site).fields) + " " + f.name;
    if (!f.have_point) {
        std::string reason = model_status_text(f.status);
        for (char& c : reason)
            if (c == ' ') c = '-';
        line += " no-position " + reason;
    } else {
        const LookAngles& l = f.point.look;
        line += " az " + fixed(l.azimuth, 2) + " el " + fixed(l.elevation, 2) + " range " +
                fixed(l.range_km, 1) + " rate " + fixed(l.range_rate_km_s, 4) + " sub " +
                latitude_text(l.sub_lat) + " " + longitude_text(l.sub_lon) + " orbit " +
                printed("%.0f", f.point.orbit_number);
    }
    if (!f.have_pass) {
        line += " no-pass";
    } else if (f.up) {
        line += " set-in " + span_text(seconds_until(f.utc_s, f.pass.set.utc_s)) + " set-az " +
                fixed(f.pass.set.look.azimuth, 1) + " max-el " +
                fixed(f.pass.culmination.look.elevation, 1);
    } else {
        line += " rise-in " + span_text(seconds_until(f.utc_s, f.pass.rise.utc_s)) + " rise-az " +
                fixed(f.pass.rise.look.azimuth, 1) + " max-el " +
                fixed(f.pass.culmination.look.elevation, 1) + " duration " +
                span_text(whole(f.pass.set.utc_s) - whole(f.pass.rise.utc_s));
    }
    for (std::size_t k = 0; k < f.transmitters.size(); ++k)
        line += printed(" tx %zu ", k + 1) + mhz(f.transmitters[k].receive_hz) + " " +
                mhz(f.transmitters[k].transmit_hz);
    return line + "\n";
}

std::string screen_text(const FollowFrame& f) {
    std::string out;
    const DateTime u = utc_fields_of(whole(f.utc_s));
    const DateTime loc = station_time(f.utc_s, true, f.site).fields;
    out += printed("%s  (satellite #%d, %s model)  from %s", f.name.c_str(), f.slot, f.model_name,
                   f.site.id);
    if (f.speed != 1.0) out += "  rehearsal at " + fixed(f.speed, 1) + " times real time";
    out += "\n";
    out += printed("%04d-%02d-%02d %02d:%02d:%02d UTC    %04d-%02d-%02d %02d:%02d:%02d local\n\n",
                   u.year, u.month, u.day, u.hour, u.minute, u.second, loc.year, loc.month, loc.day,
                   loc.hour, loc.minute, loc.second);
    if (f.have_point) {
        const LookAngles& l = f.point.look;
        out += printed(
            "Azimuth   %6.1f %-3s    Elevation %5s    Range %8.1f km    "
            "Range rate %+7.3f km/s\n",
            l.azimuth, vistrak::compass_word(l.azimuth), fixed(l.elevation, 1).c_str(), l.range_km,
            l.range_rate_km_s);
        out += "Sub-satellite point " + latitude_text(l.sub_lat) + " " + longitude_text(l.sub_lon) +
               printed("    Orbit %.0f\n", f.point.orbit_number);
    } else {
        out += std::string("No position: ") + model_status_text(f.status) + "\n\n";
    }
    out += "\n";
    if (!f.have_pass) {
        out += "No pass over the station in the search ahead.\n";
    } else if (f.up) {
        out += "IN VIEW: sets in " + span_text(seconds_until(f.utc_s, f.pass.set.utc_s)) +
               printed(" at azimuth %.0f %s; highest elevation %.1f\n", f.pass.set.look.azimuth,
                       vistrak::compass_word(f.pass.set.look.azimuth),
                       f.pass.culmination.look.elevation);
    } else {
        out += "Rises in " + span_text(seconds_until(f.utc_s, f.pass.rise.utc_s)) +
               printed(" at azimuth %.0f %s; highest elevation %.1f; up for ",
                       f.pass.rise.look.azimuth, vistrak::compass_word(f.pass.rise.look.azimuth),
                       f.pass.culmination.look.elevation) +
               span_text(whole(f.pass.set.utc_s) - whole(f.pass.rise.utc_s)) + "\n";
    }
    if (!f.transmitters.empty()) {
        out += "\n   Transmitter                              Downlink MHz     Uplink MHz\n";
        for (std::size_t k = 0; k < f.transmitters.size(); ++k) {
            const TransmitterShown& t = f.transmitters[k];
            std::string label = t.label.substr(0, 38);
            label.resize(38, ' ');
            out += printed("%c%2zu %s %16s %14s\n", t.picked ? '>' : ' ', k + 1, label.c_str(),
                           mhz(t.receive_hz).c_str(), mhz(t.transmit_hz).c_str());
        }
    }
    out += "\nNext passes            Rise az  Highest  Set az  Duration\n";
    if (f.later.empty()) out += "  none in the search ahead\n";
    for (const Pass& p : f.later) {
        const DateTime r = utc_fields_of(whole(p.rise.utc_s));
        out += printed("  %04d-%02d-%02d %02d:%02d:%02d  %3.0f %-3s  %5.1f    %3.0f %-3s  %s\n",
                       r.year, r.month, r.day, r.hour, r.minute, r.second, p.rise.look.azimuth,
                       vistrak::compass_word(p.rise.look.azimuth), p.culmination.look.elevation,
                       p.set.look.azimuth, vistrak::compass_word(p.set.look.azimuth),
                       span_text(whole(p.set.utc_s) - whole(p.rise.utc_s)).c_str());
    }
    if (!f.parts.empty()) out += "\n";
    for (const std::string& p : f.parts) out += p + "\n";
    if (!f.messages.empty()) out += "\n";
    for (const std::string& m : f.messages) out += m + "\n";
    out += "\nq quits\n";
    return out;
}

std::string painted_screen(const FollowFrame& frame) {
    std::string text = "\x1b[H";
    const std::string body = screen_text(frame);
    std::size_t from = 0;
    while (from < body.size()) {
        const std::size_t eol = body.find('\n', from);
        text += body.substr(from, eol - from) + "\x1b[K\n";
        from = eol + 1;
    }
    return text + "\x1b[J";
}

std::string FollowScreen::text(const FollowFrame& frame, double real_s, bool last) {
    if (!terminal_) return plain_line(frame);
    if (!last && speed_ > 1.0 && real_s - last_draw_real_s_ < least_redraw_s) return "";
    last_draw_real_s_ = real_s;
    return painted_screen(frame);
}

}  // namespace vistrak::follow
