#include "passes/table_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock/date_text.h"
#include "clock/station_time.h"
#include "passes/pass_sky.h"
#include "records/compass.h"
#include "records/number_text.h"
#include "records/shown_text.h"

namespace vistrak {

namespace {

std::string duration_text(double seconds) {
    const long s = static_cast<long>(seconds);
    if (s >= 3600) return printed("%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return printed("%ld:%02ld", s / 60, s % 60);
}

std::string kilohertz(double beacon_mhz, double range_rate_km_s) {
    std::string text = fixed(beacon_shift_hz(beacon_mhz, range_rate_km_s) / 1000.0, 2);
    return text[0] == '-' ? text : "+" + text;
}

std::string station_words(const Station& site) {
    const double lat = site.latitude, west = site.longitude;
    return printed("%s (%.4f %c, %.4f %c, %.0f m)", site.id, std::fabs(lat), lat < 0.0 ? 'S' : 'N',
                   std::fabs(west), west > 0.0 ? 'W' : 'E', site.height_m);
}

// An aligned text table: the width of each column is its widest cell. The
// rows are kept (one per pass: small); what goes between them (the track
// lines, of any number) is written as it comes, never kept.
struct Column {
    const char* gap;  // written before the column
    bool right;       // numbers are aligned right
};

class TextTable {
  public:
    explicit TextTable(std::vector<Column> columns)
        : columns_(std::move(columns)), width_(columns_.size(), 0) {}
    // A row; its index for line().
    std::size_t add(std::vector<std::string> row) { return add_row(std::move(row), false); }
    // A row whose last cell runs on past its column without widening it
    // (a sentence such as why a satellite has no passes).
    std::size_t add_running(std::vector<std::string> row) { return add_row(std::move(row), true); }
    std::size_t rows() const { return rows_.size(); }

    // The line above the first row that labels groups of columns:
    // group_labels[i] starts at column i ("" when there is none).
    std::string group_line(const std::vector<std::string>& group_labels) const {
        std::string groups;
        std::size_t at = 0;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            at += std::string(columns_[c].gap).size();
            if (c < group_labels.size() && !group_labels[c].empty()) {
                // Columns narrower than their labels (a list with no pass
                // rows) still keep one blank between two labels.
                if (!groups.empty() && groups.size() >= at) groups += ' ';
                if (groups.size() < at) groups.resize(at, ' ');
                groups += group_labels[c];
            }
            at += width_[c];
        }
        return groups.empty() ? groups : groups + "\n";
    }

    // One row, laid out in the widths of every row, with its line end.
    std::string line(std::size_t index) const {
        const Row& row = rows_[index];
        std::string line;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const std::string cell = c < row.cells.size() ? row.cells[c] : "";
            line += columns_[c].gap;
            const std::string pad(width_[c] > cell.size() ? width_[c] - cell.size() : 0, ' ');
            line += columns_[c].right ? pad + cell : cell + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line + "\n";
    }

  private:
    struct Row {
        std::vector<std::string> cells;
    };
    std::size_t add_row(std::vector<std::string> cells, bool runs_on) {
        for (std::size_t c = 0; c < cells.size() && c < width_.size(); ++c)
            if (!(runs_on && c + 1 == cells.size()))
                width_[c] = std::max(width_[c], cells[c].size());
        rows_.push_back({std::move(cells)});
        return rows_.size() - 1;
    }
    std::vector<Column> columns_;
    std::vector<std::size_t> width_;
    std::vector<Row> rows_;
};

// Whether the local time's offset from UTC changes within the list (a
// clock change of the computer's time zone): then every shown time
// carries its zone's name, or a repeated hour could not be told apart.
bool offset_changes(const PassPlan& plan, const PassListRequest& request) {
    const Station& site = plan.station;
    if (!request.local || !site.utc_from_zone) return false;
    const long first = station_time(request.from_utc_s, true, site).offset_s;
    if (station_time(request.to_utc_s, true, site).offset_s != first) return true;
    for (const ListEntry& l : plan.listed) {
        const Pass& p = *l.pass;
        for (double t : {p.rise.utc_s, p.culmination.utc_s, p.set.utc_s})
            if (station_time(t, true, site).offset_s != first) return true;
    }
    // A change and its return between two passes shows in no pass: the
    // period's hours are looked at too (a zone changes on the hour or half).
    for (double t = request.from_utc_s; t < request.to_utc_s; t += 1800.0)
        if (station_time(t, true, site).offset_s != first) return true;
    return false;
}

// The times of the table: "HH:MM:SS" in the scale shown, and its zone
// where the offset changes within the list.
struct TableClock {
    const Station& site;
    bool local;
    bool zoned;

    std::string operator()(double utc_s) const {
        const ShownTime t = station_time(utc_s, local, site);
        return zoned ? time_of_day_text(t.fields) + " " + t.zone : time_of_day_text(t.fields);
    }
    std::string date_and_time(double utc_s) const {
        const ShownTime t = station_time(utc_s, local, site);
        return iso_date_text(t.fields) + " " + time_of_day_text(t.fields) +
               (zoned ? " " + t.zone : "");
    }
    std::string date(double utc_s) const {
        return iso_date_text(station_time(utc_s, local, site).fields);
    }
};

// The lines above the column headings.
std::string table_head(const PassPlan& plan, const PassListRequest& request,
                       const TableClock& clock) {
    const Station& site = plan.station;
    std::string head;
    head += "Passes over " + shown_text(station_words(site)) + "\n";
    head += "From " + clock.date_and_time(request.from_utc_s) + " to " +
            clock.date_and_time(request.to_utc_s) + (clock.local ? " local time" : " UTC") + "\n";
    head += "Times in " + scale_name(clock.local, site) + "\n";
    head += std::string("Orbit model: ") +
            (request.model == OrbitModel::sgp4 ? "SGP4" : "secular") + "\n";
    if (clock.zoned)
        head += "The offset from UTC changes within the period: each time gives its zone\n";
    if (request.mask.empty())
        head += printed("Rise and set at %.1f degrees elevation", request.horizon_deg);
    else
        head += "Rise and set at the mask " + shown_text(request.mask_name) +
                printed("; at %.1f degrees under each pass", request.horizon_deg);
    if (request.min_elevation_deg > request.horizon_deg)
        head += printed(", passes that climb to %.1f degrees", request.min_elevation_deg);
    head += "\n";
    if (request.visible_only)
        head += printed("Visible passes: sunlit while the Sun is below %.1f degrees here\n",
                        request.twilight_deg);
    else if (request.light_column)
        head += printed("Visible (V): sunlit while the Sun is below %.1f degrees here\n",
                        request.twilight_deg);
    head += "\n";
    return head;
}

// The columns of the request. Every column, as --wide shows them: readable
// in 100 columns with 9-character names and 6-digit orbits, the groups of
// rise, culmination and set two blanks apart, the rest one. By default the
// date, the compass words, the culmination's azimuth and the orbit number
// go, and a line with the date leads the passes of each day: the rows then
// fit in 80 columns with room to spare.
class PassColumns {
  public:
    explicit PassColumns(const PassListRequest& request)
        : light_(request.light_column), radio_(request.wide && !request.transmitters.empty()) {
        struct Field {
            Column column;
            bool wide_only;
        };
        const Field fields[] = {
            {{"", false}, false},    // satellite
            {{" ", false}, true},    // date
            {{"  ", false}, false},  // rise time
            {{"", false}, false},    // * already up at the start
            {{" ", true}, false},    // azimuth
            {{" ", false}, true},    // compass word
            {{"  ", false}, false},  // culmination time
            {{" ", true}, false},    // elevation
            {{" ", true}, true},     // azimuth
            {{"  ", false}, false},  // set time
            {{"", false}, false},    // * still up at the end
            {{" ", true}, false},    // azimuth
            {{" ", false}, true},    // compass word
            {{" ", true}, false},    // duration
            {{" ", true}, true},     // orbit
            {{" ", true}, false},    // Doppler at rise
            {{" ", true}, false},    // Doppler at set
        };
        for (const Field& f : fields) {
            kept_.push_back(request.wide || !f.wide_only);
            if (kept_.back()) columns_.push_back(f.column);
        }
        // Asked for sunlight: sunlit at rise, culmination and set, and V
        // for a visible part, in both layouts.
        if (light_) columns_.insert(columns_.end(), {{" ", false}, {" ", false}});
        // With --wide and vistrak.trx: the transmitter worked, last.
        if (radio_) columns_.insert(columns_.end(), {{" ", false}, {" ", false}, {" ", false}});
    }

    const std::vector<Column>& columns() const { return columns_; }

    // The cells of the columns shown, from a row of every column and the
    // two cells of sunlight (used only when asked for).
    std::vector<std::string> cells(std::vector<std::string> all, std::string lit = "",
                                   std::string visible = "",
                                   std::vector<std::string> radio = {"", "", ""}) const {
        std::vector<std::string> shown;
        for (std::size_t c = 0; c < all.size(); ++c)
            if (kept_[c]) shown.push_back(std::move(all[c]));
        if (light_) shown.insert(shown.end(), {std::move(lit), std::move(visible)});
        if (radio_) shown.insert(shown.end(), radio.begin(), radio.end());
        return shown;
    }

  private:
    bool light_;
    bool radio_;
    std::vector<bool> kept_;
    std::vector<Column> columns_;
};

// "SSe": sunlit (S) or in the earth's shadow (e) at rise, culmination, set.
std::string lit_letters(const PassLight& light) {
    std::string text;
    for (bool lit : {light.sunlit_rise, light.sunlit_culmination, light.sunlit_set})
        text += lit ? 'S' : 'e';
    return text;
}

std::vector<std::string> pass_row(const ListEntry& l, const PassColumns& shown,
                                  const TableClock& clock, const PassListRequest& request) {
    const Pass& p = *l.pass;
    WorkedTransmitter w;
    const bool worked = worked_transmitter(request, l.satellite->set.name, w);
    auto dash = [&](const std::string& text) {
        return !worked || text.empty() ? std::string("-") : shown_text(text);
    };
    const double beacon = l.satellite->set.beacon;
    const double az_rise = p.rise.look.azimuth, az_top = p.culmination.look.azimuth,
                 az_set = p.set.look.azimuth;
    return shown.cells(
        {shown_text(l.satellite->set.name), clock.date(p.rise.utc_s), clock(p.rise.utc_s),
         p.rise_at_start ? "*" : "", printed("%.0f", az_rise), compass_word(az_rise),
         clock(p.culmination.utc_s), fixed(p.culmination.look.elevation, 1),
         printed("%.0f", az_top), clock(p.set.utc_s), p.set_at_end ? "*" : "",
         printed("%.0f", az_set), compass_word(az_set),
         duration_text(whole_second(p.set.utc_s) - whole_second(p.rise.utc_s)),
         p.rise.orbit_number >= 0.0 ? printed("%.0f", p.rise.orbit_number) : "-",
         beacon != 0.0 ? kilohertz(beacon, p.rise.look.range_rate_km_s) : "-",
         beacon != 0.0 ? kilohertz(beacon, p.set.look.range_rate_km_s) : "-"},
        lit_letters(p.light), p.light.visible.empty() ? "" : "V",
        {dash(w.downlink), dash(w.uplink), dash(w.mode)});
}

// The rows after the passes: a satellite without passes, and why; one
// whose model failed after some passes.
void add_reasons(TextTable& table, const PassPlan& plan, const PassListRequest& request) {
    for (const auto& sat : plan.satellites) {
        const std::string name = shown_text(sat->set.name);
        if (sat->passes.empty()) {
            std::string why = request.visible_only ? "no visible passes" : "no passes";
            if (sat->status != ModelStatus::ok) {
                why += std::string(": ") + model_status_text(sat->status);
            } else if (sat->lower_passes > 0) {
                // Passes there were, below the least elevation asked for.
                why +=
                    printed(" that climb to %.1f degrees: %d lower, the highest %.1f degrees",
                            request.min_elevation_deg, sat->lower_passes, sat->highest_lower_deg);
            }
            if (sat->status == ModelStatus::ok && sat->unseen_passes > 0)
                why += printed("%s%d not sunlit in a dark sky", sat->lower_passes > 0 ? "; " : ": ",
                               sat->unseen_passes);
            if (sat->status == ModelStatus::ok && sat->fainter_passes > 0)
                why += printed("%s%d fainter than magnitude %s or of no known magnitude",
                               sat->lower_passes > 0 || sat->unseen_passes > 0 ? "; " : ": ",
                               sat->fainter_passes, fixed(request.brighter, 1).c_str());
            table.add_running({name, why});
        } else if (sat->status != ModelStatus::ok) {
            // The model failed after some passes: those are listed, the
            // later ones cannot be.
            table.add_running({name, std::string("its later passes are left out: ") +
                                         model_status_text(sat->status)});
        }
    }
}

std::string span_list(const std::vector<TimeSpan>& list, const TableClock& clock) {
    std::string text;
    for (const TimeSpan& s : list) {
        if (!text.empty()) text += ", ";
        text += clock(s.from_utc_s) + "-" + clock(s.to_utc_s);
    }
    return text;
}

// Under a pass of a masked list: where it crosses the flat horizon, and on a
// line of their own its dips behind the mask (each line within 80 columns
// for a dip or two).
std::string flat_horizon_lines(const Pass& p, double horizon_deg, const TableClock& clock) {
    std::string line = printed("    at %.1f degrees: ", horizon_deg);
    if (p.above_flat_horizon)
        line += "rise " + clock(p.flat_rise.utc_s) +
                printed(" %.0f %s, set ", p.flat_rise.look.azimuth,
                        compass_word(p.flat_rise.look.azimuth)) +
                clock(p.flat_set.utc_s) +
                printed(" %.0f %s", p.flat_set.look.azimuth, compass_word(p.flat_set.look.azimuth));
    else
        line += "never that high";
    line += "\n";
    if (!p.behind_mask.empty())
        line += "    behind the mask " + span_list(p.behind_mask, clock) + "\n";
    return line;
}

// Under a pass of a satellite with others of the same orbit (the vehicles
// docked at a station): their names, with their catalogue numbers.
std::string same_orbit_line(const SatellitePasses& sat) {
    std::string line = "    same orbit:";
    for (std::size_t k = 0; k < sat.same_orbit.size(); ++k) {
        const ElementSet& set = sat.same_orbit[k].set;
        line += (k == 0 ? " " : ", ") + shown_text(set.name);
        if (set.catalogue >= 0) line += printed(" (%lld)", static_cast<long long>(set.catalogue));
    }
    return line + "\n";
}

// Pieces of text joined by "; " after `indent`, a line that would pass 80
// columns going on under it, indented two more.
std::string wrapped(const std::vector<std::string>& parts, const std::string& indent) {
    constexpr std::size_t columns = 80;
    std::string text = indent + parts.front();
    std::size_t line_begin = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (text.size() - line_begin + 2 + parts[i].size() > columns) {
            text += ";\n";
            line_begin = text.size();
            text += indent + "  " + parts[i];
        } else {
            text += "; " + parts[i];
        }
    }
    return text;
}

// Under a pass of a list of visible passes: when and the shadow's edges,
// then where to look (the azimuth and elevation where it is first seen and
// where it fades) and, with the standard magnitudes, how bright it is.
std::string visible_line(const Pass& p, const TableClock& clock, bool magnitudes) {
    const PassLight& light = p.light;
    std::vector<std::string> when = {"visible " + span_list(light.visible, clock)};
    for (double t : light.enters_shadow) when.push_back("into shadow " + clock(t));
    for (double t : light.leaves_shadow) when.push_back("out of shadow " + clock(t));
    std::string text = wrapped(when, "    ");
    if (light.visible.empty()) return text;
    std::vector<std::string> where = {"look from az " + fixed(light.visible_from.look.azimuth, 0) +
                                      " el " + fixed(light.visible_from.look.elevation, 0) +
                                      " to az " + fixed(light.visible_to.look.azimuth, 0) + " el " +
                                      fixed(light.visible_to.look.elevation, 0)};
    if (magnitudes) {
        if (!std::isfinite(light.magnitude))
            where.push_back("magnitude unknown");
        else if (!std::isfinite(light.magnitude_culmination))
            where.push_back("magnitude " + fixed(light.magnitude, 1) +
                            ", in shadow at culmination");
        else
            where.push_back("magnitude " + fixed(light.magnitude, 1) + ", culmination " +
                            fixed(light.magnitude_culmination, 1));
    }
    return text + "\n" + wrapped(where, "      ");
}

// One track line: under --wide with the compass word and the words range
// and rate; without, in 80 columns.
std::string track_line(const SkyPoint& s, double beacon_mhz, bool wide, const TableClock& clock) {
    std::string line;
    if (wide)
        line = printed("    %s  az %3.0f %-3s  el %5s  range %8.1f km  rate %+7.3f km/s",
                       clock(s.utc_s).c_str(), s.look.azimuth, compass_word(s.look.azimuth),
                       fixed(s.look.elevation, 1).c_str(), s.look.range_km, s.look.range_rate_km_s);
    else
        line = printed("  %s  az %3.0f  el %5s  %8.1f km  %+7.3f km/s", clock(s.utc_s).c_str(),
                       s.look.azimuth, fixed(s.look.elevation, 1).c_str(), s.look.range_km,
                       s.look.range_rate_km_s);
    if (beacon_mhz != 0.0)
        line += printed("  %.6f MHz", beacon_received_mhz(beacon_mhz, s.look.range_rate_km_s));
    line += sunlit_at(s) ? "  sunlit\n" : "  shadow\n";
    return line;
}

// The track of one pass, gathered into pieces of some size.
void write_track(const ListEntry& l, const PassListRequest& request, const TableClock& clock,
                 const TextSink& out) {
    const double beacon = l.satellite->set.beacon;
    GatheredText piece(out);
    for_each_track_point(*l.satellite->track, *l.pass, request.track_s, [&](const SkyPoint& s) {
        return piece.add(track_line(s, beacon, request.wide, clock));
    });
    piece.flush();
}

}  // namespace

void write_pass_table(const PassPlan& plan, const PassListRequest& request, const TextSink& out) {
    const TableClock clock{plan.station, request.local, offset_changes(plan, request)};
    out(table_head(plan, request, clock));

    const PassColumns shown(request);
    TextTable table(shown.columns());
    table.add(shown.cells({"Satellite", "Date", "Time", "", "Az", "", "Time", "El", "Az", "Time",
                           "", "Az", "", "Dur", "Orbit", "Rise", "Set"},
                          "Lit", "", {"Downlink", "Uplink", "Mode"}));
    bool flagged = false;
    // The rows made on the threads of the search (in UTC: the computer's
    // time zone is read on this thread alone), and added in order.
    const std::size_t count = plan.listed.size();
    std::vector<std::string> dates(count);  // of each pass's rise, in the scale shown
    std::vector<std::vector<std::string>> rows(count);
    format_in_order(
        count, request.local ? 1 : request.jobs,
        [&](std::size_t i, std::string&) {
            const ListEntry& l = plan.listed[i];
            dates[i] = clock.date(l.pass->rise.utc_s);
            rows[i] = pass_row(l, shown, clock, request);
        },
        [](const std::string&) { return true; });
    for (std::size_t i = 0; i < count; ++i) {
        const Pass& p = *plan.listed[i].pass;
        flagged = flagged || p.rise_at_start || p.set_at_end;
        table.add(std::move(rows[i]));
    }
    std::vector<std::vector<std::string>>().swap(rows);
    const std::size_t pass_rows = table.rows();
    add_reasons(table, plan, request);

    out(table.group_line(shown.cells({"", "", "Rise", "", "", "", "Culmination", "", "", "Set", "",
                                      "", "", "", "", "Doppler kHz", ""},
                                     "", "", {"Transmitter MHz", "", ""})));
    out(table.line(0));
    for (std::size_t i = 0; i < plan.listed.size(); ++i) {
        const ListEntry& l = plan.listed[i];
        if (!request.wide && (i == 0 || dates[i] != dates[i - 1])) out(dates[i] + "\n");
        out(table.line(i + 1));
        if (!l.satellite->same_orbit.empty()) out(same_orbit_line(*l.satellite));
        if (!request.mask.empty()) out(flat_horizon_lines(*l.pass, request.horizon_deg, clock));
        if (request.visible_only)
            out(visible_line(*l.pass, clock, request.magnitudes != nullptr) + "\n");
        if (request.track_s > 0.0 && l.satellite->track != nullptr)
            write_track(l, request, clock, out);
    }
    for (std::size_t i = pass_rows; i < table.rows(); ++i) out(table.line(i));
    if (flagged) out("* under way at the start or at the end of the period\n");
    if (request.light_column && !plan.listed.empty())
        out("Lit: S sunlit, e in the earth's shadow (rise, culmination, set); V visible\n");
}

std::string pass_table_text(const PassPlan& plan, const PassListRequest& request) {
    std::string text;
    write_pass_table(plan, request, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

}  // namespace vistrak
