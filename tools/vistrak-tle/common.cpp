// Pieces shared by every input format: catalogue numbers, checksums, years,
// decimal texts, OMM epochs, names and the element line itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tle_core.h"

namespace vistrak::tle {

namespace {

constexpr std::int64_t alpha5_step = 10000;  // one Alpha-5 letter step
constexpr int seconds_per_day = 86400;
// With twelve decimals a day is 8.64e16 units, and the long division in omm_epoch_to_day
// multiplies a remainder below that by 10. The result, under 8.64e17, fits std::int64_t; raising
// this by two would overflow it.
constexpr int max_second_decimals = 12;  // digits of a second that are kept
constexpr int extra_day_decimals = 5;    // 86400 < 10^5: one more decimal per factor 10

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The table is indexed by the month itself, so month must be 1 to 12. omm_epoch_to_day tests that
// range earlier in the same condition, before it calls here.
int days_in_month(int year, int month) {
    static const int length[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : length[month];
}

// Reads exactly `count` digits at text[pos]; false when any is not a digit.
bool fixed_digits(const std::string& text, std::size_t pos, int count, int& value) {
    // On failure value may be left at 0 or at the digits read so far, so callers use it only after
    // a true result.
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

// Returns the number of a five-character field, or -1 when it is malformed. Blanks may only lead:
// "    5" gives 5, while a blank after a digit or after a letter is refused.
std::int64_t decode_catalogue(const std::string& field5) {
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

// Sums the first 68 columns modulo 10, leaving out column 69, which holds the checksum itself. A
// minus counts 1; letters, blanks, points and plus signs count nothing. A shorter line is summed
// as far as it goes.
int tle_checksum(const std::string& line) {
    int sum = 0;
    for (std::size_t i = 0; i < line.size() && i < 68; ++i) {
        char c = line[i];
        if (is_digit(c))
            sum += c - '0';
        else if (c == '-')
            sum += 1;
    }
    return sum % 10;
}

// The pivot maps 57 to 1957 and 56 to 2056.
int full_year_from_tle(int yy) { return yy >= 57 ? 1900 + yy : 2000 + yy; }

// Checks the text against a decimal grammar and rewrites it without converting to binary, so no
// digit is lost. A plus sign is dropped and a missing integer part becomes 0: "-.5" gives "-0.5"
// and "+.5e3" gives "0.5e3".
bool normalize_decimal(const std::string& text, std::string& out) {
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
    // Digits on one side of the point are enough, but a lone sign or point is no number.
    if (int_digits + frac_digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exp_start = i;
        while (i < n && is_digit(text[i])) ++i;
        if (i == exp_start) return false;
    }
    // Anything left over, a trailing blank included, refuses the whole text.
    if (i != n) return false;
    // Built apart from out, which stays unchanged on failure and may be the same string as text.
    std::string result;
    result.reserve(n + 2);
    if (negative) result.push_back('-');
    if (int_digits == 0) result.push_back('0');
    for (std::size_t k = int_start; k < n; ++k) result.push_back(text[k]);
    out = std::move(result);
    return true;
}

// Day 1 is January 1, so the base is the day before it and a day of the year can be added
// directly. For 1970 the result is -1, and day 1.5 then lands at 0.5.
std::int64_t days_to_jan0(int year) {
    // Days from 1970-01-01 to year-01-01 on the Gregorian calendar, less one.
    std::int64_t y = year - 1;
    std::int64_t days_from_year1 = 365 * y + y / 4 - y / 100 + y / 400;  // to Jan 1 of `year`
    constexpr std::int64_t days_1970 = 719162;  // from 0001-01-01 to 1970-01-01
    return days_from_year1 - days_1970 - 1;
}

double epoch_days_since_1970(const SourceSet& set) {
    return static_cast<double>(days_to_jan0(set.epoch_year)) +
           std::strtod(set.epoch_day.c_str(), nullptr);
}

bool omm_epoch_to_day(const std::string& epoch, int& year, std::string& day, std::string& reason) {
    // The general format message is set first, so the plain false returns below need not set it.
    // Narrower failures replace it, and success clears it.
    reason = "EPOCH '" + epoch + "' is not YYYY-MM-DDThh:mm:ss or YYYY-DDDThh:mm:ss";
    std::string text = epoch;
    if (!text.empty() && text.back() == 'Z') text.pop_back();
    int yyyy = 0, doy = 0;
    if (!fixed_digits(text, 0, 4, yyyy) || text.size() < 5 || text[4] != '-') return false;
    std::size_t pos = 5;
    int month = 0, mday = 0;
    // The character at index 7 tells the two date forms apart: it is a dash in "2024-03-01T" but
    // the last digit of the day in "2024-061T".
    if (text.size() > 7 && text[7] == '-') {
        if (!fixed_digits(text, 5, 2, month) || !fixed_digits(text, 8, 2, mday)) return false;
        if (month < 1 || month > 12 || mday < 1 || mday > days_in_month(yyyy, month)) {
            reason = "EPOCH '" + epoch + "' names no day of the calendar";
            return false;
        }
        // 2024-03-01 gives 1 + 31 + 29 = 61.
        doy = mday;
        for (int m = 1; m < month; ++m) doy += days_in_month(yyyy, m);
        pos = 10;
    } else {
        if (!fixed_digits(text, 5, 3, doy)) return false;
        if (doy < 1 || doy > (leap_year(yyyy) ? 366 : 365)) {
            reason = "EPOCH '" + epoch + "' names no day of the year";
            return false;
        }
        pos = 8;
    }
    int hh = 0, mm = 0, ss = 0;
    // The length test comes first because the three separators are then read by index; "Thh:mm:ss"
    // takes nine characters.
    if (text.size() < pos + 9 || text[pos] != 'T' || text[pos + 3] != ':' || text[pos + 6] != ':')
        return false;
    if (!fixed_digits(text, pos + 1, 2, hh) || !fixed_digits(text, pos + 4, 2, mm) ||
        !fixed_digits(text, pos + 7, 2, ss))
        return false;
    // Second 60 is refused, so the time always stays below one full day.
    if (hh > 23 || mm > 59 || ss > 59) {
        reason = "EPOCH '" + epoch + "' has no such time of day";
        return false;
    }
    pos += 9;
    // Seconds as a whole count of 10^-k seconds, k the decimals kept.
    std::int64_t units = (static_cast<std::int64_t>(hh) * 60 + mm) * 60 + ss;
    std::int64_t per_second = 1;
    if (pos < text.size()) {
        if (text[pos] != '.' || pos + 1 == text.size()) return false;
        int kept = 0;
        for (std::size_t i = pos + 1; i < text.size(); ++i) {
            if (!is_digit(text[i])) return false;
            // Digits past the twelfth are dropped without rounding, but are still checked to be
            // digits.
            if (kept < max_second_decimals) {
                units = units * 10 + (text[i] - '0');
                per_second *= 10;
                ++kept;
            }
        }
    }
    int decimals = extra_day_decimals;
    // Adds one decimal per power of ten in per_second: whole seconds give 5 decimals, milliseconds
    // 8.
    for (std::int64_t p = per_second; p > 1; p /= 10) ++decimals;
    // The fraction of the day by long division, rounded at the last decimal.
    const std::int64_t per_day = seconds_per_day * per_second;
    std::string digits;
    std::int64_t rest = units;
    for (int i = 0; i < decimals; ++i) {
        rest *= 10;
        // rest is below per_day before the multiplication, so the quotient is one digit. For
        // 06:00:00 the steps give 2, then 5, then zeros.
        digits += static_cast<char>('0' + rest / per_day);
        rest %= per_day;
    }
    // Rounds half up, carrying leftwards through nines. 00:00:43 divides to 00049 with a remainder
    // of 66400 out of 86400, so it becomes 00050 and, without trailing zeros, 0005.
    bool carry = 2 * rest >= per_day;
    for (std::size_t i = digits.size(); carry && i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            carry = false;
        }
    }
    if (carry) ++doy;  // cannot happen for times before 24h, kept for safety
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // year and day are written only here, so a refused epoch leaves them as they were. At least
    // one decimal remains: midnight on day 61 is "61.0".
    year = yyyy;
    day = std::to_string(doy) + "." + digits;
    reason.clear();
    return true;
}

// Makes a name of one to nine characters without blanks, as blanks separate the fields of the
// element line. The cut at nine can make different names equal: "COSMOS 2251" and "COSMOS 2252"
// both become "COSMOS-22".
std::string short_name(const std::string& source_name, std::int64_t catalogue) {
    std::string s = source_name;
    auto trim = [](std::string& t) {
        std::size_t b = 0, e = t.size();
        while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
        while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
        t = t.substr(b, e - b);
    };
    trim(s);
    // Drop trailing "(...)" and "[...]" parts, such as "(ZARYA)" or "[P]".
    for (;;) {
        if (s.empty()) break;
        char close = s.back();
        char open = close == ')' ? '(' : close == ']' ? '[' : 0;
        if (!open) break;
        // Cuts from the last matching opening bracket, one group per pass, so "A (B) [C]" shrinks
        // to "A (B)" and then "A". Without an opening bracket the text stays and the loop ends.
        std::size_t at = s.rfind(open);
        if (at == std::string::npos) break;
        s.erase(at);
        trim(s);
    }
    std::string word;
    bool in_blanks = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            in_blanks = true;
            continue;
        }
        // A run of blanks yields one dash, added only when another character follows.
        if (in_blanks) word += '-';
        in_blanks = false;
        unsigned char u = static_cast<unsigned char>(c);
        // Works byte by byte, so a UTF-8 character of two bytes becomes two underscores.
        word += (u < 0x21 || u > 0x7e) ? '_' : c;
    }
    if (word.size() > 9) {
        word.resize(9);
        if (word.back() == '-') word.pop_back();  // a blank cut off in the middle
    }
    if (!word.empty() && (word[0] == ';' || word[0] == '|')) word[0] = '_';
    // Reached when the source name is empty or consists only of bracketed parts.
    if (word.empty()) word = std::to_string(catalogue);
    return word;
}

// Joins the fields as text in a fixed order. An empty field still gets its blank, so two blanks
// then stand together.
std::string element_line(const SourceSet& set, const std::string& name, const std::string& beacon) {
    char year[16];
    std::snprintf(year, sizeof year, "%d", set.epoch_year - 1900);
    std::string line = name;
    for (const std::string* field :
         {&set.epoch_day, &set.inclination, &set.raan, &set.eccentricity, &set.arg_perigee,
          &set.mean_anomaly, &set.mean_motion, &set.decay, &set.epoch_orbit, &beacon}) {
        // The year is not a string of the set, so it is slipped in when the loop reaches the epoch
        // day, recognised by its address. 2024 is written as 124.
        if (field == &set.epoch_day) {
            line += ' ';
            line += year;
        }
        line += ' ';
        line += *field;
    }
    return line;
}

// Judges by the first text after a byte order mark and white space. The skipping is local:
// parse_any hands the parsers the whole buffer, mark included.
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
    // A comma alone is not enough, since a satellite's name line may contain one; a known column
    // name must appear as well.
    if (first.find(',') != std::string::npos)
        for (const char* key : {"NORAD_CAT_ID", "OBJECT_NAME", "EPOCH", "MEAN_MOTION"})
            if (first.find(key) != std::string::npos) return InputFormat::omm_csv;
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
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new one is not handled.
    return "?";
}

ParseResult parse_any(const char* data, std::size_t size, const std::string& file) {
    switch (detect_format(data, size)) {
        case InputFormat::omm_json:
            return parse_omm_json(data, size, file);
        case InputFormat::omm_csv:
            return parse_omm_csv(data, size, file);
        case InputFormat::omm_xml:
            return parse_omm_xml(data, size, file);
        case InputFormat::omm_kvn:
            return parse_omm_kvn(data, size, file);
        case InputFormat::tle:
            // TLE leaves the switch for the shared return below, which also takes empty and
            // unrecognised input, as detect_format reports both as TLE.
            break;
    }
    return parse_tle_text(data, size, file);
}

}  // namespace vistrak::tle
