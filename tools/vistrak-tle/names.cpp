// The one-word names that vistrak.dat gives its sets.
#include "names.h"

namespace vistrak::tle {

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
        if (in_blanks) word += '-';
        in_blanks = false;
        unsigned char u = static_cast<unsigned char>(c);
        word += (u < 0x21 || u > 0x7e) ? '_' : c;
    }
    if (word.size() > 9) {
        word.resize(9);
        if (word.back() == '-') word.pop_back();  // a blank cut off in the middle
    }
    if (!word.empty() && (word[0] == ';' || word[0] == '|')) word[0] = '_';
    if (word.empty()) word = std::to_string(catalogue);
    return word;
}

}  // namespace vistrak::tle
