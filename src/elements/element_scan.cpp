// Reading vistrak.dat piece by piece, and scanning the fields of its data
// lines the way the scanf formats of the two layouts would, with the limits
// of the records kept: words cut to 9 characters, 16-bit integers checked.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "elements/element_file.h"

namespace vistrak {

bool read_piece(LineReader& reader, LinePiece& piece) {
    int count = 0;  // bytes of the piece, line end included
    int kept = 0;   // bytes of text; a NUL among them ends it as a C string
    piece.has_line_end = false;
    piece.line_number = reader.line_number;
    while (count < piece_chars) {
        int c = std::getc(reader.file);
        if (c == EOF) break;
        if (c == '\r') {  // CR LF is one line end; a lone CR stays a blank
            int next = std::getc(reader.file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, reader.file);
            }
        }
        ++count;
        if (c == '\n') {
            piece.has_line_end = true;
            break;
        }
        piece.text[kept++] = static_cast<char>(c);
    }
    piece.text[kept] = '\0';
    if (piece.has_line_end) ++reader.line_number;
    return count > 0;
}

namespace {

constexpr int longest_16bit = 32767;
constexpr int shortest_16bit = -32768;
constexpr long long integer_cap = 1000000;  // digits beyond this cannot matter

// White space as the scan formats skip it: blank, tab, CR, LF, VT, FF.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when text starts with word (lower case), in any mix of cases.
bool starts_with_word(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

// Walks one data line field by field. Each operation skips blanks, then
// converts one field and returns true, or returns false when the field does
// not convert (the scan then stops).
class FieldScanner {
  public:
    explicit FieldScanner(const char* text) : at_(text) {}

    // A real: [sign] digits [. digits] [e|E [sign] digits], at least one
    // digit before the exponent; or [sign] nan, inf, infinity.
    bool real(double& into, ScannedField& field) {
        skip_blanks();
        const char* start = at_;
        const char* p = at_;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (starts_with_word(p, "nan")) {
            into = negative ? -std::nan("") : std::nan("");
            return finish(start, p + 3, FieldFault::not_finite, field);
        }
        if (starts_with_word(p, "inf")) {
            p += starts_with_word(p, "infinity") ? 8 : 3;
            into = negative ? -HUGE_VAL : HUGE_VAL;
            return finish(start, p, FieldFault::not_finite, field);
        }
        int digits = 0;
        for (; is_digit(*p); ++p) ++digits;
        if (*p == '.') {
            for (++p; is_digit(*p); ++p) ++digits;
        }
        if (digits == 0) return false;
        if (*p == 'e' || *p == 'E') {
            const char* q = p + 1;
            if (*q == '+' || *q == '-') ++q;
            if (is_digit(*q)) {
                for (p = q; is_digit(*p); ++p) {
                }
            }
        }
        // The number is at most one piece long; strtod sees exactly it.
        char number[line_buffer_chars];
        std::size_t length = static_cast<std::size_t>(p - start);
        std::memcpy(number, start, length);
        number[length] = '\0';
        errno = 0;
        double value = std::strtod(number, nullptr);
        bool overflow = errno == ERANGE && std::fabs(value) == HUGE_VAL;
        into = value;
        return finish(start, p, overflow ? FieldFault::too_large : FieldFault::none, field);
    }

    // A signed 16-bit integer: [sign] digits. Outside -32768..32767 the
    // field is marked and into keeps its value.
    bool integer(std::int16_t& into, ScannedField& field) {
        skip_blanks();
        const char* start = at_;
        const char* p = at_;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (!is_digit(*p)) return false;
        long long magnitude = 0;
        for (; is_digit(*p); ++p) {
            if (magnitude < integer_cap) magnitude = magnitude * 10 + (*p - '0');
        }
        long long value = negative ? -magnitude : magnitude;
        if (value < shortest_16bit || value > longest_16bit) {
            return finish(start, p, FieldFault::too_large, field);
        }
        into = static_cast<std::int16_t>(value);
        return finish(start, p, FieldFault::none, field);
    }

    // A word: everything up to the next blank. Its first 9 bytes are kept,
    // fewer when the cut would fall inside a UTF-8 character (which is then
    // left out whole); the rest of the word is passed over.
    bool word(char (&into)[name_chars + 1], ScannedField& field) {
        skip_blanks();
        if (*at_ == '\0') return false;
        const char* start = at_;
        const char* p = at_;
        int kept = 0;
        for (; *p != '\0' && !is_blank(*p); ++p) {
            if (kept < name_chars) into[kept++] = *p;
        }
        if (p - start > kept) {
            // The first byte left out continues a character: drop its start too.
            auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; };
            int cut = kept;
            while (cut > 0 && continues(start[cut])) --cut;
            if (cut > 0 && cut < kept && static_cast<unsigned char>(start[cut]) >= 0xc0) kept = cut;
        }
        into[kept] = '\0';
        return finish(start, p, FieldFault::none, field);
    }

    // The word (lower case, typed in any case) as a field of its own:
    // followed by a blank or the end of the line.
    bool keyword(const char* word, ScannedField& field) {
        skip_blanks();
        const std::size_t length = std::strlen(word);
        if (!starts_with_word(at_, word) || !(at_[length] == '\0' || is_blank(at_[length])))
            return false;
        return finish(at_, at_ + length, FieldFault::none, field);
    }

    // Right after an integer: a fraction glued to it ("5.5", "5.0") marks the
    // field, whose text then runs to the end of the word. A point with no
    // digit after it ("5.") is text after the field, ignored as before.
    void mark_fraction(ScannedField& field) {
        if (at_[0] != '.' || !is_digit(at_[1])) return;
        const char* end = at_;
        while (*end != '\0' && !is_blank(*end)) ++end;
        finish(field.text, end, FieldFault::fraction, field);
    }

  private:
    void skip_blanks() {
        while (is_blank(*at_)) ++at_;
    }

    bool finish(const char* start, const char* end, FieldFault fault, ScannedField& field) {
        field.text = start;
        field.length = static_cast<int>(end - start);
        field.fault = fault;
        at_ = end;
        return true;
    }

    const char* at_;
};

}  // namespace

LineScan scan_station_line(const char* text, Station& into) {
    LineScan scan;
    FieldScanner fields(text);
    ScannedField* f = scan.fields;
    if (!fields.real(into.latitude, f[0])) return scan;
    scan.converted = 1;
    if (!fields.real(into.longitude, f[1])) return scan;
    scan.converted = 2;
    if (!fields.real(into.height_m, f[2])) return scan;
    scan.converted = 3;
    if (!fields.word(into.id, f[3])) return scan;
    scan.converted = 4;
    into.utc_from_zone = false;
    if (fields.keyword("auto", f[4])) {
        into.utc_offset = 0;
        into.utc_from_zone = true;
    } else if (fields.integer(into.utc_offset, f[4])) {
        fields.mark_fraction(f[4]);
    } else {
        return scan;
    }
    scan.converted = 5;
    return scan;
}

LineScan scan_element_line(const char* text, ElementSet& into) {
    LineScan scan;
    FieldScanner fields(text);
    into.has_drag_term = false;
    for (const ElementField& field : element_line_fields) {
        ScannedField& scanned = scan.fields[scan.converted];
        const bool converted =
            field.kind == FieldKind::word      ? fields.word(into.*field.word, scanned)
            : field.kind == FieldKind::integer ? fields.integer(into.*field.integer, scanned)
                                               : fields.real(into.*field.real, scanned);
        if (!converted) return scan;
        ++scan.converted;
    }
    double drag = 0.0;
    if (fields.real(drag, scan.drag_term)) {
        scan.has_drag_term = true;
        into.has_drag_term = true;
        into.drag_term = drag;
    }
    return scan;
}

}  // namespace vistrak
