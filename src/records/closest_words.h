// The words nearest to a word that matched nothing: a mistyped option
// (--satelite) or satellite name (AO-19), for a message that offers them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vistrak {

// The edit distance of two words, letters compared without case: the least
// number of letters put in, taken out, changed or swapped with the next.
inline std::size_t edit_distance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::size_t n = a.size(), m = b.size();
    // Three rows of the table: two back for a swap, one back, this one.
    std::vector<std::size_t> before(m + 1), last(m + 1), row(m + 1);
    for (std::size_t j = 0; j <= m; ++j) last[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(last);
        last.swap(row);
    }
    return last[m];
}

// Of the candidates, those nearest to the word, at most `most` in the order
// given, each one taken once: the ones at the least edit distance, when it
// is at most a third of the word's length (at least 1, at most 3; none for
// a word of fewer than 4 characters); a
// candidate that starts with the word, or that the word starts with, ignoring
// case, counts as near too. Empty when none is near.
inline std::vector<std::string> closest_words(std::string_view word,
                                              const std::vector<std::string>& candidates,
                                              std::size_t most = 3) {
    // Words of fewer than 4 characters are too short to guess from.
    const std::size_t reach = word.size() < 4 ? 0 : std::clamp<std::size_t>(word.size() / 3, 1, 3);
    auto starts_alike = [&](const std::string& c) {
        const std::size_t k = std::min(word.size(), c.size());
        return k >= 3 && edit_distance(word.substr(0, k), std::string_view(c).substr(0, k)) == 0;
    };
    std::size_t best = reach + 1;
    for (const std::string& c : candidates) {
        std::size_t d = edit_distance(word, c);
        if (d > reach && starts_alike(c)) d = reach;
        best = std::min(best, d);
    }
    std::vector<std::string> found;
    if (best > reach) return found;
    for (const std::string& c : candidates) {
        std::size_t d = edit_distance(word, c);
        if (d > reach && starts_alike(c)) d = reach;
        if (d == best && std::find(found.begin(), found.end(), c) == found.end()) {
            found.push_back(c);
            if (found.size() == most) break;
        }
    }
    return found;
}

// "a, b or c" of the words.
inline std::string one_of(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

}  // namespace vistrak
