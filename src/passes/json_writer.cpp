/*
 * Turns bytes and values into JSON text held in one growing string. The free functions walk a text
 * byte by byte and ask utf8_sequence_length about each byte from 0x80 up, so escaping and UTF-8
 * repair agree on what is well formed. In the writer, each key, value and opening bracket first
 * passes through before_value, which settles the comma and line break from has_items_ and
 * after_key_. Callers must close containers in the reverse order of opening and follow each key
 * with exactly one value.
 */
#include "passes/json_writer.h"

#include <cmath>
#include <cstdio>

namespace vistrak {

namespace {

void append_code(std::string& out, unsigned code) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04X", code);
    out += hex;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // After E0, a second byte below A0 would spell a code under U+0800, which fits in two
        // bytes; after ED, one above 9F would spell a surrogate.
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Tested before any later byte is read, so a sequence cut off by the end of the text gives 0
    // and no read passes the end.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c >= 0x80 ? utf8_sequence_length(text, i) : 1;
        // A stray E9 becomes C3 A9. Only that one byte is consumed, so the next is tried as a
        // start of its own.
        if (n == 0) {
            // U+0080 to U+00FF in two bytes.
            out += static_cast<char>(0xC0 | (c >> 6));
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

void JsonWriter::newline() {
    text_ += '\n';
    text_.append(has_items_.size() * 2, ' ');
}

// A value after a key stays on the key's line, because the key already placed the comma and the
// line break. At the top level nothing is written.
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

JsonWriter& JsonWriter::end_object() {
    // The flag is read before the pop, and the pop precedes newline() so that the bracket is
    // indented like the line that opened it. An empty container stays {} on one line.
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
    // Left to null() before before_value() runs, as a second call would add a stray comma or line
    // break.
    if (!std::isfinite(value)) return null();
    before_value();
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    // "-0.00" is a fine JSON number, but say 0 as 0.
    std::string text = digits;
    // With two decimals, -0.004 prints as "-0.00" and becomes "0.00"; "-0.50" holds a 5 and keeps
    // its sign.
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

}  // namespace vistrak
