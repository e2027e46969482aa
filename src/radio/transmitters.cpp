/*
 * Turns lines of text into transmitter records and back, and picks one record out of a list.
 * read_transmitter_file hands each data line to read_transmitter_line, which splits it with
 * next_field and reads the links through read_link and read_mhz. transmitter_line writes the same
 * layout, so a change to a field has to be made on both sides. The functions that choose return an
 * index into the list they are given, such as the one transmitters_of builds, not into the file's
 * entries. Frequencies stay whole hertz and tones whole tenths, so nothing is rounded.
 */
#include "radio/transmitters.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vistrak::radio {
namespace {

constexpr std::int64_t hz_per_mhz = 1000000;
constexpr std::int64_t most_mhz = 1000000;  // 1 THz: far above any radio

// One word for a field: blanks become '_', control bytes '?', empty "-".
std::string word_of(const std::string& text) {
    // An empty field would vanish among the blanks and shift every later field one place on
    // reading, so a "-" holds its place.
    if (text.empty()) return "-";
    std::string w = text;
    for (char& c : w) {
        // Where char is signed, a byte from 0x80 up (UTF-8) is negative and would pass for a
        // control byte without the cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t')
            c = '_';
        else if (u < 0x20 || u == 0x7f)
            c = '?';
    }
    return w;
}

std::string link_text(std::int64_t low, std::int64_t high) {
    if (low <= 0) return "-";
    if (high <= low) return mhz_text(low);
    return mhz_text(low) + "-" + mhz_text(high);
}

bool read_link(std::string_view text, std::int64_t& low, std::int64_t& high) {
    // This must come before the search for a dash, which would split a lone "-" into two empty
    // frequencies and refuse it.
    if (text == "-") {
        low = high = 0;
        return true;
    }
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!read_mhz(text, low)) return false;
        high = low;
        return true;
    }
    // A second dash lands in the upper part, where read_mhz refuses it. low may already be changed
    // when this fails, so callers must drop both values on false.
    if (!read_mhz(text.substr(0, dash), low) || !read_mhz(text.substr(dash + 1), high))
        return false;
    return high >= low;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The next field of the line from pos on; empty at the end.
std::string_view next_field(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !is_blank(line[pos])) ++pos;
    // pos is left on the blank after the field or at the end of the line. The result is a view
    // into line and lives no longer than its text.
    return line.substr(start, pos - start);
}

// For error messages: shows at most 40 characters and no control bytes, so a damaged line cannot
// flood or garble the message.
std::string quoted(std::string_view text) {
    std::string q = "\"";
    for (char c : text.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        q += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return q + (text.size() > 40 ? "...\"" : "\"");
}

// Tenths of a hertz from "67", "67.0" (at most one decimal) within the
// standard tones' range; 0 for anything else.
int tone_value(std::string_view text) {
    int whole = 0, digits = 0, tenth = 0;
    std::size_t i = 0;
    // The loop stops after four digits, which keeps whole small. A fifth digit stays unread and
    // fails the check that the whole text was used.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
        whole = whole * 10 + (text[i++] - '0');
        ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
        tenth = text[i++] - '0';
    }
    if (i != text.size()) return 0;
    // "141.3" gives 141 * 10 + 3 = 1413; "67" gives 670.
    const int tenths = whole * 10 + tenth;
    return tenths >= lowest_tone_decihz && tenths <= highest_tone_decihz ? tenths : 0;
}

// isalpha is undefined for negative values other than EOF, hence the cast.
bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The ends of the amateur satellite bands of the default choice, in Hz.
struct BandEdges {
    std::int64_t low, high;
};
constexpr BandEdges amateur_bands[] = {{144000000, 148000000},
                                       {420000000, 450000000},
                                       {1240000000, 1300000000},
                                       {2400000000, 2450000000}};
// The ITU bands' upper edges (LF to EHF), each ten times the one below.
constexpr std::int64_t itu_band_tops[] = {300000,     3000000,     30000000,    300000000,
                                          3000000000, 30000000000, 300000000000};

}  // namespace

// Tries the three words at each position and returns the first valid tone. A word without a usable
// number does not end the search: in "CTCSS tone 67.0" the first word is followed by letters, and
// "tone" then gives 670.
int tone_in_description(std::string_view d) {
    const char* const words[] = {"ctcss", "pl", "tone"};
    for (std::size_t at = 0; at < d.size(); ++at) {
        // A word must not begin inside another, so the "pl" in "simplex" is passed over.
        if (at > 0 && letter(d[at - 1])) continue;
        for (const char* w : words) {
            const std::size_t n = std::strlen(w);
            if (at + n > d.size() || strncasecmp(d.data() + at, w, n) != 0) continue;
            std::size_t i = at + n;
            if (i < d.size() && letter(d[i])) continue;  // "PLUS", "tones"
            while (i < d.size() && (is_blank(d[i]) || d[i] == ':' || d[i] == '=')) ++i;
            std::size_t end = i;
            while (end < d.size() && ((d[end] >= '0' && d[end] <= '9') || d[end] == '.')) ++end;
            if (end < d.size() && letter(d[end]) && strncasecmp(d.data() + end, "hz", 2) != 0)
                continue;  // a number run into a word: not a tone
            const int tenths = tone_value(d.substr(i, end - i));
            if (tenths > 0) return tenths;
        }
    }
    return 0;
}

std::string tone_text(int tone_decihz) {
    return std::to_string(tone_decihz / 10) + "." + std::to_string(tone_decihz % 10);
}

// Amateur bands give 100 and up, ITU bands 0 to 7, so the two kinds never share a number and
// in_amateur_band needs only a comparison. 145.8 MHz gives 100, 435 MHz 101, and 137 MHz, in no
// amateur band, 3.
int band_of(std::int64_t hz) {
    for (std::size_t k = 0; k < std::size(amateur_bands); ++k)
        if (hz >= amateur_bands[k].low && hz <= amateur_bands[k].high)
            return 100 + static_cast<int>(k);
    for (std::size_t k = 0; k < std::size(itu_band_tops); ++k)
        if (hz < itu_band_tops[k]) return static_cast<int>(k);
    return static_cast<int>(std::size(itu_band_tops));
}

bool in_amateur_band(std::int64_t hz) { return band_of(hz) >= 100; }

// Each rule runs over the whole list before the next is tried, so a repeater late in the list wins
// over a beacon at its head.
int default_transmitter(const std::vector<Transmitter>& list) {
    if (list.empty()) return -1;
    auto first = [&](auto wanted) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].alive && wanted(list[i])) return static_cast<int>(i);
        return -1;
    };
    // A passband is judged by its low edge: no satellite band straddles two.
    int k = first([](const Transmitter& t) {
        // 145.9 MHz up and 435.8 MHz down are bands 100 and 101 and match; a simplex channel at
        // 145.825 MHz is 100 both ways and is left to the next rule.
        return t.has_uplink() && t.has_downlink() &&
               band_of(t.uplink_low_hz) != band_of(t.downlink_low_hz);
    });
    if (k < 0) k = first([](const Transmitter& t) { return t.has_uplink(); });
    if (k < 0)
        k = first([](const Transmitter& t) {
            return t.has_downlink() && in_amateur_band(t.downlink_low_hz);
        });
    if (k < 0) k = first([](const Transmitter&) { return true; });
    // With only dead entries no rule matches, and the first one is returned; callers may therefore
    // get a transmitter that is not alive.
    return k < 0 ? 0 : k;
}

// The remainder is padded with zeros to six digits: 145080000 Hz is 145 and 80000, written
// "145.080000". Without the padding it would read back as 145.8 MHz.
std::string mhz_text(std::int64_t hz) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(hz / hz_per_mhz),
                  static_cast<long long>(hz % hz_per_mhz));
    return text;
}

// hz is written only on success. Digits may be missing on one side of the point, so ".5" and
// "145." are read, but "." alone is not.
bool read_mhz(std::string_view text, std::int64_t& hz) {
    std::size_t i = 0;
    std::int64_t whole = 0;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i++] - '0');
        // Checked at every digit, so a long run of digits is refused before whole can overflow.
        if (whole > most_mhz) return false;
        ++digits;
    }
    std::int64_t fraction = 0;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (++decimals > 6) return false;
            fraction = fraction * 10 + (text[i++] - '0');
        }
    }
    if (i != text.size() || digits + decimals == 0) return false;
    // Scales the decimals to whole hertz: "145.8" has fraction 8 and one decimal, so five more
    // steps make it 800000.
    for (int d = decimals; d < 6; ++d) fraction *= 10;
    const std::int64_t value = whole * hz_per_mhz + fraction;
    // Exactly 1000000 MHz gets past the check on whole and is refused here.
    if (value <= 0 || value >= most_mhz * hz_per_mhz) return false;
    hz = value;
    return true;
}

std::string transmitter_line(const Transmitter& t) {
    std::string line = word_of(t.satellite);
    // Short names are padded and long ones left whole. The reader skips runs of blanks, so the
    // padding serves only the eye.
    if (line.size() < 9) line.resize(9, ' ');
    std::string down = link_text(t.downlink_low_hz, t.downlink_high_hz);
    std::string up = link_text(t.uplink_low_hz, t.uplink_high_hz);
    // 21 characters hold a passband with three-digit megahertz, such as "145.950000-145.970000".
    down.resize(std::max<std::size_t>(down.size(), 21), ' ');
    up.resize(std::max<std::size_t>(up.size(), 21), ' ');
    line += " " + down + " " + up;
    std::string mode = word_of(t.mode), up_mode = word_of(t.uplink_mode);
    mode.resize(std::max<std::size_t>(mode.size(), 5), ' ');
    up_mode.resize(std::max<std::size_t>(up_mode.size(), 5), ' ');
    // The tone field is always written, "-" included. Without it, a description that begins with a
    // word like "67.0Hz" would be read back as the tone.
    line += " " + mode + " " + up_mode + " " + (t.inverting ? "inverting" : "-        ") + " " +
            (t.alive ? "alive" : "dead ") + " " +
            (t.tone_decihz > 0 ? tone_text(t.tone_decihz) + "Hz" : std::string("-     "));
    std::string description;
    for (char c : t.description) {
        const unsigned char u = static_cast<unsigned char>(c);
        description += c == '\t' ? ' ' : (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    // Leading blanks would be lost on reading; so would a line past its room.
    while (!description.empty() && is_blank(description.front())) description.erase(0, 1);
    while (!description.empty() && is_blank(description.back())) description.pop_back();
    // The "-" is turned back into an empty description by read_transmitter_line.
    if (description.empty()) description.assign(1, '-');
    // Only the description is cut to keep the line in its room; the fields
    // before it are never cut.
    const std::size_t room =
        line.size() + 1 < transmitter_line_chars ? transmitter_line_chars - line.size() - 1 : 1;
    // room leaves out the blank before the description: after 80 characters of fields it is 119,
    // and 80 + 1 + 119 = 200. It is at least 1, so one character stays even when the fields alone
    // fill the line.
    if (description.size() > room) description.resize(room);
    while (description.size() > 1 && is_blank(description.back())) description.pop_back();
    line.append(" ").append(description);
    return line;
}

// Each line must begin with ";", or read_transmitter_file would take it for a transmitter.
std::string transmitter_file_heading() {
    return "; vistrak.trx - the transmitters of the satellites of vistrak.dat, read\n"
           "; from the same folder by vistrak --follow.\n"
           ";\n"
           "; A line that starts with \";\" is a silent comment, one that starts with\n"
           "; \"|\" is shown at start-up; every other line is one transmitter:\n"
           ";   1 satellite     its name in vistrak.dat\n"
           ";   2 downlink      MHz with up to six decimals, LOW-HIGH for a passband,\n"
           ";                   or - for none\n"
           ";   3 uplink        the same\n"
           ";   4 mode          of the downlink: FM, USB, LSB, CW, ... or -\n"
           ";   5 uplink mode   the same for the uplink\n"
           ";   6 inverting     \"inverting\" for a transponder that turns its\n"
           ";                   passband round, else -\n"
           ";   7 alive         \"alive\" or \"dead\"\n"
           ";   8 tone          the CTCSS tone of the uplink, 67.0Hz, or - for none\n"
           ";   9 description   the rest of the line\n"
           ";\n"
           ";name     downlink              uplink                mode  upmode inverting "
           "alive tone   description\n";
}

// The record is built in r and moved to t only at the end, so a refused line leaves t as it was.
// why is set only when the result is false.
bool read_transmitter_line(std::string_view line, Transmitter& t, std::string& why) {
    if (line.size() > longest_transmitter_line) {
        why = "the line is longer than " + std::to_string(longest_transmitter_line) + " characters";
        return false;
    }
    std::size_t pos = 0;
    const char* names[7] = {"satellite",   "downlink",  "uplink", "mode",
                            "uplink mode", "inverting", "alive"};
    // Views into line, in the order of names; what the record keeps is copied into its own
    // strings.
    std::string_view field[7];
    for (int i = 0; i < 7; ++i) {
        field[i] = next_field(line, pos);
        // next_field gives an empty field only at the end of the line, so this one and all after
        // it are missing.
        if (field[i].empty()) {
            why = std::string("the ") + names[i] +
                  " field is missing (8 fields: satellite "
                  "downlink uplink mode uplink-mode inverting alive description)";
            return false;
        }
    }
    Transmitter r;
    r.satellite = std::string(field[0]);
    if (!read_link(field[1], r.downlink_low_hz, r.downlink_high_hz)) {
        why = "the downlink " + quoted(field[1]) +
              " is not a frequency in MHz (up to six decimals), a passband LOW-HIGH or -";
        return false;
    }
    if (!read_link(field[2], r.uplink_low_hz, r.uplink_high_hz)) {
        why = "the uplink " + quoted(field[2]) +
              " is not a frequency in MHz (up to six decimals), a passband LOW-HIGH or -";
        return false;
    }
    if (field[3] != "-") r.mode = std::string(field[3]);
    if (field[4] != "-") r.uplink_mode = std::string(field[4]);
    if (field[5] == "inverting") {
        r.inverting = true;
    } else if (field[5] != "-") {
        why = "the inverting field " + quoted(field[5]) + " is neither \"inverting\" nor -";
        return false;
    }
    if (field[6] == "alive") {
        r.alive = true;
    } else if (field[6] == "dead") {
        r.alive = false;
    } else {
        why = "the alive field " + quoted(field[6]) + " is neither \"alive\" nor \"dead\"";
        return false;
    }
    // The tone, when the next word is one; a line of the older layout has
    // its description here.
    std::size_t after_tone = pos;
    // Looks ahead with its own position; pos moves past the word only if it is accepted as a tone
    // field.
    const std::string_view tone = next_field(line, after_tone);
    if (tone == "-") {
        pos = after_tone;
    } else if (tone.size() > 2 && (tone.substr(tone.size() - 2) == "Hz")) {
        // "67.0Hz" gives 670. "9600Hz" is out of range and gives 0, so the word stays at the head
        // of the description.
        const int tenths = tone_value(tone.substr(0, tone.size() - 2));
        if (tenths > 0) {
            r.tone_decihz = tenths;
            pos = after_tone;
        }
    }
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    std::string_view rest = line.substr(pos);
    while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
    r.description = rest == "-" ? "" : std::string(rest);
    t = std::move(r);
    return true;
}

TransmitterFile read_transmitter_file(const std::string& path) {
    TransmitterFile file;
    // Binary mode leaves line ends untouched, so the "\r" of a CRLF file is taken off by hand
    // below.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno != ENOENT)
            file.problems.push_back(path + ": cannot be read: " + std::strerror(errno));
        return file;
    }
    file.found = true;
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        // Comments and blank lines count too, so a problem names the line as an editor shows it.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The ";" must be the very first character; after a blank the line is read as data.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '|') {
            file.shown.push_back(line.substr(1));
            continue;
        }
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;  // a blank line
        Transmitter t;
        std::string why;
        // A refused line costs only itself; reading goes on with the next.
        if (read_transmitter_line(line, t, why))
            file.entries.push_back(std::move(t));
        else
            file.problems.push_back(path + ":" + std::to_string(number) + ": " + why +
                                    "; the line is left out");
    }
    // The end of the file also stops the loop, but only a real read error sets bad(). Entries read
    // before it are kept.
    if (in.bad()) file.problems.push_back(path + ": reading failed: " + std::strerror(errno));
    return file;
}

std::vector<Transmitter> transmitters_of(const TransmitterFile& file, const std::string& name) {
    std::vector<Transmitter> list;
    for (const Transmitter& t : file.entries)
        if (t.satellite == name) list.push_back(t);
    // An exact match keeps out names that differ only in case; those are taken only when nothing
    // matches exactly.
    if (!list.empty()) return list;
    for (const Transmitter& t : file.entries)
        if (strcasecmp(t.satellite.c_str(), name.c_str()) == 0) list.push_back(t);
    return list;
}

bool works_as(const Transmitter& t, WorkMode mode) {
    // Comes before the alive test, so a dead transmitter passes for any.
    if (mode == WorkMode::any) return true;
    if (!t.alive) return false;
    if (mode == WorkMode::linear) return t.is_transponder();
    const bool fm = strcasecmp(t.mode.c_str(), "FM") == 0 || strcasecmp(t.mode.c_str(), "FMN") == 0;
    // Shutting out transponders keeps the kinds apart: no transmitter counts as both fm and
    // linear.
    return fm && t.has_uplink() && t.has_downlink() && !t.is_transponder();
}

int transmitter_for(const std::vector<Transmitter>& list, WorkMode mode) {
    if (mode == WorkMode::any) return default_transmitter(list);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (works_as(list[i], mode)) return static_cast<int>(i);
    return -1;
}

int pick_transmitter(const std::vector<Transmitter>& list, const std::string& choice,
                     std::string& why) {
    if (list.empty()) {
        why = "the satellite has no transmitters";
        return -1;
    }
    if (choice.empty()) return default_transmitter(list);
    // Four digits at most keep stoi within int. A longer number such as "145800" is searched for
    // in the descriptions instead.
    bool digits = choice.size() <= 4;
    for (char c : choice) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        const int n = std::stoi(choice);
        // Users count from 1, the list from 0. A short number outside the list is an error and is
        // not looked up as text.
        if (n >= 1 && n <= static_cast<int>(list.size())) return n - 1;
        why = "there is no transmitter " + choice + " (the satellite has " +
              std::to_string(list.size()) + ")";
        return -1;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& d = list[i].description;
        // Adding on the left avoids an unsigned wrap when choice is longer than the description;
        // the loop then does not run.
        for (std::size_t at = 0; at + choice.size() <= d.size(); ++at)
            if (strncasecmp(d.c_str() + at, choice.c_str(), choice.size()) == 0)
                return static_cast<int>(i);
    }
    why = "no transmitter's description holds \"" + choice + "\"";
    return -1;
}

}  // namespace vistrak::radio
