// The one-word names that vistrak.dat gives its sets.
#include "names.h"

namespace vistrak::tle {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_view(std::string_view t) {
    std::size_t b = 0, e = t.size();
    while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
    while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
    return t.substr(b, e - b);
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

std::string short_name(std::string_view source_name, std::int64_t catalogue) {
    std::string name;
    short_name_into(name, source_name, catalogue);
    return name;
}

void short_name_into(std::string& name, std::string_view source_name, std::int64_t catalogue) {
    std::string_view s = trim_view(source_name);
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
    // The word, runs of blanks made one '-', as far as the cut to 9
    // characters needs it: its first 10 tell whether it is cut.
    constexpr std::size_t kept = 9;
    char word[kept + 1];
    std::size_t length = 0;
    bool in_blanks = false;
    for (char c : s) {
        if (length > kept) break;
        if (c == ' ' || c == '\t') {
            in_blanks = true;
            continue;
        }
        if (in_blanks) {
            word[length++] = '-';
            if (length > kept) break;
        }
        in_blanks = false;
        unsigned char u = static_cast<unsigned char>(c);
        word[length++] = (u < 0x21 || u > 0x7e) ? '_' : c;
    }
    if (length > kept) {
        length = kept;
        if (word[length - 1] == '-') --length;  // a blank cut off in the middle
    }
    if (length > 0 && (word[0] == ';' || word[0] == '|')) word[0] = '_';
    if (length == 0)
        name = std::to_string(catalogue);
    else
        name.assign(word, length);
}

}  // namespace vistrak::tle
