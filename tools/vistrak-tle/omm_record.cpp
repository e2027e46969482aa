// Conversion of one OMM record (any encoding) into a SourceSet.
#include "omm_record.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "clock/calendar.h"

namespace vistrak::tle {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed_view(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The keys the conversion reads, in the order of OmmKey.
constexpr std::string_view known_keys[omm_key_count] = {
    "OBJECT_NAME",  "NORAD_CAT_ID",    "EPOCH",          "MEAN_MOTION",
    "ECCENTRICITY", "INCLINATION",     "RA_OF_ASC_NODE", "ARG_OF_PERICENTER",
    "MEAN_ANOMALY", "MEAN_MOTION_DOT", "REV_AT_EPOCH",   "BSTAR"};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `key` is `upper_key` in letters of any case.
bool same_key(std::string_view key, std::string_view upper_key) {
    if (key.size() != upper_key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (upper(key[i]) != upper_key[i]) return false;
    return true;
}

// A key's slot in key_by_slot: a sum of its length and its end letters,
// which sets the twelve known keys apart.
constexpr std::size_t key_slots = 32;
constexpr std::size_t slot_of(std::string_view upper_key) {
    const auto first = static_cast<unsigned char>(upper_key.front());
    const auto last = static_cast<unsigned char>(upper_key.back());
    return (upper_key.size() + 2 * (first + last)) % key_slots;
}

// The known key of each slot, -1 where none is.
constexpr auto key_by_slot = [] {
    std::array<int, key_slots> table{};
    for (int& k : table) k = -1;
    for (int k = 0; k < omm_key_count; ++k) {
        const std::size_t slot = slot_of(known_keys[k]);
        if (table[slot] != -1) throw "two known keys share a slot";  // fails to compile
        table[slot] = k;
    }
    return table;
}();

// A decimal text as normalize_decimal leaves it stands for a finite double.
// Below 1e308 it is: with d digits before the point and an exponent x,
// d + x <= 308. Any other text is read.
bool finite_decimal(std::string_view text) {
    constexpr long largest_places = 308;   // 1e308 < the largest double
    constexpr long exponent_cap = 100000;  // beyond this the text is read
    const std::size_t n = text.size();
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    long places = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) ++places;
    while (i < n && text[i] != 'e' && text[i] != 'E') ++i;
    long exponent = 0;
    if (i < n) {
        ++i;
        const bool negative = i < n && text[i] == '-';
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        for (; i < n && exponent < exponent_cap; ++i) exponent = exponent * 10 + (text[i] - '0');
        if (exponent >= exponent_cap) return std::isfinite(decimal_value(text));
        if (negative) exponent = -exponent;
    }
    return places + exponent <= largest_places || std::isfinite(decimal_value(text));
}

// The catalogue number of a text of 1 to 9 digits, or -1 for any other text.
std::int64_t catalogue_of(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int omm_key(std::string_view key) {
    key = trimmed_view(key);
    if (key.empty()) return -1;
    // One slot to look at: the key's own or none.
    const char ends[2] = {upper(key.front()), upper(key.back())};
    const std::size_t slot = (key.size() + 2 * (static_cast<unsigned char>(ends[0]) +
                                                static_cast<unsigned char>(ends[1]))) %
                             key_slots;
    const int k = key_by_slot[slot];
    return k >= 0 && same_key(key, known_keys[k]) ? k : -1;
}

void OmmFields::take(int k, std::string_view text, bool json_number) {
    if (!value[k].empty()) return;
    value[k] = trimmed_view(text);
    if (json_number) json_numbers |= 1u << k;
}

int line_at(const char* data, std::size_t from, int line_at_from, std::size_t offset) {
    // Line ends by memchr: it passes over the bytes between them many at a time.
    int line = line_at_from;
    const char* at = data + from;
    const char* const end = data + offset;
    while (at < end) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (found == nullptr) break;
        ++line;
        at = static_cast<const char*>(found) + 1;
    }
    return line;
}

void convert_omm_record(const OmmRecord& record, const std::string& file, const std::string& source,
                        ParseResult& result) {
    OmmFields fields;
    fields.line = record.line;
    fields.index = record.index;
    fields.refusal = record.refusal;
    for (const auto& [key, text] : record.fields) fields.take(key, text);
    convert_omm_fields(fields, file, source, result);
}

void convert_omm_fields(const OmmFields& record, const std::string& file, const std::string& source,
                        ParseResult& result) {
    const std::string_view* const value = record.value;
    const std::string_view name = value[omm_object_name];
    // The label is made only for a message, which few records have.
    auto message = [&](Severity severity, const std::string& text) {
        std::string label = "OMM record " + std::to_string(record.index);
        if (!name.empty()) label.append(" (").append(name).append(")");
        result.messages.push_back({severity, file, record.line, 0, label + ": " + text, source});
    };
    if (!record.refusal.empty()) return message(Severity::error, std::string(record.refusal));

    static constexpr OmmKey required[] = {
        omm_norad_cat_id, omm_epoch,          omm_mean_motion,       omm_eccentricity,
        omm_inclination,  omm_ra_of_asc_node, omm_arg_of_pericenter, omm_mean_anomaly};
    bool complete = true;
    for (OmmKey key : required) complete = complete && !value[key].empty();
    if (!complete) {
        std::string missing;
        for (OmmKey key : required) {
            if (!value[key].empty()) continue;
            missing += missing.empty() ? "" : ", ";
            missing += known_keys[key];
        }
        return message(Severity::error, "has no " + missing);
    }

    // The set is handed over as views: of the record's texts where they are
    // already as written to the element line (every plain number), else of
    // the texts made here.
    SetView set;
    set.file = file;
    set.line = record.line;
    set.source_name = name;

    const std::string_view cat = value[omm_norad_cat_id];
    set.catalogue = catalogue_of(cat);
    if (set.catalogue < 0)
        return message(Severity::error, "NORAD_CAT_ID '" + std::string(cat) +
                                            "' is not a whole number of 1 to 9 digits");

    std::string day, reason;
    if (!omm_epoch_to_day(value[omm_epoch], set.epoch_year, day, reason))
        return message(Severity::error, reason);
    if (set.epoch_year < century_base)
        return message(Severity::error, "EPOCH year " + std::to_string(set.epoch_year) +
                                            " lies before " + std::to_string(century_base));
    set.epoch_day = day;

    struct Number {
        OmmKey key;
        std::string_view* into;
    };
    const Number numbers[] = {{omm_mean_motion, &set.mean_motion},
                              {omm_eccentricity, &set.eccentricity},
                              {omm_inclination, &set.inclination},
                              {omm_ra_of_asc_node, &set.raan},
                              {omm_arg_of_pericenter, &set.arg_perigee},
                              {omm_mean_anomaly, &set.mean_anomaly},
                              {omm_mean_motion_dot, &set.decay},
                              {omm_rev_at_epoch, &set.epoch_orbit},
                              {omm_bstar, &set.bstar}};
    constexpr std::size_t bstar_number = 8;
    std::string rooms[std::size(numbers)];  // the texts that a number's form needs made
    bool defaulted = false;
    for (std::size_t i = 0; i < bstar_number; ++i) {
        const Number& n = numbers[i];
        const std::string_view text = value[n.key];
        if (text.empty()) {
            *n.into = "0";
            defaulted = true;
            continue;
        }
        if (record.json_numbers >> n.key & 1u) {
            *n.into = text;
            continue;
        }
        if (!normal_decimal(text, rooms[i], *n.into))
            return message(Severity::error, std::string(known_keys[n.key]) + " '" +
                                                std::string(text) + "' is not a number");
        if (!finite_decimal(*n.into))
            return message(Severity::error, std::string(known_keys[n.key]) + " '" +
                                                std::string(text) + "' is too large");
    }
    // The drag term is written only when the record gives one: vistrak's
    // SGP4 model then refuses the set rather than take an invented 0.
    if (const std::string_view bstar = value[omm_bstar]; record.json_numbers >> omm_bstar & 1u) {
        set.bstar = bstar;
    } else if (!bstar.empty()) {
        if (!normal_decimal(bstar, rooms[bstar_number], set.bstar) || !finite_decimal(set.bstar))
            return message(Severity::error, "BSTAR '" + std::string(bstar) + "' is not a number");
    }
    if (decimal_value(set.mean_motion) <= 0.0)
        return message(Severity::error,
                       "MEAN_MOTION " + std::string(set.mean_motion) + " is not above 0");
    double e = decimal_value(set.eccentricity);
    if (!(e >= 0.0 && e < 1.0))
        return message(Severity::error,
                       "ECCENTRICITY " + std::string(set.eccentricity) + " is not between 0 and 1");
    if (defaulted) {
        for (std::size_t i = 0; i < bstar_number; ++i)
            if (value[numbers[i].key].empty())
                message(Severity::warning, "has no " + std::string(known_keys[numbers[i].key]) +
                                               "; 0 written in its place");
    }
    result.add(set);
}

}  // namespace vistrak::tle
