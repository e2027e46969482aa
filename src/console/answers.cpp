#include <cctype>
#include <cstdio>

#include "console/console.h"
#include "console/dialogue.h"
#include "terminal/terminal.h"

namespace vistrak {
namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Largest magnitude a 16-bit field holds (of a negative value).
constexpr long int16_magnitude_limit = 32768;

// One "%d" or "%Nd" conversion at text[pos]; width 0 means no limit.
// Leaves pos after the characters taken. False when no digit is found or
// the value does not fit a 16-bit field.
bool scan_one(const char* text, int& pos, int width, std::int16_t& value) {
    while (is_blank(text[pos])) ++pos;
    int taken = 0;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
        ++taken;
    }
    long magnitude = 0;
    int digits = 0;
    while (is_digit(text[pos]) && (width == 0 || taken < width)) {
        // Saturate: beyond the limit the exact value no longer matters.
        if (magnitude <= int16_magnitude_limit) magnitude = magnitude * 10 + (text[pos] - '0');
        ++pos;
        ++taken;
        ++digits;
    }
    if (digits == 0) return false;
    long signed_value = negative ? -magnitude : magnitude;
    if (signed_value < -int16_magnitude_limit || signed_value > int16_magnitude_limit - 1)
        return false;
    value = static_cast<std::int16_t>(signed_value);
    return true;
}

}  // namespace

Flow end_session() {
    say("%s", closing_text);
    flush_out();
    std::fflush(streams.err);
    return Flow::quit;
}

bool read_answer(char* buffer, int size) {
    flush_out();
    std::fflush(streams.err);
    terminal_line_mode();
    bool got = std::fgets(buffer, size, streams.in) != nullptr;
    terminal_key_mode();
    if (!got) buffer[0] = '\0';
    return got;
}

int scan_int16(const char* text, const char* format, std::initializer_list<std::int16_t*> fields) {
    auto field = fields.begin();
    int converted = 0;
    int pos = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        if (is_blank(*f)) {
            while (is_blank(text[pos])) ++pos;
        } else if (*f == '%' && f[1] != '%') {
            int width = 0;
            while (is_digit(f[1])) width = width * 10 + (*++f - '0');
            if (f[1] != 'd' || field == fields.end()) break;  // unsupported
            ++f;
            std::int16_t value = 0;
            if (!scan_one(text, pos, width, value)) break;
            **field++ = value;
            ++converted;
        } else {
            if (*f == '%') ++f;  // "%%" is a literal '%'
            if (text[pos] != *f) break;
            ++pos;
        }
    }
    return converted;
}

}  // namespace vistrak
