#include "records/shown_text.h"

#include <cstddef>

namespace vistrak {

namespace {

// Length of the well-formed UTF-8 sequence at text[at] (2 to 4 bytes), or
// 0 when the byte there starts none.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the bounds of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // no overlong forms
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return length;
}

// How the character at text[at] is shown: its bytes kept (count > 0) or
// one control (count 0, the byte given for \xNN).
struct Piece {
    std::size_t count;  // bytes kept as they are; 0: a control
    unsigned char control;
    std::size_t length;  // bytes it takes in the text
};

Piece piece_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (is_control_byte(lead)) return {0, lead, 1};
    if (lead < 0x80) return {1, 0, 1};
    const std::size_t length = utf8_length(text, at);
    if (length == 2 && lead == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f)
        return {0, static_cast<unsigned char>(text[at + 1]), 2};  // U+0080..U+009F
    if (length > 0) return {length, 0, length};
    if (lead <= 0x9f) return {0, lead, 1};  // a lone C1 byte
    return {1, 0, 1};                       // a Latin-1 letter, kept
}

}  // namespace

std::string shown_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Piece p = piece_at(text, at);
        if (p.count == 0)
            shown += '?';
        else
            shown.append(text, at, p.count);
        at += p.length;
    }
    return shown;
}

std::string quoted_text(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const Piece p = piece_at(text, at);
        const char c = text[at];
        if (p.count > 0) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted.append(text, at, p.count);
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else {
            // Every byte of the control, so that the value can be told exactly.
            for (std::size_t i = 0; i < p.length; ++i) {
                const auto b = static_cast<unsigned char>(text[at + i]);
                quoted += "\\x";
                quoted += hex[b >> 4];
                quoted += hex[b & 15];
            }
        }
        at += p.length;
    }
    quoted += '"';
    return quoted;
}

}  // namespace vistrak
