/*
 * Turns the listed passes of a plan into comma-separated text. For each pass pass_row makes the
 * cells in the fixed order of the columns table; pass_csv_head and pass_csv_row then put the
 * optional transmitter and work columns at matching places, and append_row joins the cells into a
 * line. write_pass_csv sends the head and then the rows in plan order to a sink, and pass_csv_text
 * runs it with a sink that collects one string. Cells that need quotes must have them before they
 * reach append_row, which only joins.
 */
#include "passes/csv_writer.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "passes/json_writer.h"

namespace vistrak {

namespace {

// A number with the given decimals, as the JSON document writes it (no
// minus sign on a value that rounds to zero); empty when not finite.
std::string decimal(double value, int decimals) {
    // Without this test snprintf would print a word such as "nan" or "inf" into a column of
    // numbers.
    if (!std::isfinite(value)) return "";
    // The largest double has 309 digits before its point, so with a sign, the point and the few
    // decimals asked for here the text fits.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    std::string text = digits;
    // A value is zero as printed when nothing but '-', '0' and '.' is in it: -0.04 with one
    // decimal prints "-0.0" and becomes "0.0", while -0.3 keeps its sign because of the 3.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

const char* truth(bool value) { return value ? "true" : "false"; }

// The columns, in the order of a pass's fields in the JSON document.
const char* const columns[] = {"satellite",
                               "slot",
                               "catalogue",
                               "aos",
                               "tca",
                               "los",
                               "aos_azimuth",
                               "tca_azimuth",
                               "los_azimuth",
                               "max_elevation",
                               "duration_s",
                               "orbit",
                               "aos_at_start",
                               "los_at_end",
                               "beacon",
                               "aos_doppler_hz",
                               "tca_doppler_hz",
                               "los_doppler_hz",
                               "sunlit_aos",
                               "sunlit_tca",
                               "sunlit_los",
                               "eclipse_enter",
                               "eclipse_leave",
                               "visible_from",
                               "visible_to",
                               "visible_spans",
                               "visible_from_azimuth",
                               "visible_from_elevation",
                               "visible_to_azimuth",
                               "visible_to_elevation",
                               "magnitude",
                               "magnitude_tca",
                               "sun_elevation_tca",
                               "horizon_aos",
                               "horizon_los",
                               "behind_mask",
                               "element_age_days"};

// Makes the cells common to every table; the optional columns are put in afterwards by
// pass_csv_row. Needs a pass and a satellite behind the entry's pointers, as both are read without
// a test.
std::vector<std::string> pass_row(const ListEntry& entry) {
    const Pass& p = *entry.pass;
    const double beacon = entry.satellite->set.beacon;
    // A beacon of 0.0 stands for none, so its shift is an empty cell and not a shift of 0.0 Hz.
    const auto doppler = [beacon](const SkyPoint& s) {
        return beacon == 0.0 ? std::string()
                             : decimal(beacon_shift_hz(beacon, s.look.range_rate_km_s), 1);
    };
    // Both ends are rounded before they are subtracted, so the duration is the distance between
    // two whole seconds. A rise at 100.4 and a set at 700.6 give 701 - 100 = 601, though the exact
    // difference, 600.2, would round to 600.
    const double whole_rise = std::floor(p.rise.utc_s + 0.5),
                 whole_set = std::floor(p.set.utc_s + 0.5);
    const PassLight& light = p.light;
    // A pass may hold several shadow crossings; the column has room for the first one, and stays
    // empty when there is none.
    const auto first = [](const std::vector<double>& times) {
        return times.empty() ? std::string() : iso_utc(times.front());
    };
    // Guards the front() and back() calls below, which need at least one span, and keeps the
    // directions of the visible moments out of the row when there are none.
    const bool visible = !light.visible.empty();
    // The cells are matched to the header by position alone, so a cell added, dropped or moved
    // here needs the same change in columns, and one ahead of the sunlit cells also moves
    // after_doppler.
    return {csv_name_field(entry.satellite->set.name), std::to_string(entry.satellite->slot),
            entry.satellite->set.catalogue < 0
                ? std::string()
                : std::to_string(static_cast<long long>(entry.satellite->set.catalogue)),
            iso_utc(p.rise.utc_s), iso_utc(p.culmination.utc_s), iso_utc(p.set.utc_s),
            decimal(p.rise.look.azimuth, 2), decimal(p.culmination.look.azimuth, 2),
            decimal(p.set.look.azimuth, 2), decimal(p.culmination.look.elevation, 3),
            std::to_string(static_cast<long long>(whole_set - whole_rise)),
            // Before the set's epoch orbit 0 there is no orbit to count.
            p.rise.orbit_number >= 0.0 ? std::to_string(static_cast<long long>(p.rise.orbit_number))
                                       : std::string(),
            truth(p.rise_at_start), truth(p.set_at_end),
            beacon == 0.0 ? std::string() : decimal(beacon, 6), doppler(p.rise),
            doppler(p.culmination), doppler(p.set), truth(light.sunlit_rise),
            truth(light.sunlit_culmination), truth(light.sunlit_set), first(light.enters_shadow),
            first(light.leaves_shadow),
            visible ? iso_utc(light.visible.front().from_utc_s) : std::string(),
            visible ? iso_utc(light.visible.back().to_utc_s) : std::string(),
            iso_span_list(light.visible),
            visible ? decimal(light.visible_from.look.azimuth, 2) : std::string(),
            visible ? decimal(light.visible_from.look.elevation, 3) : std::string(),
            visible ? decimal(light.visible_to.look.azimuth, 2) : std::string(),
            visible ? decimal(light.visible_to.look.elevation, 3) : std::string(),
            std::isfinite(light.magnitude) ? decimal(light.magnitude, 2) : std::string(),
            std::isfinite(light.magnitude_culmination) ? decimal(light.magnitude_culmination, 2)
                                                       : std::string(),
            decimal(light.sun_elevation_culmination, 2),
            p.above_flat_horizon ? iso_utc(p.flat_rise.utc_s) : std::string(),
            p.above_flat_horizon ? iso_utc(p.flat_set.utc_s) : std::string(),
            iso_span_list(p.behind_mask),
            decimal(days_from_epoch(entry.satellite->set, p.rise.utc_s), 2)};
}

// Where the transmitter's three columns stand when there are some.
constexpr std::size_t after_doppler = 18;

// Writes the cells just as they are. A comma or a quote in free text would break the row here
// unless csv_field has dealt with it before.
void append_row(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        out += cells[i];
    }
    out += "\r\n";
}

}  // namespace

std::string csv_field(std::string_view text) {
    // Control characters become '?' one for one, as in the pass list's
    // text: the C0 controls but the line ends (a quoted field holds those),
    // DEL, and the C1 controls (valid_utf8 has made every stray byte
    // 0x80..0x9f the two bytes of U+0080..U+009F). A spreadsheet shows an
    // ESC as nothing, and a terminal that shows the file obeys it.
    std::string utf8 = valid_utf8(text);
    std::string kept;
    kept.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // In valid UTF-8 the byte 0xC2 occurs only as the first of two, and a second byte up to
        // 0x9F makes the pair a C1 control. The extra step over that byte gives one '?' for the
        // pair: 0xC2 0x9B becomes a single '?'.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            kept += '?';
            ++i;
        } else if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7F) {
            kept += '?';
        } else {
            kept += static_cast<char>(c);
        }
    }
    utf8.swap(kept);
    // Text with none of the four special characters goes out bare, so an empty text stays an empty
    // cell without quotes.
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string out = "\"";
    for (const char c : utf8) {
        // A quote inside the field is doubled: the text 5" dish becomes "5"" dish".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The apostrophe goes in before csv_field runs, so it lands inside the quotes if there are any:
// =A,B becomes "'=A,B". The test must look at the raw name, since csv_field turns a leading tab
// into '?'.
std::string csv_name_field(std::string_view name) {
    if (!name.empty() && std::string_view("=+-@\t\r").find(name[0]) != std::string_view::npos)
        return csv_field(std::string("'").append(name));
    return csv_field(name);
}

// The tests for the optional columns must agree with those in pass_csv_row, or the cells stand
// under the wrong names.
std::string pass_csv_head(const PassListRequest* request, bool worked) {
    std::string head;
    std::vector<std::string> header(std::begin(columns), std::end(columns));
    // The transmitter worked, after the Doppler, as in the JSON document.
    if (request != nullptr && !request->transmitters.empty())
        header.insert(header.begin() + after_doppler, {"downlink", "uplink", "mode"});
    // Added at the end, so these two columns leave the position after_doppler as it was.
    if (worked) header.insert(header.end(), {"work_from", "work_to"});
    append_row(head, header);
    return head;
}

// Adds one line to the end of text and leaves what is already there, so a caller can gather
// several rows in one string.
void pass_csv_row(const ListEntry& entry, const PassListRequest* request, const TimeSpan* worked,
                  std::string& text) {
    std::vector<std::string> row = pass_row(entry);
    if (request != nullptr && !request->transmitters.empty()) {
        WorkedTransmitter w;
        worked_transmitter(*request, entry.satellite->set.name, w);
        // Position 18 follows the 18 cells from satellite to los_doppler_hz, numbered 0 to 17, and
        // is where pass_csv_head puts the three names. These are free texts, so they pass through
        // csv_field.
        row.insert(row.begin() + after_doppler,
                   {csv_field(w.downlink), csv_field(w.uplink), csv_field(w.mode)});
    }
    if (worked != nullptr)
        row.insert(row.end(), {iso_utc(worked->from_utc_s), iso_utc(worked->to_utc_s)});
    append_row(text, row);
}

// The header goes out by itself first, and a sink that refuses it ends the work before any row is
// made.
void write_pass_csv(const PassPlan& plan, const std::vector<TimeSpan>* worked, int jobs,
                    const PassListRequest* request, const TextSink& out) {
    if (!out(pass_csv_head(request, worked != nullptr))) return;
    // The rows made on the threads of the search, and written in order in
    // pieces of some size.
    GatheredText rows(out);
    // The first function fills the text of row i and writes to nothing else, which lets rows be
    // made at the same time. The second hands finished rows to the gatherer and passes its answer
    // back.
    const bool going = format_in_order(
        plan.listed.size(), jobs,
        [&](std::size_t i, std::string& text) {
            pass_csv_row(plan.listed[i], request,
                         worked != nullptr && i < worked->size() ? &(*worked)[i] : nullptr, text);
        },
        [&](const std::string& text) { return rows.add(text); });
    // Sends what the gatherer still holds after the last row; left out when the sink has already
    // refused a piece.
    if (going) rows.flush();
}

// The sink here accepts every piece, so the whole table is made and returned, with the header
// alone for a plan without listed passes.
std::string pass_csv_text(const PassPlan& plan, const std::vector<TimeSpan>* worked, int jobs,
                          const PassListRequest* request) {
    std::string text;
    write_pass_csv(plan, worked, jobs, request, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

}  // namespace vistrak
