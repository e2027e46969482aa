// Single fields of the published formats.
#include "fields.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Columns summed one by one: digits their value, '-' 1, the rest 0.
unsigned column_sum(const char* columns, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(columns[i]);
        const unsigned char digit = static_cast<unsigned char>(c - '0');
        sum += digit < 10 ? digit : static_cast<unsigned char>(c == '-');
    }
    return sum;
}

}  // namespace

int tle_column_sum(std::string_view line) {
    if (line.size() >= 68) return line_columns(line).sum;
    return static_cast<int>(column_sum(line.data(), line.size()));
}

LineColumns line_columns(std::string_view line) {
    LineColumns m;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (int block = 0; block < 4; ++block) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + 16 * block));
        const __m128i value = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));  // 0-9 for a digit
        const auto bits = [block](__m128i is) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is)))
                   << (16 * block);
        };
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
        const __m128i minus = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'));
        m.digit |= bits(digits);
        m.blank |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
        m.point |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
        const __m128i counts =
            _mm_or_si128(_mm_and_si128(digits, value), _mm_and_si128(minus, _mm_set1_epi8(1)));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(counts, _mm_setzero_si128()));
    }
    m.sum = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)) +
            static_cast<int>(column_sum(line.data() + 64, 4));
#else
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        m.digit |= is_digit(line[i]) ? bit : 0;
        m.blank |= line[i] == ' ' ? bit : 0;
        m.point |= line[i] == '.' ? bit : 0;
    }
    m.sum = static_cast<int>(column_sum(line.data(), 68));
#endif
    return m;
}

namespace {

// Checks a decimal number text (see normalize_decimal); on success gives
// where its whole part starts (after the sign) and how many digits it has.
bool decimal_shape(std::string_view text, std::size_t& int_start, std::size_t& int_digits) {
    std::size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    int_start = i;
    while (i < n && is_digit(text[i])) ++i;
    int_digits = i - int_start;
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
    return i == n;
}

// The normal form of a text of decimal_shape: '+' dropped, a bare point given a 0.
void write_normal(std::string_view text, std::size_t int_start, std::size_t int_digits,
                  std::string& out) {
    out.clear();
    if (text[0] == '-') out.push_back('-');
    if (int_digits == 0) out.push_back('0');
    out.append(text.substr(int_start));
}

}  // namespace

bool normalize_decimal(std::string_view text, std::string& out) {
    std::size_t int_start = 0, int_digits = 0;
    if (!decimal_shape(text, int_start, int_digits)) return false;
    // Written in place: `out` may keep its room from an earlier number, and
    // the text may not be a part of it.
    if (int_start == 0 && int_digits > 0)
        out.assign(text);
    else
        write_normal(text, int_start, int_digits, out);
    return true;
}

bool normal_decimal(std::string_view text, std::string& room, std::string_view& normal) {
    std::size_t int_start = 0, int_digits = 0;
    if (!decimal_shape(text, int_start, int_digits)) return false;
    if (text[0] != '+' && int_digits > 0) {
        normal = text;
    } else {
        write_normal(text, int_start, int_digits, room);
        normal = room;
    }
    return true;
}

double decimal_value(std::string_view text) {
    // A plain decimal of at most 15 digits ("-354.74593378") is its digits
    // as an integer divided by a power of ten: both exact doubles, and the
    // division rounds correctly, as strtod does.
    static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    {
        const char* at = text.data();
        const char* const end = at + text.size();
        const bool negative = at != end && *at == '-';
        if (negative) ++at;
        std::uint64_t digits = 0;  // wraps past 19 digits, but is used only up to 15
        const char* const whole = at;
        while (at != end && static_cast<unsigned char>(*at - '0') < 10)
            digits = digits * 10 + static_cast<std::uint64_t>(*at++ - '0');
        std::size_t count = static_cast<std::size_t>(at - whole);
        std::size_t decimals = 0;
        if (at != end && *at == '.') {
            const char* const fraction = ++at;
            while (at != end && static_cast<unsigned char>(*at - '0') < 10)
                digits = digits * 10 + static_cast<std::uint64_t>(*at++ - '0');
            decimals = static_cast<std::size_t>(at - fraction);
            count += decimals;
        }
        if (at == end && count > 0 && count <= 15) {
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

bool decimal_within(std::string_view text, const limits::Range& range) {
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    const char* const whole_start = at;
    std::uint64_t whole = 0;  // wraps past 19 digits, but is used only up to 15
    while (at != end && static_cast<unsigned char>(*at - '0') < 10)
        whole = whole * 10 + static_cast<std::uint64_t>(*at++ - '0');
    std::size_t digits = static_cast<std::size_t>(at - whole_start);
    if (at != end && *at == '.') {
        const char* const fraction = ++at;
        while (at != end && static_cast<unsigned char>(*at - '0') < 10) ++at;
        digits += static_cast<std::size_t>(at - fraction);
    }
    if (at == end && digits > 0 && digits <= 15 && whole_part_within(whole, negative, range))
        return true;
    return range.holds(decimal_value(text));
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > b) fields.push_back(line.substr(b, i - b));
    }
    return fields;
}

}  // namespace vistrak::tle
