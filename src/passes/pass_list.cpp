#include "passes/pass_list.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "clock/clock.h"
#include "clock/date_text.h"
#include "passes/csv_writer.h"
#include "passes/ical_writer.h"
#include "passes/json_writer.h"

namespace vistrak {

namespace {

double whole_second(double utc_s) { return std::floor(utc_s + 0.5); }

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Calendar fields in the scale the table shows: UTC, or the station's local
// time (its whole-hour correction, or the computer's time zone for auto).
DateTime shown_fields(double utc_s, bool local, const Station& site) {
    const double t = whole_second(utc_s);
    if (!local) return utc_fields_of(t);
    if (!site.utc_from_zone) return utc_fields_of(t - site.utc_offset * 3600.0);
    const std::time_t instant = static_cast<std::time_t>(t);
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr) return utc_fields_of(t);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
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

// "%.*f" without the minus sign of a value that rounds to zero.
std::string fixed(double value, int decimals) {
    std::string text = printed("%.*f", decimals, value);
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string kilohertz(double beacon_mhz, double range_rate_km_s) {
    std::string text = fixed(doppler_shift_hz(beacon_mhz, range_rate_km_s) / 1000.0, 2);
    return text[0] == '-' ? text : "+" + text;
}

// An aligned text table: the width of each column is its widest cell.
struct Column {
    const char* gap;  // written before the column
    bool right;       // numbers are aligned right
};

class TextTable {
  public:
    explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}
    void add(std::vector<std::string> row) { rows_.push_back({std::move(row), {}}); }
    // A row whose last cell runs on past its column without widening it
    // (a sentence such as why a satellite has no passes).
    void add_running(std::vector<std::string> row) { rows_.push_back({std::move(row), {}, true}); }
    // A line of its own between the rows, outside the columns.
    void add_line(std::string line) { rows_.push_back({{}, std::move(line)}); }

    // Every row, with a line above the first row (row 0) that labels groups
    // of columns: group_labels[i] starts at column i.
    std::string text(const std::vector<std::string>& group_labels) const {
        std::vector<std::size_t> width(columns_.size(), 0);
        for (const auto& row : rows_)
            for (std::size_t c = 0; c < row.cells.size(); ++c)
                if (!(row.runs_on && c + 1 == row.cells.size()))
                    width[c] = std::max(width[c], row.cells[c].size());
        std::string out;
        std::string groups;
        std::size_t at = 0;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            at += std::string(columns_[c].gap).size();
            if (c < group_labels.size() && !group_labels[c].empty()) {
                if (groups.size() < at) groups.resize(at, ' ');
                groups += group_labels[c];
            }
            at += width[c];
        }
        if (!groups.empty()) out += groups + "\n";
        for (const auto& row : rows_) {
            if (row.cells.empty()) {
                out += row.line + "\n";
                continue;
            }
            std::string line;
            for (std::size_t c = 0; c < columns_.size(); ++c) {
                const std::string cell = c < row.cells.size() ? row.cells[c] : "";
                line += columns_[c].gap;
                const std::string pad(width[c] > cell.size() ? width[c] - cell.size() : 0, ' ');
                line += columns_[c].right ? pad + cell : cell + pad;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
        return out;
    }

  private:
    struct Row {
        std::vector<std::string> cells;  // empty: the line below instead
        std::string line;
        bool runs_on = false;  // the last cell does not widen its column
    };
    std::vector<Column> columns_;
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

std::string pass_table_text(const PassPlan& plan, const PassListRequest& request) {
    const PassListRequest& r = request;
    const Station& site = plan.station;
    const bool local = r.local;
    std::string out;
    out += "Passes over " + station_words(site) + "\n";
    const DateTime from = shown_fields(r.from_utc_s, local, site),
                   to = shown_fields(r.to_utc_s, local, site);
    out += "From " + iso_date_text(from) + " " + time_of_day_text(from) + " to " +
           iso_date_text(to) + " " + time_of_day_text(to) + (local ? " local time" : " UTC") + "\n";
    out += "Times in " + scale_name(local, site) + "\n";
    out += printed("Rise and set at %.1f degrees elevation", r.horizon_deg);
    if (r.min_elevation_deg > r.horizon_deg)
        out += printed(", passes that climb to %.1f degrees", r.min_elevation_deg);
    out += "\n\n";

    // Readable in 100 columns with 9-character names and 6-digit orbits:
    // the groups of rise, culmination and set two blanks apart, the rest one.
    TextTable table({{"", false},    // satellite
                     {" ", false},   // date
                     {"  ", false},  // rise time
                     {"", false},    // * already up at the start
                     {" ", true},    // azimuth
                     {" ", false},   // compass word
                     {"  ", false},  // culmination time
                     {" ", true},    // elevation
                     {" ", true},    // azimuth
                     {"  ", false},  // set time
                     {"", false},    // * still up at the end
                     {" ", true},    // azimuth
                     {" ", false},   // compass word
                     {" ", true},    // duration
                     {" ", true},    // orbit
                     {" ", true},    // Doppler at rise
                     {" ", true}});  // Doppler at set
    table.add({"Satellite", "Date", "Time", "", "Az", "", "Time", "El", "Az", "Time", "", "Az", "",
               "Dur", "Orbit", "Rise", "Set"});
    bool flagged = false;
    for (const ListEntry& l : plan.listed) {
        const Pass& p = *l.pass;
        const double beacon = l.satellite->set.beacon;
        const DateTime rise = shown_fields(p.rise.utc_s, local, site);
        const DateTime top = shown_fields(p.culmination.utc_s, local, site);
        const DateTime set = shown_fields(p.set.utc_s, local, site);
        flagged = flagged || p.rise_at_start || p.set_at_end;
        const double az_rise = p.rise.look.azimuth, az_top = p.culmination.look.azimuth,
                     az_set = p.set.look.azimuth;
        table.add({l.satellite->set.name, iso_date_text(rise), time_of_day_text(rise),
                   p.rise_at_start ? "*" : "", printed("%.0f", az_rise), compass_word(az_rise),
                   time_of_day_text(top), fixed(p.culmination.look.elevation, 1),
                   printed("%.0f", az_top), time_of_day_text(set), p.set_at_end ? "*" : "",
                   printed("%.0f", az_set), compass_word(az_set),
                   duration_text(whole_second(p.set.utc_s) - whole_second(p.rise.utc_s)),
                   printed("%.0f", p.rise.orbit_number),
                   beacon != 0.0 ? kilohertz(beacon, p.rise.look.range_rate_km_s) : "-",
                   beacon != 0.0 ? kilohertz(beacon, p.set.look.range_rate_km_s) : "-"});
        if (r.track_s > 0.0 && l.satellite->track != nullptr) {
            for (const SkyPoint& s : sample_track(*l.satellite->track, p, r.track_s)) {
                std::string line = printed(
                    "    %s  az %3.0f %-3s  el %5s  range %8.1f km  rate %+7.3f km/s",
                    time_of_day_text(shown_fields(s.utc_s, local, site)).c_str(), s.look.azimuth,
                    compass_word(s.look.azimuth), fixed(s.look.elevation, 1).c_str(),
                    s.look.range_km, s.look.range_rate_km_s);
                if (beacon != 0.0)
                    line += printed("  %.6f MHz", received_mhz(beacon, s.look.range_rate_km_s));
                table.add_line(line);
            }
        }
    }
    for (const auto& sat : plan.satellites) {
        if (!sat->passes.empty()) continue;
        std::string why = "no passes";
        if (sat->status != ModelStatus::ok)
            why += std::string(": ") + model_status_text(sat->status);
        table.add_running({sat->set.name, why});
    }
    out += table.text({"", "", "Rise", "", "", "", "Culmination", "", "", "Set", "", "", "", "", "",
                       "Doppler kHz"});
    if (flagged) out += "* under way at the start or at the end of the period\n";
    return out;
}

std::string pass_json_text(const PassPlan& plan, const PassListRequest& request) {
    const PassListRequest& r = request;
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
    j.key("from").string(iso_utc(r.from_utc_s));
    j.key("to").string(iso_utc(r.to_utc_s));
    j.key("horizon").number(r.horizon_deg, 3);
    j.key("min_elevation").number(r.min_elevation_deg, 3);
    j.key("model").string(r.model == OrbitModel::sgp4 ? "sgp4" : "secular");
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
        j.key("orbit").integer(static_cast<long long>(p.rise.orbit_number));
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
        if (r.track_s > 0.0 && l.satellite->track != nullptr) {
            j.key("track").begin_array();
            for (const SkyPoint& s : sample_track(*l.satellite->track, p, r.track_s)) {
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
                j.end_object();
            }
            j.end_array();
        }
        j.end_object();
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
    return j.text();
}

PassPlan write_pass_list(const PassListRequest& request) {
    const PassPeriod period{request.from_utc_s, request.to_utc_s, request.horizon_deg,
                            request.min_elevation_deg};
    PassPlan plan =
        plan_passes(station, requested_sets(request), period, request.model, request.jobs);
    for (const auto& sat : plan.satellites) {
        if (sat->status == ModelStatus::ok) continue;
        say("vistrak: satellite #%d (%s): %s; %s\n", sat->slot, sat->set.name,
            model_status_text(sat->status),
            sat->passes.empty() ? "no passes listed for it" : "its later passes are left out");
    }
    const std::string text = request.json   ? pass_json_text(plan, request)
                             : request.ical ? pass_ical_text(plan, request.stamp_utc_s)
                             : request.csv  ? pass_csv_text(plan)
                                            : pass_table_text(plan, request);
    std::fwrite(text.data(), 1, text.size(), streams.out);
    return plan;
}

}  // namespace vistrak
