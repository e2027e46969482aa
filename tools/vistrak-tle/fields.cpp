// Single fields of the published formats.
#include "fields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vistrak::tle {

namespace {

constexpr std::int64_t alpha5_step = 10000;  // one Alpha-5 letter step

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t decode_catalogue(std::string_view field5) {
    if (field5.size() != 5) return -1;
    char first = field5[0];
    std::int64_t value = 0;
    std::size_t pos = 0;
    if (first >= 'A' && first <= 'Z') {
        if (first == 'I' || first == 'O') return -1;
        int letter = 10 + (first - 'A');
        if (first > 'I') --letter;
        if (first > 'O') --letter;
        value = letter * alpha5_step;
        pos = 1;
        for (std::size_t i = 1; i < 5; ++i)
            if (!is_digit(field5[i])) return -1;
    } else {
        while (pos < 5 && field5[pos] == ' ') ++pos;
        if (pos == 5) return -1;
    }
    std::int64_t digits = 0;
    for (; pos < 5; ++pos) {
        if (!is_digit(field5[pos])) return -1;
        digits = digits * 10 + (field5[pos] - '0');
    }
    return value + digits;
}

int tle_checksum(std::string_view line) { return tle_column_sum(line) % 10; }

int tle_column_sum(std::string_view line) {
    // What each byte counts, looked up rather than tested: every line of a
    // catalogue passes here.
    static constexpr auto counts = [] {
        std::array<unsigned char, 256> table{};
        for (int c = '0'; c <= '9'; ++c)
            table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
        table['-'] = 1;
        return table;
    }();
    const std::size_t n = line.size() < 68 ? line.size() : 68;
    int sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += counts[static_cast<unsigned char>(line[i])];
    return sum;
}

bool normalize_decimal(std::string_view text, std::string& out) {
    std::size_t i = 0, n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::size_t int_start = i;
    while (i < n && is_digit(text[i])) ++i;
    std::size_t int_digits = i - int_start;
    std::size_t frac_digits = 0;
    if (i < n && text[i] == '.') {
        ++i;
        std::size_t frac_start = i;
        while (i < n && is_digit(text[i])) ++i;
        frac_digits = i - frac_start;
    }
    if (int_digits + frac_digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exp_start = i;
        while (i < n && is_digit(text[i])) ++i;
        if (i == exp_start) return false;
    }
    if (i != n) return false;
    // Written in place: `out` may keep its room from an earlier number, and
    // the text may not be a part of it.
    if (int_start == 0 && int_digits > 0) {
        out.assign(text);
        return true;
    }
    out.clear();
    if (negative) out.push_back('-');
    if (int_digits == 0) out.push_back('0');
    out.append(text.substr(int_start));
    return true;
}

double decimal_value(std::string_view text) {
    // A plain decimal of at most 15 digits ("-354.74593378") is its digits
    // as an integer divided by a power of ten: both exact doubles, and the
    // division rounds correctly, as strtod does.
    static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    {
        std::size_t i = 0;
        const std::size_t n = text.size();
        const bool negative = n > 0 && text[0] == '-';
        if (negative) ++i;
        std::uint64_t digits = 0;
        int count = 0, decimals = 0;
        bool point = false;
        for (; i < n && count <= 15; ++i) {
            const char c = text[i];
            if (is_digit(c)) {
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++count;
                decimals += point ? 1 : 0;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (i == n && count > 0 && count <= 15) {
            const double value = static_cast<double>(digits) / powers_of_ten[decimals];
            return negative ? -value : value;
        }
    }
    // from_chars rounds correctly, as strtod does, and reads the same
    // numbers, except: no leading blank or '+' (it refuses them), no
    // hexadecimal (it stops at the 'x' of "0x"), no value beyond a double's
    // range (it refuses it, where strtod gives inf or 0), and a nan's
    // payload ("nan(1)") is its own. Those go to strtod.
    const char* begin = text.data();
    const char* end = begin + text.size();
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc() && !std::isnan(value) &&
        (stop == end || (*stop != 'x' && *stop != 'X')))
        return value;
    return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace vistrak::tle
