/*
 * Turns a FollowFrame into text, either one plain line for a file or pipe or a screen fitted to a
 * terminal. opening_frame sets what stays for the run, including the working frequencies that
 * show_moment then corrects for Doppler at each tick, so it has to come first; neither touches
 * parts or messages. For a screen, screen_lines words the whole view by section, laid_out chooses
 * the lines that fit the rows, cut_to_width trims each one, and painted_screen adds the terminal
 * codes. FollowScreen::text chooses between the two forms and skips drawings that come too soon in
 * a fast rehearsal.
 */
#include "follow/follow_view.h"

#include <algorithm>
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

// Rounds to the nearest whole second, halves upward: 41.5 gives 42 and 41.4 gives 41.
double whole(double s) { return std::floor(s + 0.5); }

std::string latitude_text(double lat) { return fixed(std::fabs(lat), 2) + (lat < 0.0 ? "S" : "N"); }

// Degrees west 0..360 as 0..180 east or west.
std::string longitude_text(double west) {
    // fmod keeps the sign of its input, so a negative west needs the added turn: -72.12 becomes
    // 287.88, which is past 180 and is written 72.12E. Exactly 180 stays west.
    double w = std::fmod(west, 360.0);
    if (w < 0.0) w += 360.0;
    if (w > 180.0) return fixed(360.0 - w, 2) + "E";
    return fixed(w, 2) + "W";
}

// Zero stands for no frequency, so it prints as "-" and the field keeps its place in the line;
// 145800000 Hz prints as 145.800000.
std::string mhz(double hz) { return hz > 0.0 ? printed("%.6f", hz / 1e6) : "-"; }

std::string clock_of(const DateTime& f) {
    return printed("%02d:%02d:%02d", f.hour, f.minute, f.second);
}

// Each end is rounded before the subtraction, so the countdown agrees with times shown to the
// second: from 10.4 to 20.6 gives 21 - 10 = 11, where the bare difference of 10.2 would show 10. A
// moment already past gives 0.
double seconds_until(double from, double to) { return std::max(0.0, whole(to) - whole(from)); }

std::string transmitter_label(const radio::Transmitter& t) {
    std::string label = t.description.empty() ? "(no description)" : t.description;
    if (!t.mode.empty()) label += " " + t.mode;
    if (t.is_transponder()) label += t.inverting ? " inverting" : " linear";
    if (!t.alive) label += " (dead)";
    // The joined label goes through shown_text as a whole, so the description and the mode are
    // both covered.
    return shown_text(label);
}

}  // namespace

// Receive and transmit frequencies stay 0 here, since they need a range rate; show_moment derives
// them from the downlink_hz and uplink_hz worked out below.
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
        // The point chosen belongs to the transmitter worked; the others
        // stand at their passband's middle.
        shown.picked = static_cast<int>(frame.transmitters.size()) == s.picked;
        working_frequencies(t, shown.picked ? s.downlink_point_hz : 0.0, shown.downlink_hz,
                            shown.uplink_hz);
        shown.label = transmitter_label(t);
        frame.transmitters.push_back(shown);
    }
    return frame;
}

// Overwrites the changing fields in place, so one frame serves the whole run. The downlink_hz and
// uplink_hz of each transmitter are only read: correcting them in place would add one tick's
// Doppler shift to the next.
void show_moment(FollowFrame& frame, const FollowTick& tick, ModelStatus status,
                 const std::vector<Pass>& passes) {
    frame.utc_s = tick.utc_s;
    frame.have_point = tick.have_point;
    frame.point = tick.point;
    frame.status = status;
    frame.have_pass = tick.have_pass;
    frame.pass = tick.pass;
    frame.up = tick.up;
    // The first pass is the one up or next, already held in frame.pass, so the list starts after
    // it. With 5 passes it takes indexes 1 to 3; with 1 it comes out empty; with none both ends
    // are begin(), since stepping past it would be invalid.
    frame.later.assign(passes.begin() + (passes.empty() ? 0 : 1),
                       passes.begin() + std::min(passes.size(), 1 + later_passes_shown));
    for (TransmitterShown& shown : frame.transmitters) {
        const radio::Tuning t =
            radio::tuning_at(shown.downlink_hz, shown.uplink_hz, tick.point.look.range_rate_km_s);
        // Without a point the range rate means nothing, so the frequencies go to 0 and print as
        // "-".
        shown.receive_hz = tick.have_point ? t.receive_hz : 0.0;
        shown.transmit_hz = tick.have_point ? t.transmit_hz : 0.0;
    }
}

// Drops any fraction and takes a negative span as 0. 3725 gives "1:02:05" and 125 gives "2:05";
// the minutes are not padded below an hour.
std::string span_text(double seconds) {
    const long s = static_cast<long>(std::max(0.0, seconds));
    if (s >= 3600) return printed("%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return printed("%ld:%02ld", s / 60, s % 60);
}

// Programs may read this line, so the words and order of the fields have to stay as the header
// lists them. Numbers carry no units, and a missing value gets a word or "-" in its place.
std::string plain_line(const FollowFrame& f) {
    std::string line = iso_utc(f.utc_s) + " " +
                       clock_of(station_time(f.utc_s, true, f.site).fields) + " " + f.name;
    if (!f.have_point) {
        std::string reason = model_status_text(f.status);
        // Blanks separate the fields, so a reason of several words is joined with "-" to stay one
        // field.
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

namespace {

// The view's lines by section, in the order they are drawn.
struct ScreenLines {
    std::vector<std::string> top;                 // header, position, countdown: always drawn
    std::vector<std::string> transmitters;        // one a transmitter, in file order
    int picked = -1;                              // the chosen one among them
    std::vector<std::string> passes;              // the next passes' rows
    std::vector<std::vector<std::string>> parts;  // each part: its status line, then more
    std::vector<std::string> messages;
};

std::string date_time_text(const DateTime& f) {
    return printed("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                   f.second);
}

// With its fields at their least widths the wide form takes 87 characters and the narrow one 79,
// so an 80-column terminal gets the narrow form whole instead of a wide one cut before the range
// rate.
std::string position_line(const LookAngles& l, std::size_t width) {
    const std::string wide =
        printed("Azimuth   %6.1f %-3s    Elevation %5s    Range %8.1f km    Range rate %+7.3f km/s",
                l.azimuth, compass_word(l.azimuth), fixed(l.elevation, 1).c_str(), l.range_km,
                l.range_rate_km_s);
    if (wide.size() <= width) return wide;
    return printed("Azimuth %6.1f %-3s  Elevation %5s  Range %8.1f km  Range rate %+7.3f km/s",
                   l.azimuth, compass_word(l.azimuth), fixed(l.elevation, 1).c_str(), l.range_km,
                   l.range_rate_km_s);
}

// Words every section in full, whatever the number of rows; laid_out decides later what is left
// out. The width matters only for the clock line and the position line, which have a wider and a
// narrower form.
ScreenLines screen_lines(const FollowFrame& f, std::size_t width) {
    ScreenLines s;
    const DateTime u = utc_fields_of(whole(f.utc_s));
    const DateTime loc = station_time(f.utc_s, true, f.site).fields;
    std::string head = printed("%s  (satellite #%d, %s model)  from %s", f.name.c_str(), f.slot,
                               f.model_name, f.site.id);
    if (f.speed != 1.0) head += "  rehearsal at " + fixed(f.speed, 1) + " times real time";
    s.top.push_back(head);
    // Where the station stands, as the pass list's header gives it: a
    // longitude typed east-positive shows at once as the wrong side.
    const double lat = f.site.latitude, west = f.site.longitude;
    const std::string clocks = date_time_text(u) + " UTC    " + date_time_text(loc) + " local";
    const std::string where = printed("%.4f %c, %.4f %c", std::fabs(lat), lat < 0.0 ? 'S' : 'N',
                                      std::fabs(west), west > 0.0 ? 'W' : 'E');
    // The coordinates are added only when they fit whole, with four blanks before them or else
    // two. Otherwise they are dropped, as the clocks matter more and cut_to_width would leave half
    // a position.
    if (clocks.size() + 4 + where.size() <= width)
        s.top.push_back(clocks + "    " + where);
    else if (clocks.size() + 2 + where.size() <= width)
        s.top.push_back(clocks + "  " + where);
    else
        s.top.push_back(clocks);
    s.top.emplace_back();
    if (f.have_point) {
        const LookAngles& l = f.point.look;
        s.top.push_back(position_line(l, width));
        s.top.push_back("Sub-satellite point " + latitude_text(l.sub_lat) + " " +
                        longitude_text(l.sub_lon) +
                        printed("    Orbit %.0f", f.point.orbit_number));
    } else {
        s.top.push_back(std::string("No position: ") + model_status_text(f.status));
        // The empty line stands in for the sub-satellite line, so both branches add two lines. The
        // top is thus always 7 lines, and nothing below it jumps when the position comes or goes.
        s.top.emplace_back();
    }
    s.top.emplace_back();
    if (!f.have_pass) {
        s.top.push_back("No pass over the station in the search ahead.");
    } else if (f.up) {
        s.top.push_back("IN VIEW: sets in " + span_text(seconds_until(f.utc_s, f.pass.set.utc_s)) +
                        printed(" at azimuth %.0f %s; highest elevation %.1f",
                                f.pass.set.look.azimuth, compass_word(f.pass.set.look.azimuth),
                                f.pass.culmination.look.elevation));
    } else {
        s.top.push_back("Rises in " + span_text(seconds_until(f.utc_s, f.pass.rise.utc_s)) +
                        printed(" at azimuth %.0f %s; highest elevation %.1f; up for ",
                                f.pass.rise.look.azimuth, compass_word(f.pass.rise.look.azimuth),
                                f.pass.culmination.look.elevation) +
                        span_text(whole(f.pass.set.utc_s) - whole(f.pass.rise.utc_s)));
    }
    for (std::size_t k = 0; k < f.transmitters.size(); ++k) {
        const TransmitterShown& t = f.transmitters[k];
        std::string label = t.label.substr(0, 38);
        // Short labels are padded and long ones cut to 38, so that the frequency columns line up
        // under transmitters_head.
        label.resize(38, ' ');
        // The index is kept apart from the row text because laid_out has to keep this row when
        // others are dropped. It stays -1 when no transmitter is picked.
        if (t.picked && s.picked < 0) s.picked = static_cast<int>(k);
        s.transmitters.push_back(printed("%c%2zu %s %16s %14s", t.picked ? '>' : ' ', k + 1,
                                         label.c_str(), mhz(t.receive_hz).c_str(),
                                         mhz(t.transmit_hz).c_str()));
    }
    if (f.later.empty()) s.passes.push_back("  none in the search ahead");
    for (const Pass& p : f.later)
        s.passes.push_back(printed(
            "  %s  %s  %3.0f %-3s  %7.1f  %3.0f %-3s  %s",
            date_time_text(utc_fields_of(whole(p.rise.utc_s))).c_str(),
            date_time_text(station_time(p.rise.utc_s, true, f.site).fields).c_str(),
            p.rise.look.azimuth, compass_word(p.rise.look.azimuth), p.culmination.look.elevation,
            p.set.look.azimuth, compass_word(p.set.look.azimuth),
            span_text(whole(p.set.utc_s) - whole(p.rise.utc_s)).c_str()));
    for (const std::string& part : f.parts) {
        std::vector<std::string> lines;
        std::size_t from = 0;
        // Splits the part at its line ends. Even an empty part gives one line, so each part has a
        // first line to serve as its status, and part_lines in laid_out is never less than the
        // number of parts.
        for (;;) {
            const std::size_t eol = part.find('\n', from);
            lines.push_back(part.substr(from, eol == std::string::npos ? eol : eol - from));
            if (eol == std::string::npos) break;
            from = eol + 1;
        }
        s.parts.push_back(lines);
    }
    s.messages = f.messages;
    return s;
}

const char* const transmitters_head =
    "   Transmitter                              Downlink MHz     Uplink MHz";
// The column widths are those of the pass rows in screen_lines, where two blanks and a
// 19-character time make up the first 21. A change to one needs the same change to the other.
const std::string passes_head = printed("%-21s  %-19s  %-7s  %7s  %-7s  %s", "Next passes, UTC",
                                        "local", "Rise az", "Highest", "Set az", "Duration");

// The lines of the view within rows: everything when it fits, else by
// need (see screen_text in the header).
std::vector<std::string> laid_out(const ScreenLines& s, std::size_t rows) {
    const std::size_t tx = s.transmitters.size();
    const std::size_t statuses = s.parts.size();
    std::size_t part_lines = 0;
    for (const auto& p : s.parts) part_lines += p.size();
    // The lines of the full view: each section counts its blank line, the transmitters and passes
    // also a heading, and the final 2 are the blank and "q quits".
    const std::size_t whole = s.top.size() + (tx ? 2 + tx : 0) + 2 + s.passes.size() +
                              (statuses ? 1 + part_lines : 0) +
                              (s.messages.empty() ? 0 : 1 + s.messages.size()) + 2;
    std::size_t shown_tx = tx;
    bool statuses_in = statuses > 0, all_parts = true, passes = true, tail = true;
    bool messages = !s.messages.empty();
    if (whole > rows) {
        std::size_t left = rows > s.top.size() ? rows - s.top.size() : 0;
        // Reserves n lines or none. A section that does not fit leaves the count as it was, so a
        // smaller one after it can still get in.
        auto take = [&](std::size_t n) {
            if (n > left) return false;
            left -= n;
            return true;
        };
        // A blank, the heading, the chosen one, and "and N more".
        const bool tx_in = tx > 0 && take(tx > 1 ? 4 : 3);
        statuses_in = statuses > 0 && take(1 + statuses);
        shown_tx = tx_in ? 1 : 0;
        // With 16 rows, 3 transmitters, one part of 2 lines, 3 passes and no messages, 9 lines are
        // left below the top. The transmitters take 4 and the status 2, leaving 3; the second
        // transmitter takes 1, the third replaces "and N more", and "q quits" takes the last 2.
        // The passes and the part's second line stay out.
        while (tx_in && shown_tx < tx) {
            // The last one takes the line of "and N more".
            if (shown_tx + 1 < tx && !take(1)) break;
            ++shown_tx;
        }
        tail = take(2);
        passes = take(2 + s.passes.size());
        all_parts = statuses_in && take(part_lines - statuses);
        messages = messages && take(1 + s.messages.size());
    }
    std::vector<std::string> out(s.top.begin(), s.top.end());
    // On a terminal shorter than the top itself no line is left for any other section, so only the
    // first rows of the top are drawn.
    if (out.size() > rows) out.resize(rows);
    if (shown_tx > 0) {
        out.emplace_back();
        out.push_back(transmitters_head);
        // The chosen one (else the first), then the others in file order.
        std::vector<bool> shown(tx, shown_tx == tx);
        shown[s.picked >= 0 ? static_cast<std::size_t>(s.picked) : 0] = true;
        // Counts off the places left after the chosen one. With 5 transmitters, the fourth chosen
        // and room for 3, it marks the first and second; the rows are then drawn as 1, 2, 4 with
        // "and 2 more", still in file order.
        for (std::size_t k = 0, more = shown_tx - 1; k < tx && more > 0; ++k)
            if (!shown[k]) {
                shown[k] = true;
                --more;
            }
        for (std::size_t k = 0; k < tx; ++k)
            if (shown[k]) out.push_back(s.transmitters[k]);
        if (shown_tx < tx) out.push_back(printed("    and %zu more", tx - shown_tx));
    }
    if (passes) {
        out.emplace_back();
        out.push_back(passes_head);
        out.insert(out.end(), s.passes.begin(), s.passes.end());
    }
    if (statuses_in) {
        out.emplace_back();
        for (const auto& p : s.parts) {
            if (all_parts)
                out.insert(out.end(), p.begin(), p.end());
            else if (!p.empty())
                out.push_back(p.front());
        }
    }
    if (messages) {
        out.emplace_back();
        out.insert(out.end(), s.messages.begin(), s.messages.end());
    }
    if (tail) {
        out.emplace_back();
        out.push_back("q quits");
    }
    return out;
}

}  // namespace

std::size_t text_columns(const std::string& text) {
    std::size_t columns = 0;
    // UTF-8 continuation bytes have 10 as their top bits and add nothing, so a two-byte letter
    // counts once.
    for (unsigned char c : text) columns += (c & 0xc0) != 0x80;
    return columns;
}

std::string cut_to_width(const std::string& line, std::size_t width) {
    if (text_columns(line) <= width) return line;
    // The byte where the first character past the width starts.
    std::size_t end = 0, columns = 0;
    // The line is known to be wider than width, so the loop stops at the break with end inside the
    // line, and line[end] below is a valid character.
    while (end < line.size()) {
        if ((static_cast<unsigned char>(line[end]) & 0xc0) != 0x80) {
            if (columns == width) break;
            ++columns;
        }
        ++end;
    }
    // Back to the last blank, so that no word or number is cut.
    std::size_t cut = end;
    // A blank at end means the last word fits exactly. In "Orbit 12345 up", width 11 keeps "Orbit
    // 12345", while width 9 falls inside the number and goes back to "Orbit".
    if (line[end] != ' ') {
        const std::size_t blank = line.rfind(' ', end);
        cut = blank == std::string::npos || blank == 0 ? end : blank;
    }
    while (cut > 0 && (line[cut - 1] == ' ' || line[cut - 1] == ';' || line[cut - 1] == ',')) --cut;
    return line.substr(0, cut);
}

std::string screen_text(const FollowFrame& f, ScreenSize size) {
    // At least 1 each way, since a negative int would turn into a huge size_t.
    const std::size_t width = static_cast<std::size_t>(std::max(1, size.columns));
    const std::size_t rows = static_cast<std::size_t>(std::max(1, size.rows));
    std::string out;
    for (const std::string& line : laid_out(screen_lines(f, width), rows))
        out += cut_to_width(line, width) + "\n";
    return out;
}

// The size is far beyond any real view, so laid_out leaves nothing out and the wide forms are
// used.
std::string screen_text(const FollowFrame& f) { return screen_text(f, {1 << 20, 1 << 20}); }

// Writes over the old picture instead of clearing it first, which avoids flicker. Clearing each
// line to its end removes what a longer old line left behind, and the last code removes old lines
// below a shorter view.
std::string painted_screen(const FollowFrame& frame, ScreenSize size) {
    std::string text = "\x1b[H";
    const std::string body = screen_text(frame, size);
    std::size_t from = 0;
    while (from < body.size()) {
        // A line end is always found, because screen_text ends each line with one. Without it, eol
        // + 1 would wrap to 0 and the loop would start over.
        const std::size_t eol = body.find('\n', from);
        text += body.substr(from, eol - from) + "\x1b[K\n";
        from = eol + 1;
    }
    return text + "\x1b[J";
}

// A 120 by 50 terminal gives 80 by 49, and 60 by 24 gives 60 by 23. A size of 0 leaves the default
// in place.
ScreenSize view_size(int columns, int rows) {
    ScreenSize size;
    if (columns > 0) size.columns = std::min(columns, ScreenSize{}.columns);
    // The last row stays empty: the line end after the last line would
    // scroll the view's top away.
    if (rows > 1) size.rows = rows - 1;
    return size;
}

std::string FollowScreen::text(const FollowFrame& frame, double real_s, bool last) {
    if (!terminal_) return plain_line(frame);
    // Only the painted view is held back; plain lines come at every tick. The time is stored only
    // when a view is drawn, so skipped ticks do not put off the next drawing, and its far negative
    // start lets the first tick through.
    if (!last && speed_ > 1.0 && real_s - last_draw_real_s_ < least_redraw_s) return "";
    last_draw_real_s_ = real_s;
    return painted_screen(frame, size_);
}

}  // namespace vistrak::follow
