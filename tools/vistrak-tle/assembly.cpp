// The steps from the input files to the text of vistrak.dat.
#include "assembly.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "output.h"
#include "records/limits.h"

namespace vistrak::tle {

namespace {

constexpr double stale_after_days = 14.0;           // older elements drift by minutes a day
constexpr int vistrak_max_sets = limits::max_sets;  // sets that vistrak loads at most

// The first field of the set (or its beacon) outside the bound that
// vistrak's reader puts on it: its name with an article, its text and the
// bound; false when every field is within its bound.
struct OutOfBound {
    const char* field;
    std::string text;
    const limits::Range* range;
};

bool out_of_bound(const SourceSet& s, const std::string& beacon, OutOfBound& found) {
    const struct {
        const char* field;
        const std::string& text;
        const limits::Range& range;
    } fields[] = {
        {"an epoch day", s.epoch_day, limits::epoch_day},
        {"an inclination", s.inclination, limits::inclination_deg},
        {"a right ascension of node", s.raan, limits::angle_deg},
        {"an eccentricity", s.eccentricity, limits::eccentricity},
        {"an argument of perigee", s.arg_perigee, limits::angle_deg},
        {"a mean anomaly", s.mean_anomaly, limits::angle_deg},
        {"a mean motion", s.mean_motion, limits::mean_motion_rev_per_day},
        {"a decay rate", s.decay, limits::decay_rev_per_day2},
        {"an epoch orbit number", s.epoch_orbit, limits::epoch_orbit},
        {"a beacon frequency", beacon, limits::beacon},
    };
    for (const auto& f : fields) {
        if (!f.range.holds(decimal_value(f.text))) {
            found = {f.field, f.text, &f.range};
            return true;
        }
    }
    return false;
}

}  // namespace

std::string shortened_path(const std::string& path, std::size_t room) {
    if (path.size() <= room) return path;
    // Whole components from the end, after ".../", as many as fit.
    const std::string mark = ".../";
    std::size_t cut = path.find('/');
    while (cut != std::string::npos && mark.size() + (path.size() - cut - 1) > room)
        cut = path.find('/', cut + 1);
    std::string shortened = mark;
    if (cut != std::string::npos) {
        shortened.append(path, cut + 1, std::string::npos);
    } else {
        // Not even the last component fits: its end, which tells it apart.
        const std::size_t keep = room > mark.size() ? room - mark.size() : 0;
        shortened.append(path, path.size() - keep, keep);
    }
    return shortened;
}

Inputs read_sets(const std::vector<Input>& inputs, const FetchLimits& limits) {
    Inputs in;
    for (const Input& input : inputs) {
        const std::string& file = input.name;
        std::string shown = file == "-" && !input.is_url ? "<stdin>" : file;
        std::string data, reason;
        bool got =
            input.is_url ? fetch_url(file, limits, data, reason) : read_input(file, data, reason);
        if (!got) {
            std::fprintf(stderr, "%s: error: cannot %s: %s\n", printable(shown, 200).c_str(),
                         input.is_url ? "fetch" : "read", printable(reason, 400).c_str());
            in.refused = true;
            continue;
        }
        ParseResult r = parse_any(data.data(), data.size(), shown, data.capacity() - data.size());
        bool refused = false;
        for (const Message& m : r.messages) {
            print_message(m);
            refused = refused || m.severity == Severity::error;
        }
        if (r.sets.empty() && !refused) {
            std::fprintf(stderr, "%s: error: no element set found (read as %s)\n",
                         printable(shown, 200).c_str(),
                         format_name(detect_format(data.data(), data.size())));
            refused = true;
        }
        if (refused) in.refused = true;
        in.sources.push_back(shown);
        if (in.sets.empty()) {
            in.sets = std::move(r.sets);
        } else {
            for (SourceSet& s : r.sets) in.sets.push_back(std::move(s));
        }
    }
    return in;
}

std::vector<SourceSet> select_sets(const std::vector<SourceSet>& sets, const std::vector<Key>& keys,
                                   bool& refused) {
    // Every set indexed once by its catalogue number, its source name and
    // the name made from it, so that each key is one look-up: 2,000 keys over
    // 16,400 sets once took 3.9 s, one pass over the sets per key.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> by_catalogue;
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        by_catalogue[sets[i].catalogue].push_back(i);
        const std::string made = short_name(sets[i].source_name, sets[i].catalogue);
        by_name[sets[i].source_name].push_back(i);
        if (made != sets[i].source_name) by_name[made].push_back(i);
    }
    std::vector<SourceSet> chosen;
    std::vector<bool> taken(sets.size(), false);
    for (const Key& key : keys) {
        const std::vector<std::size_t>* hits = nullptr;
        if (key.is_catalogue) {
            auto found = by_catalogue.find(key.catalogue);
            if (found != by_catalogue.end()) hits = &found->second;
        } else {
            auto found = by_name.find(key.text);
            if (found != by_name.end()) hits = &found->second;
        }
        if (hits == nullptr || hits->empty()) {
            std::fprintf(stderr, "vistrak-tle: error: --select %s matches no element set\n",
                         printable(key.text, 100).c_str());
            refused = true;
            continue;
        }
        // In file order, as a pass over the sets would find them.
        for (std::size_t i : *hits) {
            if (!taken[i]) chosen.push_back(sets[i]);
            taken[i] = true;
        }
    }
    return chosen;
}

std::vector<NamedSet> name_sets(const std::vector<SourceSet>& sets, std::vector<Assignment>& names,
                                std::vector<Assignment>& beacons) {
    std::vector<NamedSet> named;
    named.reserve(sets.size());
    for (const SourceSet& s : sets) {
        const std::string default_name = short_name(s.source_name, s.catalogue);
        NamedSet n{&s, default_name};
        for (Assignment& a : names)
            if (matches(a.key, s, default_name)) {
                n.name = a.value;
                a.used = true;
            }
        for (Assignment& a : beacons)
            if (matches(a.key, s, default_name)) {
                n.beacon = a.value;
                a.used = true;
            }
        named.push_back(std::move(n));
    }
    return named;
}

Entries element_entries(const std::vector<NamedSet>& sets, const Date& now, bool with_comments,
                        bool& refused) {
    Entries entries;
    // Room for every line at its longest, so that the text never moves:
    // room that no line takes is never touched and costs no memory.
    entries.lines.reserve(sets.size() * (max_dat_line_chars + 1));
    // name -> the first set written with it
    std::unordered_map<std::string_view, const SourceSet*> first_with_name;
    first_with_name.reserve(sets.size());
    const double now_days =
        static_cast<double>(days_to_jan0(now.year)) + day_of_year(now.year, now.month, now.day);
    // "file:line" of a set, for its messages; made only when one is printed.
    auto where_of = [](const SourceSet& s) {
        return printable(s.file, 200) + ":" + std::to_string(s.line);
    };
    std::string head, comment;
    for (const NamedSet& n : sets) {
        const SourceSet& s = *n.set;
        const std::string& name = n.name;
        if (s.epoch_year < now.year - 1) {
            std::fprintf(stderr,
                         "%s: error: the elements of %s (catalogue %lld) are from %d; vistrak "
                         "loads only elements from the year of its clock or the year before "
                         "(%d or %d on %04d-%02d-%02d)\n",
                         where_of(s).c_str(), name.c_str(), static_cast<long long>(s.catalogue),
                         s.epoch_year, now.year, now.year - 1, now.year, now.month, now.day);
            refused = true;
            continue;
        }
        OutOfBound bad;
        if (out_of_bound(s, n.beacon, bad)) {
            std::fprintf(stderr,
                         "%s: error: the elements of %s (catalogue %lld) have %s of %s; vistrak "
                         "refuses it: it must be %s\n",
                         where_of(s).c_str(), name.c_str(), static_cast<long long>(s.catalogue),
                         bad.field, printable(bad.text, 40).c_str(), bad.range->requirement);
            refused = true;
            continue;
        }
        // The line straight into the text; taken back out when too long.
        const std::size_t start = entries.lines.size();
        append_element_line(entries.lines, s, name, n.beacon);
        const std::size_t length = entries.lines.size() - start;
        if (length > max_dat_line_chars) {
            entries.lines.resize(start);
            std::fprintf(stderr,
                         "%s: error: the element line of %s would be %zu characters long; "
                         "vistrak reads at most %zu\n",
                         where_of(s).c_str(), name.c_str(), length, max_dat_line_chars);
            refused = true;
            continue;
        }
        entries.lines += '\n';
        ++entries.count;
        auto [first, fresh] = first_with_name.emplace(name, &s);
        if (!fresh && take_warning(WarningKind::shared_name))
            std::fprintf(stderr,
                         "%s: warning: name %s is also the name of the set from %s; use "
                         "--name to tell them apart\n",
                         where_of(s).c_str(), name.c_str(), where_of(*first->second).c_str());
        double age_days = now_days - epoch_days_since_1970(s);
        if (age_days > stale_after_days && take_warning(WarningKind::old_elements))
            std::fprintf(stderr,
                         "%s: warning: the elements of %s (catalogue %lld) are %.1f days old on "
                         "%04d-%02d-%02d; predictions from old elements drift by minutes a day\n",
                         where_of(s).c_str(), name.c_str(), static_cast<long long>(s.catalogue),
                         age_days, now.year, now.month, now.day);
        if (!with_comments) continue;
        const std::string source = s.source_name.empty() ? "no name" : s.source_name;
        // Appended piece by piece: long chains of + make g++ 12 -O3 warn
        // with -Wrestrict inside std::string.
        head = "; ";
        head += name;
        head += ": ";
        head += printable(source, 40);
        head += ", catalogue ";
        head += std::to_string(s.catalogue);
        head += ", epoch ";
        head += std::to_string(s.epoch_year);
        head += " day ";
        head += s.epoch_day;
        head += ", from ";
        std::string line_part = ":";
        line_part += std::to_string(s.line);
        const std::size_t room = max_dat_line_chars > head.size() + line_part.size()
                                     ? max_dat_line_chars - head.size() - line_part.size()
                                     : 0;
        comment = head;
        comment += shortened_path(printable(s.file, 1000), room);
        comment += line_part;
        entries.comments += printable(comment, max_dat_line_chars);
        entries.comments += '\n';
    }
    return entries;
}

void warn_unused(const std::vector<Assignment>& names, const std::vector<Assignment>& beacons) {
    for (const Assignment& a : names)
        if (!a.used && take_warning(WarningKind::unused_key))
            std::fprintf(stderr, "vistrak-tle: warning: --name %s matches no set written\n",
                         printable(a.key.text, 100).c_str());
    for (const Assignment& a : beacons)
        if (!a.used && take_warning(WarningKind::unused_key))
            std::fprintf(stderr, "vistrak-tle: warning: --beacon %s matches no set written\n",
                         printable(a.key.text, 100).c_str());
}

bool check_count(const Entries& entries) {
    if (entries.count > static_cast<std::size_t>(vistrak_max_sets))
        std::fprintf(stderr,
                     "vistrak-tle: warning: %zu element sets written; vistrak loads only the "
                     "first %d\n",
                     entries.count, vistrak_max_sets);
    if (entries.count == 0) {
        std::fprintf(stderr, "vistrak-tle: error: no element set to write\n");
        return false;
    }
    return true;
}

std::string assemble(const Options& options, const std::vector<std::string>& sources,
                     Entries& entries) {
    if (!options.whole_file) return std::move(entries.lines);
    std::string text;
    {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", options.now.year, options.now.month,
                      options.now.day);
        const std::string opening =
            "| Elements converted " + std::string(date) + " by vistrak-tle from ";
        std::string from;
        for (const std::string& s : sources) {
            if (!from.empty()) from += ", ";
            from += s;
        }
        if (opening.size() + from.size() > max_dat_line_chars && !sources.empty()) {
            // Each path shortened alike, so that every source keeps its file name.
            const std::size_t room = max_dat_line_chars - opening.size();
            const std::size_t each = room / sources.size() > 2 ? room / sources.size() - 2 : 0;
            from.clear();
            for (const std::string& s : sources) {
                if (!from.empty()) from += ", ";
                from += shortened_path(s, each);
            }
        }
        const std::string head[] = {
            opening + from,
            "; station: latitude (north) longitude (west) height (m) ID UTC-correction (h)"};
        text.reserve(entries.comments.size() + entries.lines.size() + 1024);
        for (const std::string& h : head) text += printable(h, max_dat_line_chars) + "\n";
        text += entries.comments;
        text += options.station_line + "\n";
    }
    text += entries.lines;
    return text;
}

}  // namespace vistrak::tle
