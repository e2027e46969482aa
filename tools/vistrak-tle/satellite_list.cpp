// The names hams know satellites by, from a list of satellites.
#include "satellite_list.h"

#include <nlohmann/json.hpp>

#include "names.h"

namespace vistrak::tle {

namespace {

// Counted in bytes by designation_from alone; the names kept for a satellite may be longer.
constexpr std::size_t name_room = 9;  // characters of a name in vistrak.dat

// Works on its own copy and changes only ASCII a to z, so digits, hyphens and bytes above 127 pass
// through whatever the locale.
std::string capitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The words of a "names" text: designations stand apart by blanks, commas,
// semicolons or slashes ("AO-91 FOX-1B", "FO-29, JAS-2").
void words_into(const std::string& text, std::vector<std::string>& words) {
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '/') {
            // A run of separators gives no empty words: in "FO-29, JAS-2" the comma stores FO-29
            // and the blank after it finds nothing to store.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it to store it.
    if (!word.empty()) words.push_back(word);
}

}  // namespace

std::string designation_from(const std::vector<std::string>& names) {
    // Two passes: the first takes only OSCAR designations, the second any amateur one, so FOX-1B
    // before AO-91 still gives AO-91. Within a pass the earlier name wins.
    for (int oscar = 1; oscar >= 0; --oscar)
        for (const std::string& n : names) {
            const bool fits =
                n.size() <= name_room && amateur_designation(n) && n.find(' ') == std::string::npos;
            if (fits && (oscar == 0 || oscar_designation(n))) return capitals(n);
        }
    return "";
}

bool SatelliteList::read(std::string_view json, std::string& reason) {
    // With exceptions turned off, malformed text comes back as a discarded value.
    const nlohmann::json list = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (list.is_discarded()) {
        reason = "not JSON";
        return false;
    }
    if (!list.is_array()) {
        reason = "not a JSON array of satellites";
        return false;
    }
    // Entries go straight into by_catalogue_: those stored before a bad element stay when this
    // returns false, and a further read adds to them.
    for (const nlohmann::json& object : list) {
        if (!object.is_object()) {
            reason = "an element of the array is not an object";
            return false;
        }
        const auto number = object.find("norad_cat_id");
        if (number == object.end() || !number->is_number_integer()) continue;
        const std::int64_t catalogue = number->get<std::int64_t>();
        const auto status = object.find("status");
        const bool alive = status != object.end() && status->is_string() && *status == "alive";
        const auto known = by_catalogue_.find(catalogue);
        // An entry is replaced only when it is not alive and the new object is: of dead, alive,
        // alive, the second stays.
        if (known != by_catalogue_.end() && (known->second.alive || !alive)) continue;
        Entry entry;
        entry.alive = alive;
        std::vector<std::string> words;
        const auto names = object.find("names");
        if (names != object.end() && names->is_string()) words_into(*names, words);
        const auto name = object.find("name");
        std::string given;
        if (name != object.end() && name->is_string()) given = *name;
        // The name goes last and unsplit, so the words take precedence in each pass, and a name
        // with a blank in it is never the designation.
        std::vector<std::string> candidates = words;
        if (!given.empty()) candidates.push_back(given);
        entry.satellite.designation = designation_from(candidates);
        entry.satellite.names = words;
        if (!given.empty()) entry.satellite.names.push_back(given);
        by_catalogue_[catalogue] = std::move(entry);
    }
    return true;
}

// The pointer leads into the map: growth leaves it valid, but a later read may overwrite what it
// points to.
const KnownSatellite* SatelliteList::find(std::int64_t catalogue) const {
    const auto known = by_catalogue_.find(catalogue);
    return known == by_catalogue_.end() ? nullptr : &known->second.satellite;
}

}  // namespace vistrak::tle
