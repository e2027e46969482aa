#include "passes/pass_list.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "clock/calendar.h"
#include "clock/clock.h"
#include "clock/date_text.h"
#include "passes/csv_writer.h"
#include "passes/ical_writer.h"
#include "passes/json_writer.h"
#include "passes/pass_sky.h"
#include "records/number_text.h"
#include "records/shown_text.h"

namespace vistrak {

namespace {

double whole_second(double utc_s) { return std::floor(utc_s + 0.5); }

// Calendar fields in the scale the table shows: UTC, or the station's local
// time (its whole-hour correction, or the computer's time zone for auto),
// with the zone's name at that instant (its abbreviation, or its offset
// from UTC as +HHMM) for the computer's time zone.
struct ShownTime {
    DateTime fields;
    long offset_s = 0;  // local less UTC
    std::string zone;   // "EST", "+0530"; empty in UTC or a fixed correction
};

ShownTime shown_time(double utc_s, bool local, const Station& site) {
    const double t = whole_second(utc_s);
    if (!local) return {utc_fields_of(t), 0, ""};
    if (!site.utc_from_zone) {
        const long offset = -static_cast<long>(site.utc_offset) * 3600;
        return {utc_fields_of(t + static_cast<double>(offset)), offset, ""};
    }
    const std::time_t instant = static_cast<std::time_t>(t);
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr) return {utc_fields_of(t), 0, "UTC"};
    std::string zone = parts.tm_zone != nullptr ? parts.tm_zone : "";
    const bool letters = !zone.empty() && std::all_of(zone.begin(), zone.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!letters) {
        const long east = parts.tm_gmtoff;
        const long a = east < 0 ? -east : east;
        zone = printed("%c%02ld%02ld", east < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
    }
    return {{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
             parts.tm_sec},
            parts.tm_gmtoff,
            zone};
}

DateTime shown_fields(double utc_s, bool local, const Station& site) {
    return shown_time(utc_s, local, site).fields;
}

std::string scale_name(bool local, const Station& site) {
    if (!local) return "UTC";
    if (site.utc_from_zone) return std::string("local time: ") + zone_description();
    const int east = -site.utc_offset;  // local = UTC - correction
    return printed("local time: UTC%c%02d:00", east < 0 ? '-' : '+', east < 0 ? -east : east);
}

std::string duration_text(double seconds) {
    const long s = static_cast<long>(seconds);
    if (s >= 3600) return printed("%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return printed("%ld:%02ld", s / 60, s % 60);
}

std::string kilohertz(double beacon_mhz, double range_rate_km_s) {
    std::string text = fixed(doppler_shift_hz(beacon_mhz, range_rate_km_s) / 1000.0, 2);
    return text[0] == '-' ? text : "+" + text;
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

std::string station_words(const Station& site) {
    const double lat = site.latitude, west = site.longitude;
    return printed("%s (%.4f %c, %.4f %c, %.0f m)", site.id, std::fabs(lat), lat < 0.0 ? 'S' : 'N',
                   std::fabs(west), west > 0.0 ? 'W' : 'E', site.height_m);
}

}  // namespace

double received_mhz(double beacon_mhz, double range_rate_km_s) {
    return beacon_mhz * (1.0 - range_rate_km_s / light_speed_km_s);
}

double doppler_shift_hz(double beacon_mhz, double range_rate_km_s) {
    return (received_mhz(beacon_mhz, range_rate_km_s) - beacon_mhz) * 1e6;
}

double element_age_days(const ElementSet& set, double utc_s) {
    const double epoch_utc_s = year_start_utc_s(set.epoch_year) + set.epoch_day * 86400.0;
    return (utc_s - epoch_utc_s) / 86400.0;
}

const char* compass_word(double azimuth_deg) {
    static const char* const words[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                          "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    double a = std::fmod(azimuth_deg, 360.0);
    if (!(a >= 0.0)) a = a < 0.0 ? a + 360.0 : 0.0;  // a nan azimuth reads as north
    const int index = static_cast<int>(std::floor((a + 11.25) / 22.5)) % 16;
    return words[index];
}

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

namespace {

// "SSe": sunlit (S) or in the earth's shadow (e) at rise, culmination, set.
std::string lit_letters(const PassLight& light) {
    std::string text;
    for (bool lit : {light.sunlit_rise, light.sunlit_culmination, light.sunlit_set})
        text += lit ? 'S' : 'e';
    return text;
}

template <typename Clock>
std::string span_list(const std::vector<TimeSpan>& list, const Clock& clock) {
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
template <typename Clock>
std::string flat_horizon_lines(const Pass& p, double horizon_deg, const Clock& clock) {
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

// Under a pass of a list of visible passes: when, and the shadow's edges.
template <typename Clock>
std::string visible_line(const Pass& p, const Clock& clock) {
    const PassLight& light = p.light;
    std::string line = "    visible " + span_list(light.visible, clock);
    for (double t : light.enters_shadow) line += "; into shadow " + clock(t);
    for (double t : light.leaves_shadow) line += "; out of shadow " + clock(t);
    return line;
}

// The text of the list goes out through this, piece by piece, so that a
// long track never stands in memory whole. False: the output has failed,
// and nothing more need be made.
using TextSink = std::function<bool(std::string_view)>;

// Whether the local time's offset from UTC changes within the list (a
// clock change of the computer's time zone): then every shown time
// carries its zone's name, or a repeated hour could not be told apart.
bool offset_changes(const PassPlan& plan, const PassListRequest& request) {
    const Station& site = plan.station;
    if (!request.local || !site.utc_from_zone) return false;
    const long first = shown_time(request.from_utc_s, true, site).offset_s;
    if (shown_time(request.to_utc_s, true, site).offset_s != first) return true;
    for (const ListEntry& l : plan.listed) {
        const Pass& p = *l.pass;
        for (double t : {p.rise.utc_s, p.culmination.utc_s, p.set.utc_s})
            if (shown_time(t, true, site).offset_s != first) return true;
    }
    // A change and its return between two passes shows in no pass: the
    // period's hours are looked at too (a zone changes on the hour or half).
    for (double t = request.from_utc_s; t < request.to_utc_s; t += 1800.0)
        if (shown_time(t, true, site).offset_s != first) return true;
    return false;
}

void write_table(const PassPlan& plan, const PassListRequest& request, const TextSink& out) {
    const Station& site = plan.station;
    const bool local = request.local;
    const bool zoned = offset_changes(plan, request);
    // "HH:MM:SS", and its zone where the offset changes within the list.
    const auto clock_of = [&](double utc_s) {
        const ShownTime t = shown_time(utc_s, local, site);
        return zoned ? time_of_day_text(t.fields) + " " + t.zone : time_of_day_text(t.fields);
    };
    std::string head;
    head += "Passes over " + shown_text(station_words(site)) + "\n";
    const ShownTime from = shown_time(request.from_utc_s, local, site),
                    to = shown_time(request.to_utc_s, local, site);
    head += "From " + iso_date_text(from.fields) + " " + time_of_day_text(from.fields) +
            (zoned ? " " + from.zone : "") + " to " + iso_date_text(to.fields) + " " +
            time_of_day_text(to.fields) + (zoned ? " " + to.zone : "") +
            (local ? " local time" : " UTC") + "\n";
    head += "Times in " + scale_name(local, site) + "\n";
    head += std::string("Orbit model: ") +
            (request.model == OrbitModel::sgp4 ? "SGP4" : "secular") + "\n";
    if (zoned) head += "The offset from UTC changes within the period: each time gives its zone\n";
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
    out(head);

    // Every column, as --wide shows them: readable in 100 columns with
    // 9-character names and 6-digit orbits, the groups of rise, culmination
    // and set two blanks apart, the rest one. By default the date, the
    // compass words, the culmination's azimuth and the orbit number go, and
    // a line with the date leads the passes of each day: the rows then fit
    // in 80 columns with room to spare.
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
    std::vector<Column> columns;
    std::vector<bool> kept;
    for (const Field& f : fields) {
        kept.push_back(request.wide || !f.wide_only);
        if (kept.back()) columns.push_back(f.column);
    }
    // The cells of the columns shown, from a row of every column.
    const auto shown_cells = [&kept](std::vector<std::string> all) {
        std::vector<std::string> cells;
        for (std::size_t c = 0; c < all.size(); ++c)
            if (kept[c]) cells.push_back(std::move(all[c]));
        return cells;
    };
    // Asked for sunlight: sunlit at rise, culmination and set, and V for a
    // visible part, in both layouts.
    if (request.light_column) columns.insert(columns.end(), {{" ", false}, {" ", false}});
    TextTable table(std::move(columns));
    std::vector<std::string> heading =
        shown_cells({"Satellite", "Date", "Time", "", "Az", "", "Time", "El", "Az", "Time", "",
                     "Az", "", "Dur", "Orbit", "Rise", "Set"});
    if (request.light_column) heading.insert(heading.end(), {"Lit", ""});
    table.add(std::move(heading));
    bool flagged = false;
    std::vector<std::string> dates;  // of each pass's rise, in the scale shown
    for (const ListEntry& l : plan.listed) {
        const Pass& p = *l.pass;
        const double beacon = l.satellite->set.beacon;
        const DateTime rise = shown_fields(p.rise.utc_s, local, site);
        dates.push_back(iso_date_text(rise));
        flagged = flagged || p.rise_at_start || p.set_at_end;
        const double az_rise = p.rise.look.azimuth, az_top = p.culmination.look.azimuth,
                     az_set = p.set.look.azimuth;
        std::vector<std::string> cells = shown_cells(
            {shown_text(l.satellite->set.name), iso_date_text(rise), clock_of(p.rise.utc_s),
             p.rise_at_start ? "*" : "", printed("%.0f", az_rise), compass_word(az_rise),
             clock_of(p.culmination.utc_s), fixed(p.culmination.look.elevation, 1),
             printed("%.0f", az_top), clock_of(p.set.utc_s), p.set_at_end ? "*" : "",
             printed("%.0f", az_set), compass_word(az_set),
             duration_text(whole_second(p.set.utc_s) - whole_second(p.rise.utc_s)),
             p.rise.orbit_number >= 0.0 ? printed("%.0f", p.rise.orbit_number) : "-",
             beacon != 0.0 ? kilohertz(beacon, p.rise.look.range_rate_km_s) : "-",
             beacon != 0.0 ? kilohertz(beacon, p.set.look.range_rate_km_s) : "-"});
        if (request.light_column)
            cells.insert(cells.end(), {lit_letters(p.light), p.light.visible.empty() ? "" : "V"});
        table.add(std::move(cells));
    }
    const std::size_t pass_rows = table.rows();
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
            table.add_running({name, why});
        } else if (sat->status != ModelStatus::ok) {
            // The model failed after some passes: those are listed, the
            // later ones cannot be.
            table.add_running({name, std::string("its later passes are left out: ") +
                                         model_status_text(sat->status)});
        }
    }

    out(table.group_line(shown_cells({"", "", "Rise", "", "", "", "Culmination", "", "", "Set", "",
                                      "", "", "", "", "Doppler kHz", ""})));
    out(table.line(0));
    std::string piece;  // track lines gathered into pieces of some size
    for (std::size_t i = 0; i < plan.listed.size(); ++i) {
        const ListEntry& l = plan.listed[i];
        if (!request.wide && (i == 0 || dates[i] != dates[i - 1])) out(dates[i] + "\n");
        out(table.line(i + 1));
        if (!request.mask.empty()) out(flat_horizon_lines(*l.pass, request.horizon_deg, clock_of));
        if (request.visible_only) out(visible_line(*l.pass, clock_of) + "\n");
        if (!(request.track_s > 0.0) || l.satellite->track == nullptr) continue;
        const double beacon = l.satellite->set.beacon;
        for_each_track_point(*l.satellite->track, *l.pass, request.track_s, [&](const SkyPoint& s) {
            // Under --wide with the compass word and the words range and
            // rate; without, in 80 columns.
            if (request.wide)
                piece += printed("    %s  az %3.0f %-3s  el %5s  range %8.1f km  rate %+7.3f km/s",
                                 clock_of(s.utc_s).c_str(), s.look.azimuth,
                                 compass_word(s.look.azimuth), fixed(s.look.elevation, 1).c_str(),
                                 s.look.range_km, s.look.range_rate_km_s);
            else
                piece += printed("  %s  az %3.0f  el %5s  %8.1f km  %+7.3f km/s",
                                 clock_of(s.utc_s).c_str(), s.look.azimuth,
                                 fixed(s.look.elevation, 1).c_str(), s.look.range_km,
                                 s.look.range_rate_km_s);
            if (beacon != 0.0)
                piece += printed("  %.6f MHz", received_mhz(beacon, s.look.range_rate_km_s));
            piece += sunlit_at(s) ? "  sunlit\n" : "  shadow\n";
            if (piece.size() < (std::size_t{1} << 16)) return true;
            const bool going = out(piece);
            piece.clear();
            return going;
        });
        out(piece);
        piece.clear();
    }
    for (std::size_t i = pass_rows; i < table.rows(); ++i) out(table.line(i));
    if (flagged) out("* under way at the start or at the end of the period\n");
    if (request.light_column && !plan.listed.empty())
        out("Lit: S sunlit, e in the earth's shadow (rise, culmination, set); V visible\n");
}

void write_json(const PassPlan& plan, const PassListRequest& request, const TextSink& out) {
    const Station& site = plan.station;
    JsonWriter j;
    j.begin_object();
    j.key("station").begin_object();
    j.key("id").string(site.id);
    j.key("latitude").number(site.latitude, 6);
    j.key("longitude_west").number(site.longitude, 6);
    j.key("longitude_east").number(site.longitude == 0.0 ? 0.0 : -site.longitude, 6);
    j.key("height_m").number(site.height_m, 1);
    j.end_object();
    j.key("from").string(iso_utc(request.from_utc_s));
    j.key("to").string(iso_utc(request.to_utc_s));
    j.key("horizon").number(request.horizon_deg, 3);
    j.key("min_elevation").number(request.min_elevation_deg, 3);
    j.key("model").string(request.model == OrbitModel::sgp4 ? "sgp4" : "secular");
    j.key("twilight").number(request.twilight_deg, 3);
    j.key("visible_only").boolean(request.visible_only);
    j.key("mask");
    if (request.mask.empty()) {
        j.null();
    } else {
        j.begin_array();
        for (const MaskPoint& m : request.mask.points()) {
            j.begin_array();
            j.number(m.azimuth_deg, 3).number(m.elevation_deg, 3);
            j.end_array();
        }
        j.end_array();
    }
    j.key("passes").begin_array();
    for (const ListEntry& l : plan.listed) {
        const Pass& p = *l.pass;
        const double beacon = l.satellite->set.beacon;
        const auto doppler = [&](const SkyPoint& s) -> JsonWriter& {
            if (beacon == 0.0) return j.null();
            return j.number(doppler_shift_hz(beacon, s.look.range_rate_km_s), 1);
        };
        j.begin_object();
        j.key("satellite").string(l.satellite->set.name);
        j.key("slot").integer(l.satellite->slot);
        j.key("catalogue");
        if (l.satellite->set.catalogue < 0)
            j.null();
        else
            j.integer(static_cast<long long>(l.satellite->set.catalogue));
        j.key("aos").string(iso_utc(p.rise.utc_s));
        j.key("tca").string(iso_utc(p.culmination.utc_s));
        j.key("los").string(iso_utc(p.set.utc_s));
        j.key("aos_azimuth").number(p.rise.look.azimuth, 2);
        j.key("tca_azimuth").number(p.culmination.look.azimuth, 2);
        j.key("los_azimuth").number(p.set.look.azimuth, 2);
        j.key("max_elevation").number(p.culmination.look.elevation, 3);
        j.key("duration_s")
            .integer(
                static_cast<long long>(whole_second(p.set.utc_s) - whole_second(p.rise.utc_s)));
        // Before the set's epoch orbit 0 there is no orbit to count.
        j.key("orbit");
        if (p.rise.orbit_number >= 0.0)
            j.integer(static_cast<long long>(p.rise.orbit_number));
        else
            j.null();
        j.key("aos_at_start").boolean(p.rise_at_start);
        j.key("los_at_end").boolean(p.set_at_end);
        j.key("beacon");
        if (beacon == 0.0)
            j.null();
        else
            j.number(beacon, 6);
        j.key("aos_doppler_hz");
        doppler(p.rise);
        j.key("tca_doppler_hz");
        doppler(p.culmination);
        j.key("los_doppler_hz");
        doppler(p.set);
        const auto time_or_null = [&](const char* name, bool known, double t) {
            j.key(name);
            if (known)
                j.string(iso_utc(t));
            else
                j.null();
        };
        const auto text_or_null = [&](const char* name, const std::string& text) {
            j.key(name);
            if (text.empty())
                j.null();
            else
                j.string(text);
        };
        const PassLight& light = p.light;
        j.key("sunlit_aos").boolean(light.sunlit_rise);
        j.key("sunlit_tca").boolean(light.sunlit_culmination);
        j.key("sunlit_los").boolean(light.sunlit_set);
        time_or_null("eclipse_enter", !light.enters_shadow.empty(),
                     light.enters_shadow.empty() ? 0.0 : light.enters_shadow.front());
        time_or_null("eclipse_leave", !light.leaves_shadow.empty(),
                     light.leaves_shadow.empty() ? 0.0 : light.leaves_shadow.front());
        const bool visible = !light.visible.empty();
        time_or_null("visible_from", visible, visible ? light.visible.front().from_utc_s : 0.0);
        time_or_null("visible_to", visible, visible ? light.visible.back().to_utc_s : 0.0);
        text_or_null("visible_spans", iso_span_list(light.visible));
        j.key("sun_elevation_tca").number(light.sun_elevation_culmination, 2);
        time_or_null("horizon_aos", p.above_flat_horizon, p.flat_rise.utc_s);
        time_or_null("horizon_los", p.above_flat_horizon, p.flat_set.utc_s);
        text_or_null("behind_mask", iso_span_list(p.behind_mask));
        // How old the elements are at the rise: predictions drift with it.
        j.key("element_age_days").number(element_age_days(l.satellite->set, p.rise.utc_s), 2);
        if (request.track_s > 0.0 && l.satellite->track != nullptr) {
            j.key("track").begin_array();
            for_each_track_point(*l.satellite->track, p, request.track_s, [&](const SkyPoint& s) {
                j.begin_object();
                j.key("time").string(iso_utc(s.utc_s));
                j.key("azimuth").number(s.look.azimuth, 2);
                j.key("elevation").number(s.look.elevation, 3);
                j.key("range_km").number(s.look.range_km, 3);
                j.key("range_rate_km_s").number(s.look.range_rate_km_s, 6);
                j.key("frequency");
                if (beacon == 0.0)
                    j.null();
                else
                    j.number(received_mhz(beacon, s.look.range_rate_km_s), 6);
                j.key("sunlit").boolean(sunlit_at(s));
                j.end_object();
                return j.text().size() < (std::size_t{1} << 16) || out(j.take());
            });
            j.end_array();
        }
        j.end_object();
        if (j.text().size() >= (std::size_t{1} << 16)) out(j.take());
    }
    j.end_array();
    j.key("failures").begin_array();
    for (const auto& sat : plan.satellites) {
        if (sat->status == ModelStatus::ok) continue;
        j.begin_object();
        j.key("satellite").string(sat->set.name);
        j.key("slot").integer(sat->slot);
        j.key("reason").string(model_status_text(sat->status));
        j.end_object();
    }
    j.end_array();
    j.end_object();
    out(j.take());
}

}  // namespace

std::string iso_span_list(const std::vector<TimeSpan>& spans) {
    std::string text;
    for (const TimeSpan& s : spans) {
        if (!text.empty()) text += ' ';
        text += iso_utc(s.from_utc_s) + "/" + iso_utc(s.to_utc_s);
    }
    return text;
}

std::string pass_table_text(const PassPlan& plan, const PassListRequest& request) {
    std::string text;
    write_table(plan, request, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

std::string pass_json_text(const PassPlan& plan, const PassListRequest& request) {
    std::string text;
    write_json(plan, request, [&](std::string_view piece) {
        text += piece;
        return true;
    });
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
    PassPlan plan = plan_passes(station, sets, period, request.model, request.jobs);
    if (plan.threads_made < plan.threads_asked)
        say("vistrak: --jobs: %d threads were to search the sets, and the system made only %d; "
            "the passes are the same\n",
            plan.threads_asked, plan.threads_made);
    for (const auto& sat : plan.satellites) {
        if (sat->status == ModelStatus::ok) continue;
        say("vistrak: satellite #%d (%s): %s; %s\n", sat->slot, shown_text(sat->set.name).c_str(),
            model_status_text(sat->status),
            sat->passes.empty() ? "no passes listed for it" : "its later passes are left out");
    }
    // Written as it is made; a failed write is kept by the stream (and
    // told at the end), and nothing more is made for a stream that failed.
    const TextSink to_output = [](std::string_view piece) {
        return write_out(piece.data(), piece.size());
    };
    if (request.json) {
        write_json(plan, request, to_output);
    } else if (request.ical || request.csv) {
        const std::string text = request.ical ? pass_ical_text(plan, request.stamp_utc_s,
                                                               {request.alarm_minutes, nullptr})
                                              : pass_csv_text(plan);
        to_output(text);
    } else {
        write_table(plan, request, to_output);
    }
    return plan;
}

}  // namespace vistrak
