// The converter's command line.
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "output.h"
#include "records/closest_words.h"
#include "records/limits.h"

namespace vistrak::tle {

namespace {

// A bad command line, thrown from deep in the option readers and turned
// into a CommandLine's problem by read_command_line, the one place that
// reports it.
struct UsageError {
    // The whole message; read_command_line copies it unchanged into CommandLine::problem.
    std::string text;
};

}  // namespace

// The limits in this text are typed by hand: "at most 10 s" repeats max_connect_s and "at most 9
// characters" repeats name_chars, so a change to either constant needs one here too.
const char* const usage_text =
    "Usage: vistrak-tle [-o FILE] [--force] [--station \"LAT LON HEIGHT ID UTC\"]\n"
    "         [--name KEY=NAME]... [--beacon KEY=FREQUENCY]...\n"
    "         [--select KEY[,KEY...]] [--satellites FILE|URL] [--now YYYY-MM-DD]\n"
    "         [--url URL]... [--force-fetch] [--timeout SECONDS] [--max-size BYTES]\n"
    "         [FILE...]\n"
    "       vistrak-tle --update VISTRAK.DAT [-o FILE] [--force]\n"
    "         [--transmitters FILE|URL] [--satellites FILE|URL] [--now YYYY-MM-DD]\n"
    "         [--url URL]...\n"
    "         [--force-fetch] [--timeout SECONDS] [--max-size BYTES] [FILE...]\n"
    "       vistrak-tle -h | --help | --version\n"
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
    "                          local clock to give UTC or the word auto: UTC from\n"
    "                          the computer's time zone), then the element lines\n"
    "  --name KEY=NAME         name of the set KEY (at most 9 characters, one word)\n"
    "  --beacon KEY=FREQUENCY  beacon of the set KEY, in your file's unit (default 0)\n"
    "  --select KEY[,KEY...]   write only these sets, in this order\n"
    "  --satellites FILE|URL   a list of satellites (SatNOGS DB JSON) whose amateur\n"
    "                          designations (the OSCAR number first) name the sets\n"
    "                          and are KEYs too\n"
    "  --transmitters FILE|URL the transmitters (SatNOGS DB JSON): vistrak.trx is\n"
    "                          written beside -o FILE (or the --update file), and a\n"
    "                          set without --beacon takes as its beacon the downlink\n"
    "                          of the transmitter a ham would work\n"
    "  --update VISTRAK.DAT    refresh the element sets of an existing vistrak.dat\n"
    "                          from the inputs, keeping everything else of it\n"
    "  --now YYYY-MM-DD        conversion date for the age warnings, the year rule\n"
    "                          and the comment (default: today, UTC)\n"
    "  --url URL               also read the sets at URL (http:// or https://)\n"
    "  --timeout SECONDS       longest time for each --url (default 60), of which\n"
    "                          at most 10 s to make the connection\n"
    "  --max-size BYTES        largest answer taken from a --url (default 268435456)\n"
    "  --force-fetch           fetch each --url now, even within two hours of its\n"
    "                          last download into the same file\n"
    "  -h, --help              show this text\n"
    "  --version               show the version\n"
    "\n"
    "KEY is a catalogue number (25544, 00005, Alpha-5 A0000), a source name\n"
    "(\"ISS (ZARYA)\"), the name it is given (ISS) or, with --satellites, a name or\n"
    "designation of the list (AO-91); names match exactly, else ignoring case.\n"
    "--name, --beacon and --url repeat.\n"
    "\n"
    "Exit status: 0 every set converted, 1 a set or file refused (the others are\n"
    "still written), 2 usage error.\n"
    "\n"
    "Example:\n"
    "  vistrak-tle --station \"52.2 -0.1 40 CAMBRIDGE 0\" --beacon 25544=145.800 \\\n"
    "      -o vistrak.dat stations.txt\n";

// The macro is joined to its neighbours as adjacent literals, so it must expand to a quoted
// string.
const char* const version_text = "vistrak-tle " VISTRAK_TLE_VERSION "\n";

namespace {

using limits::name_chars;  // longest name or station ID in vistrak.dat
// Holds for both signs, as station_from compares the absolute value; its message spells out -24 to
// 24 separately.
constexpr int max_utc_offset_h = 24;
// One day; the message in seconds_from writes the 86400 out by hand.
constexpr double max_timeout_s = 86400.0;
constexpr double max_connect_s = 10.0;  // the connection is made within this, or --timeout
// The UTC correction that has vistrak take UTC from the computer's time zone.
constexpr const char* utc_from_time_zone = "auto";

// Reads "YYYY-MM-DD"; false unless it names a calendar day.
bool parse_date(const std::string& text, DateTime& date) {
    // Fixing the length first keeps the indexes and substrings below in range.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // Digits are checked before atoi, which would otherwise accept a sign or a leading blank, as
    // in "2024-+1-05".
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    int y = std::atoi(text.substr(0, 4).c_str());
    int m = std::atoi(text.substr(5, 2).c_str());
    int d = std::atoi(text.substr(8, 2).c_str());
    // The month is tested first, so days_in_month is only asked about months 1 to 12. 2023-02-29
    // fails here, and so does 1900-02-29 by the Gregorian rule.
    if (m < 1 || m > 12 || d < 1 || d > days_in_month(y, m, LeapRule::gregorian)) return false;
    // Written only on success: a refused text leaves the caller's date as it was.
    date = {y, m, d};
    return true;
}

DateTime today_utc() {
    std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2.
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

// One word usable as a name or station ID in vistrak.dat.
bool valid_word(const std::string& w) {
    if (w.empty() || w.size() > static_cast<std::size_t>(name_chars)) return false;
    // Only the first character is barred from being one of these; "A;B" passes.
    if (w[0] == ';' || w[0] == '|') return false;
    for (char c : w) {
        unsigned char u = static_cast<unsigned char>(c);
        // The range leaves out the space, control characters, DEL and each byte of a non-ASCII
        // UTF-8 letter.
        if (u < 0x21 || u > 0x7e) return false;
    }
    return true;
}

// Only printable ASCII: letters, digits and punctuation.
bool ascii_word(const std::string& w) {
    // Sets no limit on length and lets an empty text pass; valid_word is the stricter test. It
    // exists apart so that station_from can give a non-ASCII ID its own message.
    for (char c : w) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x21 || u > 0x7e) return false;
    }
    return true;
}

// Splits at runs of spaces and tabs, so doubled, leading or trailing blanks never make an empty
// word. station_from relies on that when it looks at the first character of a field.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t b = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // False only when trailing blanks brought the scan to the end of the text.
        if (i > b) words.push_back(text.substr(b, i - b));
    }
    return words;
}

// The station line of --station: five fields, reals copied as text, the ID a
// word of vistrak.dat, the UTC correction whole hours or auto. Throws UsageError.
std::string station_from(const std::string& text) {
    std::vector<std::string> words = words_of(text);
    const char* layout = "--station needs \"LAT LON HEIGHT ID UTC\"";
    // The count must be exact: a station ID of two words makes six fields and is refused here.
    if (words.size() != 5) throw UsageError{std::string(layout) + ", five fields"};
    const char* what[] = {"latitude", "longitude", "height"};
    // The bounds that vistrak's reader puts on the station line.
    const limits::Range* bounds[] = {&limits::latitude_deg, &limits::longitude_deg,
                                     &limits::height_m};
    std::string line;
    for (int k = 0; k < 3; ++k) {
        std::string number;
        // normalize_decimal judges the form and strtod the size: a number such as 1e999 is well
        // formed but becomes infinity, and is refused too.
        if (!normalize_decimal(words[k], number) ||
            !std::isfinite(std::strtod(number.c_str(), nullptr)))
            throw UsageError{std::string(layout) + ": the " + what[k] + " '" + words[k] +
                             "' is not a number"};
        if (!bounds[k]->holds(std::strtod(number.c_str(), nullptr)))
            throw UsageError{std::string(layout) + ": the " + what[k] + " '" + words[k] +
                             "' is not " + bounds[k]->requirement};
        // The normalized text is written, not the double, so the digits given are not rounded on
        // their way to the file.
        line += number + " ";
    }
    // Must come before valid_word: this message passes the ID through printable, while the next
    // one quotes it as it stands and so counts on plain ASCII.
    if (!ascii_word(words[3]))
        throw UsageError{std::string(layout) + ": the station ID '" + printable(words[3], 40) +
                         "' may hold only ASCII letters, digits and punctuation"};
    if (!valid_word(words[3]))
        throw UsageError{std::string(layout) + ": the station ID '" + words[3] +
                         "' must be one word of 1 to 9 characters not starting with ';' or '|'"};
    line += words[3] + " ";
    const std::string& utc = words[4];
    if (utc == utc_from_time_zone) return line + utc;
    // utc holds at least one character, since words_of returns no empty words.
    std::size_t p = (utc[0] == '-' || utc[0] == '+') ? 1 : 0;
    // One or two digits after the optional sign, which also keeps atoi within range. "+5" and
    // "-05" pass; "+" alone and "005" do not.
    bool integer = p < utc.size() && utc.size() - p <= 2;
    for (std::size_t k = p; k < utc.size(); ++k)
        integer = integer && utc[k] >= '0' && utc[k] <= '9';
    // Two digits can still be too many hours: "25" passes the digit test and fails the limit.
    if (!integer || std::abs(std::atoi(utc.c_str())) > max_utc_offset_h) {
        std::string number;
        // The hint about auto is for zones such as "5.5", a number with a point; "25" or "abc"
        // gets the plain message.
        bool fraction = normalize_decimal(utc, number) && utc.find('.') != std::string::npos;
        throw UsageError{std::string(layout) + ": the UTC correction '" + utc +
                         "' is not a whole number of hours from -24 to 24" +
                         (fraction ? "; for a zone with a part of an hour, write auto "
                                     "(UTC from the computer's time zone)"
                                   : "")};
    }
    // Going through an int gives one spelling: "+05" is written as "5" and "-0" as "0".
    line += std::to_string(std::atoi(utc.c_str()));
    return line;
}

// KEY=VALUE of --name (VALUE a word of vistrak.dat) or --beacon (VALUE a
// number, copied as text). The last '=' splits. Throws UsageError.
Assignment assignment_from(const char* option, const std::string& text, bool is_name) {
    // Splitting at the last '=' lets a KEY contain one but never a VALUE: "A=B=C" gives the key
    // "A=B" and the value "C". An empty side is refused.
    std::size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        throw UsageError{std::string(option) + " needs KEY=VALUE, got '" + text + "'"};
    Assignment a;
    a.key = parse_key(text.substr(0, eq));
    a.value = text.substr(eq + 1);
    // The key is not held to this rule, as it may be a source name with blanks in it; only the new
    // name has to fit one word of vistrak.dat.
    if (is_name && !valid_word(a.value))
        throw UsageError{"--name: '" + a.value +
                         "' must be one word of 1 to 9 characters not starting with ';' or '|'"};
    if (!is_name) {
        std::string number;
        if (!normalize_decimal(a.value, number) ||
            !std::isfinite(std::strtod(number.c_str(), nullptr)))
            throw UsageError{"--beacon: '" + a.value + "' is not a number"};
        // Replaces the text as typed with its normalized form, which is what later code sees.
        a.value = number;
    }
    return a;
}

// KEY[,KEY...] of --select. Throws UsageError on an empty KEY.
std::vector<Key> keys_from(const std::string& value) {
    std::vector<Key> keys;
    std::size_t b = 0;
    // For "25544,ISS" the first pass takes "25544" and moves b to 6; the second finds no comma,
    // takes "ISS" and stops.
    for (;;) {
        std::size_t c = value.find(',', b);
        std::string k = value.substr(b, c == std::string::npos ? std::string::npos : c - b);
        // Catches an empty value, a leading or trailing comma and two in a row. Blanks are not
        // trimmed, so "25544, ISS" gives the key " ISS" with its space.
        if (k.empty()) throw UsageError{"--select has an empty KEY in '" + value + "'"};
        keys.push_back(parse_key(k));
        if (c == std::string::npos) break;
        b = c + 1;
    }
    return keys;
}

// Every option, for the suggestion that a mistyped one gets.
const std::vector<std::string> option_names = {
    "-o",           "--force",   "--station",      "--name",       "--beacon",   "--select",
    "--satellites", "--now",     "--url",          "--timeout",    "--max-size", "--update",
    "--help",       "--version", "--transmitters", "--force-fetch"};

// Must agree with the chain of branches in parse_options: a name listed only here would have its
// value read and dropped without a message, and one listed only there would be reported as
// unknown. Options without a value are handled before this is asked.
bool takes_value(const std::string& name) {
    return name == "-o" || name == "--station" || name == "--name" || name == "--beacon" ||
           name == "--select" || name == "--now" || name == "--url" || name == "--timeout" ||
           name == "--max-size" || name == "--satellites" || name == "--update" ||
           name == "--transmitters";
}

// "unknown option '--satelite'", and the nearest options when there are.
std::string unknown_option(const std::string& arg, const std::string& name) {
    std::string text = "unknown option '" + printable(arg, 100) + "'";
    // The search uses the name without any "=value", so a long value does not push the right
    // option out of reach.
    const std::vector<std::string> near = closest_words(name, option_names);
    if (!near.empty()) text += "; did you mean " + one_of(near) + "?";
    return text;
}

// Decides by the scheme alone, in letters of any case. --satellites and --transmitters use the
// answer to tell an address from a file name.
bool is_http_address(const std::string& value) {
    auto starts = [&](const char* scheme) {
        std::size_t n = std::char_traits<char>::length(scheme);
        if (value.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            char c = value[i];
            // Only the value is folded to lower case, so the schemes passed in must be lower case
            // already.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

// The address of --url: http:// or https://, and a converter built to fetch.
// Throws UsageError.
std::string url_from(const std::string& value) {
    // Tested ahead of the address, so a build that cannot fetch says so whatever address was
    // given.
    if (!fetch_built_in())
        throw UsageError{
            "--url is not built in: this vistrak-tle was built without libcurl "
            "(install libcurl4-openssl-dev and build it again)"};
    if (!is_http_address(value))
        throw UsageError{"--url needs an http:// or https:// address, got '" + value + "'"};
    return value;
}

// SECONDS of --timeout: above 0, at most a day. Throws UsageError.
double seconds_from(const std::string& value) {
    std::string number;
    // A text that is no number becomes -1, which the range test below refuses with the same
    // message.
    double s = normalize_decimal(value, number) ? std::strtod(number.c_str(), nullptr) : -1.0;
    // Written as a negated range so that a NaN would be refused as well; infinity fails the upper
    // bound.
    if (!(s > 0.0 && s <= max_timeout_s))
        throw UsageError{"--timeout needs SECONDS above 0 and at most 86400, got '" + value + "'"};
    return s;
}

// BYTES of --max-size: a whole number from 1 to the most read from any input.
// Throws UsageError.
std::size_t bytes_from(const std::string& value) {
    // Eighteen digits stay below 2^63, so strtoull cannot overflow. The digit test also keeps out
    // "-1", which strtoull would wrap round to a huge number.
    bool digits = !value.empty() && value.size() <= 18;
    for (char c : value) digits = digits && c >= '0' && c <= '9';
    std::size_t bytes = digits ? std::strtoull(value.c_str(), nullptr, 10) : 0;
    // 0 stands both for a text that is not a number and for a real 0, as both are refused.
    if (bytes == 0 || bytes > max_input_bytes)
        throw UsageError{"--max-size needs a whole number of BYTES from 1 to " +
                         std::to_string(max_input_bytes) + ", got '" + value + "'"};
    return bytes;
}

}  // namespace

// Never fails: a text that is not a catalogue number stays a name. Both number forms end in the
// same field, so "5" and "00005" give equal catalogue numbers, and Alpha-5 "A0000" means 100000.
// The original text is kept in either case.
Key parse_key(const std::string& text) {
    Key key;
    key.text = text;
    // At most nine digits, the same limit as for NORAD_CAT_ID in an OMM record; a longer run of
    // digits is treated as a name.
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

namespace {

// Folds only the ASCII letters; other bytes, such as those of accented letters, must be equal even
// when any_case is set.
bool same_name(std::string_view a, std::string_view b, bool any_case) {
    if (a.size() != b.size()) return false;
    if (!any_case) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Tries the names from the source, then the default name, then those of the satellite list.
// any_case loosens the name comparisons only and changes nothing for a catalogue key.
bool matches(const Key& key, const SetView& set, const std::string& default_name,
             const KnownSatellite* known, bool any_case) {
    // A catalogue key is settled here and never tried as a name, so a satellite whose name is just
    // "12345" is not found by that text.
    if (key.is_catalogue) return key.catalogue == set.catalogue;
    if (same_name(key.text, set.source_name, any_case) ||
        same_name(key.text, default_name, any_case))
        return true;
    // known is null when there is no list entry for the set; the key then has only the two names
    // above to match.
    if (known != nullptr) {
        if (same_name(key.text, known->designation, any_case)) return true;
        for (const std::string& n : known->names)
            if (same_name(key.text, n, any_case)) return true;
    }
    return false;
}

namespace {

// Reads the arguments from left to right. Names, beacons, selected keys and inputs add up over
// repeats, while a single setting such as -o or --now keeps its last value. Rules that involve
// several options wait until after the loop, so their order on the command line does not matter.
// Throws UsageError at the first fault.
Options parse_options(int argc, char** argv) {
    Options o;
    bool now_given = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is an input, not an option, and so is an empty argument. After "--"
        // everything is an input, even "-o" or a second "--".
        if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
            o.inputs.push_back({arg, false});
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // Returns at once, so later arguments are not looked at and the combination checks below
        // are skipped. A fault in an earlier argument has already been thrown by then.
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            return o;
        }
        if (arg == "--version") {
            o.version = true;
            return o;
        }
        if (arg == "--force") {
            o.force = true;
            continue;
        }
        if (arg == "--force-fetch") {
            o.force_fetch = true;
            continue;
        }
        std::string name = arg, value;
        bool inline_value = false;
        std::size_t eq = arg.find('=');
        // Only long options take "=value"; "-o=x" stays whole and is reported as unknown. The
        // first '=' splits here and the last one in assignment_from, so "--name=25544=ISS" yields
        // "25544=ISS", then 25544 and ISS.
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            // Recorded apart from the value so that "--name=" counts as given but empty, and does
            // not swallow the next argument.
            inline_value = true;
        }
        if (!takes_value(name)) throw UsageError{unknown_option(arg, name)};
        if (!inline_value) {
            if (i + 1 >= argc) throw UsageError{"option " + name + " needs a value"};
            // Taken whatever it looks like, leading '-' included, so a station line may start with
            // a southern latitude. Advancing i keeps the loop from reading it again as an option.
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
            // Appended, so several --select options act as one list in the order given.
            for (Key& k : keys_from(value)) o.select.push_back(std::move(k));
        } else if (name == "--now") {
            if (!parse_date(value, o.now))
                throw UsageError{"--now needs a date YYYY-MM-DD, got '" + value + "'"};
            now_given = true;
        } else if (name == "--url") {
            // Addresses go into the same list as files, which keeps the order of the command line;
            // the flag tells the two apart.
            o.inputs.push_back({url_from(value), true});
        } else if (name == "--timeout") {
            o.limits.total_s = seconds_from(value);
            // Connecting never gets more time than the whole fetch: --timeout 5 allows 5 s for
            // both, --timeout 60 allows 10 s to connect.
            o.limits.connect_s = std::min(o.limits.total_s, max_connect_s);
        } else if (name == "--max-size") {
            o.limits.max_bytes = bytes_from(value);
        } else if (name == "--satellites") {
            if (value.empty()) throw UsageError{"--satellites needs a file name or an address"};
            o.satellites_is_url = is_http_address(value);
            // Called only for its check that fetching is built in; the address test has just
            // passed and the returned text is not needed. A file name skips this, so a build
            // without libcurl can still read a local list.
            if (o.satellites_is_url) url_from(value);
            o.satellites = value;
        } else if (name == "--transmitters") {
            if (value.empty()) throw UsageError{"--transmitters needs a file name or an address"};
            o.transmitters_is_url = is_http_address(value);
            if (o.transmitters_is_url) url_from(value);
            o.transmitters = value;
        } else if (name == "--update") {
            if (value.empty()) throw UsageError{"--update needs the vistrak.dat to refresh"};
            o.update = value;
        }
    }
    // whole_file stands for --station here. Each of these options would set something that
    // --update promises to keep, so the mix is refused rather than one side ignored.
    if (!o.update.empty() &&
        (o.whole_file || o.select_given || !o.names.empty() || !o.beacons.empty()))
        throw UsageError{"--update keeps the station, the names, the beacons and the sets of " +
                         printable(o.update, 200) +
                         "; --station, --select, --name and --beacon do not go with it"};
    // vistrak.trx needs a file to lie beside, and standard output offers none. With --update the
    // updated file gives the place, so -o is not required.
    if (!o.transmitters.empty() && o.output.empty() && o.update.empty())
        throw UsageError{"--transmitters writes vistrak.trx beside the element file: give -o FILE"};
    // The clock is read only without --now, so a run with a fixed date does not depend on the day
    // it is made.
    if (!now_given) o.now = today_utc();
    // Standard input is the fallback only when nothing was named; a --url counts as an input, so
    // with one alone standard input is left unread.
    if (o.inputs.empty()) o.inputs.push_back({"-", false});
    return o;
}

}  // namespace

// Turns a UsageError into a request and a text for the caller; other exceptions, such as running
// out of memory, pass through.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    try {
        line.options = parse_options(argc, argv);
    } catch (const UsageError& e) {
        // The throw came before the assignment, so line.options still holds its defaults and
        // nothing half read.
        line.request = Request::bad_argument;
        line.problem = e.text;
        return line;
    }
    // At most one of the two is set, since parse_options returns at the first it meets. With
    // neither, request keeps the value that CommandLine starts with.
    if (line.options.help)
        line.request = Request::help;
    else if (line.options.version)
        line.request = Request::version;
    return line;
}

}  // namespace vistrak::tle
