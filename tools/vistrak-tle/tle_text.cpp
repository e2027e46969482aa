// Two-line and three-line element sets.
//
// Columns of the two lines (1-based, as the format is published):
//   line 1:  1 line number, 3-7 catalogue, 8 classification, 10-17 international
//            designator, 19-20 epoch year, 21-32 epoch day, 34-43 first derivative
//            of mean motion / 2, 45-52 second derivative, 54-61 BSTAR,
//            63 ephemeris type, 65-68 element number, 69 checksum
//   line 2:  1 line number, 3-7 catalogue, 9-16 inclination, 18-25 RAAN,
//            27-33 eccentricity (leading point implied), 35-42 argument of perigee,
//            44-51 mean anomaly, 53-63 mean motion, 64-68 revolution number,
//            69 checksum
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "records/limits.h"
#include "tle_core.h"

namespace vistrak::tle {

namespace {

constexpr std::size_t tle_columns = 69;
constexpr int line1_blanks[] = {2, 9, 18, 33, 44, 53, 62, 64};
constexpr int line2_blanks[] = {2, 8, 17, 26, 34, 43, 52};
template <std::size_t n>
constexpr std::uint64_t mask_of(const int (&columns)[n]) {
    std::uint64_t mask = 0;
    for (int c : columns) mask |= std::uint64_t{1} << (c - 1);
    return mask;
}
constexpr std::uint64_t line1_blank_mask = mask_of(line1_blanks);
constexpr std::uint64_t line2_blank_mask = mask_of(line2_blanks);

struct Line {
    int number = 0;         // line number in the file
    std::string_view text;  // in the input's bytes, without line end and trailing blanks
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Columns first..last (1-based, inclusive) of a line of at least `last` columns.
std::string_view columns(std::string_view line, int first, int last) {
    return line.substr(first - 1, last - first + 1);
}

// The same as text, for messages.
std::string columns_text(std::string_view line, int first, int last) {
    return std::string(columns(line, first, last));
}

std::string_view trim_left(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

// Digits with at most one point and at least one digit, nothing else;
// `whole` is the number before the point (the columns hold 12 digits at most).
bool plain_decimal(std::string_view s, std::uint64_t& whole) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    whole = 0;
    while (i < n && is_digit(s[i])) whole = whole * 10 + static_cast<std::uint64_t>(s[i++] - '0');
    std::size_t digits = i;
    if (i < n && s[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < n && is_digit(s[i])) ++i;
        digits += i - fraction;
    }
    return i == n && digits > 0;
}

// The decimal as the element line writes it, with its sign when
// `negative`, and "0.5" for ".5": the line never starts a number with its
// point. The text itself when it needs neither, else made in `room`
// (which holds 14 characters with the sign and the zero).
std::string_view with_leading_zero(std::string_view s, bool negative, char (&room)[16]) {
    const bool zero = !s.empty() && s[0] == '.';
    if (!negative && !zero) return s;
    std::size_t length = 0;
    if (negative) room[length++] = '-';
    if (zero) room[length++] = '0';
    const std::size_t kept = std::min(s.size(), sizeof room - length);  // columns hold at most 11
    if (kept > 0) std::memcpy(room + length, s.data(), kept);
    return std::string_view(room, length + kept);
}

std::string_view drop_leading_zeros(std::string_view s) {
    std::size_t b = 0;
    while (b + 1 < s.size() && s[b] == '0' && is_digit(s[b + 1])) ++b;
    return s.substr(b);
}

constexpr std::uint64_t column(int c) { return std::uint64_t{1} << (c - 1); }
constexpr std::uint64_t column_run(int first, int last) {
    return first > last ? 0 : ((std::uint64_t{1} << (last - first + 1)) - 1) << (first - 1);
}

// A line laid out as distributors publish it: every number's point in its
// column, digits around it, blanks only before a number's first digit.
// Such a line's fields are read by their columns, without a loop over each
// field's characters; any other line is read field by field.
//
// Why the reading by columns stays beside the field-by-field reading: it
// is what keeps the converter at ten times the Python yardstick on a 3LE
// catalogue (scripts/bench). On 25,000 generated sets
// (bench/converter/catalogue.py 25000), `valgrind --tool=callgrind
// vistrak-tle --now 2026-12-22 c.3le` counts 95.7 million instructions
// with it and 110.8 million with every line read field by field (the
// TleReader's by_columns set false), the same 25,000 lines out; the 11 ms
// run of the README's table would take about 13 ms, under the goal. The
// field-by-field reading is the reference: TleTextByColumns in the tests
// and fuzz_tle_text compare the two on every input.
struct Layout {
    std::uint64_t digits, points, digits_or_blanks;
    std::uint64_t blank_before;  // columns whose blank must come before the next column's
};
// Line 1: epoch year 19-20, day 21-32 with its point in 24, the derivative
// in 35-43 with its point in 35, the drag term's digits in 55-59.
constexpr Layout line1_layout = {
    column_run(19, 23) | column_run(25, 32) | column_run(36, 43),
    column(24) | column(35),
    column_run(55, 59),
    0,
};
// Line 2: inclination 9-16, RAAN 18-25, argument of perigee 35-42 and mean
// anomaly 44-51 as "ddd.dddd", eccentricity 27-33, mean motion 53-63 as
// "dd.dddddddd".
constexpr Layout line2_layout = {
    column(11) | column_run(13, 16) | column(20) | column_run(22, 25) | column_run(27, 33) |
        column(37) | column_run(39, 42) | column(46) | column_run(48, 51) | column(54) |
        column_run(56, 63),
    column(12) | column(21) | column(38) | column(47) | column(55),
    column_run(9, 10) | column_run(18, 19) | column_run(35, 36) | column_run(44, 45) | column(53),
    column(9) | column(18) | column(35) | column(44),
};

// The columns first..last that all hold one of the kinds.
bool all_of(std::uint64_t kinds, int first, int last) {
    return (kinds & column_run(first, last)) == column_run(first, last);
}

bool fits(const LineColumns& m, const Layout& layout) {
    return (m.digit & layout.digits) == layout.digits &&
           (m.point & layout.points) == layout.points &&
           ((m.digit | m.blank) & layout.digits_or_blanks) == layout.digits_or_blanks &&
           (m.digit & (m.blank >> 1) & layout.blank_before) == 0;
}

// Columns first..last of a line that fits its layout, with the point in
// column `point`: the number without its leading blanks, as trim_left and
// plain_decimal give it, and its whole part.
[[gnu::always_inline]] inline std::string_view laid_out_field(std::string_view line,
                                                              const LineColumns& m, int first,
                                                              int last, int point,
                                                              std::uint64_t& whole) {
    // The layout has blanks only before the first digit (a count of
    // trailing ones needs no instruction beyond the baseline's).
    const int leading = std::countr_one((m.blank & column_run(first, point - 2)) >> (first - 1));
    const char* const start = line.data() + (first - 1 + leading);
    whole = 0;
    for (const char* c = start; c < line.data() + (point - 1); ++c)
        whole = whole * 10 + static_cast<std::uint64_t>(*c - '0');
    return std::string_view(start, static_cast<std::size_t>(last - first + 1 - leading));
}

bool starts_line(std::string_view text, char number) {
    return !text.empty() && text[0] == number && (text.size() == 1 || text[1] == ' ');
}

}  // namespace

// Reads the text piece by piece, as it comes from a file, and keeps only
// what a set still needs: the name line and the line 1 waiting for the line
// after them.
class TleReader {
  public:
    // by_columns: lines laid out as published are read by their columns.
    TleReader(const std::string& file, SetSink* sink, bool by_columns = true)
        : file_(file), by_columns_(by_columns) {
        result_.sink = sink;
        set_.file = file_;
    }

    // The next piece of the text; a line may run on from one piece into the next.
    void feed(const char* data, std::size_t size);
    // The end of the text: what was left waiting is reported.
    ParseResult finish();

  private:
    // A line that waits for the lines after it: a view of the piece it
    // came in, copied out only when that piece is about to go.
    struct Kept {
        int number = 0;
        std::string_view text;
        std::string storage;
        Line line() const { return {number, text}; }
        void keep(const Line& l) {
            number = l.number;
            text = l.text;
        }
        void pin() {
            if (text.data() == storage.data()) return;
            storage.assign(text);
            text = storage;
        }
    };
    // Before the text that the kept lines are views of changes.
    void pin_kept() {
        if (held_ != 0) held_line_.pin();
        if (has_name_) name_.pin();
    }

    void start();
    void feed_lines(const char* data, std::size_t size);
    void take_line(std::string_view text);
    void nonblank_line(const Line& line);
    void error(const Line& line, int column, const std::string& text) {
        result_.messages.push_back(
            {Severity::error, file_, line.number, column, text, std::string(line.text)});
    }
    // Checks one line's length, line number, checksum, blank columns and
    // catalogue number, which it gives, with the line's columns.
    bool check_line(const Line& line, char number, std::int64_t& catalogue, LineColumns& masks);
    void convert(const Kept* name, const Line& one, const Line& two);
    void forget_name() { has_name_ = false; }
    void report_orphan_name() {
        if (has_name_) error(name_.line(), 1, "name line without an element set after it");
        has_name_ = false;
    }

    std::string file_;
    bool by_columns_;
    ParseResult result_;
    SetView set_;           // the set being read
    bool started_ = false;  // past the first three bytes
    int number_ = 0;        // of the last line begun
    std::string partial_;   // a line begun in an earlier piece
    bool has_name_ = false;
    Kept name_;      // the name line before the next set, when has_name_
    char held_ = 0;  // '1' or '2': held_line_ waits for the line after it
    Kept held_line_;
};

void TleReader::feed(const char* data, std::size_t size) {
    if (!started_) {
        // The first three bytes, whichever pieces they come in, tell
        // whether a byte order mark stands before the text.
        const std::size_t take = std::min(size, 3 - partial_.size());
        partial_.append(data, take);
        data += take;
        size -= take;
        if (partial_.size() < 3) return;
        start();
    }
    feed_lines(data, size);
}

void TleReader::start() {
    started_ = true;
    std::string first;
    first.swap(partial_);
    if (first == "\xEF\xBB\xBF") return;
    feed_lines(first.data(), first.size());
}

void TleReader::feed_lines(const char* data, std::size_t size) {
    const char* at = data;
    const char* const end = data + size;
    while (at < end) {
        const char* stop =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (stop == nullptr) {
            partial_.append(at, static_cast<std::size_t>(end - at));
            break;
        }
        if (partial_.empty()) {
            take_line(std::string_view(at, static_cast<std::size_t>(stop - at)));
        } else {
            partial_.append(at, static_cast<std::size_t>(stop - at));
            take_line(partial_);
            pin_kept();
            partial_.clear();
        }
        at = stop + 1;
    }
    pin_kept();  // the piece is the caller's, and goes
}

void TleReader::take_line(std::string_view text) {
    ++number_;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // "#" begins a comment line (the published SGP4 verification file
    // has them): passed over like a blank line.
    if (text.empty() || text[0] == '#') return;
    nonblank_line({number_, text});
}

// A line 1 is held until the next non-blank line shows whether its line 2
// follows; a line 2 until it shows whether the two lines are swapped.
void TleReader::nonblank_line(const Line& line) {
    if (held_ == '1') {
        held_ = 0;
        if (starts_line(line.text, '2')) {
            convert(has_name_ ? &name_ : nullptr, held_line_.line(), line);
            forget_name();
            return;
        }
        error(held_line_.line(), 1, "line 1 without a line 2 after it");
        forget_name();
    } else if (held_ == '2') {
        held_ = 0;
        forget_name();
        if (starts_line(line.text, '1')) {
            error(held_line_.line(), 1,
                  "line 2 comes before its line 1 (the two lines are swapped)");
            return;  // the line 1 goes with it
        }
        error(held_line_.line(), 1, "line 2 without a line 1 before it");
    }
    if (starts_line(line.text, '1') || starts_line(line.text, '2')) {
        held_ = line.text[0];
        held_line_.keep(line);
        return;
    }
    report_orphan_name();
    has_name_ = true;
    name_.keep(line);
}

ParseResult TleReader::finish() {
    if (!started_) start();  // fewer than three bytes in all
    if (!partial_.empty()) {
        std::string last;
        last.swap(partial_);
        take_line(last);
        pin_kept();
    }
    if (held_ == '1') error(held_line_.line(), 1, "line 1 without a line 2 after it");
    if (held_ == '2') error(held_line_.line(), 1, "line 2 without a line 1 before it");
    if (held_ != 0) forget_name();
    held_ = 0;
    report_orphan_name();
    return std::move(result_);
}

bool TleReader::check_line(const Line& line, char number, std::int64_t& catalogue,
                           LineColumns& masks) {
    const std::string_view t = line.text;
    const char* which = number == '1' ? "line 1" : "line 2";
    char buf[160];
    if (t.size() < tle_columns) {
        std::snprintf(buf, sizeof buf,
                      "%s is %zu columns long, it needs 69 (the last one is the checksum)", which,
                      t.size());
        error(line, static_cast<int>(t.size()) + 1, buf);
        return false;
    }
    if (t.size() > tle_columns && t[tle_columns] != ' ') {
        std::snprintf(buf, sizeof buf, "%s runs on past column 69 without a blank", which);
        error(line, 70, buf);
        return false;
    }
    if (!is_digit(t[68])) {
        std::snprintf(buf, sizeof buf, "%s: checksum column 69 holds '%c', not a digit", which,
                      t[68]);
        error(line, 69, buf);
        return false;
    }
    masks = line_columns(t);
    int expected = masks.sum % 10;
    if (expected != t[68] - '0') {
        std::snprintf(buf, sizeof buf,
                      "%s: checksum is %d, but column 69 holds %c "
                      "(columns 1-68 sum to %d)",
                      which, expected, t[68], masks.sum);
        error(line, 69, buf);
        return false;
    }
    const std::uint64_t required = number == '1' ? line1_blank_mask : line2_blank_mask;
    if ((masks.blank & required) != required) {
        // A column that should be blank is not: the first of them is named.
        const int* blanks = number == '1' ? line1_blanks : line2_blanks;
        std::size_t count = number == '1' ? std::size(line1_blanks) : std::size(line2_blanks);
        for (std::size_t i = 0; i < count; ++i) {
            if (t[blanks[i] - 1] != ' ') {
                std::snprintf(buf, sizeof buf, "%s: column %d should be blank, found '%c'", which,
                              blanks[i], t[blanks[i] - 1]);
                error(line, blanks[i], buf);
                return false;
            }
        }
    }
    if (all_of(masks.digit, 3, 7)) {  // five digits, as nearly every set has: read at once
        catalogue = 0;
        for (int c = 2; c < 7; ++c)
            catalogue = catalogue * 10 + (t[static_cast<std::size_t>(c)] - '0');
    } else {
        catalogue = decode_catalogue(columns(t, 3, 7));
    }
    if (catalogue < 0) {
        std::snprintf(buf, sizeof buf,
                      "%s: catalogue number '%s' in columns 3-7 is neither five digits "
                      "nor Alpha-5",
                      which, columns_text(t, 3, 7).c_str());
        error(line, 3, buf);
        return false;
    }
    return true;
}

void TleReader::convert(const Kept* name, const Line& one, const Line& two) {
    std::int64_t cat1 = 0, cat2 = 0;
    LineColumns m1, m2;
    if (!check_line(one, '1', cat1, m1) || !check_line(two, '2', cat2, m2)) return;
    const std::string_view a = one.text;
    const std::string_view b = two.text;
    char buf[200];
    if (cat1 != cat2) {
        std::snprintf(buf, sizeof buf,
                      "catalogue number %s on line 2 differs from %s on line 1 (line %d)",
                      columns_text(b, 3, 7).c_str(), columns_text(a, 3, 7).c_str(), one.number);
        error(two, 3, buf);
        return;
    }
    // The set's texts are the lines' own columns where they stand as the
    // element line wants them, else made in the buffers here; the sink
    // copies what it keeps. (One view, every field set anew: a fresh one
    // would be zeroed for every set.)
    SetView& set = set_;
    set.line = name ? name->number : one.number;
    set.catalogue = cat1;
    set.settled = 0;
    set.source_name = {};
    if (name) {
        std::string_view source_name = name->text;
        if (source_name.substr(0, 2) == "0 ") source_name.remove_prefix(2);
        set.source_name = trim_left(source_name);
    }
    auto bad = [&](const Line& line, int first, int last, const char* field) {
        std::snprintf(buf, sizeof buf, "%s '%s' in columns %d-%d does not parse", field,
                      columns_text(line.text, first, last).c_str(), first, last);
        error(line, first, buf);
    };
    // Epoch: two-digit year and day of the year with fraction.
    int yy = 0;
    const std::string_view year = columns(a, 19, 20);
    if (!is_digit(year[0]) || !is_digit(year[1])) return bad(one, 19, 20, "epoch year");
    yy = (year[0] - '0') * 10 + (year[1] - '0');
    set.epoch_year = full_year_from_tle(yy);
    // Lines laid out as published are read by their columns.
    const bool laid_out1 = by_columns_ && fits(m1, line1_layout);
    const bool laid_out2 = by_columns_ && fits(m2, line2_layout);
    std::uint64_t whole = 0;
    std::string_view day;
    if (laid_out1) {
        day = laid_out_field(a, m1, 21, 32, 24, whole);
    } else {
        day = trim_left(columns(a, 21, 32));
        if (!plain_decimal(day, whole) || day[0] == '.') return bad(one, 21, 32, "epoch day");
    }
    // A day of its year: from 1 to below the number of days plus one. Most
    // days' whole parts settle it (value from whole to below whole + 1).
    const double days_after = leap_year(set.epoch_year, LeapRule::gregorian) ? 367.0 : 366.0;
    const double whole_day = static_cast<double>(whole);
    if (!(whole_day >= 1.0 && whole_day + 1.0 <= days_after) &&
        (decimal_value(day) < 1.0 || decimal_value(day) >= days_after)) {
        std::snprintf(buf, sizeof buf, "epoch day %s is not a day of %d", std::string(day).c_str(),
                      set.epoch_year);
        error(one, 21, buf);
        return;
    }
    set.epoch_day = drop_leading_zeros(day);
    // A day of its year lies inside the bound.
    static_assert(limits::epoch_day.low <= 1.0 && limits::epoch_day.high >= 367.0);
    set.settled |= settled_epoch_day;
    // First derivative of the mean motion over two: sign column 34, then ".dddddddd".
    std::string_view dot;
    char sign = a[33];
    if (laid_out1)
        dot = laid_out_field(a, m1, 35, 43, 35, whole);
    else
        dot = trim_left(columns(a, 35, 43));
    if ((sign != ' ' && sign != '-' && sign != '+') || (!laid_out1 && !plain_decimal(dot, whole)))
        return bad(one, 34, 43, "mean motion derivative");
    if (whole_part_within(whole, sign == '-', limits::decay_rev_per_day2))
        set.settled |= settled_decay;
    char decay[16];
    set.decay = with_leading_zero(dot, sign == '-', decay);
    char bstar_text[16];
    // Drag term B*: sign column 54, five digits after an implied point in
    // 55-59, the power of ten in 60-61 (" 28098-4" is 0.28098e-4).
    {
        const std::string_view mantissa = columns(a, 55, 59);
        const char bsign = a[53], esign = a[59], edigit = a[60];
        bool digits = true;  // as the layout has them
        if (!laid_out1)
            for (char c : mantissa) digits = digits && (is_digit(c) || c == ' ');
        if ((bsign != ' ' && bsign != '-' && bsign != '+') || !digits ||
            (esign != '-' && esign != '+' && esign != ' ') || !(is_digit(edigit) || edigit == ' '))
            return bad(one, 54, 61, "BSTAR");
        // "-0.ddddde-d" at most.
        char* const text = bstar_text;
        std::size_t length = 0;
        if (mantissa.find_first_not_of("0 ") == std::string_view::npos) {
            text[length++] = '0';
        } else {
            if (bsign == '-') text[length++] = '-';
            text[length++] = '0';
            text[length++] = '.';
            for (char c : mantissa) text[length++] = c == ' ' ? '0' : c;
            if (edigit != ' ' && edigit != '0') {
                text[length++] = 'e';
                if (esign == '-') text[length++] = '-';
                text[length++] = edigit;
            }
        }
        set.bstar = std::string_view(text, length);
    }
    // Line 2: angles, eccentricity, mean motion, revolution number.
    struct Field {
        int first, last, point;  // point: its column in the published layout
        const char* what;
        std::string_view SetView::*into;
        const limits::Range* range;
        std::uint16_t settled;
    };
    static constexpr Field fields[] = {
        {9, 16, 12, "inclination", &SetView::inclination, &limits::inclination_deg,
         settled_inclination},
        {18, 25, 21, "RAAN", &SetView::raan, &limits::angle_deg, settled_raan},
        {35, 42, 38, "argument of perigee", &SetView::arg_perigee, &limits::angle_deg,
         settled_arg_perigee},
        {44, 51, 47, "mean anomaly", &SetView::mean_anomaly, &limits::angle_deg,
         settled_mean_anomaly},
        {53, 63, 55, "mean motion", &SetView::mean_motion, &limits::mean_motion_rev_per_day,
         settled_mean_motion}};
    char made[std::size(fields)][16];
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const Field& f = fields[i];
        std::string_view text;
        if (laid_out2) {
            text = laid_out_field(b, m2, f.first, f.last, f.point, whole);
        } else {
            text = trim_left(columns(b, f.first, f.last));
            if (!plain_decimal(text, whole)) return bad(two, f.first, f.last, f.what);
        }
        if (whole_part_within(whole, false, *f.range)) set.settled |= f.settled;
        // A laid out number has a digit before its point: the text as it is.
        set.*f.into = laid_out2 ? text : with_leading_zero(text, false, made[i]);
    }
    // Plain digits of eleven columns at most: above 0 unless all are zeros.
    if (set.mean_motion.find_first_of("123456789") == std::string_view::npos) {
        std::snprintf(buf, sizeof buf, "mean motion %s is not above 0",
                      std::string(set.mean_motion).c_str());
        error(two, 53, buf);
        return;
    }
    const std::string_view ecc = columns(b, 27, 33);
    if (!laid_out2)
        for (char c : ecc)
            if (!is_digit(c)) return bad(two, 27, 33, "eccentricity");
    char eccentricity[16];
    eccentricity[0] = '0';
    eccentricity[1] = '.';
    std::memcpy(eccentricity + 2, ecc.data(), ecc.size());
    set.eccentricity = std::string_view(eccentricity, ecc.size() + 2);
    if (whole_part_within(0, false, limits::eccentricity)) set.settled |= settled_eccentricity;
    const std::string_view rev = trim_left(columns(b, 64, 68));
    std::uint64_t orbit = 0;
    for (char c : rev) {
        if (!is_digit(c)) return bad(two, 64, 68, "revolution number");
        orbit = orbit * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (whole_part_within(orbit, false, limits::epoch_orbit)) set.settled |= settled_epoch_orbit;
    set.epoch_orbit = rev.empty() ? std::string_view("0") : drop_leading_zeros(rev);
    result_.add(set);
}

ParseResult parse_tle_text(const char* data, std::size_t size, const std::string& file,
                           SetSink* sink) {
    TleReader reader(file, sink);
    reader.feed(data, size);
    return reader.finish();
}

ParseResult parse_tle_text_field_by_field(const char* data, std::size_t size,
                                          const std::string& file) {
    TleReader reader(file, nullptr, false);
    reader.feed(data, size);
    return reader.finish();
}

TleTextStream::TleTextStream(const std::string& file, SetSink* sink)
    : reader_(std::make_unique<TleReader>(file, sink)) {}
TleTextStream::~TleTextStream() = default;
void TleTextStream::feed(const char* data, std::size_t size) { reader_->feed(data, size); }
ParseResult TleTextStream::finish() { return reader_->finish(); }

}  // namespace vistrak::tle
