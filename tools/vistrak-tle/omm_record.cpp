// Conversion of one OMM record (any encoding) into a SourceSet.
#include "omm_record.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "clock/calendar.h"

namespace vistrak::tle {

namespace {

bool same_key(std::string_view a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

// strcmp's equality, inline: most keys differ at their first letter.
bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed_view(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string trimmed(const std::string& s) { return std::string(trimmed_view(s)); }

// The keys the conversion reads.
constexpr const char* known_keys[] = {"OBJECT_NAME",     "NORAD_CAT_ID",      "EPOCH",
                                      "MEAN_MOTION",     "ECCENTRICITY",      "INCLINATION",
                                      "RA_OF_ASC_NODE",  "ARG_OF_PERICENTER", "MEAN_ANOMALY",
                                      "MEAN_MOTION_DOT", "REV_AT_EPOCH",      "BSTAR"};
constexpr std::size_t known_key_count = std::size(known_keys);

// The record's fields by key, made in one pass: for each known key the
// first field whose key matches (trimmed, any case) and whose value is not
// blank; a key without one is absent.
class KeyIndex {
  public:
    explicit KeyIndex(const OmmRecord& record) {
        for (const auto& [k, v] : record.fields) {
            const std::string_view key = trimmed_view(k);
            for (std::size_t i = 0; i < known_key_count; ++i) {
                if (values_[i] == nullptr && same_key(key, known_keys[i]) &&
                    !trimmed_view(v).empty()) {
                    values_[i] = &v;
                    break;
                }
            }
        }
    }
    const std::string* find(const char* key) const {
        for (std::size_t i = 0; i < known_key_count; ++i)
            if (same_text(known_keys[i], key)) return values_[i];
        return nullptr;
    }

  private:
    const std::string* values_[known_key_count] = {};
};

}  // namespace

int line_at(const char* data, std::size_t from, int line_at_from, std::size_t offset) {
    int line = line_at_from;
    for (std::size_t i = from; i < offset; ++i)
        if (data[i] == '\n') ++line;
    return line;
}

void convert_omm_record(const OmmRecord& record, const std::string& file, const std::string& source,
                        ParseResult& result) {
    const KeyIndex index(record);
    const auto find = [&index](const OmmRecord&, const char* key) { return index.find(key); };
    const std::string* name = find(record, "OBJECT_NAME");
    std::string label = "OMM record " + std::to_string(record.index);
    if (name) label += " (" + trimmed(*name) + ")";
    auto message = [&](Severity severity, const std::string& text) {
        result.messages.push_back({severity, file, record.line, 0, label + ": " + text, source});
    };
    if (!record.refusal.empty()) return message(Severity::error, record.refusal);

    static const char* const required[] = {"NORAD_CAT_ID",      "EPOCH",       "MEAN_MOTION",
                                           "ECCENTRICITY",      "INCLINATION", "RA_OF_ASC_NODE",
                                           "ARG_OF_PERICENTER", "MEAN_ANOMALY"};
    std::string missing;
    for (const char* key : required) {
        if (find(record, key)) continue;
        missing += missing.empty() ? "" : ", ";
        missing += key;
    }
    if (!missing.empty()) return message(Severity::error, "has no " + missing);

    SourceSet set;
    set.file = file;
    set.line = record.line;
    if (name) set.source_name = trimmed(*name);

    std::string cat = trimmed(*find(record, "NORAD_CAT_ID"));
    bool digits_only = !cat.empty() && cat.size() <= 9;
    for (char c : cat) digits_only = digits_only && c >= '0' && c <= '9';
    if (!digits_only)
        return message(Severity::error,
                       "NORAD_CAT_ID '" + cat + "' is not a whole number of 1 to 9 digits");
    set.catalogue = std::strtoll(cat.c_str(), nullptr, 10);

    std::string reason;
    if (!omm_epoch_to_day(trimmed(*find(record, "EPOCH")), set.epoch_year, set.epoch_day, reason))
        return message(Severity::error, reason);
    if (set.epoch_year < century_base)
        return message(Severity::error, "EPOCH year " + std::to_string(set.epoch_year) +
                                            " lies before " + std::to_string(century_base));

    struct Number {
        const char* key;
        std::string* into;
    };
    const Number numbers[] = {
        {"MEAN_MOTION", &set.mean_motion},       {"ECCENTRICITY", &set.eccentricity},
        {"INCLINATION", &set.inclination},       {"RA_OF_ASC_NODE", &set.raan},
        {"ARG_OF_PERICENTER", &set.arg_perigee}, {"MEAN_ANOMALY", &set.mean_anomaly},
        {"MEAN_MOTION_DOT", &set.decay},         {"REV_AT_EPOCH", &set.epoch_orbit}};
    std::vector<std::string> defaulted;
    for (const Number& n : numbers) {
        const std::string* text = find(record, n.key);
        if (!text) {
            *n.into = "0";
            defaulted.push_back(n.key);
            continue;
        }
        if (!normalize_decimal(trimmed(*text), *n.into))
            return message(Severity::error,
                           std::string(n.key) + " '" + trimmed(*text) + "' is not a number");
        if (!std::isfinite(decimal_value(*n.into)))
            return message(Severity::error,
                           std::string(n.key) + " '" + trimmed(*text) + "' is too large");
    }
    // The drag term is written only when the record gives one: vistrak's
    // SGP4 model then refuses the set rather than take an invented 0.
    if (const std::string* bstar = find(record, "BSTAR")) {
        if (!normalize_decimal(trimmed(*bstar), set.bstar) ||
            !std::isfinite(decimal_value(set.bstar)))
            return message(Severity::error, "BSTAR '" + trimmed(*bstar) + "' is not a number");
    }
    if (decimal_value(set.mean_motion) <= 0.0)
        return message(Severity::error, "MEAN_MOTION " + set.mean_motion + " is not above 0");
    double e = decimal_value(set.eccentricity);
    if (!(e >= 0.0 && e < 1.0))
        return message(Severity::error,
                       "ECCENTRICITY " + set.eccentricity + " is not between 0 and 1");
    for (const std::string& key : defaulted)
        message(Severity::warning, "has no " + key + "; 0 written in its place");
    result.add(std::move(set));
}

}  // namespace vistrak::tle
