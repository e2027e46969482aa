/*
 * Turns a JSON list of radio transmitters into records grouped by catalogue number, picks a beacon
 * frequency from such a group, and writes groups out as a text file. Reading parses the whole text
 * first, then hands the array elements one at a time to take(), whose helpers return false with a
 * reason. A refused element becomes a message with its line while the rest are still read, so a
 * caller has to look at problems as well as by_catalogue. Writing replaces the old file only once
 * the new text is complete.
 */
#include "transmitters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "output.h"

namespace vistrak::tle {
namespace {

using json = nlohmann::json;

constexpr double most_hz = 1e12;

// The byte offsets of the elements of the top-level array, so that an
// object refused can be named by its line. Strings and escapes are
// skipped; the scan does not judge the JSON, the parser does.
std::vector<std::size_t> element_offsets(const std::string& text) {
    // For "[{"a":1},", a line end and "{"b":2}]" this gives 1 and 10: the bracket and the comma at
    // depth 1 each announce an element, and the next character that is not a blank marks its
    // start.
    std::vector<std::size_t> offsets;
    int depth = 0;
    bool in_string = false, want_element = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is passed over, or an escaped quote would end the
            // string early and brackets inside it would be counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        // Tested before the brackets below, since an element's own "{" raises the depth to 2. The
        // test for "]" keeps an empty array from giving an offset.
        if (depth == 1 && want_element && c != ']') {
            offsets.push_back(i);
            want_element = false;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth == 1) want_element = true;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            want_element = true;
        }
    }
    return offsets;
}

// Counts from 1. An offset past the end is allowed and gives the last line, which the parse error
// of a text cut short relies on.
std::size_t line_at(const std::string& text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

// A frequency field: an integer number of Hz, or null (0).
bool frequency(const json& object, const char* key, std::int64_t& hz, std::string& why) {
    hz = 0;
    const auto at = object.find(key);
    if (at == object.end() || at->is_null()) return true;
    // The limit is checked before the cast below, so the value fits an int64_t and the sum of two
    // edges in beacon_of cannot overflow.
    if (!at->is_number() || !(at->get<double>() >= 0.0) || at->get<double>() > most_hz) {
        why = std::string(key) + " is " + printable(at->dump(), 40) +
              ", not a frequency in Hz (a whole number from 0 to 1e12, or null)";
        return false;
    }
    // Rounds to the nearest Hz: 145800000.6 becomes 145800001.
    hz = static_cast<std::int64_t>(at->get<double>() + 0.5);
    return true;
}

bool text_field(const json& object, const char* key, std::string& text, std::string& why) {
    text.clear();
    const auto at = object.find(key);
    if (at == object.end() || at->is_null()) return true;
    if (!at->is_string()) {
        why = std::string(key) + " is " + printable(at->dump(), 40) + ", not a text";
        return false;
    }
    text = at->get<std::string>();
    return true;
}

bool flag(const json& object, const char* key, bool fallback, bool& value, std::string& why) {
    value = fallback;
    const auto at = object.find(key);
    if (at == object.end() || at->is_null()) return true;
    if (!at->is_boolean()) {
        why = std::string(key) + " is " + printable(at->dump(), 40) + ", not true or false";
        return false;
    }
    value = at->get<bool>();
    return true;
}

// One link from its two edges: a single frequency when the high edge is
// missing or equal, a passband when above.
bool link(std::int64_t low, std::int64_t high, const char* name, std::int64_t& out_low,
          std::int64_t& out_high, std::string& why) {
    // Zero stands for a missing edge here. 145800000 with 0 gives both edges 145800000, whichever
    // of the two is missing; two zeros stay zero, meaning no link in that direction.
    if (low == 0 && high != 0) low = high;
    if (high == 0) high = low;
    if (high < low) {
        why = std::string("the ") + name + " passband runs down (" + std::to_string(low) +
              " Hz to " + std::to_string(high) + " Hz)";
        return false;
    }
    out_low = low;
    out_high = high;
    return true;
}

// Stops at the first bad field, with t and catalogue possibly half filled, so the caller must use
// them only when this returns true. Missing or null fields take their defaults; norad_cat_id alone
// is required.
bool take(const json& o, radio::Transmitter& t, std::int64_t& catalogue, std::string& why) {
    if (!o.is_object()) {
        why = "the entry is not an object";
        return false;
    }
    const auto norad = o.find("norad_cat_id");
    if (norad == o.end() || !norad->is_number_integer() || norad->get<std::int64_t>() < 0) {
        why = "norad_cat_id is missing or not a catalogue number";
        return false;
    }
    catalogue = norad->get<std::int64_t>();
    std::int64_t dl = 0, dh = 0, ul = 0, uh = 0;
    if (!frequency(o, "downlink_low", dl, why) || !frequency(o, "downlink_high", dh, why) ||
        !frequency(o, "uplink_low", ul, why) || !frequency(o, "uplink_high", uh, why))
        return false;
    if (!link(dl, dh, "downlink", t.downlink_low_hz, t.downlink_high_hz, why) ||
        !link(ul, uh, "uplink", t.uplink_low_hz, t.uplink_high_hz, why))
        return false;
    std::string status;
    bool alive = true;
    if (!text_field(o, "description", t.description, why) || !text_field(o, "mode", t.mode, why) ||
        !text_field(o, "uplink_mode", t.uplink_mode, why) ||
        !text_field(o, "status", status, why) || !flag(o, "invert", false, t.inverting, why) ||
        !flag(o, "alive", true, alive, why))
        return false;
    // "status" says whether the transmitter is heard now; "alive" whether
    // the satellite is. Both count.
    t.alive = alive && status != "inactive" && status != "invalid";
    // Needs the description, so it has to come after the text fields are read.
    t.tone_decihz = radio::tone_in_description(t.description);
    return true;
}

}  // namespace

TransmitterList read_transmitter_list(const std::string& text, const std::string& shown) {
    TransmitterList list;
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser counts bytes from 1 and line_at takes an offset from 0, hence the minus one.
        list.problems.push_back(shown + ":" + std::to_string(line_at(text, e.byte - 1)) +
                                ": error: not JSON: " + printable(e.what(), 200));
        return list;
    }
    if (!document.is_array()) {
        list.problems.push_back(shown + ":1: error: not a JSON list of transmitters ([...])");
        return list;
    }
    const std::vector<std::size_t> offsets = element_offsets(text);
    for (std::size_t k = 0; k < document.size(); ++k) {
        radio::Transmitter t;
        std::int64_t catalogue = 0;
        std::string why;
        if (!take(document[k], t, catalogue, why)) {
            const std::size_t line = k < offsets.size() ? line_at(text, offsets[k]) : 1;
            list.problems.push_back(shown + ":" + std::to_string(line) + ": error: transmitter " +
                                    std::to_string(k + 1) + " left out: " + why);
            continue;
        }
        // The map entry is made only for a transmitter that was taken, so a number present in the
        // map has at least one.
        list.by_catalogue[catalogue].push_back(std::move(t));
        ++list.entries;
    }
    return list;
}

std::string beacon_of(const std::vector<radio::Transmitter>& list) {
    const int k = radio::default_transmitter(list);
    if (k < 0) return "";
    // The edges are equal for a single frequency, which is then its own middle; a passband from
    // 145935000 to 146000000 Hz gives 145967500.
    auto middle = [](const radio::Transmitter& t) {
        return radio::mhz_text((t.downlink_low_hz + t.downlink_high_hz) / 2);
    };
    const radio::Transmitter& chosen = list[static_cast<std::size_t>(k)];
    if (chosen.alive && chosen.has_downlink()) return middle(chosen);
    for (const radio::Transmitter& t : list)
        if (t.alive && t.has_downlink()) return middle(t);
    return "";
}

std::string transmitter_path(const std::string& element_file) {
    // The slash stays with the folder: "data/vistrak.dat" gives "data/" before the file name.
    // Without a slash the bare name is used, in the current folder.
    const std::size_t slash = element_file.rfind('/');
    if (slash == std::string::npos) return radio::transmitter_file_name;
    return element_file.substr(0, slash + 1) + radio::transmitter_file_name;
}

bool write_transmitter_file(const std::string& path, const TransmitterList& list,
                            const std::vector<std::pair<std::int64_t, std::string>>& written,
                            const std::string& source, std::string& reason) {
    std::string text = radio::transmitter_file_heading();
    text += "; Made by vistrak-tle from " + printable(source, 200) + ".\n";
    for (const auto& [catalogue, name] : written) {
        const auto at = list.by_catalogue.find(catalogue);
        if (at == list.by_catalogue.end()) continue;
        // The list holds some transmitters twice over (under two uuids);
        // each is written once.
        std::vector<std::string> lines;
        // A copy, because the list is const and the same transmitters may be written again under
        // another name.
        for (radio::Transmitter t : at->second) {
            t.satellite = name;
            std::string line = radio::transmitter_line(t);
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
            text += line + "\n";
            lines.push_back(std::move(line));
        }
    }
    // mkstemp fills in the X's within this string. The file is made in the folder of the target
    // because rename cannot move a file to another file system.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        reason = "cannot make a temporary file beside " + printable(path, 200) + ": " +
                 std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // write may take only part of the text, so done advances by what was taken; a call interrupted
    // by a signal is tried again.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = std::string("writing failed: ") + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The mask can be read only by setting it, so it is put back at once. mkstemp makes the file
    // readable by its owner alone; with a mask of 022 it becomes 0644, as an ordinary new file
    // would be.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    // close can still report a failed write, so the rename happens only after it succeeds;
    // otherwise the old file stays.
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        reason = std::string("putting it in place failed: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace vistrak::tle
