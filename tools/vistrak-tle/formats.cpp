// Telling the input formats apart, and running the parser of each.
#include <cstring>

#include "tle_core.h"

namespace vistrak::tle {

InputFormat detect_format(const char* data, std::size_t size) {
    std::size_t i = 0;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) i = 3;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    if (i == size) return InputFormat::tle;
    if (data[i] == '[' || data[i] == '{') return InputFormat::omm_json;
    if (data[i] == '<') return InputFormat::omm_xml;
    std::size_t end = i;
    while (end < size && data[end] != '\n') ++end;
    std::string first(data + i, end - i);
    if (first.compare(0, 14, "CCSDS_OMM_VERS") == 0) return InputFormat::omm_kvn;
    // A header row of OMM keys, in any case, between commas (or the
    // semicolons or tabs that the CSV reader then names).
    if (first.find_first_of(",;\t") != std::string::npos) {
        std::string upper = first;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (const char* key : {"NORAD_CAT_ID", "OBJECT_NAME", "EPOCH", "MEAN_MOTION"})
            if (upper.find(key) != std::string::npos) return InputFormat::omm_csv;
    }
    return InputFormat::tle;
}

const char* format_name(InputFormat format) {
    switch (format) {
        case InputFormat::tle:
            return "TLE";
        case InputFormat::omm_json:
            return "OMM JSON";
        case InputFormat::omm_csv:
            return "OMM CSV";
        case InputFormat::omm_xml:
            return "OMM XML";
        case InputFormat::omm_kvn:
            return "OMM KVN";
    }
    return "?";
}

bool starts_as_utf16(const char* data, std::size_t size) {
    return size >= 2 &&
           ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF'));
}

ParseResult parse_any(const char* data, std::size_t size, const std::string& file, std::size_t room,
                      SetSink* sink) {
    // UTF-16 text starts with its byte-order mark; every line would read as
    // a name line without its set. Said once, for the whole file.
    if (starts_as_utf16(data, size)) {
        ParseResult r;
        Message m;
        m.file = file;
        m.text = std::string("the file is UTF-16 text (it begins with the bytes ") +
                 (data[0] == '\xFF' ? "FF FE" : "FE FF") +
                 "), an encoding vistrak-tle does not read: convert it to ASCII or UTF-8 "
                 "first (iconv -f UTF-16 -t UTF-8)";
        r.messages.push_back(m);
        return r;
    }
    switch (detect_format(data, size)) {
        case InputFormat::omm_json:
            return parse_omm_json(data, size, file, room, sink);
        case InputFormat::omm_csv:
            return parse_omm_csv(data, size, file, sink);
        case InputFormat::omm_xml:
            return parse_omm_xml(data, size, file, sink);
        case InputFormat::omm_kvn:
            return parse_omm_kvn(data, size, file, sink);
        case InputFormat::tle:
            break;
    }
    return parse_tle_text(data, size, file, sink);
}

}  // namespace vistrak::tle
