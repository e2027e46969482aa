// Calendar and epochs.
#include "epoch.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>

#include "fields.h"

namespace vistrak::tle {

namespace {

constexpr std::uint64_t whole_seconds_per_day = static_cast<std::uint64_t>(seconds_per_day);
constexpr int max_second_decimals = 12;  // digits of a second that are kept
constexpr int extra_day_decimals = 5;    // 86400 < 10^5: one more decimal per factor 10
// 10^extra_day_decimals / seconds_per_day in lowest terms: 125 / 108.
constexpr std::uint64_t day_scale_numerator =
    100000 / std::gcd(std::uint64_t{100000}, whole_seconds_per_day);
constexpr std::uint64_t day_scale_denominator =
    whole_seconds_per_day / std::gcd(std::uint64_t{100000}, whole_seconds_per_day);
// A day in the finest units kept (10^-12 s) times the numerator fits.
static_assert(86400'000000000000ull <=
              std::numeric_limits<std::uint64_t>::max() / day_scale_numerator);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at text[pos]; false when any is not a digit.
bool fixed_digits(std::string_view text, std::size_t pos, int count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (!is_digit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

int day_of_year(int year, int month, int day) {
    for (int m = 1; m < month; ++m) day += days_in_month(year, m, LeapRule::gregorian);
    return day;
}

int full_year_from_tle(int yy) { return yy >= 57 ? 1900 + yy : 2000 + yy; }

std::int64_t days_to_jan0(int year) {
    // Days from 1970-01-01 to year-01-01 on the Gregorian calendar, less one.
    return days_before_year(year, LeapRule::gregorian) -
           days_before_year(1970, LeapRule::gregorian) - 1;
}

double epoch_days_since_1970(const SetView& set) {
    return static_cast<double>(days_to_jan0(set.epoch_year)) + decimal_value(set.epoch_day);
}

bool omm_epoch_to_day(std::string_view epoch, int& year, std::string& day, std::string& reason) {
    // The reason is made only when the epoch is refused.
    const auto refuse = [&](const char* what) {
        reason = "EPOCH '";
        reason += epoch;
        reason += "' ";
        reason += what;
        return false;
    };
    const char* const not_an_epoch = "is not YYYY-MM-DDThh:mm:ss or YYYY-DDDThh:mm:ss";
    std::string_view text = epoch;
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    int yyyy = 0, doy = 0;
    if (!fixed_digits(text, 0, 4, yyyy) || text.size() < 5 || text[4] != '-')
        return refuse(not_an_epoch);
    std::size_t pos = 5;
    int month = 0, mday = 0;
    if (text.size() > 7 && text[7] == '-') {
        if (!fixed_digits(text, 5, 2, month) || !fixed_digits(text, 8, 2, mday))
            return refuse(not_an_epoch);
        if (month < 1 || month > 12 || mday < 1 ||
            mday > days_in_month(yyyy, month, LeapRule::gregorian)) {
            return refuse("names no day of the calendar");
        }
        doy = mday;
        for (int m = 1; m < month; ++m) doy += days_in_month(yyyy, m, LeapRule::gregorian);
        pos = 10;
    } else {
        if (!fixed_digits(text, 5, 3, doy)) return refuse(not_an_epoch);
        if (doy < 1 || doy > (leap_year(yyyy, LeapRule::gregorian) ? 366 : 365)) {
            return refuse("names no day of the year");
        }
        pos = 8;
    }
    int hh = 0, mm = 0, ss = 0;
    if (text.size() < pos + 9 || text[pos] != 'T' || text[pos + 3] != ':' || text[pos + 6] != ':')
        return refuse(not_an_epoch);
    if (!fixed_digits(text, pos + 1, 2, hh) || !fixed_digits(text, pos + 4, 2, mm) ||
        !fixed_digits(text, pos + 7, 2, ss))
        return refuse(not_an_epoch);
    if (hh > 23 || mm > 59 || ss > 59) {
        return refuse("has no such time of day");
    }
    pos += 9;
    // Seconds as a whole count of 10^-k seconds, k the decimals kept.
    std::int64_t units = (static_cast<std::int64_t>(hh) * 60 + mm) * 60 + ss;
    int second_decimals = 0;  // k
    if (pos < text.size()) {
        if (text[pos] != '.' || pos + 1 == text.size()) return refuse(not_an_epoch);
        for (std::size_t i = pos + 1; i < text.size(); ++i) {
            if (!is_digit(text[i])) return refuse(not_an_epoch);
            if (second_decimals < max_second_decimals) {
                units = units * 10 + (text[i] - '0');
                ++second_decimals;
            }
        }
    }
    const int decimals = extra_day_decimals + second_decimals;
    // The fraction of the day in units of its last decimal, rounded half
    // up: units / 10^k / 86400 * 10^decimals, where the powers of ten
    // of the second's decimals cancel and leave units * 10^5 / 86400, that
    // is units * 125 / 108 (day_scale), in one division.
    std::uint64_t scaled = static_cast<std::uint64_t>(units) * day_scale_numerator;
    std::uint64_t fraction = scaled / day_scale_denominator;
    if (2 * (scaled % day_scale_denominator) >= day_scale_denominator) ++fraction;
    char digits[max_second_decimals + extra_day_decimals];
    for (int i = decimals; i-- > 0;) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (fraction != 0) ++doy;  // a carry: cannot happen for times before 24h, kept for safety
    int kept = decimals;
    while (kept > 1 && digits[kept - 1] == '0') --kept;
    // The day of the year (at most 3 digits), its point and the fraction.
    char text_of_day[4 + sizeof digits];
    char* const point = std::to_chars(text_of_day, text_of_day + 3, doy).ptr;
    *point = '.';
    std::memcpy(point + 1, digits, static_cast<std::size_t>(kept));
    year = yyyy;
    day.assign(text_of_day, static_cast<std::size_t>(point + 1 + kept - text_of_day));
    reason.clear();
    return true;
}

}  // namespace vistrak::tle
