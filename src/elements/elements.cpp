// Loading vistrak.dat: comment lines, the station line and the element
// lines, with every check of the file and its messages.
#include "elements/elements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clock/calendar.h"
#include "clock/clock.h"
#include "elements/element_file.h"
#include "records/limits.h"
#include "records/shown_text.h"

namespace vistrak {

namespace {

// How a numeric field is named in messages ("an eccentricity of 1.2"), and
// whether it is one of the 16-bit integers. Word fields have no name here.
struct FieldName {
    const char* with_article;
    bool integer;
};

constexpr FieldName station_field_names[station_fields] = {
    {"a latitude", false},       // 1
    {"a longitude", false},      // 2
    {"a height", false},         // 3
    {nullptr, false},            // 4: station ID
    {"a UTC correction", true},  // 5
};

// The second line of a refusal: what the field must hold.
constexpr const char* must_be_finite = "it must be a finite number.";
constexpr const char* must_be_whole_hours =
    "it must be a whole number of hours, or auto to take UTC from the computer's time zone.";
constexpr const char* must_fit_double = "it must lie between -1.79e308 and 1.79e308.";
constexpr const char* must_fit_16bit = "it must be a whole number from -32768 to 32767.";
constexpr const char* must_be_mean_motion = "above 0 revolutions per day";

// The bound of each real field, by its place in the line; nullptr for the
// words and the integers, which are checked on their own.
constexpr const limits::Range* station_ranges[station_fields] = {
    &limits::latitude_deg, &limits::longitude_deg, &limits::height_m, nullptr, nullptr};

constexpr const char* must_have_drag_term =
    "the SGP4 model needs the drag term B* (1/earth radii) as the thirteenth field";
// What becomes of a set the SGP4 model cannot take: the others go on.
constexpr const char* left_out = "the satellite is left out and the others go on.";

bool drag_term_required = false;

// The reader of the file that read_station opened, kept for
// read_element_sets so that line numbers run on through the whole file.
LineReader open_file;

// The catalogue numbers that the file's comments give its sets, by name,
// in the order of the comments: "; NAME: SOURCE, catalogue N, ...", as the
// converter writes them. Each is taken by the first set of that name.
struct CommentedCatalogue {
    std::string name;
    std::int64_t catalogue;
    bool taken;
};
std::vector<CommentedCatalogue> commented_catalogues;

void note_catalogue(const char* text) {
    if (text[0] != ';' || text[1] != ' ') return;
    const char* colon = std::strstr(text + 2, ": ");
    const char* at = std::strstr(text + 2, ", catalogue ");
    if (colon == nullptr || at == nullptr || at < colon || colon - text - 2 > name_chars) return;
    const char* digits = at + 12;
    std::int64_t n = 0;
    int count = 0;
    for (; *digits >= '0' && *digits <= '9' && count < 9; ++digits, ++count)
        n = n * 10 + (*digits - '0');
    if (count == 0 || (*digits != ',' && *digits != '\0')) return;
    commented_catalogues.push_back({std::string(text + 2, colon), n, false});
}

void take_catalogue(ElementSet& set) {
    for (CommentedCatalogue& c : commented_catalogues) {
        if (!c.taken && c.name == set.name) {
            c.taken = true;
            set.catalogue = c.catalogue;
            return;
        }
    }
}

// Shows a "|" comment on streams.out or passes over a ";" one, noting the
// catalogue number it gives. Returns false for a data line, which the
// caller scans.
bool pass_comment(const LinePiece& piece) {
    if (piece.text[0] == ';') {
        note_catalogue(piece.text);
        return true;
    }
    if (piece.text[0] != '|') return false;
    std::fputs(piece.text + 1, streams.out);
    if (piece.has_line_end) std::fputc('\n', streams.out);
    return true;
}

// The requirement broken by a converted field that its record cannot hold.
const char* fault_requirement(const ScannedField& field, bool integer) {
    if (field.fault == FieldFault::not_finite) return must_be_finite;
    if (field.fault == FieldFault::fraction) return must_be_whole_hours;
    return integer ? must_fit_16bit : must_fit_double;
}

// First field of a full scan whose value its record cannot hold, or -1.
int first_faulty_field(const LineScan& scan) {
    for (int i = 0; i < scan.converted; ++i) {
        if (scan.fields[i].fault != FieldFault::none) return i;
    }
    return -1;
}

void refuse_station(long long line, int field, const ScannedField& value, const char* requirement) {
    say("\nThe earth station '%s' on line %lld of %s has %s of %.*s;\n %s\n\n", station.id, line,
        element_file_name, station_field_names[field].with_article, value.length, value.text,
        requirement);
}

void refuse_element_set(long slot, const ElementSet& set, long long line, int field,
                        const ScannedField& value, const char* requirement) {
    say("\nThe elements for satellite #%ld (%s) on line %lld of %s have %s of %.*s;\n %s\n\n", slot,
        set.name, line, element_file_name, element_line_fields[field].with_article, value.length,
        value.text, requirement);
}

// Which field of a station line that did not read stops it, and why, as
// one line: the first of the three numbers that is not a number as a whole
// word ("60.17N"), a UTC correction that is neither whole hours nor auto,
// or the fields that are missing. Empty when none of these is the cause.
std::string bad_station_field(const char* text, long long line) {
    std::vector<std::string> words;
    for (const char* p = text; *p != '\0';) {
        while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
        const char* b = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r') ++p;
        if (p > b) words.emplace_back(b, p);
    }
    static constexpr const char* names[station_fields] = {"latitude", "longitude", "height",
                                                          "station ID", "UTC correction"};
    static constexpr const char* meanings[3] = {"degrees north", "degrees west", "metres"};
    char said[400];
    for (std::size_t k = 0; k < 3 && k < words.size(); ++k) {
        char* end = nullptr;
        std::strtod(words[k].c_str(), &end);
        if (end == words[k].c_str() || *end != '\0') {
            std::snprintf(said, sizeof said,
                          "The %s on line %lld, '%s', is not a number (%s, such as %s).\n",
                          names[k], line, shown_text(words[k].substr(0, 40)).c_str(), meanings[k],
                          k == 0   ? "60.17"
                          : k == 1 ? "-24.94 for 24.94 E"
                                   : "20");
            return said;
        }
    }
    if (words.size() < station_fields) {
        std::string missing;
        for (std::size_t k = words.size(); k < station_fields; ++k) {
            if (!missing.empty()) missing += k + 1 == station_fields ? " and the " : ", the ";
            missing += names[k];
        }
        std::snprintf(said, sizeof said, "Line %lld has %zu field%s: the %s %s missing.\n", line,
                      words.size(), words.size() == 1 ? "" : "s", missing.c_str(),
                      station_fields - words.size() == 1 ? "is" : "are");
        return said;
    }
    std::snprintf(said, sizeof said,
                  "The UTC correction on line %lld, '%s', is not a whole number of hours or "
                  "auto.\n",
                  line, shown_text(words[4].substr(0, 40)).c_str());
    return said;
}

void report_bad_station_line(const char* text = nullptr, long long line = 0) {
    say("\nError reading file %s for earth station information!\n\n", element_file_name);
    say("Should be latitude longitude height station ID and UTC correction\n");
    say("%lf %lf %lf %s %d\n", station.latitude, station.longitude, station.height_m, station.id,
        station.utc_offset);
    if (text != nullptr) say("%s", bad_station_field(text, line).c_str());
}

void report_stale_elements(long slot, const ElementSet& set) {
    say("\nThe elements for satellite #%ld (%s) is not from the\n", slot, set.name);
    say(" current or preceding year.  The current date is %s. Set the\n", date_text());
    say(" system date or update the satellite orbital elements.\n");
}

// "it must be from -90 to 90 degrees.": the second line of a refusal by a
// field's bound.
const char* must_be(const char* requirement) {
    static char sentence[96];
    std::snprintf(sentence, sizeof sentence, "it must be %s.", requirement);
    return sentence;
}

// The checks of a station line whose five fields converted: values its
// fields cannot hold, then each field against its bound, in line order.
bool station_is_sound(const LineScan& scan, long long line) {
    int faulty = first_faulty_field(scan);
    if (faulty >= 0) {
        refuse_station(line, faulty, scan.fields[faulty],
                       fault_requirement(scan.fields[faulty], station_field_names[faulty].integer));
        return false;
    }
    const double reals[station_fields] = {station.latitude, station.longitude, station.height_m,
                                          0.0, 0.0};
    for (int i = 0; i < station_fields; ++i) {
        if (station_ranges[i] != nullptr && !station_ranges[i]->holds(reals[i])) {
            refuse_station(line, i, scan.fields[i], must_be(station_ranges[i]->requirement));
            return false;
        }
    }
    return true;
}

// The checks of a loaded element set, in this order: values its fields
// cannot hold, the epoch year against the clock, then each field against
// its bound, in line order.
bool element_set_is_sound(long slot, ElementSet& set, const LineScan& scan, long long line) {
    int faulty = first_faulty_field(scan);
    if (faulty >= 0) {
        refuse_element_set(
            slot, set, line, faulty, scan.fields[faulty],
            fault_requirement(scan.fields[faulty],
                              element_line_fields[faulty].kind == FieldKind::integer));
        return false;
    }
    int year_yy = clock_year_yy();
    if (set.epoch_year != year_yy && set.epoch_year != year_yy - 1) {
        report_stale_elements(slot, set);
        return false;
    }
    for (int i = 0; i < element_fields; ++i) {
        const ElementField& field = element_line_fields[i];
        if (field.range == nullptr) continue;
        const double value = set.*field.real;
        if (field.range->holds(value)) continue;
        // A mean motion of 0 or less is no orbit at all: say so plainly.
        const char* requirement = field.real == &ElementSet::mean_motion && !(value > 0.0)
                                      ? must_be_mean_motion
                                      : field.range->requirement;
        refuse_element_set(slot, set, line, i, scan.fields[i], must_be(requirement));
        return false;
    }
    // A set that the SGP4 model cannot take is named with the reason and
    // left out (the model gives no state for it); the others go on.
    if (drag_term_required) {
        const std::string name = shown_text(set.name);
        if (!scan.has_drag_term) {
            say("\nThe elements for satellite #%ld (%s) on line %lld of %s have no drag term;\n "
                "%s: %s\n\n",
                slot, name.c_str(), line, element_file_name, must_have_drag_term, left_out);
            return true;
        }
        if (scan.drag_term.fault != FieldFault::none) {
            set.has_drag_term = false;
            say("\nThe elements for satellite #%ld (%s) on line %lld of %s have a drag term of "
                "%.*s;\n %s\n %s\n\n",
                slot, name.c_str(), line, element_file_name, scan.drag_term.length,
                scan.drag_term.text,
                scan.drag_term.fault == FieldFault::not_finite ? must_be_finite : must_fit_double,
                left_out);
            return true;
        }
        if (!limits::drag_term_per_earth_radius.holds(set.drag_term)) {
            say("\nThe elements for satellite #%ld (%s) on line %lld of %s have a drag term of "
                "%.*s;\n %s\n %s\n\n",
                slot, name.c_str(), line, element_file_name, scan.drag_term.length,
                scan.drag_term.text, must_be(limits::drag_term_per_earth_radius.requirement),
                left_out);
            return true;
        }
    }
    // Where the model is still to be chosen, a drag term that SGP4 cannot
    // take counts as none, so that the choice falls to the secular model.
    if (!drag_term_required && set.has_drag_term &&
        (scan.drag_term.fault != FieldFault::none ||
         !limits::drag_term_per_earth_radius.holds(set.drag_term)))
        set.has_drag_term = false;
    return true;
}

}  // namespace

bool load_station(LineReader& reader) {
    commented_catalogues.clear();
    LinePiece piece;
    do {
        if (!read_piece(reader, piece)) {
            report_bad_station_line();
            return false;
        }
    } while (pass_comment(piece));
    LineScan scan = scan_station_line(piece.text, station);
    if (scan.converted < station_fields) {
        report_bad_station_line(piece.text, piece.line_number);
        return false;
    }
    if (!station_is_sound(scan, piece.line_number)) return false;
    say("Earth location data entered for '%s'.\n\n", station.id);
    return true;
}

namespace {

// Loads element sets from where reader stands, checking each one after its
// progress line, into sets (appended) until the file ends, a data line is
// not an element line or sets holds most. Returns false after the message
// when a set is refused or none was loaded.
bool load_sets(LineReader& reader, std::size_t most, std::vector<ElementSet>& sets) {
    LinePiece piece;
    long long stopping_line = 0;  // the data line that ended loading, 0 for the file's end
    while (sets.size() < most) {
        if (!read_piece(reader, piece)) break;
        if (pass_comment(piece)) continue;
        ElementSet set;
        LineScan scan = scan_element_line(piece.text, set);
        if (scan.converted < element_fields) {
            stopping_line = piece.line_number;
            break;
        }
        const long slot = static_cast<long>(sets.size()) + 1;
        // Each of the table's sets has its progress line; past them, every
        // thousandth, so that a large catalogue does not write a line a set.
        if (slot <= max_sets || slot % 1000 == 0)
            say("Data for %2ld satellite%s read.\r", slot, slot == 1 ? " " : "s");
        if (!element_set_is_sound(slot, set, scan, piece.line_number)) return false;
        take_catalogue(set);
        sets.push_back(set);
    }
    if (sets.size() > static_cast<std::size_t>(max_sets) && sets.size() % 1000 != 0)
        say("Data for %2zu satellites read.\r", sets.size());
    if (!sets.empty()) return true;
    if (stopping_line == 0) {
        say("\nNo element sets loaded from %s: the file ends after the earth station line!\n\n",
            element_file_name);
    } else {
        say("\nNo element sets loaded from %s: line %lld is not an element line!\n",
            element_file_name, stopping_line);
        say("Should be name epoch year epoch day inclination right ascension of node\n");
        say("eccentricity argument of perigee mean anomaly mean motion decay rate\n");
        say("epoch orbit number and beacon frequency\n\n");
    }
    return false;
}

// The element lines after where reader stands, up to the end of the file or
// the first data line that is not an element line, as loading would take
// them; comments are passed over without being shown.
long count_remaining_sets(LineReader& reader) {
    LinePiece piece;
    long count = 0;
    while (read_piece(reader, piece)) {
        if (piece.text[0] == ';' || piece.text[0] == '|') continue;
        ElementSet set;
        if (scan_element_line(piece.text, set).converted < element_fields) break;
        ++count;
    }
    return count;
}

// Element sets of the file past the most that the last loading of every
// set took.
long sets_left_out = 0;

}  // namespace

bool load_element_sets(LineReader& reader) {
    element_table.next_slot = 1;
    std::vector<ElementSet> sets;
    const bool loaded = load_sets(reader, max_sets, sets);
    for (std::size_t i = 0; i < sets.size(); ++i) element_table.sets[i + 1] = sets[i];
    element_table.next_slot = static_cast<std::int16_t>(sets.size() + 1);
    return loaded;
}

bool load_every_element_set(LineReader& reader, std::vector<ElementSet>& sets) {
    sets.clear();
    sets_left_out = 0;
    const bool loaded = load_sets(reader, limits::max_listed_sets, sets);
    for (std::size_t i = 0; i < sets.size() && i < static_cast<std::size_t>(max_sets); ++i)
        element_table.sets[i + 1] = sets[i];
    element_table.next_slot =
        static_cast<std::int16_t>(std::min<std::size_t>(sets.size(), max_sets) + 1);
    if (!loaded) return false;
    if (sets.size() == static_cast<std::size_t>(limits::max_listed_sets))
        sets_left_out = count_remaining_sets(reader);
    return true;
}

long count_element_sets_after(LineReader& reader) { return count_remaining_sets(reader); }

// What a name that is not a regular file stands for, after symlinks.
static const char* kind_of_file(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Opens vistrak.dat as a text file. Only a regular file (or a symlink to
// one) is read: the open never waits (a FIFO without a writer would block
// it for ever) and never makes a terminal the controlling one. Returns
// nullptr with errno set (EISDIR for a folder) or, for anything else that
// is there, with kind naming what it is.
static std::FILE* open_element_file(const char*& kind) {
    kind = nullptr;
    const int fd = open(element_file_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int cause = errno;
        struct stat info;
        if (stat(element_file_name, &info) == 0 && S_ISSOCK(info.st_mode))
            kind = kind_of_file(info.st_mode);
        errno = cause;
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        if (!folder) kind = kind_of_file(info.st_mode);
        close(fd);
        errno = folder ? EISDIR : EINVAL;
        return nullptr;
    }
    // Reads of a regular file never wait; blocking mode back all the same.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) close(fd);
    return file;
}

// The example file of an installed program: <prefix>/<doc folder>/vistrak.dat,
// the prefix the folder above the one that holds the running program
// (<prefix>/bin/vistrak). Empty when the program does not run from an
// installed prefix (a build folder, or no /proc to ask).
static std::string installed_example() {
#ifdef VISTRAK_INSTALLED_DOC_DIR
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string path(exe, static_cast<std::size_t>(n));
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return "";
        path.erase(slash);
    }
    path += "/" VISTRAK_INSTALLED_DOC_DIR "/vistrak.dat";
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
#endif
    return "";
}

// After "missing": the folder it was looked for in, and the two ways to make
// one there; the example is named where it was installed when it was.
static void say_where_to_put_the_file() {
    char folder[4096];
    const char* where = getcwd(folder, sizeof folder) != nullptr ? folder : "(unknown)";
    const std::string example = installed_example();
    say("It is read from the current folder, %s: copy %s there and put your "
        "station in it, or make one with vistrak-tle --station \"LAT LON HEIGHT ID auto\" -o "
        "%s FILE.\n\n",
        where, example.empty() ? "examples/vistrak.dat" : example.c_str(), element_file_name);
}

std::FILE* read_station() {
    const char* kind = nullptr;
    std::FILE* file = open_element_file(kind);
    if (file == nullptr) {
        const int cause = errno;
        say("\nFile %s missing!\n\n", element_file_name);
        // There, but not to be read: say why, so that "missing" misleads nobody.
        if (kind != nullptr)
            say("(%s is there but is %s, not a file to read)\n\n", element_file_name, kind);
        else if (cause != ENOENT)
            say("(%s is there but cannot be opened: %s)\n\n", element_file_name,
                std::strerror(cause));
        else
            say_where_to_put_the_file();
        return nullptr;
    }
    open_file = LineReader{file, 1};
    if (!load_station(open_file)) {
        std::fclose(file);
        open_file = LineReader{};
        return nullptr;
    }
    return file;
}

std::size_t warn_old_element_sets(const ElementSet* sets, std::size_t count, double at_utc_s) {
    // Past two weeks the elements of a low orbit put a pass minutes off.
    constexpr double old_after_days = 14.0;
    constexpr std::size_t named_one_by_one = 3;
    constexpr const char* drift = "predictions from old elements drift by minutes a day";
    auto age_days = [&](const ElementSet& set) {
        const double epoch_s = utc_seconds_of(century_base + set.epoch_year, 1, 1, 0, 0, 0.0) +
                               (set.epoch_day - 1.0) * 86400.0;
        return (at_utc_s - epoch_s) / 86400.0;
    };
    std::size_t old = 0, oldest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(age_days(sets[i]) > old_after_days)) continue;
        if (old == 0 || age_days(sets[i]) > age_days(sets[oldest])) oldest = i;
        ++old;
    }
    if (old == 0) return 0;
    // The instant as the messages name it.
    const DateTime t = utc_fields_of(at_utc_s);
    char when[64];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d UTC", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    if (old > named_one_by_one) {
        say("vistrak: %zu of the %zu element sets are older than 14 days on %s, the oldest %s "
            "at %.1f days; %s.\n",
            old, count, when, sets[oldest].name, age_days(sets[oldest]), drift);
        return old;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double age = age_days(sets[i]);
        if (age > old_after_days)
            say("vistrak: the elements of %s are %.1f days old on %s; %s.\n", sets[i].name, age,
                when, drift);
    }
    return old;
}

void reset_element_reader() {
    open_file = LineReader{};
    commented_catalogues.clear();
    drag_term_required = false;
    sets_left_out = 0;
}

void require_drag_term(bool required) { drag_term_required = required; }

bool read_element_sets(std::FILE* file) {
    // A file that read_station did not open is read from its first line on.
    if (open_file.file != file) open_file = LineReader{file, 1};
    return load_element_sets(open_file);
}

bool read_every_element_set(std::FILE* file, std::vector<ElementSet>& sets) {
    if (open_file.file != file) open_file = LineReader{file, 1};
    return load_every_element_set(open_file, sets);
}

long element_sets_left_out() { return sets_left_out; }

long count_sets_after_table(std::FILE* file) {
    if (open_file.file != file) return 0;
    return count_element_sets_after(open_file);
}

}  // namespace vistrak
