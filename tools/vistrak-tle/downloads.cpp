// The converter's manners towards the servers it downloads from.
#include "downloads.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "epoch.h"
#include "fields.h"
#include "output.h"

namespace vistrak::tle {

namespace {

// The most read of a record file: far more than any list of addresses.
constexpr std::size_t max_memory_bytes = std::size_t{1} << 20;

// stat follows a symbolic link, so a link to a regular file counts; a directory, a device or a
// path that cannot be examined does not.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True only when the whole file was read and holds at most `most` bytes; exactly `most` still
// passes, and an empty file succeeds with empty text. After false, `text` may hold the part read
// so far, so callers must not use it.
bool read_small_file(const std::string& path, std::size_t most, std::string& text) {
    text.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char piece[4096];
    std::size_t got = 0;
    bool fits = true;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        // Checked before the append, so `text` never grows past the limit however large the file
        // is.
        if (text.size() + got > most) {
            fits = false;
            break;
        }
        text.append(piece, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return fits && !failed;
}

// One to four digits, no sign or point: short enough that atoi on the same text cannot overflow an
// int.
bool digits_only(const std::string& text) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool download_clock(std::int64_t& now, std::string& problem) {
    const char* fixed = std::getenv("VISTRAK_CLOCK");
    if (fixed == nullptr || *fixed == '\0') {
        now = static_cast<std::int64_t>(std::time(nullptr));
        return true;
    }
    std::tm local{};
    char end = '\0';
    // The trailing %c catches anything after the seconds: a clean reading fills six fields, while
    // "2027-01-03 12:00:00Z" fills seven and is refused.
    if (std::sscanf(fixed, "%4d-%2d-%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &end) != 6 ||
        local.tm_mon < 1 || local.tm_mon > 12 || local.tm_mday < 1 || local.tm_mday > 31 ||
        local.tm_hour > 23 || local.tm_min > 59 || local.tm_sec > 60) {
        problem = "VISTRAK_CLOCK '" + printable(fixed, 40) +
                  "' is not a clock reading YYYY-MM-DD HH:MM:SS";
        return false;
    }
    // mktime counts years from 1900 and months from 0, and takes the fields as local time; -1 lets
    // it work out whether summer time applies.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    now = static_cast<std::int64_t>(std::mktime(&local));
    return true;
}

Downloads plan_downloads(const std::vector<Input>& inputs, const std::string& element_file,
                         bool force_fetch, bool conditional, std::int64_t now) {
    Downloads plan;
    plan.now = now;
    // Sized before the early returns, so that every input has an entry, empty or not, whichever
    // way the plan ends.
    plan.validators.resize(inputs.size());
    if (element_file.empty()) return plan;
    // Set even when no record can be read below, because remember_downloads takes an empty path to
    // mean that nothing is to be remembered.
    plan.memory_path = fetch_memory_path(element_file);
    // Without the element file, the record speaks of sets that are gone:
    // every address is fetched whole.
    std::string text;
    if (!exists(element_file) || !read_small_file(plan.memory_path, max_memory_bytes, text))
        return plan;
    plan.memory = FetchMemory::from_text(text);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& input = inputs[i];
        if (!input.is_url) continue;
        const FetchRecord* last = plan.memory.find(input.name);
        if (last == nullptr) continue;
        const std::int64_t wait = seconds_before_next_fetch(*last, now);
        // A forced fetch skips only the wait: it goes on to the validators below, so the server
        // may still answer that nothing has changed.
        if (wait > 0 && !force_fetch) {
            plan.waiting.push_back({i, wait});
            continue;
        }
        if (conditional) plan.validators[i] = {last->last_modified, last->etag};
    }
    return plan;
}

// `waiting` is a position in downloads.waiting, not in `inputs`; the entry there gives the input's
// index.
std::string waiting_text(const Downloads& downloads, const std::vector<Input>& inputs,
                         std::size_t waiting) {
    const auto [index, wait] = downloads.waiting[waiting];
    const std::string& url = inputs[index].name;
    const FetchRecord* last = downloads.memory.find(url);
    const std::int64_t ago = last != nullptr ? downloads.now - last->fetched : 0;
    return printable(url, 200) + ": fetched " + hours_minutes(ago) +
           " ago; servers publish new sets at most every two hours, the next download is "
           "allowed from " +
           utc_time_text(downloads.now + wait) + " (--force-fetch fetches now)";
}

std::string not_modified_text(const Input& input, const FetchAnswer& answer) {
    return printable(input.name, 200) + ": not modified since its last download (HTTP " +
           std::to_string(answer.status) +
           (answer.status == 304 ? std::string(")")
                                 : std::string(", whose text says the data has not been updated)"));
}

std::string sets_age_text(const std::string& element_text, const DateTime& on) {
    // Days are counted from the day before 1 January, so 1 January is day 1, as in an epoch day.
    // The date stands for its first midnight: on 2027-01-03 an epoch of day 1.5 of 2027 is 3 - 1.5
    // = 1.5 days old, and an epoch later on the date itself gives a negative age.
    const double today =
        static_cast<double>(days_to_jan0(on.year)) + day_of_year(on.year, on.month, on.day);
    std::size_t count = 0;
    double youngest = 0.0, oldest = 0.0;
    for (std::size_t b = 0; b < element_text.size();) {
        std::size_t e = element_text.find('\n', b);
        // A last line without a line end runs to the end of the text; `b` then passes the size and
        // ends the loop.
        if (e == std::string::npos) e = element_text.size();
        const std::string line = element_text.substr(b, e - b);
        b = e + 1;
        if (line.empty() || line[0] == ';' || line[0] == '|') continue;
        // An element line has 13 fields, or 12 when its source gave no drag term.
        const std::vector<std::string> f = fields_of(line);
        // An element line: name, year, day of the year, ...; the station
        // line has five fields.
        if (f.size() < 12 || !digits_only(f[1])) continue;
        char* end = nullptr;
        const double day = std::strtod(f[2].c_str(), &end);
        // The whole field must be a number; a line with anything left over is not counted.
        if (end == f[2].c_str() || *end != '\0') continue;
        const int yy = std::atoi(f[1].c_str());
        // The field is normally the year less 1900, so 127 is 2027 and 99 is 1999. Below 57 it is
        // taken as a two-digit year of this century (8 is 2008), and from 1000 on as the full
        // year.
        const int year = yy < 57 ? 2000 + yy : yy < 1000 ? 1900 + yy : yy;
        const double age = today - (static_cast<double>(days_to_jan0(year)) + day);
        // The first set counted gives both bounds their start, since 0.0 is a possible age and
        // cannot mark them as unset.
        if (count == 0 || age < youngest) youngest = age;
        if (count == 0 || age > oldest) oldest = age;
        ++count;
    }
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", on.year, on.month, on.day);
    char text[160];
    if (count == 0)
        std::snprintf(text, sizeof text, "no element set");
    else if (count == 1)
        std::snprintf(text, sizeof text, "its set %.1f days old on %s", oldest, date);
    else
        std::snprintf(text, sizeof text, "its %zu sets %.1f to %.1f days old on %s", count,
                      youngest, oldest, date);
    return text;
}

std::string file_sets_age(const std::string& path, const DateTime& on) {
    std::string text;
    // The phrase stands where the ages would, so a caller can print the result either way.
    if (!read_small_file(path, max_input_bytes, text)) return "which cannot be read";
    return sets_age_text(text, on);
}

bool remember_downloads(Downloads& downloads, const std::vector<Input>& inputs,
                        const std::vector<std::size_t>& read_inputs, const Inputs& in,
                        const std::string& element_file) {
    if (downloads.memory_path.empty() || element_file.empty()) return true;
    bool any = false;
    // `k` counts the inputs handed to the reading, which leaves some out when they must wait;
    // read_inputs[k] leads back to the position in `inputs` and in downloads.validators, while
    // in.answers and in.read go by `k` itself.
    for (std::size_t k = 0; k < read_inputs.size() && k < in.answers.size(); ++k) {
        const Input& input = inputs[read_inputs[k]];
        const FetchAnswer& answer = in.answers[k];
        // A failed download is not recorded, so it starts no new wait and the address can be tried
        // again at once.
        if (!input.is_url || !(in.read[k] || answer.not_modified)) continue;
        FetchRecord record;
        record.url = input.name;
        // An answer of "not modified" also sets the time anew, so the wait starts again from this
        // run.
        record.fetched = downloads.now;
        if (answer.not_modified) {
            // The server's validators stand as they were.
            const Validators& sent = downloads.validators[read_inputs[k]];
            record.last_modified = sent.last_modified;
            record.etag = sent.etag;
        } else {
            record.last_modified = answer.last_modified;
            record.etag = answer.etag;
        }
        downloads.memory.remember(record);
        any = true;
    }
    // With nothing fetched the record file is left untouched.
    if (!any) return true;
    Output out(fetch_memory_path(element_file), true);
    out.write(downloads.memory.text());
    return out.finish();
}

}  // namespace vistrak::tle
