#include "console/table_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vistrak {

namespace {

// Below this magnitude a double times 10^3 is an exact 64-bit integer
// product of its 53-bit significand, and the rounding below is exact.
constexpr double fast_limit = 1e15;

// 10^0 to 10^18.
constexpr std::uint64_t power_of_ten[19] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000};

// "00" to "99", two characters each.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// magnitude * 10^precision rounded to the nearest integer, half to even, on
// the exact binary value. magnitude is finite, 0 <= magnitude < fast_limit.
[[gnu::always_inline]] inline std::uint64_t scaled_nearest(double magnitude, int precision) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased_exponent = static_cast<int>(bits >> 52);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    // magnitude = significand * 2^-shift; shift is at least 3 below fast_limit.
    int shift = 1074;
    if (biased_exponent != 0) {
        significand |= std::uint64_t{1} << 52;
        shift = 1075 - biased_exponent;
    }
    const std::uint64_t scaled = significand * power_of_ten[precision];  // < 2^63
    if (shift >= 64) return 0;  // scaled / 2^shift is below one half
    const std::uint64_t whole = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

constexpr double power_of_ten_double[4] = {1.0, 10.0, 100.0, 1000.0};

// scaled_nearest by way of one double product where that is safe: the
// product y is within half an ulp of the true value, so its rounding
// (adding and taking away 2^52 rounds to nearest, half to even) is the true
// value's unless a half-integer lies within an ulp of y; only then, and for
// products of 2^52 and beyond, the exact integer path decides.
inline std::uint64_t nearest_scaled(double magnitude, int precision) {
    constexpr double two_52 = 4503599627370496.0;
    const double y = magnitude * power_of_ten_double[precision];
    if (y < two_52) {
        const double r = (y + two_52) - two_52;
        if (precision == 0 || std::fabs(std::fabs(y - r) - 0.5) > y * 0x1p-51)
            return static_cast<std::uint64_t>(r);
    }
    return scaled_nearest(magnitude, precision);
}

// Copies text, then blanks up to width ("%-Ws").
char* put_left(char* out, const char* text, int width) {
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    out += length;
    for (int i = static_cast<int>(length); i < width; ++i) *out++ = ' ';
    return out;
}

// Blanks up to width, then text ("%Ws").
char* put_right(char* out, const char* text, int width) {
    const std::size_t length = std::strlen(text);
    for (int i = static_cast<int>(length); i < width; ++i) *out++ = ' ';
    std::memcpy(out, text, length);
    return out + length;
}

char* put_text(char* out, const char* text) { return put_right(out, text, 0); }

// count blanks (none when count is 0 or less).
char* put_blanks(char* out, int count) {
    if (count <= 8) {
        std::memcpy(out, "        ", 8);  // out has the room; only count of them stay
        return count > 0 ? out + count : out;
    }
    for (int i = 0; i < count; ++i) *out++ = ' ';
    return out;
}

// A word such as "nan" or "-inf", right-aligned in width.
char* put_word(char* out, const char* word, int width) { return put_right(out, word, width); }

// put_fixed with the number of decimals known to the compiler, so that
// every division below is by a constant.
// The digits of scaled / 10^precision with precision decimals, in exactly
// digits characters ending at end; returns the start.
template <int precision, typename Unsigned>
char* put_digits_before(char* end, Unsigned scaled) {
    char* p = end;
    if constexpr (precision > 0) {
        for (int i = 0; i < precision; ++i) {
            *--p = static_cast<char>('0' + scaled % 10);
            scaled /= 10;
        }
        *--p = '.';
    }
    char* const point = p;
    while (scaled >= 10) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * (scaled % 100), 2);
        scaled /= 100;
    }
    if (p == point || scaled != 0) *--p = static_cast<char>('0' + scaled);
    return p;
}

template <int precision>
char* put_fixed_with(char* out, double value, int width) {
    const double magnitude = std::fabs(value);
    const bool negative = std::signbit(value);  // -0, -0.4 and -nan keep the sign
    if (!(magnitude < fast_limit)) {
        if (std::isnan(value)) return put_word(out, negative ? "-nan" : "nan", width);
        if (std::isinf(value)) return put_word(out, negative ? "-inf" : "inf", width);
        // Beyond the exact integer path: the C library's own conversion.
        return out + std::snprintf(out, fixed_text_chars + 1, "%*.*f", width, precision, value);
    }
    const std::uint64_t scaled = nearest_scaled(magnitude, precision);
    const std::uint64_t whole = scaled / power_of_ten[precision];
    int whole_digits = 1;
    while (whole_digits < 19 && whole >= power_of_ten[whole_digits]) ++whole_digits;
    const int length = negative + whole_digits + (precision > 0 ? precision + 1 : 0);
    out = put_blanks(out, width - length);
    if (negative) *out++ = '-';
    char* const text_end = out + (length - negative);
    // Table values nearly always fit 32 bits, whose divisions are quicker.
    if (scaled <= 0xFFFFFFFFu) {
        put_digits_before<precision>(text_end, static_cast<std::uint32_t>(scaled));
    } else {
        put_digits_before<precision>(text_end, scaled);
    }
    return text_end;
}

}  // namespace

char* put_fixed(char* out, double value, int width, int precision) {
    switch (precision) {
        case 0:
            return put_fixed_with<0>(out, value, width);
        case 1:
            return put_fixed_with<1>(out, value, width);
        case 2:
            return put_fixed_with<2>(out, value, width);
        default:
            return put_fixed_with<3>(out, value, width);
    }
}

std::size_t format_row(const RowFields& row, char* text) {
    // "%-10s %3.0f %3.0f %5.0f %5.0f %5.1f %5.1f %6.0f %4.0f %7.3f  %s\n"
    char* p = put_left(text, row.name, 10);
    *p++ = ' ';
    p = put_fixed_with<0>(p, row.azimuth, 3);
    *p++ = ' ';
    p = put_fixed_with<0>(p, row.elevation, 3);
    *p++ = ' ';
    p = put_fixed_with<0>(p, row.range_km, 5);
    *p++ = ' ';
    p = put_fixed_with<0>(p, row.altitude_km, 5);
    *p++ = ' ';
    p = put_fixed_with<1>(p, row.sub_lat, 5);
    *p++ = ' ';
    p = put_fixed_with<1>(p, row.sub_lon, 5);
    *p++ = ' ';
    p = put_fixed_with<0>(p, row.orbit_number, 6);
    *p++ = ' ';
    p = put_fixed_with<0>(p, row.phase, 4);
    *p++ = ' ';
    p = put_fixed_with<3>(p, row.beacon, 7);
    *p++ = ' ';
    *p++ = ' ';
    p = put_text(p, row.time);
    *p++ = '\n';
    return static_cast<std::size_t>(p - text);
}

std::size_t format_header(const char* station_id, double latitude, double longitude,
                          double height_m, const char* date, char* text) {
    // "\nFor %8s, at %7.3f Latitude, %7.3f Longitude, %7.2f M Altitude"
    char* p = put_text(text, "\nFor ");
    p = put_right(p, station_id, 8);
    p = put_text(p, ", at ");
    p = put_fixed_with<3>(p, latitude, 7);
    p = put_text(p, " Latitude, ");
    p = put_fixed_with<3>(p, longitude, 7);
    p = put_text(p, " Longitude, ");
    p = put_fixed_with<2>(p, height_m, 7);
    p = put_text(p, " M Altitude");
    // "\nSatellite   Az  El RngKm AltKm   Lat  Long  Orbit   Ph  Beacon %s\n"
    p = put_text(p, "\nSatellite   Az  El RngKm AltKm   Lat  Long  Orbit   Ph  Beacon ");
    p = put_text(p, date);
    *p++ = '\n';
    return static_cast<std::size_t>(p - text);
}

void write_row(std::FILE* stream, const RowFields& row) {
    char text[table_text_chars];
    std::fwrite(text, 1, format_row(row, text), stream);
}

}  // namespace vistrak
