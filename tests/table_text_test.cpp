// The table's texts without printf, against the C library's snprintf with
// the same conversions: hand-picked values (ties on the exact binary value,
// the sign of values that round to zero, nan, inf, overflowing widths, the
// largest doubles), millions of random doubles over every magnitude the
// columns see, whole rows and headers, and every 16-bit clock field.
#include "console/table_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "records/records.h"

namespace vistrak {
namespace {

// Sanitizers and unoptimised builds run the sweep at a tenth of its size,
// so that the suite stays within seconds there too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__) || !defined(__OPTIMIZE__)
constexpr int random_values_per_conversion = 40'000;
#else
constexpr int random_values_per_conversion = 400'000;
#endif

// Every "%W.Pf" conversion of the rows and headers.
struct Conversion {
    int width;
    int precision;
};
constexpr Conversion conversions[] = {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {5, 1}, {7, 2}, {7, 3}};

std::string with_snprintf(double value, Conversion c) {
    char text[fixed_text_chars + 1];
    std::snprintf(text, sizeof text, "%*.*f", c.width, c.precision, value);
    return text;
}

std::string with_put_fixed(double value, Conversion c) {
    char text[fixed_text_chars + 1];
    char* end = put_fixed(text, value, c.width, c.precision);
    return std::string(text, end);
}

// Compares one value under every conversion; returns the number of
// mismatches, each reported with the value's exact binary form.
int mismatches(double value) {
    int count = 0;
    for (Conversion c : conversions) {
        const std::string expected = with_snprintf(value, c);
        const std::string actual = with_put_fixed(value, c);
        if (actual != expected) {
            ADD_FAILURE() << "%" << c.width << "." << c.precision << "f of " << std::hexfloat
                          << value << std::defaultfloat << " (" << value << "): expected \""
                          << expected << "\", got \"" << actual << "\"";
            ++count;
        }
    }
    return count;
}

double negative_nan() { return std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0); }

TEST(TableText, HandPickedValuesMatchTheCLibrary) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0,
        // Ties of %.0f: half to even.
        0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 359.5, 360.5, 254.5, 255.5,
        // Just below and above a tie, where a multiplication by ten would
        // round the wrong way.
        0.49999999999999994, 0.5000000000000001, 2.4999999999999996,
        // Negative values that round to zero keep the sign.
        -0.4, -0.04, -0.0004, -1e-300,
        // Ties of %.1f, %.2f and %.3f that a double holds exactly.
        0.25, 0.75, -0.25, 51.25, 51.75, 0.125, 0.375, 0.0625, 0.1875, 145.8125, 145.0625,
        // Decimal texts that are not what the double holds.
        0.15, 0.35, 2.675, 1.005, 145.8, 437.55, 0.1, 0.3,
        // Widths overflowing.
        1234.0, 99999.5, 123456.0, -12345.6, 1e6, 1e12 + 0.5,
        // The edge of the integer path and beyond it.
        999999999999999.9, 1e15, 1e15 + 0.5, 4503599627370495.5, 4503599627370496.0, 1e16,
        1.0e16 + 2, 9007199254740993.0, 1e17, 1e22, 1.79e308, DBL_MAX, -DBL_MAX,
        // The smallest doubles.
        DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN,
        // Words.
        inf, -inf, std::numeric_limits<double>::quiet_NaN(), negative_nan()};
    int count = 0;
    for (double value : values) count += mismatches(value);
    EXPECT_EQ(count, 0);

    // A few texts written out, so that the reference itself is pinned.
    EXPECT_EQ(with_put_fixed(2.5, {3, 0}), "  2");
    EXPECT_EQ(with_put_fixed(-0.4, {3, 0}), " -0");
    EXPECT_EQ(with_put_fixed(0.0625, {7, 3}), "  0.062");
    EXPECT_EQ(with_put_fixed(negative_nan(), {5, 1}), " -nan");
    EXPECT_EQ(with_put_fixed(-inf, {3, 0}), "-inf");
    EXPECT_EQ(with_put_fixed(123456.0, {4, 0}), "123456");
}

// Random doubles drawn the ways the columns meet them: uniform over each
// column's range, uniform in the logarithm up to 1e17 with either sign,
// ties and their neighbours, and random bit patterns of every exponent up
// to 2^57 (the largest doubles are among the hand-picked values).
TEST(TableText, RandomDoublesMatchTheCLibrary) {
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double column_ranges[][2] = {{0, 360}, {-90, 90}, {0, 50000}, {-7000, 400000},
                                       {0, 255}, {0, 1e7},  {0, 1e5},   {-1, 1}};
    int count = 0;
    for (int i = 0; i < random_values_per_conversion && count < 20; ++i) {
        double value = 0.0;
        switch (i % 6) {
            case 0:
            case 1: {
                const auto& range = column_ranges[random() % std::size(column_ranges)];
                value = range[0] + (range[1] - range[0]) * unit(random);
                break;
            }
            case 2:
                value = std::pow(10.0, -20.0 + 37.0 * unit(random)) * ((random() & 1) ? -1 : 1);
                break;
            case 3: {
                // A tie of one of the conversions: k/2, k/4, k/8 or k/16
                // with k odd, then perhaps its neighbour on either side.
                const double whole = static_cast<double>(random() % 400000) - 10000.0;
                const int denominator = 2 << (random() % 4);
                value = whole + static_cast<double>(2 * (random() % 8) + 1) / denominator;
                const int step = static_cast<int>(random() % 3);
                if (step == 1) value = std::nextafter(value, -INFINITY);
                if (step == 2) value = std::nextafter(value, INFINITY);
                break;
            }
            default: {
                // Random sign and significand, an exponent from the
                // subnormals up to 2^57 (above 1e17).
                const std::uint64_t exponent = random() % (1023 + 58);
                const std::uint64_t bits = (random() & 0x800FFFFFFFFFFFFFull) | (exponent << 52);
                std::memcpy(&value, &bits, sizeof value);
                break;
            }
        }
        count += mismatches(value);
    }
    EXPECT_EQ(count, 0);
}

std::string row_with_snprintf(const RowFields& r) {
    char text[table_text_chars];
    std::snprintf(text, sizeof text, row_format, r.name, r.azimuth, r.elevation, r.range_km,
                  r.altitude_km, r.sub_lat, r.sub_lon, r.orbit_number, r.phase, r.beacon, r.time);
    return text;
}

std::string row_with_format_row(const RowFields& r) {
    char text[table_text_chars];
    return std::string(text, format_row(r, text));
}

TEST(TableText, RowsMatchTheRowFormat) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<RowFields> fixtures = {
        {"ISS", 211.5, -0.4, 1234.5, 419.49, 51.25, 359.95, 50123.0, 254.5, 145.8, "12:00:00"},
        {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
        {"MOLNIYA-1", -0.0, 90.0, 99999.5, -6378.16, -90.0, 0.05, 1e7, 255.0, 1000.0, "-5:-32:-9"},
        {"HUGE", DBL_MAX, -DBL_MAX, inf, -inf, negative_nan(), 1e16, 1e300, 1.79e308, -DBL_MAX,
         "23:59:59"},
    };
    for (const RowFields& row : fixtures) {
        EXPECT_EQ(row_with_format_row(row), row_with_snprintf(row)) << "row of " << row.name;
    }

    std::mt19937_64 random(1988);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < random_values_per_conversion / 20; ++i) {
        RowFields row{"SAT-17",
                      360 * unit(random),
                      -90 + 180 * unit(random),
                      45000 * unit(random),
                      -50 + 40000 * unit(random),
                      -90 + 180 * unit(random),
                      360 * unit(random),
                      1e6 * unit(random),
                      std::floor(256 * unit(random)),
                      1e4 * unit(random),
                      "06:30:00"};
        const std::string expected = row_with_snprintf(row);
        ASSERT_EQ(row_with_format_row(row), expected) << "random row " << i;
    }
}

TEST(TableText, HeaderMatchesTheHeaderFormats) {
    struct Case {
        const char* id;
        double latitude, longitude, height_m;
        const char* date;
    };
    const Case cases[] = {
        {"LONDON", 51.5, 0.12, 45.0, "22-Dec-126"},
        {"G4TST", -33.8675, 359.9995, -0.005, "01-Jan-100"},
        {"ABCDEFGHI", 0.0625, -0.0625, 12345678.125, "05-Jan-88"},
        {"", -0.0, 1e16, std::numeric_limits<double>::quiet_NaN(), "-32768-***--34668"},
    };
    for (const Case& c : cases) {
        char expected[table_text_chars];
        const int station = std::snprintf(expected, sizeof expected, station_line_format, c.id,
                                          c.latitude, c.longitude, c.height_m);
        std::snprintf(expected + station, sizeof expected - station, titles_line_format, c.date);
        char text[table_text_chars];
        const std::size_t length =
            format_header(c.id, c.latitude, c.longitude, c.height_m, c.date, text);
        EXPECT_EQ(std::string(text, length), expected) << "station " << c.id;
    }
}

// Every value a 16-bit clock field can hold, in every position of both texts.
TEST(TableText, ClockTextsMatchTheirFormatsForEverySixteenBitField) {
    reset_records();
    int failures = 0;
    for (int v = -32768; v <= 32767 && failures < 10; ++v) {
        const auto field = static_cast<std::int16_t>(v);
        const auto other = static_cast<std::int16_t>(-1 - v);
        sim_clock = Clock{
            field, static_cast<std::int16_t>(1 + (v & 0xFFFF) % 12), other, field, other, field};
        char expected[64];
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", field, other, field);
        if (std::string(time_text()) != expected) {
            ADD_FAILURE() << "time_text for " << v << ": expected " << expected << ", got "
                          << time_text();
            ++failures;
        }
        std::snprintf(expected, sizeof expected, "%02d-%s-%02d", other, month_name[sim_clock.month],
                      field - 1900);
        if (std::string(date_text()) != expected) {
            ADD_FAILURE() << "date_text for " << v << ": expected " << expected << ", got "
                          << date_text();
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
    sim_clock = Clock{1988, 1, 5, 3, 7, 9};
    EXPECT_STREQ(date_text(), "05-Jan-88");
    EXPECT_STREQ(time_text(), "03:07:09");
    reset_records();
}

}  // namespace
}  // namespace vistrak
