/*
 * Tells each trouble once and counts its repeats until it ends. trouble() opens an entry or counts
 * one more, while fine() and finish() close entries through end(), which tells the count. open_ is
 * kept with the most recently seen trouble last, and lines wait in lines_ until take_lines().
 */
#include "hamlib/trouble_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vistrak::hamlib {

std::string utc_time_of_day(double utc_s) {
    // floor() keeps times before 1970 inside a day: -1 becomes 86399, told as 23:59:59.
    const double day_s = std::isfinite(utc_s) ? utc_s - 86400.0 * std::floor(utc_s / 86400.0) : 0.0;
    long whole = static_cast<long>(std::floor(day_s));
    // A tiny negative time can round up to exactly 86400, which would print as hour 24.
    if (whole < 0 || whole >= 86400) whole = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld UTC", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

double TroubleLog::now_utc_s() const {
    if (clock_given_) return clock_utc_s_;
    return static_cast<double>(std::time(nullptr));
}

bool TroubleLog::trouble(const std::string& about, const std::string& what,
                         const std::string& text) {
    for (std::size_t i = 0; i < open_.size(); ++i) {
        // The text is not compared, so a repeat worded differently is still only counted.
        if (open_[i].about != about || open_[i].what != what) continue;
        ++open_[i].repeats;
        // The latest last, for repeats().
        std::rotate(open_.begin() + static_cast<long>(i), open_.begin() + static_cast<long>(i) + 1,
                    open_.end());
        return false;
    }
    // When full, the entry longest without a repeat gives way, its count told first.
    if (open_.size() >= most_kept) end(0);
    // Repeats start at 0 because the first occurrence is told by its text: three occurrences end
    // as "2 more".
    open_.push_back({about, what, now_utc_s(), 0});
    lines_.push_back(text);
    return true;
}

void TroubleLog::end(std::size_t index) {
    const Open& o = open_[index];
    if (o.repeats > 0)
        lines_.push_back(label_ + ": " + std::to_string(o.repeats) + " more " + o.what + " since " +
                         utc_time_of_day(o.since_utc_s));
    open_.erase(open_.begin() + static_cast<long>(index));
}

void TroubleLog::fine(const std::string& about) {
    // Runs backwards because end() erases, which shifts only the entries already visited.
    for (std::size_t i = open_.size(); i-- > 0;)
        if (open_[i].about == about) end(i);
}

void TroubleLog::finish() {
    while (!open_.empty()) end(0);
}

bool TroubleLog::open(const std::string& about) const {
    for (const Open& o : open_)
        if (o.about == about) return true;
    return false;
}

long TroubleLog::repeats(const std::string& about) const {
    // Searched from the back, so the latest seen trouble of this subject answers.
    for (std::size_t i = open_.size(); i-- > 0;)
        if (open_[i].about == about) return open_[i].repeats;
    return 0;
}

std::vector<std::string> TroubleLog::take_lines() {
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

std::string TroubleLog::status_text() const {
    std::string text;
    for (const Open& o : open_) {
        if (!text.empty()) text += "; ";
        text += o.what + " since " + utc_time_of_day(o.since_utc_s);
        if (o.repeats > 0) text += ", " + std::to_string(o.repeats) + " more";
    }
    return text;
}

}  // namespace vistrak::hamlib
