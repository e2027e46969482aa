// OMM as KVN: "KEY = value [unit]" lines, COMMENT lines and blank lines.
// Every CCSDS_OMM_VERS line opens a new record.
#include "omm_record.h"

namespace vistrak::tle {

namespace {

// Carriage returns go only from the tail, so CRLF files read like LF ones; a line of blanks alone
// comes back empty.
std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// META_START, META_STOP, DATA_START and the like frame blocks and carry nothing.
bool block_marker(const std::string& text) {
    // A blank or '=' rules a marker out, so "DATA_START = 1" is read as a field.
    if (text.find_first_of(" =\t") != std::string::npos) return false;
    auto ends_with = [&](const char* tail) {
        std::size_t n = std::char_traits<char>::length(tail);
        return text.size() > n && text.compare(text.size() - n, n, tail) == 0;
    };
    return ends_with("_START") || ends_with("_STOP");
}

}  // namespace

ParseResult parse_omm_kvn(const char* data, std::size_t size, const std::string& file,
                          SetSink* sink) {
    ParseResult result;
    result.sink = sink;
    OmmRecord record;
    bool open = false;
    int index = 0;
    // Does nothing while no record is open, so the first version line can call it too.
    auto close = [&]() {
        if (open) convert_omm_record(record, file, "", result);
        open = false;
    };
    std::size_t pos = 0;
    int line = 0;
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && data[end] != '\n') ++end;
        std::string text = trimmed(std::string(data + pos, end - pos));
        pos = end + 1;
        ++line;
        if (text.empty() || text.compare(0, 7, "COMMENT") == 0 || block_marker(text)) continue;
        std::size_t equals = text.find('=');
        std::string key = trimmed(text.substr(0, equals == std::string::npos ? 0 : equals));
        // A field ahead of any version line also opens a record, so a file without CCSDS_OMM_VERS
        // still gives one.
        if (key == "CCSDS_OMM_VERS" || !open) {
            close();
            record = OmmRecord{};
            record.line = line;
            record.index = ++index;
            open = true;
        }
        // Without '=' the key was cut to nothing above, so both faults end here. The first one is
        // kept as the refusal, and reading goes on to find the next record.
        if (equals == std::string::npos || key.empty()) {
            if (record.refusal.empty())
                record.refusal =
                    "line " + std::to_string(line) + " is neither KEY = value nor COMMENT";
            continue;
        }
        std::string value = trimmed(text.substr(equals + 1));
        // "15.5 [rev/day]" becomes "15.5"; a value that is only a unit becomes empty, which counts
        // as absent.
        if (!value.empty() && value.back() == ']') {
            std::size_t unit = value.rfind('[');
            if (unit != std::string::npos) value = trimmed(value.substr(0, unit));
        }
        record.fields.emplace_back(key, value);
    }
    // The last record has no version line after it to close it.
    close();
    return result;
}

}  // namespace vistrak::tle
