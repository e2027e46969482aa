#include "passes/ical_writer.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "clock/station_time.h"
#include "passes/json_writer.h"
#include "passes/pass_search.h"
#include "passes/pass_sky.h"
#include "records/compass.h"
#include "records/records.h"

namespace vistrak {

namespace {

constexpr std::size_t fold_octets = 75;  // of a content line, its line end not counted

// "20261222T064131Z": a UTC instant rounded to the nearest second.
std::string ical_utc(double utc_s) {
    const DateTime u = utc_fields_of(std::floor(utc_s + 0.5));
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", u.year, u.month, u.day, u.hour,
                  u.minute, u.second);
    return text;
}

// "06:41:31 UTC"
// A time of the description: in UTC, or with `local` on the station's
// clock with its zone (the zone's abbreviation, or the fixed correction's
// offset from UTC).
std::string clock_words(double utc_s, bool local) {
    const ShownTime shown = station_time(utc_s, local, station);
    const DateTime& u = shown.fields;
    std::string zone = shown.zone;
    if (zone.empty() && local && shown.offset_s != 0) {
        const long minutes = shown.offset_s / 60, size = minutes < 0 ? -minutes : minutes;
        char offset[24];
        std::snprintf(offset, sizeof offset, "UTC%c%02ld:%02ld", minutes < 0 ? '-' : '+', size / 60,
                      size % 60);
        zone = offset;
    }
    if (zone.empty()) zone = "UTC";
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", u.hour, u.minute, u.second, zone.c_str());
    return text;
}

// A name for a UID: letters, digits, '-' and '_' as they are, every other
// byte as %XX, so that '.' and '@' separate the parts and no two names
// give the same text.
std::string uid_word(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (plain) {
            out += ch;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out.empty() ? "%" : out;
}

// "at azimuth 312° (NW)"
std::string azimuth_words(double azimuth_deg) {
    char text[64];
    std::snprintf(text, sizeof text, "azimuth %.0f\u00b0 (%s)", azimuth_deg,
                  compass_word(azimuth_deg));
    return text;
}

// "%.*f" without the minus sign of a value that rounds to zero, and with a
// plus sign otherwise.
std::string signed_fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%+.*f", decimals, value);
    std::string s = text;
    if (s.find_first_not_of("+-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string pass_description(const ListEntry& entry, bool local) {
    const Pass& p = *entry.pass;
    const double beacon = entry.satellite->set.beacon;
    char line[160];
    std::string text;
    text +=
        "Rise " + clock_words(p.rise.utc_s, local) + " at " + azimuth_words(p.rise.look.azimuth);
    if (p.rise_at_start) text += " (already up at the start of the period)";
    std::snprintf(line, sizeof line, "\nHighest %.1f\u00b0 at %s, ", p.culmination.look.elevation,
                  clock_words(p.culmination.utc_s, local).c_str());
    text += line + azimuth_words(p.culmination.look.azimuth);
    text += "\nSet " + clock_words(p.set.utc_s, local) + " at " + azimuth_words(p.set.look.azimuth);
    if (p.set_at_end) text += " (still up at the end of the period)";
    // The light: sunlit at the three moments, and when it can be seen (in
    // sunlight while the sky at the station is dark).
    const PassLight& light = p.light;
    const auto yes_no = [](bool sunlit) { return sunlit ? "yes" : "no"; };
    std::snprintf(line, sizeof line, "\nSunlit at rise, highest and set: %s, %s, %s",
                  yes_no(light.sunlit_rise), yes_no(light.sunlit_culmination),
                  yes_no(light.sunlit_set));
    text += line;
    if (light.visible.empty()) {
        text += "\nNot visible: never sunlit in a dark sky";
    } else {
        text += "\nVisible";
        for (std::size_t i = 0; i < light.visible.size(); ++i)
            text += (i == 0 ? " from " : ", from ") +
                    clock_words(light.visible[i].from_utc_s, local) + " to " +
                    clock_words(light.visible[i].to_utc_s, local);
    }
    if (beacon != 0.0) {
        std::snprintf(
            line, sizeof line, "\nDoppler of the %.6f MHz beacon: %s kHz at rise, %s kHz at set",
            beacon,
            signed_fixed(beacon_shift_hz(beacon, p.rise.look.range_rate_km_s) / 1000.0, 2).c_str(),
            signed_fixed(beacon_shift_hz(beacon, p.set.look.range_rate_km_s) / 1000.0, 2).c_str());
        text += line;
    }
    // The other sets of the same orbit, whose pass this is too.
    for (std::size_t k = 0; k < entry.satellite->same_orbit.size(); ++k) {
        const ElementSet& other = entry.satellite->same_orbit[k].set;
        text += k == 0 ? "\nSame orbit: " : ", ";
        text += other.name;
        if (other.catalogue >= 0) text += " (" + std::to_string(other.catalogue) + ")";
    }
    return text;
}

}  // namespace

std::string ical_text_value(std::string_view text) {
    std::string out;
    for (const char ch : valid_utf8(text)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == ';' || c == ',') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\xEF\xBF\xBD";  // U+FFFD: TEXT holds no control characters
        } else {
            out += ch;  // the bytes of a UTF-8 character are all 0x80 and above
        }
    }
    return out;
}

std::string ical_folded(std::string_view line) {
    std::string out;
    std::size_t at = 0;
    std::size_t room = fold_octets;
    while (line.size() - at > room) {
        std::size_t cut = at + room;
        // Back to the first byte of a character: never between the bytes
        // of one (0x80 to 0xBF follow the first byte).
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        if (cut == at) cut = at + room;  // no character starts there: not UTF-8 at all
        out.append(line.substr(at, cut - at));
        out += "\r\n ";
        at = cut;
        room = fold_octets - 1;
    }
    out.append(line.substr(at));
    out += "\r\n";
    return out;
}

std::string pass_uid(const ListEntry& entry, double rise_second_utc_s, int repeat) {
    const ElementSet& set = entry.satellite->set;
    std::string uid = uid_word(set.name);
    if (set.catalogue >= 0) uid.append(".").append(std::to_string(set.catalogue));
    uid.append(".").append(std::isfinite(rise_second_utc_s) ? ical_utc(rise_second_utc_s) : "up");
    if (repeat > 0) uid.append("-").append(std::to_string(repeat + 1));
    return uid + "." + uid_word(station.id) + "@vistrak";
}

std::string pass_ical_text(const PassPlan& plan, double stamp_utc_s, const CalendarExtras& extras) {
    std::string out;
    const auto line = [&out](std::string_view text) { out += ical_folded(text); };
    line("BEGIN:VCALENDAR");
    line("VERSION:2.0");
    line("PRODID:-//Vistrak//vistrak pass list//EN");
    line("CALSCALE:GREGORIAN");
    line("METHOD:PUBLISH");
    line("X-WR-CALNAME:" + ical_text_value(std::string("Passes over ") + station.id));
    const std::string stamp = ical_utc(stamp_utc_s);
    // Each pass's rise at the horizon it was searched at, as a whole second.
    const double horizon = search_horizon_deg(plan.period.mask, plan.period.horizon_deg);
    std::map<std::string, int> seen;  // the UIDs so far, each with its passes
    for (std::size_t i = 0; i < plan.listed.size(); ++i) {
        const ListEntry& entry = plan.listed[i];
        const Pass& p = *entry.pass;
        const bool part = extras.worked != nullptr && i < extras.worked->size();
        const double start = part ? (*extras.worked)[i].from_utc_s : p.rise.utc_s;
        const double end = part ? (*extras.worked)[i].to_utc_s : p.set.utc_s;
        const double rise = entry.satellite->track != nullptr
                                ? rise_second(*entry.satellite->track, p.own_rise_utc_s, horizon)
                                : std::nan("");
        int& repeat = seen[pass_uid(entry, rise, 0)];
        char summary[96];
        std::snprintf(summary, sizeof summary, ", highest %.1f\u00b0",
                      p.culmination.look.elevation);
        line("BEGIN:VEVENT");
        line("UID:" + pass_uid(entry, rise, repeat));
        line("DTSTAMP:" + stamp);
        line("DTSTART:" + ical_utc(start));
        line("DTEND:" + ical_utc(end));
        line("SUMMARY:" + ical_text_value(entry.satellite->set.name) + summary);
        std::string description = pass_description(entry, extras.local);
        if (part && (start != p.rise.utc_s || end != p.set.utc_s))
            description += "\nWorked from " + clock_words(start, extras.local) + " to " +
                           clock_words(end, extras.local);
        line("DESCRIPTION:" + ical_text_value(description));
        line("LOCATION:" + ical_text_value(station.id));
        line("TRANSP:TRANSPARENT");
        if (extras.alarm_minutes >= 0) {
            line("BEGIN:VALARM");
            line("ACTION:DISPLAY");
            line("TRIGGER:-PT" + std::to_string(extras.alarm_minutes) + "M");
            line("DESCRIPTION:" + ical_text_value(entry.satellite->set.name) + summary);
            line("END:VALARM");
        }
        line("END:VEVENT");
        ++repeat;
    }
    line("END:VCALENDAR");
    return out;
}

}  // namespace vistrak
