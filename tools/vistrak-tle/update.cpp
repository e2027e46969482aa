// Refreshing the element sets of an existing vistrak.dat.
#include "update.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "assembly.h"
#include "downloads.h"
#include "epoch.h"
#include "output.h"
#include "transmitters.h"

namespace vistrak::tle {

namespace {

// Ages are compared with ">", so 14.0 days exactly is not yet old. The summary line of update_sets
// has the 14 in its text and must change with this.
constexpr double stale_after_days = 14.0;  // the age past which the converter warns

// Runs of blanks count as one separator and give no empty fields. The CR counts as a blank, so
// that in a CR LF file it does not stick to the last field, which may be the beacon.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > b) fields.push_back(line.substr(b, i - b));
    }
    return fields;
}

// Only the first column counts. A blank line is no comment, which matters in dat_entries, where it
// can take the place of the station line.
bool is_comment(const std::string& line) {
    return !line.empty() && (line[0] == ';' || line[0] == '|');
}

// The catalogue number of a set comment: "; NAME: SOURCE, catalogue N, ...";
// -1 when the line is none.
std::int64_t comment_catalogue(const std::string& line, std::string& name) {
    // From "; ISS: list, catalogue 25544, ..." the name is "ISS" and the number 25544. The name
    // ends at the first ": ", and the catalogue mark must come after it.
    if (line.size() < 3 || line[0] != ';' || line[1] != ' ') return -1;
    const std::size_t colon = line.find(": ", 2);
    const std::size_t at = line.find(", catalogue ", 2);
    if (colon == std::string::npos || at == std::string::npos || at < colon) return -1;
    name = line.substr(2, colon - 2);
    // 12 is the length of ", catalogue ". strtoll stops at the comma after the number; when it
    // finds no digits, end stays at the start and the line is refused, although name has been set
    // by then.
    const char* digits = line.c_str() + at + 12;
    char* end = nullptr;
    const long long n = std::strtoll(digits, &end, 10);
    if (end == digits || n < 0) return -1;
    return n;
}

// Days since 1970 of a full year and a day of the year (1.0 is 1 January 0h).
double days_of(int year, double day) { return static_cast<double>(days_to_jan0(year)) + day; }

}  // namespace

bool read_whole(const std::string& name, bool is_url, const FetchLimits& limits, std::string& text,
                std::string& reason) {
    if (is_url) return fetch_url(name, limits, text, reason);
    InputFile file;
    return file.open(name, reason) && read_rest(file, {}, text, reason);
}

// The entries refer to lines by index, so a caller may replace a line but must not insert or
// remove one while it uses them.
std::vector<DatEntry> dat_entries(const std::string& text, std::vector<std::string>& lines) {
    lines.clear();
    // Lines are kept without their line feed but with a CR if they have one. A line feed at the
    // end of the text starts no further line: "a\nb\n" gives two.
    for (std::size_t b = 0; b < text.size();) {
        std::size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(b, e - b));
        b = e + 1;
    }
    // Catalogue numbers by name, in the order of the comments.
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::int64_t>>> by_name;
    std::vector<DatEntry> entries;
    bool station_seen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (is_comment(line)) {
            std::string name;
            const std::int64_t catalogue = comment_catalogue(line, name);
            // A name may occur more than once, so its comments queue up here. An element line can
            // use only comments above it, as the queue is filled during the same pass.
            if (catalogue >= 0) by_name[name].push_back({i, catalogue});
            continue;
        }
        const std::vector<std::string> f = fields_of(line);
        if (!station_seen) {
            station_seen = true;  // the first data line, even a blank one
            continue;
        }
        if (f.size() < 12) continue;  // not an element line vistrak reads
        DatEntry entry;
        entry.line = i;
        entry.name = f[0];
        entry.beacon = f[11];
        // The year may have two, three or four digits: 24 is 2024 and 98 is 1998, with the turn at
        // 57 as in two-line elements; 124 counts from 1900 and is 2024; 2024 stands as it is.
        const int year = std::atoi(f[1].c_str());
        entry.epoch_year = year < 57     ? 2000 + year
                           : year < 100  ? 1900 + year
                           : year < 1000 ? 1900 + year
                                         : year;
        entry.epoch_day = std::strtod(f[2].c_str(), nullptr);
        entry.epoch_day_text = f[2];
        auto found = by_name.find(entry.name);
        if (found != by_name.end() && !found->second.empty()) {
            // The oldest unused comment of that name is taken and removed, so two sets of one name
            // pair with their comments in order instead of both getting the first number.
            entry.comment = found->second.front().first;
            entry.catalogue = found->second.front().second;
            found->second.erase(found->second.begin());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// Returns exit_usage only before anything is downloaded or written, and run_update relies on that
// to leave the transmitters alone. Later problems with single sets are remembered in refused: the
// other lines are still updated, and the exit status tells of it at the end.
int update_sets(Options& o, const SatelliteList* satellites, std::int64_t now_s) {
    const std::string shown = printable(o.update, 200);
    if (o.update == "-") {
        std::fprintf(stderr, "vistrak-tle: error: --update needs a file, not standard input\n");
        return exit_usage;
    }
    std::string text, reason;
    if (!read_whole(o.update, false, o.limits, text, reason)) {
        std::fprintf(stderr, "vistrak-tle: error: --update %s: cannot read: %s\n", shown.c_str(),
                     printable(reason, 400).c_str());
        return exit_usage;
    }
    std::vector<std::string> lines;
    const std::vector<DatEntry> entries = dat_entries(text, lines);
    if (entries.empty()) {
        std::fprintf(stderr,
                     "vistrak-tle: error: --update %s: no element line to refresh (a station "
                     "line, then lines of 12 fields)\n",
                     shown.c_str());
        return exit_usage;
    }
    // No address fetched again within two hours of its last download into
    // this file; the others are asked for their sets only when they have
    // changed. An address that waits, or whose server says nothing has
    // changed, leaves its lines as the file has them.
    Downloads downloads = plan_downloads(o.inputs, o.update, o.force_fetch, true, now_s);
    // These three run in parallel: index k means the same input in each, and in.read and
    // in.answers follow it too. read_inputs leads back to o.inputs: of three inputs with the
    // second waiting, it holds 0 and 2.
    std::vector<Input> reading;
    std::vector<Validators> sending;
    std::vector<std::size_t> read_inputs;
    for (std::size_t i = 0, w = 0; i < o.inputs.size(); ++i) {
        // One cursor walks the waiting list beside the inputs, which works only while that list is
        // in ascending order of input.
        if (w < downloads.waiting.size() && downloads.waiting[w].first == i) {
            std::fprintf(stderr, "vistrak-tle: %s\n", waiting_text(downloads, o.inputs, w).c_str());
            ++w;
            continue;
        }
        reading.push_back(o.inputs[i]);
        sending.push_back(downloads.validators[i]);
        read_inputs.push_back(i);
    }
    Inputs in = read_sets(reading, o.limits, nullptr, &sending);
    // An input refused while reading does not stop the run; it shows in the exit status.
    bool refused = in.refused;
    bool any_read = false, any_unchanged = false;
    for (std::size_t k = 0; k < reading.size(); ++k) {
        any_read = any_read || in.read[k];
        if (in.answers[k].not_modified) {
            any_unchanged = true;
            std::fprintf(stderr, "vistrak-tle: %s\n",
                         not_modified_text(reading[k], in.answers[k]).c_str());
        }
    }
    const std::string record_beside = o.output.empty() ? o.update : o.output;
    // When something was refused the run goes on even with nothing read: each line is then
    // reported as kept with its age, and the end returns exit_refused.
    if (!any_read && !refused) {
        // Nothing new anywhere: the file stands, and says how old it is.
        std::fprintf(stderr, "vistrak-tle: %s kept as it is, %s\n", shown.c_str(),
                     sets_age_text(text, o.now).c_str());
        if (any_unchanged &&
            !remember_downloads(downloads, o.inputs, read_inputs, in, record_beside))
            return exit_refused;
        return exit_ok;
    }
    // The newest set of each catalogue number.
    std::unordered_map<std::int64_t, std::size_t> newest;
    for (std::size_t i = 0; i < in.sets.size(); ++i) {
        const SetView s = in.sets[i];
        auto found = newest.find(s.catalogue);
        if (found == newest.end() ||
            epoch_days_since_1970(s) > epoch_days_since_1970(in.sets[found->second]))
            newest[s.catalogue] = i;
    }
    // For lines that no comment gives a number: the sets by the name they
    // would be written with, when the name is one set's alone.
    std::unordered_map<std::string, std::int64_t> by_name;
    std::string made;
    for (std::size_t i = 0; i < in.sets.size(); ++i) {
        made_name_into(made, in.sets[i], satellites);
        auto [at, fresh] = by_name.emplace(made, in.sets[i].catalogue);
        // The same number seen again is no clash, since an input may repeat a set. Two numbers
        // under one name, say 100 and 200, turn the entry to -1, and it stays so whatever follows.
        if (!fresh && at->second != in.sets[i].catalogue) at->second = -1;
    }
    // Only the date goes in, not the hour, so all ages in one run are counted to the same point
    // and a set with an epoch later today can show a slightly negative age.
    const double now = days_of(o.now.year, day_of_year(o.now.year, o.now.month, o.now.day));
    char today[16];
    std::snprintf(today, sizeof today, "%04d-%02d-%02d", o.now.year, o.now.month, o.now.day);
    std::size_t updated = 0, missing = 0, old = 0;
    std::string line;
    for (const DatEntry& e : entries) {
        // Shortened and cleaned for messages only; lookups and the written lines use e.name
        // itself.
        const std::string name = printable(e.name, 40);
        std::int64_t catalogue = e.catalogue;
        if (catalogue < 0) {
            auto named = by_name.find(e.name);
            if (named != by_name.end()) catalogue = named->second;
        }
        // The guard covers both a name not found and a name shared by several sets, which by_name
        // marks with -1.
        auto found = catalogue >= 0 ? newest.find(catalogue) : newest.end();
        if (found == newest.end()) {
            const double age = now - days_of(e.epoch_year, e.epoch_day);
            ++missing;
            if (age > stale_after_days) ++old;
            // Numbers in by_name come from in.sets and so are all in newest. A line without its
            // own number therefore gets here only when its name is unknown or shared, as the
            // message says.
            if (e.catalogue < 0)
                std::fprintf(stderr,
                             "%s: %s: kept, no catalogue number in its comment and no set of "
                             "that name alone in the inputs; %.1f days old on %s\n",
                             shown.c_str(), name.c_str(), age, today);
            else
                std::fprintf(stderr,
                             "%s: %s (catalogue %lld): kept, not found in the inputs; %.1f days "
                             "old on %s\n",
                             shown.c_str(), name.c_str(), static_cast<long long>(e.catalogue), age,
                             today);
            continue;
        }
        const SetView s = in.sets[found->second];
        const double age = now - epoch_days_since_1970(s);
        // The set must be from this year or the last: in 2025 one from 2024 passes and one from
        // 2023 is refused. The old line stays, and the exit status reports the refusal.
        if (s.epoch_year < o.now.year - 1) {
            std::fprintf(stderr,
                         "%s: %s (catalogue %lld): kept, the newest set of the inputs is from "
                         "%d, which vistrak refuses on %s\n",
                         shown.c_str(), name.c_str(), static_cast<long long>(catalogue),
                         s.epoch_year, today);
            refused = true;
            ++missing;
            continue;
        }
        line.clear();
        // Name and beacon come from the file, not from the new set, so a name or beacon the user
        // has put there survives the refresh.
        append_element_line(line, s, e.name, e.beacon);
        if (line.size() > max_dat_line_chars) {
            std::fprintf(stderr,
                         "%s: %s (catalogue %lld): kept, its new element line would be %zu "
                         "characters long; vistrak reads at most %zu\n",
                         shown.c_str(), name.c_str(), static_cast<long long>(catalogue),
                         line.size(), max_dat_line_chars);
            refused = true;
            ++missing;
            continue;
        }
        // A CR LF file keeps its line ends.
        if (!lines[e.line].empty() && lines[e.line].back() == '\r') line += '\r';
        lines[e.line] = line;
        if (e.comment > 0) {
            std::string comment;
            append_comment(comment, s, e.name);
            // Drops the last character that append_comment put there, because lines are held
            // without line feeds and get them back when joined below.
            comment.pop_back();
            if (!lines[e.comment].empty() && lines[e.comment].back() == '\r') comment += '\r';
            lines[e.comment] = comment;
        }
        ++updated;
        if (age > stale_after_days) ++old;
        std::fprintf(stderr,
                     "%s: %s (catalogue %lld): updated from epoch %d day %s to %d day %s, "
                     "%.1f days old on %s%s\n",
                     shown.c_str(), name.c_str(), static_cast<long long>(catalogue), e.epoch_year,
                     printable(e.epoch_day_text, 40).c_str(), s.epoch_year,
                     std::string(s.epoch_day).c_str(), age, today,
                     age > stale_after_days ? "; predictions from old elements drift by minutes "
                                              "a day"
                                            : "");
    }
    std::fprintf(stderr, "vistrak-tle: %s: %zu updated, %zu kept as they were%s\n", shown.c_str(),
                 updated, missing,
                 old > 0 ? (", " + std::to_string(old) + " older than 14 days").c_str() : "");
    // No line changed, so the file is not rewritten and its heading keeps its old date. The
    // downloads are still recorded, so that the next run can wait or ask only for changes.
    if (updated == 0) {
        if (!remember_downloads(downloads, o.inputs, read_inputs, in, record_beside))
            return exit_refused;
        return refused ? exit_refused : exit_ok;
    }
    // The heading line says when the sets were refreshed and from where.
    for (std::string& heading : lines) {
        // Asks whether the line begins with this text; only the first such line is replaced, and a
        // file without one gets none.
        if (heading.rfind("| Elements converted ", 0) != 0) continue;
        const bool cr = !heading.empty() && heading.back() == '\r';
        heading = printable(converted_line(o.now, in.sources), max_dat_line_chars);
        if (cr) heading += '\r';
        break;
    }
    // Written whole or not at all, in the file's place (the file a symbolic
    // link points to), or at -o.
    std::string target = o.output;
    if (target.empty()) {
        // realpath allocates the string, so it is freed here, after the copy into target; free
        // accepts the null of a failed call, in which case the path is used as given.
        char* real = realpath(o.update.c_str(), nullptr);
        target = real != nullptr ? real : o.update;
        std::free(real);
    }
    Output out(target, true);
    std::string whole;
    // Line feeds go between the lines, and one at the end only if the old text had it, so lines
    // that were not refreshed come back byte for byte.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) whole += '\n';
        whole += lines[i];
    }
    if (!text.empty() && text.back() == '\n') whole += '\n';
    out.write(whole);
    if (!out.finish()) return exit_refused;
    // Recorded only after the file is in place. Done earlier, a failed write would leave the
    // addresses marked as fetched, and the next run would hold back from downloading sets the file
    // never received.
    if (!remember_downloads(downloads, o.inputs, read_inputs, in, target)) return exit_refused;
    return refused ? exit_refused : exit_ok;
}

// vistrak.trx beside the element file just refreshed, from --transmitters:
// the transmitters of each set whose comment gives its catalogue number,
// under the set's name in the file. False after saying why.
bool refresh_transmitters(const Options& o) {
    // Reads the element file from disk again instead of taking entries from update_sets, so names
    // and numbers are those the file holds now, whether or not this run changed it.
    const std::string file = o.output.empty() ? o.update : o.output;
    std::string text, reason;
    if (!read_whole(file, false, o.limits, text, reason)) {
        std::fprintf(stderr, "vistrak-tle: error: %s: cannot read: %s\n",
                     printable(file, 200).c_str(), printable(reason, 400).c_str());
        return false;
    }
    std::vector<std::string> lines;
    std::vector<std::pair<std::int64_t, std::string>> written;
    for (const DatEntry& e : dat_entries(text, lines))
        if (e.catalogue >= 0) written.emplace_back(e.catalogue, e.name);
    std::string list_text;
    if (!read_whole(o.transmitters, o.transmitters_is_url, o.limits, list_text, reason)) {
        std::fprintf(stderr, "vistrak-tle: error: --transmitters %s: %s\n",
                     printable(o.transmitters, 200).c_str(), printable(reason, 400).c_str());
        return false;
    }
    const TransmitterList list = read_transmitter_list(list_text, printable(o.transmitters, 200));
    // Printed without a prefix, as the messages already begin with file and line. Refused objects
    // do not stop the writing, but they make the result false at the end.
    for (const std::string& problem : list.problems) std::fprintf(stderr, "%s\n", problem.c_str());
    const std::string path = transmitter_path(file);
    if (!write_transmitter_file(path, list, written, o.transmitters, reason)) {
        std::fprintf(stderr, "vistrak-tle: error: %s: %s\n", printable(path, 200).c_str(),
                     printable(reason, 400).c_str());
        return false;
    }
    std::size_t with = 0;
    // count gives 0 or 1 for a map, so this adds up sets that have transmitters, not the
    // transmitters themselves.
    for (const auto& [catalogue, name] : written) with += list.by_catalogue.count(catalogue);
    std::fprintf(stderr, "vistrak-tle: %s: the transmitters of %zu of its %zu sets\n",
                 printable(path, 200).c_str(), with, written.size());
    return list.problems.empty();
}

}  // namespace

int run_update(Options& o, const SatelliteList* satellites, std::int64_t now_s) {
    const int status = update_sets(o, satellites, now_s);
    // The transmitters are refreshed with the sets, whether or not a set
    // changed; not when the file could not be taken at all.
    if (o.transmitters.empty() || status == exit_usage) return status;
    // A failure here turns even a successful update into exit_refused, while a refusal from the
    // sets stands although the transmitters went well.
    return refresh_transmitters(o) ? status : exit_refused;
}

}  // namespace vistrak::tle
