// vistrak-tle: converts published element sets (TLE, 3LE, OMM as JSON, CSV,
// XML or KVN) into element lines of vistrak.dat, or into a whole vistrak.dat.
//
// Exit status: 0 every set converted, 1 any set or file refused (the good sets
// are still written), 2 usage error.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "tle_core.h"

namespace vistrak::tle {

namespace {

constexpr int exit_ok = 0;
constexpr int exit_refused = 1;
constexpr int exit_usage = 2;
constexpr double stale_after_days = 14.0;  // older elements drift by minutes a day
constexpr int vistrak_max_sets = 20;       // sets that vistrak loads at most
constexpr int name_chars = 9;              // longest name or station ID in vistrak.dat
constexpr int max_utc_offset_h = 24;
constexpr double max_latitude_deg = 90.0;

const char* const usage_text =
    "Usage: vistrak-tle [options] [FILE...]\n"
    "Converts element sets (TLE, 3LE, OMM as JSON, CSV, XML or KVN, told apart by\n"
    "content) from the FILEs, or from standard input when none is named or the name\n"
    "is '-', into element lines of vistrak.dat on standard output.\n"
    "\n"
    "Options:\n"
    "  -o FILE                 write to FILE (a temporary file renamed into place)\n"
    "  --force                 let -o replace an existing FILE\n"
    "  --station \"LAT LON HEIGHT ID UTC\"\n"
    "                          write a whole vistrak.dat: comments, this station line\n"
    "                          (latitude north, longitude WEST, height in metres,\n"
    "                          name of at most 9 characters, hours added to the\n"
    "                          local clock to give UTC), then the element lines\n"
    "  --name KEY=NAME         name of the set KEY (at most 9 characters, one word)\n"
    "  --beacon KEY=FREQUENCY  beacon of the set KEY, in your file's unit (default 0)\n"
    "  --select KEY[,KEY...]   write only these sets, in this order\n"
    "  --now YYYY-MM-DD        conversion date for the age warnings and the comment\n"
    "                          (default: today, UTC)\n"
    "  -h, --help              show this text\n"
    "\n"
    "KEY is a catalogue number (25544, 00005, Alpha-5 A0000) or a source name\n"
    "(\"ISS (ZARYA)\") or the name it is given (ISS). --name and --beacon repeat.\n"
    "\n"
    "Exit status: 0 every set converted, 1 a set or file refused (the others are\n"
    "still written), 2 usage error.\n"
    "\n"
    "Example:\n"
    "  vistrak-tle --station \"52.2 -0.1 40 CAMBRIDGE 0\" --beacon 25544=145.800 \\\n"
    "      -o vistrak.dat stations.txt\n";

struct Key {
    bool is_catalogue = false;
    std::int64_t catalogue = 0;
    std::string text;
};

struct Assignment {
    Key key;
    std::string value;
    bool used = false;
};

struct Options {
    std::string output;
    bool force = false;
    bool whole_file = false;
    std::string station_line;
    std::vector<Assignment> names;
    std::vector<Assignment> beacons;
    bool select_given = false;
    std::vector<Key> select;
    int now_year = 0, now_month = 0, now_day = 0;
    std::vector<std::string> files;
};

struct UsageError {
    std::string text;
};

// A KEY of --name, --beacon or --select: up to nine digits or an Alpha-5
// field is a catalogue number, anything else a name.
Key parse_key(const std::string& text) {
    Key key;
    key.text = text;
    bool digits = !text.empty() && text.size() <= 9;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        key.is_catalogue = true;
        key.catalogue = std::strtoll(text.c_str(), nullptr, 10);
    } else if (text.size() == 5 && text[0] >= 'A' && text[0] <= 'Z' &&
               decode_catalogue(text) >= 0) {
        key.is_catalogue = true;
        key.catalogue = decode_catalogue(text);
    }
    return key;
}

// True when the key names the set: its catalogue number, its source name, or
// the name made from the source name (default_name).
bool matches(const Key& key, const SourceSet& set, const std::string& default_name) {
    if (key.is_catalogue) return key.catalogue == set.catalogue;
    return key.text == set.source_name || key.text == default_name;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Day of the year of a valid calendar date, Jan 1 = 1.
int day_of_year(int y, int m, int d) {
    static const int before[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return before[m] + d + (m > 2 && leap_year(y) ? 1 : 0);
}

// Reads "YYYY-MM-DD" into y, m, d; false unless it names a calendar day.
bool parse_date(const std::string& text, int& y, int& m, int& d) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    y = std::atoi(text.substr(0, 4).c_str());
    m = std::atoi(text.substr(5, 2).c_str());
    d = std::atoi(text.substr(8, 2).c_str());
    static const int length[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > length[m]) return false;
    return !(m == 2 && d == 29 && !leap_year(y));
}

// One word usable as a name or station ID in vistrak.dat.
bool valid_word(const std::string& w) {
    if (w.empty() || w.size() > static_cast<std::size_t>(name_chars)) return false;
    if (w[0] == ';' || w[0] == '|') return false;
    for (char c : w) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x21 || u > 0x7e) return false;
    }
    return true;
}

// The station line of --station: five fields, reals copied as text, the ID a
// word of vistrak.dat, the UTC correction whole hours. Throws UsageError.
std::string station_from(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t b = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > b) words.push_back(text.substr(b, i - b));
    }
    const char* layout = "--station needs \"LAT LON HEIGHT ID UTC\"";
    if (words.size() != 5) throw UsageError{std::string(layout) + ", five fields"};
    const char* what[] = {"latitude", "longitude", "height"};
    std::string line;
    for (int k = 0; k < 3; ++k) {
        std::string number;
        if (!normalize_decimal(words[k], number) ||
            !std::isfinite(std::strtod(number.c_str(), nullptr)))
            throw UsageError{std::string(layout) + ": the " + what[k] + " '" + words[k] +
                             "' is not a number"};
        if (k == 0 && std::fabs(std::strtod(number.c_str(), nullptr)) > max_latitude_deg)
            throw UsageError{std::string(layout) + ": the latitude '" + words[k] +
                             "' is not from -90 to 90 degrees"};
        line += number + " ";
    }
    if (!valid_word(words[3]))
        throw UsageError{std::string(layout) + ": the station ID '" + words[3] +
                         "' must be one word of 1 to 9 characters not starting with ';' or '|'"};
    line += words[3] + " ";
    const std::string& utc = words[4];
    std::size_t p = (utc[0] == '-' || utc[0] == '+') ? 1 : 0;
    bool integer = p < utc.size() && utc.size() - p <= 2;
    for (std::size_t k = p; k < utc.size(); ++k)
        integer = integer && utc[k] >= '0' && utc[k] <= '9';
    if (!integer || std::abs(std::atoi(utc.c_str())) > max_utc_offset_h)
        throw UsageError{std::string(layout) + ": the UTC correction '" + utc +
                         "' is not a whole number of hours from -24 to 24"};
    line += std::to_string(std::atoi(utc.c_str()));
    return line;
}

// KEY=VALUE of --name (VALUE a word of vistrak.dat) or --beacon (VALUE a
// number, copied as text). The last '=' splits. Throws UsageError.
Assignment assignment_from(const char* option, const std::string& text, bool is_name) {
    std::size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        throw UsageError{std::string(option) + " needs KEY=VALUE, got '" + text + "'"};
    Assignment a;
    a.key = parse_key(text.substr(0, eq));
    a.value = text.substr(eq + 1);
    if (is_name && !valid_word(a.value))
        throw UsageError{"--name: '" + a.value +
                         "' must be one word of 1 to 9 characters not starting with ';' or '|'"};
    if (!is_name) {
        std::string number;
        if (!normalize_decimal(a.value, number) ||
            !std::isfinite(std::strtod(number.c_str(), nullptr)))
            throw UsageError{"--beacon: '" + a.value + "' is not a number"};
        a.value = number;
    }
    return a;
}

// Reads the command line; sets help and stops at -h/--help. Without --now
// the conversion date is today's UTC date. Throws UsageError.
Options parse_options(int argc, char** argv, bool& help) {
    Options o;
    bool now_given = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
            o.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            return o;
        }
        if (arg == "--force") {
            o.force = true;
            continue;
        }
        std::string name = arg, value;
        bool inline_value = false;
        std::size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        if (name != "-o" && name != "--station" && name != "--name" && name != "--beacon" &&
            name != "--select" && name != "--now")
            throw UsageError{"unknown option '" + arg + "'"};
        if (!inline_value) {
            if (i + 1 >= argc) throw UsageError{"option " + name + " needs a value"};
            value = argv[++i];
        }
        if (name == "-o") {
            if (value.empty()) throw UsageError{"-o needs a file name"};
            o.output = value;
        } else if (name == "--station") {
            o.whole_file = true;
            o.station_line = station_from(value);
        } else if (name == "--name") {
            o.names.push_back(assignment_from("--name", value, true));
        } else if (name == "--beacon") {
            o.beacons.push_back(assignment_from("--beacon", value, false));
        } else if (name == "--select") {
            o.select_given = true;
            std::size_t b = 0;
            for (;;) {
                std::size_t c = value.find(',', b);
                std::string k = value.substr(b, c == std::string::npos ? std::string::npos : c - b);
                if (k.empty()) throw UsageError{"--select has an empty KEY in '" + value + "'"};
                o.select.push_back(parse_key(k));
                if (c == std::string::npos) break;
                b = c + 1;
            }
        } else if (name == "--now") {
            if (!parse_date(value, o.now_year, o.now_month, o.now_day))
                throw UsageError{"--now needs a date YYYY-MM-DD, got '" + value + "'"};
            now_given = true;
        }
    }
    if (!now_given) {
        std::time_t t = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&t, &utc);
        o.now_year = utc.tm_year + 1900;
        o.now_month = utc.tm_mon + 1;
        o.now_day = utc.tm_mday;
    }
    if (o.files.empty()) o.files.push_back("-");
    return o;
}

// Bytes that would upset a console or a vistrak.dat line become '?'.
std::string printable(const std::string& s, std::size_t limit) {
    std::string out;
    for (char c : s) {
        if (out.size() >= limit) break;
        unsigned char u = static_cast<unsigned char>(c);
        out += c == '\t' ? ' ' : (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

// "file:line:column: error: text" on standard error, then the source line
// and a caret under the column when there are both.
void print_message(const Message& m) {
    std::string where = printable(m.file, 200);
    if (m.line > 0) where += ":" + std::to_string(m.line);
    if (m.line > 0 && m.column > 0) where += ":" + std::to_string(m.column);
    std::fprintf(stderr, "%s: %s: %s\n", where.c_str(),
                 m.severity == Severity::error ? "error" : "warning",
                 printable(m.text, 400).c_str());
    if (!m.source.empty()) {
        std::fprintf(stderr, "    %s\n", printable(m.source, 200).c_str());
        if (m.column > 0 && m.column <= 201) std::fprintf(stderr, "    %*s^\n", m.column - 1, "");
    }
}

// Reads a whole file ("-": standard input) into data; false and a reason on failure.
bool read_input(const std::string& name, std::string& data, std::string& reason) {
    std::FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool failed = std::ferror(f) != 0;
    if (failed) reason = std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return !failed;
}

// Writes text to path by way of a temporary file in the same folder. Without
// `replace`, an existing path is left alone and the write fails.
bool write_file(const std::string& path, const std::string& text, bool replace,
                std::string& reason) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        reason = std::string("cannot make a temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "w");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = f && std::fflush(f) == 0 && ok;
    if (ok) ok = fsync(fileno(f)) == 0;
    if (!ok) reason = std::strerror(errno);
    if (f) {
        if (std::fclose(f) != 0 && ok) {
            reason = std::strerror(errno);
            ok = false;
        }
    } else {
        close(fd);
    }
    if (ok && replace) {
        if (std::rename(name.data(), path.c_str()) != 0) {
            reason = std::strerror(errno);
            ok = false;
        }
    } else if (ok) {
        // link() refuses an existing name, so a file that appeared meanwhile survives.
        if (link(name.data(), path.c_str()) != 0) {
            reason =
                errno == EEXIST ? "it exists (use --force to replace it)" : std::strerror(errno);
            ok = false;
        }
    }
    if (!ok || !replace) unlink(name.data());
    return ok;
}

// The whole program; returns the exit status. Only this function decides it.
int run(int argc, char** argv) {
    bool help = false;
    Options o;
    try {
        o = parse_options(argc, argv, help);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vistrak-tle: %s\nTry 'vistrak-tle --help'.\n", e.text.c_str());
        return exit_usage;
    }
    if (help) {
        std::fputs(usage_text, stdout);
        return std::fflush(stdout) == 0 ? exit_ok : exit_refused;
    }
    struct stat st;
    if (!o.output.empty() && !o.force && stat(o.output.c_str(), &st) == 0) {
        std::fprintf(stderr, "vistrak-tle: %s exists; use --force to replace it\n",
                     o.output.c_str());
        return exit_usage;
    }

    int status = exit_ok;
    std::vector<SourceSet> sets;
    std::vector<std::string> sources;
    for (const std::string& file : o.files) {
        std::string shown = file == "-" ? "<stdin>" : file;
        std::string data, reason;
        if (!read_input(file, data, reason)) {
            std::fprintf(stderr, "%s: error: cannot read: %s\n", printable(shown, 200).c_str(),
                         reason.c_str());
            status = exit_refused;
            continue;
        }
        ParseResult r = parse_any(data.data(), data.size(), shown);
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
        if (refused) status = exit_refused;
        sources.push_back(shown);
        for (SourceSet& s : r.sets) sets.push_back(std::move(s));
    }

    // Selection, in the order of the keys; a set matched twice is written once.
    if (o.select_given) {
        std::vector<SourceSet> chosen;
        std::vector<bool> taken(sets.size(), false);
        for (const Key& key : o.select) {
            bool found = false;
            for (std::size_t i = 0; i < sets.size(); ++i) {
                if (!matches(key, sets[i], short_name(sets[i].source_name, sets[i].catalogue)))
                    continue;
                found = true;
                if (!taken[i]) chosen.push_back(sets[i]);
                taken[i] = true;
            }
            if (!found) {
                std::fprintf(stderr, "vistrak-tle: error: --select %s matches no element set\n",
                             printable(key.text, 100).c_str());
                status = exit_refused;
            }
        }
        sets = std::move(chosen);
    }

    // Names, beacons and element lines.
    std::vector<std::string> lines, comments;
    std::unordered_map<std::string, std::string> first_with_name;  // name -> file:line
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const SourceSet& s = sets[i];
        std::string name = short_name(s.source_name, s.catalogue);
        std::string default_name = name;
        for (Assignment& a : o.names)
            if (matches(a.key, s, default_name)) {
                name = a.value;
                a.used = true;
            }
        std::string beacon = "0";
        for (Assignment& a : o.beacons)
            if (matches(a.key, s, default_name)) {
                beacon = a.value;
                a.used = true;
            }
        std::string where = printable(s.file, 200) + ":" + std::to_string(s.line);
        std::string line = element_line(s, name, beacon);
        if (line.size() > max_dat_line_chars) {
            std::fprintf(stderr,
                         "%s: error: the element line of %s would be %zu characters long; "
                         "vistrak reads at most %zu\n",
                         where.c_str(), name.c_str(), line.size(), max_dat_line_chars);
            status = exit_refused;
            continue;
        }
        auto [first, fresh] = first_with_name.emplace(name, where);
        if (!fresh)
            std::fprintf(stderr,
                         "%s: warning: name %s is also the name of the set from %s; use "
                         "--name to tell them apart\n",
                         where.c_str(), name.c_str(), first->second.c_str());
        double now_days = static_cast<double>(days_to_jan0(o.now_year)) +
                          day_of_year(o.now_year, o.now_month, o.now_day);
        double age_days = now_days - epoch_days_since_1970(s);
        if (age_days > stale_after_days)
            std::fprintf(stderr,
                         "%s: warning: the elements of %s (catalogue %lld) are %.1f days old on "
                         "%04d-%02d-%02d; predictions from old elements drift by minutes a day\n",
                         where.c_str(), name.c_str(), static_cast<long long>(s.catalogue), age_days,
                         o.now_year, o.now_month, o.now_day);
        lines.push_back(line);
        std::string source = s.source_name.empty() ? "no name" : s.source_name;
        comments.push_back("; " + name + ": " + printable(source, 40) + ", catalogue " +
                           std::to_string(s.catalogue) + ", epoch " + std::to_string(s.epoch_year) +
                           " day " + s.epoch_day + ", from " + where);
    }
    for (const Assignment& a : o.names)
        if (!a.used)
            std::fprintf(stderr, "vistrak-tle: warning: --name %s matches no set written\n",
                         printable(a.key.text, 100).c_str());
    for (const Assignment& a : o.beacons)
        if (!a.used)
            std::fprintf(stderr, "vistrak-tle: warning: --beacon %s matches no set written\n",
                         printable(a.key.text, 100).c_str());
    if (lines.size() > static_cast<std::size_t>(vistrak_max_sets))
        std::fprintf(stderr,
                     "vistrak-tle: warning: %zu element sets written; vistrak loads only the "
                     "first %d\n",
                     lines.size(), vistrak_max_sets);
    if (lines.empty()) {
        std::fprintf(stderr, "vistrak-tle: error: no element set to write\n");
        return exit_refused;
    }

    std::string text;
    if (o.whole_file) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", o.now_year, o.now_month, o.now_day);
        std::string from;
        for (const std::string& s : sources) from += (from.empty() ? "" : ", ") + s;
        std::vector<std::string> head = {
            "| Elements converted " + std::string(date) + " by vistrak-tle from " + from,
            "; station: latitude (north) longitude (west) height (m) ID UTC-correction (h)"};
        head.insert(head.end(), comments.begin(), comments.end());
        for (const std::string& h : head) text += printable(h, max_dat_line_chars) + "\n";
        text += o.station_line + "\n";
    }
    for (const std::string& l : lines) text += l + "\n";

    if (o.output.empty()) {
        bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        if (std::fflush(stdout) != 0 || !ok) {
            std::fprintf(stderr, "vistrak-tle: error: writing standard output failed: %s\n",
                         std::strerror(errno));
            return exit_refused;
        }
    } else {
        std::string reason;
        if (!write_file(o.output, text, o.force, reason)) {
            std::fprintf(stderr, "vistrak-tle: error: cannot write %s: %s\n", o.output.c_str(),
                         reason.c_str());
            return exit_refused;
        }
    }
    return status;
}

}  // namespace

}  // namespace vistrak::tle

int main(int argc, char** argv) { return vistrak::tle::run(argc, argv); }
