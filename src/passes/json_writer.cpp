/*
 * Builds JSON text by hand and writes the pass list with it. JsonWriter keeps one flag for each
 * open object or array, from which before_value decides on commas and indentation, so callers only
 * name keys and values in order. PassJsonStream opens the document, takes the passes one by one
 * and closes it in finish. Without a track each pass is made as a separate text by a branched
 * writer and joined in add; with a track everything goes through the one writer, which hands its
 * text on as it grows. Text that is not valid UTF-8 is read byte by byte as Latin-1.
 */
#include "passes/json_writer.h"

#include <cmath>
#include <cstdio>

#include "clock/date_text.h"
#include "clock/station_time.h"
#include "passes/pass_sky.h"

namespace vistrak {

namespace {

void append_code(std::string& out, unsigned code) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04X", code);
    out += hex;
}

}  // namespace

// Gives the length, 2 to 4, of the well-formed multi-byte character that starts at i, or 0 when
// there is none. An ASCII byte also gives 0, so callers must sort those out first, and i must lie
// inside the text.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length = 0;
    // The second byte has a narrower range after four of the lead bytes. The limits after 0xE0 and
    // 0xF0 keep out characters written longer than needed, 0xED keeps out the surrogates, and 0xF4
    // keeps out codes above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the bytes after the first are read, or a character cut off at the end of
    // the text would be read past its end.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// Copies well-formed characters unchanged and turns each other byte into a two-byte character, so
// the result may be longer than the input. Only one byte is passed over on a failure, and the next
// one gets its own chance to start a character.
std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c >= 0x80 ? utf8_sequence_length(text, i) : 1;
        if (n == 0) {
            // U+0080 to U+00FF in two bytes.
            out += static_cast<char>(0xC0 | (c >> 6));
            // The top two bits go into the first byte and the low six into the second: a stray
            // 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string json_escaped(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence_length(text, i);
            if (n == 0) {
                // Not UTF-8: the byte as the Latin-1 character of its code.
                append_code(out, c);
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            // The index has already moved past the character, so the step at the foot of the loop
            // must be skipped.
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The remaining control characters have no short escape and may not stand raw in a
                // JSON string.
                if (c < 0x20)
                    append_code(out, c);
                else
                    out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

// Gives a writer at the same depth as this one but without its text, so a part made apart gets the
// right indentation. holds_items says whether the innermost container counts as having items,
// which decides if the part begins with a comma.
JsonWriter JsonWriter::branch(bool holds_items) const {
    JsonWriter b;
    b.has_items_ = has_items_;
    if (!b.has_items_.empty()) b.has_items_.back() = holds_items;
    b.after_key_ = after_key_;
    return b;
}

// Tells the writer about items of the innermost container that were written without it. The
// closing bracket and the next comma depend on this flag.
void JsonWriter::hold_items(bool holds_items) {
    if (!has_items_.empty()) has_items_.back() = holds_items;
}

// Two blanks for each container still open, so the caller must push or pop its flag before or
// after this call with that in mind.
void JsonWriter::newline() {
    text_ += '\n';
    text_.append(has_items_.size() * 2, ' ');
}

// Runs once before each key and each value. A value right after its key stays on the key's line;
// anything else in a container gets a comma if an item came before it, and a line of its own.
// Outside every container nothing is added.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!has_items_.empty()) {
        if (has_items_.back()) text_ += ',';
        has_items_.back() = true;
        newline();
    }
}

JsonWriter& JsonWriter::begin_object() {
    before_value();
    text_ += '{';
    has_items_.push_back(false);
    return *this;
}

// Needs an open container. The flag is taken off before newline so that the brace lines up with
// the parent's depth, and an object without items closes on the same line as {}. Closing the
// outermost container also ends the last line.
JsonWriter& JsonWriter::end_object() {
    const bool items = has_items_.back();
    has_items_.pop_back();
    if (items) newline();
    text_ += '}';
    if (has_items_.empty()) text_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    before_value();
    text_ += '[';
    has_items_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    const bool items = has_items_.back();
    has_items_.pop_back();
    if (items) newline();
    text_ += ']';
    if (has_items_.empty()) text_ += '\n';
    return *this;
}

// The key itself takes the comma and the new line; after_key_ then keeps its value from taking
// them again. A value must follow before the next key.
JsonWriter& JsonWriter::key(std::string_view name) {
    before_value();
    text_ += json_escaped(name);
    text_ += ": ";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
    before_value();
    text_ += json_escaped(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value, int decimals) {
    // null() calls before_value itself, so this test has to come first, or the separator would be
    // written twice.
    if (!std::isfinite(value)) return null();
    before_value();
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    // "-0.00" is a fine JSON number, but say 0 as 0.
    std::string text = digits;
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    text_ += text;
    return *this;
}

JsonWriter& JsonWriter::integer(long long value) {
    before_value();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    before_value();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    before_value();
    text_ += "null";
    return *this;
}

// Writes keys without opening an object, so the caller must have one open.
void write_station_and_period(JsonWriter& j, const Station& site, const PassListRequest& request) {
    j.key("station").begin_object();
    j.key("id").string(site.id);
    j.key("latitude").number(site.latitude, 6);
    j.key("longitude_west").number(site.longitude, 6);
    // The station's longitude counts west as positive, so the east value is its negative: 75.5
    // gives -75.5. Zero is taken apart to avoid a negative zero.
    j.key("longitude_east").number(site.longitude == 0.0 ? 0.0 : -site.longitude, 6);
    j.key("height_m").number(site.height_m, 1);
    j.end_object();
    j.key("from").string(iso_utc(request.from_utc_s));
    j.key("to").string(iso_utc(request.to_utc_s));
    j.key("horizon").number(request.horizon_deg, 3);
    j.key("min_elevation").number(request.min_elevation_deg, 3);
    j.key("model").string(request.model == OrbitModel::sgp4 ? "sgp4" : "secular");
}

// Goes through all satellites of the plan, not the listed passes, since a satellite whose model
// failed can be missing there. The key is written even when nothing failed, with an empty array.
void write_failures(JsonWriter& j, const PassPlan& plan) {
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
}

namespace {

// The station, the period and the settings the passes were found with.
void write_request(JsonWriter& j, const Station& site, const PassListRequest& request) {
    write_station_and_period(j, site, request);
    j.key("twilight").number(request.twilight_deg, 3);
    j.key("visible_only").boolean(request.visible_only);
    j.key("mask");
    // An empty mask is written as null, any other as an array of pairs, azimuth first and
    // elevation second.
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
}

// The pieces of a pass's object that may be null.
void time_or_null(JsonWriter& j, const char* name, bool known, double t) {
    j.key(name);
    if (known)
        j.string(iso_utc(t));
    else
        j.null();
}

// Empty text counts as unknown here and becomes null, so an empty span list does not show up as
// "".
void text_or_null(JsonWriter& j, const char* name, const std::string& text) {
    j.key(name);
    if (text.empty())
        j.null();
    else
        j.string(text);
}

void doppler_or_null(JsonWriter& j, const char* name, double beacon_mhz, const SkyPoint& s) {
    j.key(name);
    if (beacon_mhz == 0.0)
        j.null();
    else
        j.number(beacon_shift_hz(beacon_mhz, s.look.range_rate_km_s), 1);
}

// Sunlight at rise, culmination and set, the shadow's edges, the visible
// spans and the Sun's elevation at the culmination.
void write_light(JsonWriter& j, const PassLight& light) {
    j.key("sunlit_aos").boolean(light.sunlit_rise);
    j.key("sunlit_tca").boolean(light.sunlit_culmination);
    j.key("sunlit_los").boolean(light.sunlit_set);
    // Arguments are evaluated before the call, so front() has to be guarded here as well; the 0.0
    // is never written, because known is false in that case.
    time_or_null(j, "eclipse_enter", !light.enters_shadow.empty(),
                 light.enters_shadow.empty() ? 0.0 : light.enters_shadow.front());
    time_or_null(j, "eclipse_leave", !light.leaves_shadow.empty(),
                 light.leaves_shadow.empty() ? 0.0 : light.leaves_shadow.front());
    const bool visible = !light.visible.empty();
    time_or_null(j, "visible_from", visible, visible ? light.visible.front().from_utc_s : 0.0);
    time_or_null(j, "visible_to", visible, visible ? light.visible.back().to_utc_s : 0.0);
    text_or_null(j, "visible_spans", iso_span_list(light.visible));
    // Where to look: the first visible moment and the last.
    const auto degrees_or_null = [&](const char* name, double degrees, int decimals) {
        j.key(name);
        if (visible)
            j.number(degrees, decimals);
        else
            j.null();
    };
    degrees_or_null("visible_from_azimuth", light.visible_from.look.azimuth, 2);
    degrees_or_null("visible_from_elevation", light.visible_from.look.elevation, 3);
    degrees_or_null("visible_to_azimuth", light.visible_to.look.azimuth, 2);
    degrees_or_null("visible_to_elevation", light.visible_to.look.elevation, 3);
    // The visual magnitudes: null where unknown, never a guess.
    for (const auto& [name, m] : {std::pair{"magnitude", light.magnitude},
                                  std::pair{"magnitude_tca", light.magnitude_culmination}}) {
        j.key(name);
        if (std::isfinite(m))
            j.number(m, 2);
        else
            j.null();
    }
    j.key("sun_elevation_tca").number(light.sun_elevation_culmination, 2);
}

// A point every request.track_s seconds of the pass, the text handed to
// out whenever it has grown past some 64 KiB.
void write_track(JsonWriter& j, const ListEntry& l, double track_s, const TextSink& out) {
    const double beacon = l.satellite->set.beacon;
    j.key("track").begin_array();
    for_each_track_point(*l.satellite->track, *l.pass, track_s, [&](const SkyPoint& s) {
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
            j.number(beacon_received_mhz(beacon, s.look.range_rate_km_s), 6);
        j.key("sunlit").boolean(sunlit_at(s));
        j.end_object();
        // Below the piece size the walk goes on without asking the sink. The text is taken after a
        // point is closed, and the comma before the next point comes from that point's own
        // before_value, so the pieces join without a gap.
        return j.text().size() < GatheredText::piece_bytes || out(j.take());
    });
    j.end_array();
}

// Writes one pass as a complete object at the place where j stands. The sink is used only for the
// track; without one the whole object stays in j for the caller to take.
void write_pass(JsonWriter& j, const ListEntry& l, const PassListRequest& request,
                const TextSink& out) {
    const Pass& p = *l.pass;
    const double beacon = l.satellite->set.beacon;
    j.begin_object();
    j.key("satellite").string(l.satellite->set.name);
    j.key("slot").integer(l.satellite->slot);
    j.key("catalogue");
    if (l.satellite->set.catalogue < 0)
        j.null();
    else
        j.integer(static_cast<long long>(l.satellite->set.catalogue));
    // The other sets of the same orbit, whose pass this is too (a list
    // without them has no such key).
    if (!l.satellite->same_orbit.empty()) {
        j.key("same_orbit").begin_array();
        for (const PlannedSet& other : l.satellite->same_orbit) {
            j.begin_object();
            j.key("satellite").string(other.set.name);
            j.key("slot").integer(other.slot);
            j.key("catalogue");
            if (other.set.catalogue < 0)
                j.null();
            else
                j.integer(static_cast<long long>(other.set.catalogue));
            j.end_object();
        }
        j.end_array();
    }
    j.key("aos").string(iso_utc(p.rise.utc_s));
    j.key("tca").string(iso_utc(p.culmination.utc_s));
    j.key("los").string(iso_utc(p.set.utc_s));
    j.key("aos_azimuth").number(p.rise.look.azimuth, 2);
    j.key("tca_azimuth").number(p.culmination.look.azimuth, 2);
    j.key("los_azimuth").number(p.set.look.azimuth, 2);
    j.key("max_elevation").number(p.culmination.look.elevation, 3);
    j.key("duration_s")
        .integer(static_cast<long long>(whole_second(p.set.utc_s) - whole_second(p.rise.utc_s)));
    // Before the set's epoch orbit 0 there is no orbit to count.
    j.key("orbit");
    // The cast drops the fraction, so an orbit number of 1234.7 is written as 1234.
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
    doppler_or_null(j, "aos_doppler_hz", beacon, p.rise);
    doppler_or_null(j, "tca_doppler_hz", beacon, p.culmination);
    doppler_or_null(j, "los_doppler_hz", beacon, p.set);
    if (!request.transmitters.empty()) {
        // The transmitter the satellite is worked on, as vistrak.trx has it.
        WorkedTransmitter worked;
        // The three keys appear for every pass as soon as the request has transmitters, with null
        // for a satellite that is not found or a text that is empty.
        const bool known = worked_transmitter(request, l.satellite->set.name, worked);
        for (const auto& [name, text] :
             {std::pair<const char*, const std::string*>{"downlink", &worked.downlink},
              {"uplink", &worked.uplink},
              {"mode", &worked.mode}}) {
            j.key(name);
            if (!known || text->empty())
                j.null();
            else
                j.string(*text);
        }
    }
    write_light(j, p.light);
    time_or_null(j, "horizon_aos", p.above_flat_horizon, p.flat_rise.utc_s);
    time_or_null(j, "horizon_los", p.above_flat_horizon, p.flat_set.utc_s);
    text_or_null(j, "behind_mask", iso_span_list(p.behind_mask));
    // How old the elements are at the rise: predictions drift with it.
    j.key("element_age_days").number(days_from_epoch(l.satellite->set, p.rise.utc_s), 2);
    // Both tests are needed: a track has to be asked for, and the satellite must have the data
    // that write_track reads through the pointer.
    if (request.track_s > 0.0 && l.satellite->track != nullptr)
        write_track(j, l, request.track_s, out);
    j.end_object();
}

}  // namespace

PassJsonStream::PassJsonStream(const Station& site, const PassListRequest& request,
                               const TextSink& out)
    : request_(request), out_(out), gathered_(out) {
    j_.begin_object();
    write_request(j_, site, request);
    j_.key("passes").begin_array();
    // Without a track each pass's object is made apart (pass_text), from a
    // writer that stands where this one does; a track's points are
    // computed as they are written, on the writing thread.
    if (request_.track_s <= 0.0) {
        // The head is sent before the copy is made, and j_ stays inside the open array. Its copy
        // keeps that place for pass_text while j_ waits for finish.
        out_(j_.take());
        inside_ = j_;
    }
}

void PassJsonStream::pass_text(const ListEntry& entry, std::string& text) const {
    if (request_.track_s > 0.0) return;
    // A branch with no items starts its text with a line end and four blanks, for the two open
    // containers, and no comma. The comma depends on the pass's place in the list, which add knows
    // and this method does not.
    JsonWriter w = inside_.branch(false);
    write_pass(w, entry, request_, out_);
    text = w.take();
}

// With a track the pass is written here and text is ignored; without one text must come from
// pass_text and entry is ignored. Returns false when the sink refuses more.
bool PassJsonStream::add(const ListEntry& entry, const std::string& text) {
    if (request_.track_s > 0.0) {
        write_pass(j_, entry, request_, out_);
        any_ = true;
        return j_.text().size() < GatheredText::piece_bytes || out_(j_.take());
    }
    const bool first = !any_;
    any_ = true;
    // The comma goes in front of each text but the first, where before_value would have put it in
    // a document written in one go.
    return gathered_.add(text, first ? "" : ",");
}

// To be called once, after the last pass. The gathered passes must go out before the rest of j_,
// which holds the end of the document.
void PassJsonStream::finish(const PassPlan& plan) {
    if (request_.track_s <= 0.0) {
        gathered_.flush();
        // j_ has not seen the passes made apart. Without this the closing bracket would follow the
        // last pass on its line; with no passes the array closes as [].
        j_.hold_items(any_);
    }
    j_.end_array();
    write_failures(j_, plan);
    j_.end_object();
    out_(j_.take());
}

void write_pass_json(const PassPlan& plan, const PassListRequest& request, const TextSink& out) {
    PassJsonStream document(plan.station, request, out);
    if (request.track_s > 0.0) {
        for (const ListEntry& l : plan.listed) document.add(l, std::string());
    } else {
        // Each pass's object made on the threads of the search and written
        // in order.
        std::size_t written = 0;
        format_in_order(
            plan.listed.size(), request.jobs,
            [&](std::size_t i, std::string& text) { document.pass_text(plan.listed[i], text); },
            [&](const std::string& text) { return document.add(plan.listed[written++], text); });
    }
    document.finish(plan);
}

// The sink takes every piece, so the string holds the whole document.
std::string pass_json_text(const PassPlan& plan, const PassListRequest& request) {
    std::string text;
    write_pass_json(plan, request, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

}  // namespace vistrak
