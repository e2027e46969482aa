// The one-word names that vistrak.dat gives its sets.
#include "names.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrak::tle {

namespace {

constexpr std::size_t kept = 9;  // characters of a name in vistrak.dat

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_view(std::string_view t) {
    std::size_t b = 0, e = t.size();
    while (b < e && is_blank(t[b])) ++b;
    while (e > b && is_blank(t[e - 1])) --e;
    return t.substr(b, e - b);
}

// Stands for a character that has no Latin spelling here (a Chinese or
// Arabic letter, say): a name that keeps one is no name to write.
constexpr char untranslatable = '\x7f';

// Latin letters with marks, U+00C0 to U+017F, by their letter without the
// mark; '?' where it takes two letters or is no letter.
constexpr char latin_1_letters[] =
    "AAAAAA?CEEEEIIIIDNOOOOO?OUUUUY??aaaaaa?ceeeeiiiidnooooo?ouuuuy?y";
constexpr char latin_extended_a[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOo"
    "Oo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Cyrillic capitals U+0410 to U+042F in Latin letters, as hams and
// catalogues spell Russian names (the small letters follow them).
constexpr const char* cyrillic_capitals[32] = {
    "A", "B", "V", "G", "D", "E",  "ZH", "Z",  "I",  "Y",    "K", "L", "M", "N", "O",  "P",
    "R", "S", "T", "U", "F", "KH", "TS", "CH", "SH", "SHCH", "",  "Y", "",  "E", "YU", "YA"};

// The Latin spelling of one character, into `out`; false when it is a letter
// that has none here. Characters that are no letters and have no Latin form
// (marks, symbols) give nothing.
bool latin_spelling(std::uint32_t c, std::string& out) {
    auto small = [&](const char* capital) {
        for (const char* p = capital; *p; ++p) out += static_cast<char>(*p - 'A' + 'a');
    };
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c == 0xa0) {
        out += ' ';
    } else if (c < 0xc0) {
        // Signs and symbols of Latin-1: nothing.
    } else if (c < 0x180) {
        const char one = c < 0x100 ? latin_1_letters[c - 0xc0] : latin_extended_a[c - 0x100];
        if (one != '?') {
            out += one;
        } else if (c == 0xc6) {
            out += "AE";
        } else if (c == 0xe6) {
            out += "ae";
        } else if (c == 0xde) {
            out += "TH";
        } else if (c == 0xfe) {
            out += "th";
        } else if (c == 0xdf) {
            out += "ss";
        } else if (c == 0x132) {
            out += "IJ";
        } else if (c == 0x133) {
            out += "ij";
        } else if (c == 0x152) {
            out += "OE";
        } else if (c == 0x153) {
            out += "oe";
        }  // x and the division sign: nothing
    } else if (c >= 0x410 && c < 0x430) {
        out += cyrillic_capitals[c - 0x410];
    } else if (c >= 0x430 && c < 0x450) {
        small(cyrillic_capitals[c - 0x430]);
    } else if (c == 0x401 || c == 0x404) {
        out += c == 0x401 ? "E" : "YE";  // Ё, Є
    } else if (c == 0x451 || c == 0x454) {
        out += c == 0x451 ? "e" : "ye";
    } else if (c == 0x406 || c == 0x456) {
        out += c == 0x406 ? "I" : "i";  // І
    } else if (c == 0x407 || c == 0x457) {
        out += c == 0x407 ? "YI" : "yi";  // Ї
    } else if (c == 0x490 || c == 0x491) {
        out += c == 0x490 ? "G" : "g";  // Ґ
    } else if ((c >= 0x2000 && c <= 0x206f) || (c >= 0x300 && c < 0x370)) {
        if (c <= 0x200a) out += ' ';  // the wide blanks; marks and punctuation: nothing
    } else {
        return false;
    }
    return true;
}

// The name in ASCII: UTF-8 decoded (a byte that starts no UTF-8 character
// is taken as a Latin-1 one), each character spelt in Latin letters, a
// control character made '_', a character without a spelling made
// `untranslatable`.
std::string in_latin_letters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool two_letter_capital = false;
    std::size_t capital_at = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        std::uint32_t c = b;
        std::size_t length = 1;
        if (b >= 0xc2 && b <= 0xf4) {
            const std::size_t need = b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
            std::uint32_t value = b & (0x3f >> (need - 1));
            bool whole = i + need <= text.size();
            for (std::size_t k = 1; whole && k < need; ++k) {
                const unsigned char n = static_cast<unsigned char>(text[i + k]);
                whole = (n & 0xc0) == 0x80;
                value = (value << 6) | (n & 0x3f);
            }
            if (whole) {
                c = value;
                length = need;
            }
        }
        i += length;
        const std::size_t start = out.size();
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            out += c == '\t' ? ' ' : '_';
        else if (!latin_spelling(c, out))
            out += untranslatable;
        // A capital spelt in two or more letters before a small letter is
        // one capital and small ones: Ярило gives Yarilo, ЯРИЛО YARILO.
        if (out.size() > start && out[start] >= 'a' && out[start] <= 'z' && two_letter_capital) {
            for (std::size_t k = capital_at + 1; k < start; ++k)
                out[k] = static_cast<char>(out[k] - 'A' + 'a');
        }
        two_letter_capital = out.size() > start + 1 && out[start] >= 'A' && out[start] <= 'Z' &&
                             out[start + 1] >= 'A' && out[start + 1] <= 'Z' && c >= 0x80;
        capital_at = start;
    }
    return out;
}

// Words that say which piece of a launch an object is: kept when others
// are dropped to make a name fit, so that a rocket body stays one.
bool piece_word(std::string_view w) { return w == "R/B" || w == "DEB"; }

bool has_digit(std::string_view w) {
    for (char c : w)
        if (is_digit(c)) return true;
    return false;
}

bool has_letter_or_digit(std::string_view w) {
    for (char c : w)
        if (is_letter(c) || is_digit(c)) return true;
    return false;
}

// The words joined by '-', or without anything between them and their
// own dashes dropped (the piece words still after a '-').
std::string joined(const std::vector<std::string_view>& core,
                   const std::vector<std::string_view>& pieces, bool close_up) {
    std::string name;
    for (std::string_view w : core) {
        if (!name.empty() && !close_up) name += '-';
        for (char c : w)
            if (!close_up || c != '-') name += c;
    }
    for (std::string_view w : pieces) {
        name += '-';
        name += w;
    }
    return name;
}

// A name of more than 9 characters with nothing left to drop: cut, keeping
// the number at its end (STARLINK1234 gives STARL1234) and the piece words.
std::string cut_to_fit(const std::string& core, std::string pieces) {
    if (pieces.size() + 4 > kept) pieces.clear();
    const std::size_t room = kept - pieces.size();
    if (core.size() <= room) return core + pieces;
    std::size_t run = core.size();
    while (run > 0 && !is_digit(core[run - 1])) --run;  // after the last digit
    std::size_t end = run;
    while (run > 0 && is_digit(core[run - 1])) --run;  // the last number's first digit
    std::string tail;
    if (end > run) {
        if (core.size() - run <= 5)
            tail = core.substr(run);
        else if (end - run <= 5)
            tail = core.substr(run, end - run);
    }
    std::string name = core.substr(0, room - tail.size()) + tail;
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name + pieces;
}

// Picks the words of a name that fits: the whole name with '-' between its
// words; then without its dashes (METEOR-M 2-3 gives METEORM23); then with
// words dropped from the end, punctuation first, then words without a
// digit, never the first word nor the piece words (RS-44 & BREEZE-KM R/B
// gives RS-44-R/B); last, cut.
std::string fitted(std::string_view text) {
    std::vector<std::string_view> core, pieces;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && is_blank(text[i])) ++i;
        const std::size_t b = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > b) core.push_back(text.substr(b, i - b));
    }
    while (core.size() > 1 && piece_word(core.back())) {
        pieces.insert(pieces.begin(), core.back());
        core.pop_back();
    }
    std::string name = joined(core, pieces, false);
    if (name.size() <= kept) return name;
    name = joined(core, pieces, true);
    if (name.size() <= kept) return name;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = core.size(); k-- > 1;) {
            const bool drop = pass == 0 ? !has_letter_or_digit(core[k]) : !has_digit(core[k]);
            if (!drop) continue;
            core.erase(core.begin() + static_cast<std::ptrdiff_t>(k));
            name = joined(core, pieces, false);
            if (name.size() <= kept) return name;
        }
    }
    name = joined(core, pieces, true);
    if (name.size() <= kept) return name;
    return cut_to_fit(joined(core, {}, true), joined({}, pieces, false));
}

}  // namespace

bool amateur_designation(std::string_view text) {
    std::size_t i = 0, n = text.size();
    std::size_t from = i;
    while (i < n && is_letter(text[i])) ++i;
    if (i == from || i - from > 4) return false;
    if (i == n || (text[i] != '-' && text[i] != ' ')) return false;
    from = ++i;
    while (i < n && is_digit(text[i])) ++i;
    if (i == from || i - from > 3) return false;
    from = i;
    while (i < n && is_letter(text[i])) ++i;
    return i == n && i - from <= 2;
}

bool oscar_designation(std::string_view text) {
    if (!amateur_designation(text)) return false;
    std::size_t letters = 0;
    while (letters < text.size() && is_letter(text[letters])) ++letters;
    return letters >= 2 && (text[letters - 1] == 'O' || text[letters - 1] == 'o');
}

std::string short_name(std::string_view source_name, std::int64_t catalogue) {
    std::string name;
    short_name_into(name, source_name, catalogue);
    return name;
}

void short_name_into(std::string& name, std::string_view source_name, std::int64_t catalogue) {
    // Most names are printable ASCII and are read as they stand.
    bool ascii = true;
    for (char c : source_name) ascii = ascii && ((c >= ' ' && c < 0x7f) || c == '\t');
    std::string latin;
    if (!ascii) latin = in_latin_letters(source_name);
    std::string_view s = trim_view(ascii ? source_name : std::string_view(latin));
    // Drop trailing "(...)" and "[...]" parts, such as "(ZARYA)" or "[P]";
    // the last "(...)" part, when it is an amateur designation such as
    // "(SO-50)", is the name that hams know the satellite by.
    bool parenthesis_seen = false;
    for (;;) {
        if (s.empty()) break;
        char close = s.back();
        char open = close == ')' ? '(' : close == ']' ? '[' : 0;
        if (!open) break;
        std::size_t at = s.rfind(open);
        if (at == std::string_view::npos) break;
        if (open == '(' && !parenthesis_seen) {
            parenthesis_seen = true;
            std::string_view inside = trim_view(s.substr(at + 1, s.size() - at - 2));
            if (amateur_designation(inside)) {
                s = inside;
                break;
            }
        }
        s = trim_view(s.substr(0, at));
    }
    // The common case at once, without the fitting's lists: the words with
    // one '-' between them fill at most 9 characters (its first 10 tell).
    char word[kept + 1];
    std::size_t length = 0;
    bool in_blanks = false, plain = true;
    for (char c : s) {
        if (length > kept) break;
        if (is_blank(c)) {
            in_blanks = true;
            continue;
        }
        if (in_blanks) word[length++] = '-';
        in_blanks = false;
        if (length > kept) break;
        plain = plain && c > ' ' && c < 0x7f;
        word[length++] = c;
    }
    if (plain && length <= kept) {
        name.assign(word, length);
    } else if (s.find(untranslatable) != std::string_view::npos) {
        // A name in a script without a Latin spelling here: its number.
        // A catalogue number of seven digits and more (OMM's nine) leaves
        // no room for the word: the number alone.
        name = "SAT-" + std::to_string(catalogue);
        if (name.size() > kept) name.erase(3, 1);
        if (name.size() > kept) name = std::to_string(catalogue);
    } else {
        name = fitted(s);
    }
    if (!name.empty() && (name[0] == ';' || name[0] == '|')) name[0] = '_';
    if (name.empty()) name = std::to_string(catalogue);
}

std::string name_before_ampersand(std::string_view source_name) {
    const std::size_t at = source_name.find(" & ");
    if (at == std::string_view::npos) return {};
    const std::string_view part = trim_view(source_name.substr(0, at));
    std::string name;
    bool in_blanks = false;
    for (char c : part) {
        if (is_blank(c)) {
            in_blanks = true;
            continue;
        }
        if (c <= ' ' || c >= 0x7f) return {};
        if (in_blanks) name += '-';
        in_blanks = false;
        name += c;
    }
    if (name.empty() || name.size() > kept || name[0] == ';' || name[0] == '|') return {};
    return name;
}

bool first_words_of(std::string_view key, std::string_view source_name, bool any_case) {
    auto same = [any_case](char a, char b) {
        if (any_case) {
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        }
        return a == b;
    };
    key = trim_view(key);
    std::string_view name = trim_view(source_name);
    if (key.empty()) return false;
    std::size_t k = 0, n = 0;
    while (k < key.size()) {
        if (n >= name.size()) return false;
        if (is_blank(key[k])) {
            if (!is_blank(name[n])) return false;
            while (k < key.size() && is_blank(key[k])) ++k;
            while (n < name.size() && is_blank(name[n])) ++n;
            continue;
        }
        if (!same(key[k], name[n])) return false;
        ++k;
        ++n;
    }
    // The key ends where a word of the name ends, and more words follow.
    return n < name.size() && is_blank(name[n]);
}

}  // namespace vistrak::tle
