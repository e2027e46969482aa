// The steps from the input files to the text of vistrak.dat.
#include "assembly.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "names.h"
#include "output.h"
#include "records/closest_words.h"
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

bool out_of_bound(const SetView& s, std::string_view beacon, OutOfBound& found) {
    // A table of its own (built for every set, it would be zeroed for every set).
    static constexpr struct {
        const char* field;
        std::string_view SetView::*text;
        const limits::Range* range;
        std::uint16_t settled;
    } fields[] = {
        {"an epoch day", &SetView::epoch_day, &limits::epoch_day, settled_epoch_day},
        {"an inclination", &SetView::inclination, &limits::inclination_deg, settled_inclination},
        {"a right ascension of node", &SetView::raan, &limits::angle_deg, settled_raan},
        {"an eccentricity", &SetView::eccentricity, &limits::eccentricity, settled_eccentricity},
        {"an argument of perigee", &SetView::arg_perigee, &limits::angle_deg, settled_arg_perigee},
        {"a mean anomaly", &SetView::mean_anomaly, &limits::angle_deg, settled_mean_anomaly},
        {"a mean motion", &SetView::mean_motion, &limits::mean_motion_rev_per_day,
         settled_mean_motion},
        {"a decay rate", &SetView::decay, &limits::decay_rev_per_day2, settled_decay},
        {"an epoch orbit number", &SetView::epoch_orbit, &limits::epoch_orbit, settled_epoch_orbit},
    };
    for (const auto& f : fields) {
        if ((s.settled & f.settled) == 0 && !decimal_within(s.*f.text, *f.range)) {
            found = {f.field, std::string(s.*f.text), f.range};
            return true;
        }
    }
    if (!decimal_within(beacon, limits::beacon)) {
        found = {"a beacon frequency", std::string(beacon), &limits::beacon};
        return true;
    }
    // The drag term is optional; one that is given must be one that
    // vistrak's SGP4 model takes (the same bound, from the same header).
    if (!s.bstar.empty() && !decimal_within(s.bstar, limits::drag_term_per_earth_radius)) {
        found = {"a drag term B*", std::string(s.bstar), &limits::drag_term_per_earth_radius};
        return true;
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

namespace {

// The pieces TLE text is read in: small enough that the kernel copies
// each into a buffer still in the processor's cache, where the reader
// finds it (7 % faster than 256 KiB pieces on 25,000 sets).
constexpr std::size_t piece_chars = std::size_t{64} << 10;

// Whether the input's first piece shows it to be TLE text, so that it may
// be read piece by piece: the format is told by the first non-blank line,
// which must be whole in the piece (or the piece the whole input).
bool streams_as_tle(std::string_view first, bool whole) {
    if (starts_as_utf16(first.data(), first.size())) return false;  // the whole reader names it
    if (detect_format(first.data(), first.size()) != InputFormat::tle) return false;
    if (whole) return true;
    const std::size_t text = first.find_first_not_of(" \t\r\n");
    return text != std::string_view::npos && first.find('\n', text) != std::string_view::npos;
}

// Counts the sets on their way to a sink.
class Counting final : public SetSink {
  public:
    explicit Counting(SetSink& to) : to_(to) {}
    void add(const SetView& set) override {
        ++count;
        to_.add(set);
    }
    std::size_t count = 0;

  private:
    SetSink& to_;
};

// Reads and parses one input, handing its sets to `sink`; false and a
// reason when it cannot be read. The store holds the sets of an input that
// may still fail after they are read until it has been read whole; with
// `into_store` the sink leads to the store itself, which then gives them up.
bool read_input_sets(const Input& input, const Validators& sent, const std::string& shown,
                     const FetchLimits& limits, SetSink& sink, SetStore& store, bool into_store,
                     ParseResult& result, InputFormat& format, FetchAnswer& answer,
                     std::string& reason) {
    std::string data;
    if (input.is_url) {
        if (!fetch_url_if_changed(input.name, limits, sent, data, answer, reason)) return false;
        if (answer.not_modified) return true;
    } else {
        InputFile file;
        if (!file.open(input.name, reason)) return false;
        std::string piece(piece_chars, '\0');
        std::size_t got = 0;
        if (!file.read(piece.data(), piece.size(), got, reason)) return false;
        if (streams_as_tle(std::string_view(piece.data(), got), got < piece_chars)) {
            format = InputFormat::tle;
            // A regular file's size is known, so only a failing disk cuts
            // it short: its sets go on at once. Others (a pipe, say) may
            // pass the size cap, and wait.
            const bool at_once = into_store || file.expected_size() > 0;
            const std::size_t before = store.size();
            TleTextStream reader(shown, at_once ? &sink : &store);
            reader.feed(piece.data(), got);
            while (got == piece_chars) {
                if (!file.read(piece.data(), piece.size(), got, reason)) {
                    store.truncate(before);
                    return false;
                }
                reader.feed(piece.data(), got);
            }
            result = reader.finish();
            if (!at_once) {
                for (std::size_t i = before; i < store.size(); ++i) sink.add(store[i]);
                store.truncate(before);
            }
            return true;
        }
        const bool read = read_rest(file, std::string_view(piece.data(), got), data, reason);
        std::string().swap(piece);
        if (!read) return false;
    }
    format = detect_format(data.data(), data.size());
    result = parse_any(data.data(), data.size(), shown, data.capacity() - data.size(), &sink);
    return true;
}

}  // namespace

std::size_t expected_sets(const std::vector<Input>& inputs) {
    std::size_t bytes = 0;
    for (const Input& input : inputs) {
        struct stat info;
        if (!input.is_url && input.name != "-" && stat(input.name.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            bytes += static_cast<std::size_t>(info.st_size);
    }
    constexpr std::size_t most = std::size_t{1} << 20;  // room beyond is made as needed
    return std::min(bytes / 140, most);
}

Inputs read_sets(const std::vector<Input>& inputs, const FetchLimits& limits, SetSink* direct,
                 const std::vector<Validators>* validators) {
    Inputs in;
    for (std::size_t at = 0; at < inputs.size(); ++at) {
        const Input& input = inputs[at];
        static const Validators none;
        const Validators& sent = validators != nullptr ? (*validators)[at] : none;
        const std::string& file = input.name;
        std::string shown = file == "-" && !input.is_url ? "<stdin>" : file;
        in.sets.begin_file(shown);
        Counting counted(direct ? *direct : in.sets);
        ParseResult r;
        InputFormat format = InputFormat::tle;
        std::string reason;
        in.answers.emplace_back();
        in.read.push_back(false);
        if (!read_input_sets(input, sent, shown, limits, counted, in.sets, direct == nullptr, r,
                             format, in.answers.back(), reason)) {
            std::fprintf(stderr, "%s: error: cannot %s: %s\n", printable(shown, 200).c_str(),
                         input.is_url ? "fetch" : "read", printable(reason, 400).c_str());
            in.refused = true;
            continue;
        }
        if (in.answers.back().not_modified) continue;  // said by the caller, which keeps the file
        in.read.back() = true;
        bool refused = false;
        for (const Message& m : r.messages) {
            print_message(m);
            refused = refused || m.severity == Severity::error;
        }
        if (counted.count == 0 && !refused) {
            std::fprintf(stderr, "%s: error: no element set found (read as %s)\n",
                         printable(shown, 200).c_str(), format_name(format));
            refused = true;
        }
        if (refused) in.refused = true;
        in.sources.push_back(shown);
    }
    return in;
}

void made_name_into(std::string& name, const SetView& s, const SatelliteList* satellites) {
    const KnownSatellite* known = satellites ? satellites->find(s.catalogue) : nullptr;
    if (known != nullptr && !known->designation.empty())
        name = known->designation;
    else
        short_name_into(name, s.source_name, s.catalogue);
}

namespace {

std::string in_capitals(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}  // namespace

std::vector<std::size_t> select_sets(const SetStore& sets, const std::vector<Key>& keys,
                                     bool& refused, const SatelliteList* satellites,
                                     const std::vector<Assignment>* names,
                                     std::vector<Assignment>* names_given) {
    // Every set indexed once by its catalogue number, its source name, the
    // name made from it and the names the list of satellites gives it, so
    // that each key is one look-up: 2,000 keys over 16,400 sets once took
    // 3.9 s, one pass over the sets per key. A name that matches nothing
    // as typed is looked up again in capitals.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> by_catalogue;
    std::unordered_map<std::string, std::vector<std::size_t>> by_name, by_capitals;
    std::string made;
    auto index = [&](std::string_view name, std::size_t i) {
        std::vector<std::size_t>& exact = by_name[std::string(name)];
        if (exact.empty() || exact.back() != i) exact.push_back(i);
        std::vector<std::size_t>& any_case = by_capitals[in_capitals(name)];
        if (any_case.empty() || any_case.back() != i) any_case.push_back(i);
    };
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const SetView s = sets[i];
        by_catalogue[s.catalogue].push_back(i);
        made_name_into(made, s, satellites);
        index(s.source_name, i);
        index(made, i);
        const KnownSatellite* known = satellites ? satellites->find(s.catalogue) : nullptr;
        if (known != nullptr)
            for (const std::string& n : known->names) index(n, i);
        // The names --name gives, which are the names written.
        if (names != nullptr)
            for (const Assignment& a : *names)
                if (matches(a.key, s, made, known)) index(a.value, i);
    }
    std::vector<std::size_t> chosen;
    std::vector<bool> taken(sets.size(), false);
    for (const Key& key : keys) {
        const std::vector<std::size_t>* hits = nullptr;
        if (key.is_catalogue) {
            auto found = by_catalogue.find(key.catalogue);
            if (found != by_catalogue.end()) hits = &found->second;
        } else {
            auto found = by_name.find(key.text);
            if (found != by_name.end()) hits = &found->second;
            if (hits == nullptr) {
                found = by_capitals.find(in_capitals(key.text));
                if (found != by_capitals.end()) hits = &found->second;
            }
        }
        std::vector<std::size_t> begun;
        if ((hits == nullptr || hits->empty()) && !key.is_catalogue) {
            // The first word or words of a source name, as typed, else in
            // any case: one satellite's names alone.
            std::vector<std::int64_t> satellites_begun;
            for (bool any_case : {false, true}) {
                for (std::size_t i = 0; i < sets.size(); ++i) {
                    if (!first_words_of(key.text, sets[i].source_name, any_case)) continue;
                    begun.push_back(i);
                    if (std::find(satellites_begun.begin(), satellites_begun.end(),
                                  sets[i].catalogue) == satellites_begun.end())
                        satellites_begun.push_back(sets[i].catalogue);
                }
                if (!begun.empty()) break;
            }
            if (satellites_begun.size() > 1) {
                std::string which;
                for (std::size_t n = 0; n < satellites_begun.size(); ++n) {
                    if (n == 5) {
                        which += ", ...";
                        break;
                    }
                    for (std::size_t i : begun) {
                        if (sets[i].catalogue != satellites_begun[n]) continue;
                        which += (n > 0 ? ", " : "") + std::string(sets[i].source_name) + " (" +
                                 std::to_string(sets[i].catalogue) + ")";
                        break;
                    }
                }
                std::fprintf(stderr,
                             "vistrak-tle: error: --select %s begins the names of %zu "
                             "satellites: %s; give a catalogue number or a whole name\n",
                             printable(key.text, 100).c_str(), satellites_begun.size(),
                             printable(which, 400).c_str());
                refused = true;
                continue;
            }
            if (!begun.empty()) {
                hits = &begun;
                const SetView s = sets[begun.front()];
                const std::string part = name_before_ampersand(s.source_name);
                bool named = false;
                if (names != nullptr) {
                    made_name_into(made, s, satellites);
                    const KnownSatellite* known =
                        satellites ? satellites->find(s.catalogue) : nullptr;
                    for (const Assignment& a : *names)
                        named = named || matches(a.key, s, made, known);
                }
                if (!part.empty() && !named && names_given != nullptr) {
                    Assignment a;
                    a.key.is_catalogue = true;
                    a.key.catalogue = s.catalogue;
                    a.key.text = std::to_string(s.catalogue);
                    a.value = part;
                    a.used = true;  // never warned of: not the user's
                    names_given->push_back(std::move(a));
                }
            }
        }
        if (hits == nullptr || hits->empty()) {
            std::fprintf(stderr, "vistrak-tle: error: --select %s matches no element set",
                         printable(key.text, 100).c_str());
            // The nearest names, when a name was meant: the names that
            // would be written, in the order of the sets.
            std::vector<std::string> written;
            if (!key.is_catalogue) {
                for (std::size_t i = 0; i < sets.size(); ++i) {
                    made_name_into(made, sets[i], satellites);
                    written.push_back(made);
                }
            }
            const std::vector<std::string> near = closest_words(key.text, written);
            if (!near.empty())
                std::fprintf(stderr, "; did you mean %s?", printable(one_of(near), 200).c_str());
            std::fputc('\n', stderr);
            refused = true;
            continue;
        }
        // In file order, as a pass over the sets would find them.
        for (std::size_t i : *hits) {
            if (!taken[i]) chosen.push_back(i);
            taken[i] = true;
        }
    }
    return chosen;
}

namespace {

// The name and beacon a set is written with: the made name and 0 (a null
// beacon), unless a --name or --beacon names the set (the last one that
// does). Marks the assignments that name it, unless they are const.
template <class Assignments>
void name_set(const SetView& s, Assignments& names, Assignments& beacons, std::string& name,
              const std::string*& beacon, const SatelliteList* satellites) {
    made_name_into(name, s, satellites);
    beacon = nullptr;
    if (names.empty() && beacons.empty()) return;
    const std::string made = name;
    const KnownSatellite* known = satellites ? satellites->find(s.catalogue) : nullptr;
    for (auto& a : names)
        if (matches(a.key, s, made, known)) {
            name = a.value;
            if constexpr (!std::is_const_v<Assignments>) a.used = true;
        }
    for (auto& a : beacons)
        if (matches(a.key, s, made, known)) {
            beacon = &a.value;
            if constexpr (!std::is_const_v<Assignments>) a.used = true;
        }
}

// "file:line" of a set, for its messages; made only when one is printed.
std::string where_of(const SetView& s) {
    return printable(std::string(s.file), 200) + ":" + std::to_string(s.line);
}

}  // namespace

void append_comment(std::string& comments, const SetView& s, const std::string& name) {
    const std::string source = s.source_name.empty() ? "no name" : std::string(s.source_name);
    // Appended piece by piece: long chains of + make g++ 12 -O3 warn
    // with -Wrestrict inside std::string.
    std::string head = "; ";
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
    std::string comment = head;
    comment += shortened_path(printable(std::string(s.file), 1000), room);
    comment += line_part;
    comments += printable(comment, max_dat_line_chars);
    comments += '\n';
}

// The names written so far, each with the set first written under it: a
// table of open addressing over one text of the names, some 40 bytes a name
// where a std::unordered_map of strings takes over 60.
class LineMaker::NamesWritten {
  public:
    // Room for about `expected` names at once, so that the table is not
    // made anew as it fills.
    explicit NamesWritten(std::size_t expected) {
        std::size_t slots = 4096;
        while (slots * 7 < expected * 10 && slots < (std::size_t{1} << 24)) slots *= 2;
        slots_.resize(slots);
        entries_.reserve(expected);
        text_.reserve(expected * 10);
    }

    // Where the set first written as `name` came from: its input (by
    // position in files_) and line; nullptr when the name is new, which is
    // then kept with `file` and `line`.
    struct Entry {
        std::size_t at;  // in text_
        std::uint32_t chars;
        std::uint32_t file;
        int line;
    };
    // The hash of a name to look up soon, with a hint to the processor to
    // fetch its slot meanwhile: the table is larger than the nearest caches,
    // and waiting for it took a sixth of the time.
    std::uint32_t prepare(std::string_view name) const {
        const std::uint32_t h = hash(name);
#if defined(__GNUC__)
        __builtin_prefetch(&slots_[h & (slots_.size() - 1)]);
#endif
        return h;
    }
    // h: prepare's hash of the name.
    const Entry* first_with(std::string_view name, std::uint32_t h, std::size_t file, int line) {
        // Filled up to 70 %: the table stays small enough for the
        // processor's cache, and a probe reads on along one cache line.
        if ((entries_.size() + 1) * 10 > slots_.size() * 7) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = h & mask;
        for (; slots_[slot].entry != 0; slot = (slot + 1) & mask) {
            const Entry& e = entries_[slots_[slot].entry - 1];
            if (slots_[slot].hash == h && std::string_view(text_).substr(e.at, e.chars) == name)
                return &e;
        }
        if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) return nullptr;
        entries_.push_back({text_.size(), static_cast<std::uint32_t>(name.size()),
                            static_cast<std::uint32_t>(file), line});
        text_.append(name);
        slots_[slot] = {h, static_cast<std::uint32_t>(entries_.size())};
        return nullptr;
    }

  private:
    // 1 + the entry's position (0: empty) and the name's hash, which tells
    // most other names apart without reading them.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;
    };
    // FNV-1a: names are a few characters long.
    static std::uint32_t hash(std::string_view name) {
        std::uint64_t h = 14695981039346656037u;
        for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& o : old) {
            if (o.entry == 0) continue;
            std::size_t slot = o.hash & mask;
            while (slots_[slot].entry != 0) slot = (slot + 1) & mask;
            slots_[slot] = o;
        }
    }

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

LineMaker::LineMaker(std::vector<Assignment>& names, std::vector<Assignment>& beacons,
                     const DateTime& now, bool whole_file, Output& out, std::size_t expected_sets,
                     const SatelliteList* satellites)
    : satellites_(satellites),
      names_(names),
      beacons_(beacons),
      now_(now),
      now_days_(static_cast<double>(days_to_jan0(now.year)) +
                day_of_year(now.year, now.month, now.day)),
      whole_file_(whole_file),
      out_(out),
      names_written_(std::make_unique<NamesWritten>(expected_sets)) {}

LineMaker::~LineMaker() = default;

void LineMaker::say(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int chars = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (chars > 0) {
        const std::size_t at = messages_.size();
        messages_.resize(at + static_cast<std::size_t>(chars) + 1);
        std::vsnprintf(messages_.data() + at, static_cast<std::size_t>(chars) + 1, format, again);
        messages_.pop_back();  // vsnprintf's NUL
    }
    va_end(again);
}

void LineMaker::print_messages() {
    std::fwrite(messages_.data(), 1, messages_.size(), stderr);
    std::string().swap(messages_);
}

bool LineMaker::older_than_two_weeks(const SetView& s, double& age_days) {
    if (s.settled & settled_epoch_day) {
        // A plain decimal that its reader has read: the day lies from its
        // whole part to below the next day, so that most ages are settled
        // by whole days, the differences of whole numbers being exact.
        std::uint64_t whole = 0;
        for (char c : s.epoch_day) {
            if (c == '.') break;
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (s.epoch_year != jan0_year_) {  // most sets of a catalogue share a year
            jan0_year_ = s.epoch_year;
            jan0_days_ = days_to_jan0(s.epoch_year);
        }
        const double start = static_cast<double>(jan0_days_) + static_cast<double>(whole);
        if (now_days_ - start <= stale_after_days) return false;
    }
    age_days = now_days_ - epoch_days_since_1970(s);
    return age_days > stale_after_days;
}

std::size_t LineMaker::file_of(std::string_view file) {
    if (files_.empty() || files_.back() != file) files_.emplace_back(file);
    return files_.size() - 1;
}

// The sets of one orbit: the same epoch, elements, decay and drag term as
// written (the name, the orbit count and the beacon aside), which vistrak
// lists as one pass under the first of them. Known by a 64-bit hash of
// those fields: a note, so a collision of two hashes costs a wrong note at
// worst.
void LineMaker::note_same_orbit(const SetView& s, const std::string& name, std::string_view line) {
    std::uint64_t h = 14695981039346656037u;
    std::size_t field = 0;
    bool blank = true;
    for (const char c : line) {
        if (c == ' ') {
            if (!blank) {
                ++field;
                h = (h ^ field) * 1099511628211u;  // the fields' boundaries count too
            }
            blank = true;
            continue;
        }
        blank = false;
        // Fields 1 to 9 (epoch to decay) and 12 (the drag term).
        if ((field >= 1 && field <= 9) || field == 12)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    const auto found = orbits_.emplace(h, OrbitFirst{name, s.catalogue, file_of(s.file), s.line});
    if (found.second) return;
    const OrbitFirst& f = found.first->second;
    if (!take_warning(WarningKind::same_orbit)) return;
    say("%s: note: %s (catalogue %lld) has the orbit of %s (catalogue %lld) from %s:%d, the "
        "same epoch and elements: vistrak lists their passes as one, under %s\n",
        where_of(s).c_str(), name.c_str(), static_cast<long long>(s.catalogue), f.name.c_str(),
        static_cast<long long>(f.catalogue), printable(files_[f.file], 200).c_str(), f.line,
        f.name.c_str());
}

void LineMaker::add(const SetView& s) {
    const std::size_t given = given_++;
    const std::string* beacon_given = nullptr;
    name_set(s, names_, beacons_, name_, beacon_given, satellites_);
    const std::uint32_t name_hash = names_written_->prepare(name_);
    const std::string& name = name_;
    const std::string_view beacon = beacon_given ? std::string_view(*beacon_given) : "0";
    if (s.epoch_year < now_.year - 1) {
        say("%s: error: the elements of %s (catalogue %lld) are from %d; vistrak "
            "loads only elements from the year of its clock or the year before "
            "(%d or %d on %04d-%02d-%02d)\n",
            where_of(s).c_str(), name.c_str(), static_cast<long long>(s.catalogue), s.epoch_year,
            now_.year, now_.year - 1, now_.year, now_.month, now_.day);
        refused_ = true;
        return;
    }
    OutOfBound bad;
    if (out_of_bound(s, beacon, bad)) {
        say("%s: error: the elements of %s (catalogue %lld) have %s of %s; vistrak "
            "refuses it: it must be %s\n",
            where_of(s).c_str(), name.c_str(), static_cast<long long>(s.catalogue), bad.field,
            printable(bad.text, 40).c_str(), bad.range->requirement);
        refused_ = true;
        return;
    }
    // Names stay unique: a set whose name an earlier set has is written
    // under its catalogue number (unless that is taken too, and it keeps
    // the name with a warning).
    const std::size_t file = file_of(s.file);
    const NamesWritten::Entry* first = names_written_->first_with(name_, name_hash, file, s.line);
    if (first != nullptr && s.catalogue >= 0) {
        const std::string number = std::to_string(s.catalogue);
        if (names_written_->first_with(number, names_written_->prepare(number), file, s.line) ==
            nullptr) {
            if (take_warning(WarningKind::renamed))
                say("%s: note: name %s is also the name of the set from %s:%d; this one is "
                    "written as %s, its catalogue number\n",
                    where_of(s).c_str(), name_.c_str(), printable(files_[first->file], 200).c_str(),
                    first->line, number.c_str());
            name_ = number;
            first = nullptr;
        }
    }
    // Straight into the output, unless the lines of a whole file wait for
    // its comments; taken back out when too long.
    std::string& text = whole_file_ ? line_ : out_.text();
    if (whole_file_) line_.clear();
    const std::size_t start = text.size();
    append_element_line(text, s, name, beacon);
    const std::size_t length = text.size() - start;
    if (length > max_dat_line_chars) {
        text.resize(start);
        say("%s: error: the element line of %s would be %zu characters long; "
            "vistrak reads at most %zu\n",
            where_of(s).c_str(), name.c_str(), length, max_dat_line_chars);
        refused_ = true;
        return;
    }
    note_same_orbit(s, name, std::string_view(text).substr(start, length));
    text += '\n';
    ++entries_.count;
    if (written_) written_->emplace_back(s.catalogue, name);
    if (whole_file_) {
        entries_.written.push_back(given);
        entries_.names.push_back(name);
    } else {
        out_.appended();
    }
    if (first && take_warning(WarningKind::shared_name))
        say("%s: warning: name %s is also the name of the set from %s:%d; use "
            "--name to tell them apart\n",
            where_of(s).c_str(), name.c_str(), printable(files_[first->file], 200).c_str(),
            first->line);
    double age_days = 0.0;
    if (older_than_two_weeks(s, age_days) && take_warning(WarningKind::old_elements))
        say("%s: warning: the elements of %s (catalogue %lld) are %.1f days old on "
            "%04d-%02d-%02d; predictions from old elements drift by minutes a day\n",
            where_of(s).c_str(), name.c_str(), static_cast<long long>(s.catalogue), age_days,
            now_.year, now_.month, now_.day);
    if (whole_file_) append_comment(entries_.comments, s, name);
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
    // Every set is written: vistrak's pass list reads them all, its table
    // the first twenty.
    if (entries.count > static_cast<std::size_t>(limits::max_listed_sets))
        std::fprintf(stderr,
                     "vistrak-tle: warning: %zu element sets written; vistrak --passes reads "
                     "the first %d, its table the first %d\n",
                     entries.count, limits::max_listed_sets, vistrak_max_sets);
    else if (entries.count > static_cast<std::size_t>(vistrak_max_sets))
        std::fprintf(stderr,
                     "vistrak-tle: note: %zu element sets written; vistrak's table shows the "
                     "first %d, vistrak --passes reads them all\n",
                     entries.count, vistrak_max_sets);
    if (entries.count == 0) {
        std::fprintf(stderr, "vistrak-tle: error: no element set to write\n");
        return false;
    }
    return true;
}

std::string converted_line(const DateTime& now, const std::vector<std::string>& sources) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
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
    return opening + from;
}

void write_whole_file(const Options& options, const std::vector<std::string>& sources,
                      const SetStore& sets, const std::vector<std::size_t>* chosen,
                      const Entries& entries, Output& out, const SatelliteList* satellites) {
    const std::string head[] = {
        converted_line(options.now, sources),
        "; station: latitude (north) longitude (west) height (m) ID UTC-correction (h)"};
    for (const std::string& h : head) out.write(printable(h, max_dat_line_chars) + "\n");
    out.write(entries.comments);
    out.write(options.station_line + "\n");
    // The lines again, for the sets written: the same names and beacons.
    const std::vector<Assignment>& names = options.names;
    const std::vector<Assignment>& beacons = options.beacons;
    std::string name, line;
    const std::string* beacon = nullptr;
    for (std::size_t k = 0; k < entries.written.size(); ++k) {
        const std::size_t given = entries.written[k];
        const SetView s = sets[chosen ? (*chosen)[given] : given];
        name_set(s, names, beacons, name, beacon, satellites);
        name = entries.names[k];  // as the first pass wrote it, unique
        line.clear();
        append_element_line(line, s, name, beacon ? std::string_view(*beacon) : "0");
        line += '\n';
        out.write(line);
    }
}

}  // namespace vistrak::tle
