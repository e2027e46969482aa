// The record of the converter's downloads (fetch_memory.h).
#include "fetch_memory.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vistrak::tle {

namespace {

// Keeps one record per address as tab-separated text and answers the questions asked around a
// download: how long to wait, whether an error page means "unchanged", and how to print times.
// from_text parses lines and passes each good one to remember, which is where records enter the
// list; text writes that list back in the same form. Because remember refuses tabs and line ends
// inside fields, what text writes splits again at the same places.
constexpr std::string_view heading =
    "# vistrak-tle: the last download of each address (address, seconds since 1970 UTC,\n"
    "# Last-Modified, ETag), so that no server is asked more often than every two hours.\n";

// Tab and line ends are the file's own separators, so a field holding one would shift or split its
// record. An empty field passes, as a missing header is normal.
bool valid_field(std::string_view field) {
    return field.size() <= fetch_field_chars &&
           std::none_of(field.begin(), field.end(),
                        [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
}

// A whole number of seconds, digits only.
bool seconds_of(std::string_view text, std::int64_t& seconds) {
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 18) return false;
    seconds = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        seconds = seconds * 10 + (c - '0');
    }
    return true;
}

}  // namespace

FetchMemory FetchMemory::from_text(std::string_view text) {
    FetchMemory memory;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Exactly four fields, split at the tabs.
        std::string_view fields[4];
        std::size_t count = 0, from = 0;
        bool more = true;
        while (more && count < 4) {
            const std::size_t tab = line.find('\t', from);
            more = tab != std::string_view::npos;
            fields[count++] = line.substr(from, more ? tab - from : std::string_view::npos);
            if (more) from = tab + 1;
        }
        // Three tabs give count 4 with more false. Fewer tabs leave count short, and a fourth
        // leaves more true, so both kinds of line are dropped.
        if (count != 4 || more) continue;
        FetchRecord record;
        // An overlong header drops the whole line here, whereas remember would only blank that
        // header.
        if (fields[0].empty() || fields[0].size() > fetch_field_chars ||
            !seconds_of(fields[1], record.fetched) || fields[2].size() > fetch_field_chars ||
            fields[3].size() > fetch_field_chars)
            continue;
        record.url = fields[0];
        record.last_modified = fields[2];
        record.etag = fields[3];
        // When an address appears on several lines, the last one wins.
        memory.remember(record);
    }
    return memory;
}

std::string FetchMemory::text() const {
    std::string text(heading);
    for (const FetchRecord& r : records_) {
        text += r.url + '\t' + std::to_string(r.fetched) + '\t' + r.last_modified + '\t' + r.etag +
                '\n';
    }
    return text;
}

// The pointer goes into records_, so a later remember may overwrite the record or, by growing the
// vector, leave the pointer dangling.
const FetchRecord* FetchMemory::find(const std::string& url) const {
    for (const FetchRecord& r : records_)
        if (r.url == url) return &r;
    return nullptr;
}

void FetchMemory::remember(const FetchRecord& record) {
    // A header that cannot stand in the file is not sent back: the next
    // request is then an unconditional one.
    FetchRecord kept = record;
    if (!valid_field(kept.url) || kept.url.empty()) return;
    if (!valid_field(kept.last_modified)) kept.last_modified.clear();
    if (!valid_field(kept.etag)) kept.etag.clear();
    for (FetchRecord& r : records_) {
        if (r.url == kept.url) {
            // Replacing in place keeps one record per address and the order of the file.
            r = kept;
            return;
        }
    }
    records_.push_back(kept);
}

std::string fetch_memory_path(const std::string& element_file) { return element_file + ".fetch"; }

std::int64_t seconds_before_next_fetch(const FetchRecord& record, std::int64_t now) {
    const std::int64_t since = now - record.fetched;
    if (since >= fetch_interval_s) return 0;
    if (since < 0) return fetch_interval_s;  // fetched "later" than now: the clock went back
    // Fetched 1800 s ago, 7200 - 1800 leaves 5400 s to wait.
    return fetch_interval_s - since;
}

bool says_not_updated(std::string_view body) {
    std::string lower(body.substr(0, 1024));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The phrases must be in lower case, since they are compared with the lowered copy.
    for (std::string_view words : {"has not updated", "has not been updated", "not modified"})
        if (lower.find(words) != std::string::npos) return true;
    return false;
}

std::string utc_time_text(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string hours_minutes(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    // Seconds are cut off, not rounded: 7199 gives "1:59".
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60));
    return text;
}

}  // namespace vistrak::tle
