/*
 * Turns transmitter entries into lines of text and back, reads a whole file of such lines, and
 * finds the entries that belong to a name or a choice. Frequencies are whole Hz and pass to and
 * from MHz text in integer arithmetic alone, so no rounding enters. read_transmitter_file() hands
 * the data lines to read_transmitter_line() and gathers an entry or a problem from each;
 * transmitters_of() filters those entries, and pick_transmitter() returns an index into such a
 * list. Nothing is remembered between calls, and a refused line or choice comes back as false or
 * -1 with the reason in words.
 */
#include "radio/transmitters.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vistrak::radio {
namespace {

constexpr std::int64_t hz_per_mhz = 1000000;
constexpr std::int64_t most_mhz = 1000000;  // 1 THz: far above any radio

// One word for a field: blanks become '_', control bytes '?', empty "-".
std::string word_of(const std::string& text) {
    // The reader splits a line at blanks, so an empty field would vanish and move every later
    // field one place to the left.
    if (text.empty()) return "-";
    std::string w = text;
    for (char& c : w) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t')
            c = '_';
        else if (u < 0x20 || u == 0x7f)
            c = '?';
    }
    return w;
}

std::string link_text(std::int64_t low, std::int64_t high) {
    // A high end at or below the low one counts as a single frequency, so 145950000 with high 0 or
    // 145950000 gives "145.950000", while high 145970000 gives "145.950000-145.970000".
    if (low <= 0) return "-";
    if (high <= low) return mhz_text(low);
    return mhz_text(low) + "-" + mhz_text(high);
}

bool read_link(std::string_view text, std::int64_t& low, std::int64_t& high) {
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
    // Splitting at the first dash is enough: a missing end leaves an empty half and a second dash
    // stays in the upper half, and read_mhz() refuses both. The outputs may be half written on
    // failure, so callers must not use them then.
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
    // pos is left on the blank after the field, or at the end of the line, so that repeated calls
    // walk through the fields in order.
    return line.substr(start, pos - start);
}

// Shows at most 40 bytes of a refused field, so that a very long one cannot swamp the message, and
// masks control bytes that would disturb a terminal.
std::string quoted(std::string_view text) {
    std::string q = "\"";
    for (char c : text.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        q += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return q + (text.size() > 40 ? "...\"" : "\"");
}

}  // namespace

std::string mhz_text(std::int64_t hz) {
    char text[40];
    // The remainder needs its leading zeros: 145025000 Hz splits into 145 and 25000, and without
    // the padding "145.25000" would read back as 145.25 MHz. hz must not be negative, or both
    // parts would carry a sign.
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(hz / hz_per_mhz),
                  static_cast<long long>(hz % hz_per_mhz));
    return text;
}

bool read_mhz(std::string_view text, std::int64_t& hz) {
    std::size_t i = 0;
    std::int64_t whole = 0;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i++] - '0');
        // Checked after each digit, so whole never grows beyond ten times the limit plus nine and
        // cannot overflow, however many digits follow.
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
    // Text left over, such as a unit or a second point, refuses the value, and so does a lone "."
    // or empty text. A digit on one side of the point is enough: "5." and ".5" both pass.
    if (i != text.size() || digits + decimals == 0) return false;
    // Scales the decimals given to millionths of a MHz, which are Hz: "435.61" has fraction 61
    // after two decimals, four more factors of ten make 610000, and the value is 435610000. hz is
    // only set once every check has passed.
    for (int d = decimals; d < 6; ++d) fraction *= 10;
    const std::int64_t value = whole * hz_per_mhz + fraction;
    if (value <= 0 || value >= most_mhz * hz_per_mhz) return false;
    hz = value;
    return true;
}

std::string transmitter_line(const Transmitter& t) {
    std::string line = word_of(t.satellite);
    // Only ever lengthens the name to its column; a longer one pushes the rest of the line to the
    // right. The max() calls below do the same for the other fields.
    if (line.size() < 9) line.resize(9, ' ');
    std::string down = link_text(t.downlink_low_hz, t.downlink_high_hz);
    std::string up = link_text(t.uplink_low_hz, t.uplink_high_hz);
    // 21 characters hold a passband with three-digit MHz at both ends: two frequencies of 10
    // characters and the dash.
    down.resize(std::max<std::size_t>(down.size(), 21), ' ');
    up.resize(std::max<std::size_t>(up.size(), 21), ' ');
    line += " " + down + " " + up;
    std::string mode = word_of(t.mode), up_mode = word_of(t.uplink_mode);
    mode.resize(std::max<std::size_t>(mode.size(), 5), ' ');
    up_mode.resize(std::max<std::size_t>(up_mode.size(), 5), ' ');
    line += " " + mode + " " + up_mode + " " + (t.inverting ? "inverting" : "-        ") + " " +
            (t.alive ? "alive" : "dead ");
    std::string description;
    for (char c : t.description) {
        const unsigned char u = static_cast<unsigned char>(c);
        description += c == '\t' ? ' ' : (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    // Leading blanks would be lost on reading; so would a line past its room.
    while (!description.empty() && is_blank(description.front())) description.erase(0, 1);
    while (!description.empty() && is_blank(description.back())) description.pop_back();
    // The "-" stands for no description and is read back as empty, so a description that is itself
    // just "-" comes back empty too.
    if (description.empty()) description.assign(1, '-');
    // Only the description is cut to keep the line in its room; the fields
    // before it are never cut.
    const std::size_t room =
        line.size() + 1 < transmitter_line_chars ? transmitter_line_chars - line.size() - 1 : 1;
    // With every field within its column the line is 81 characters long here, which leaves 200 -
    // 81 - 1 = 118 for the description. When the fields alone fill the line, room is still 1, so
    // the line then runs past the limit. The cut can expose a blank at the new end, hence the
    // second trim.
    if (description.size() > room) description.resize(room);
    while (description.size() > 1 && is_blank(description.back())) description.pop_back();
    line.append(" ").append(description);
    return line;
}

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
           ";   8 description   the rest of the line\n"
           ";\n"
           ";name     downlink              uplink                mode  upmode inverting "
           "alive description\n";
}

bool read_transmitter_line(std::string_view line, Transmitter& t, std::string& why) {
    if (line.size() > longest_transmitter_line) {
        why = "the line is longer than " + std::to_string(longest_transmitter_line) + " characters";
        return false;
    }
    std::size_t pos = 0;
    const char* names[7] = {"satellite",   "downlink",  "uplink", "mode",
                            "uplink mode", "inverting", "alive"};
    std::string_view field[7];
    for (int i = 0; i < 7; ++i) {
        field[i] = next_field(line, pos);
        // Only these seven fields are required; a line that ends after the alive field is accepted
        // with an empty description.
        if (field[i].empty()) {
            why = std::string("the ") + names[i] +
                  " field is missing (8 fields: satellite "
                  "downlink uplink mode uplink-mode inverting alive description)";
            return false;
        }
    }
    // Everything is gathered in a local entry and moved to t at the very end, so a refused line
    // leaves the caller's t as it was.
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
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    // pos is at most line.size() here, and substr() at exactly that position gives an empty view
    // instead of throwing.
    std::string_view rest = line.substr(pos);
    while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
    r.description = rest == "-" ? "" : std::string(rest);
    t = std::move(r);
    return true;
}

TransmitterFile read_transmitter_file(const std::string& path) {
    TransmitterFile file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A file that does not exist is an ordinary case and leaves both found and problems
        // untouched; any other reason is reported.
        if (errno != ENOENT)
            file.problems.push_back(path + ": cannot be read: " + std::strerror(errno));
        return file;
    }
    file.found = true;
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        // Comments and blank lines count too, so the number in a problem matches the line an
        // editor shows.
        ++number;
        // The file is opened in binary mode, so the "\r" of a "\r\n" line end can still be there.
        // It must go before the tests below, or an empty line would not look empty and the "\r"
        // would stick to the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '|') {
            file.shown.push_back(line.substr(1));
            continue;
        }
        std::size_t first = line.find_first_not_of(" \t");
        // Without this, a line of blanks alone would be reported as lacking its satellite field.
        if (first == std::string::npos) continue;  // a blank line
        Transmitter t;
        std::string why;
        if (read_transmitter_line(line, t, why))
            file.entries.push_back(std::move(t));
        else
            file.problems.push_back(path + ":" + std::to_string(number) + ": " + why +
                                    "; the line is left out");
    }
    // The loop ends the same way at the end of the file and on a read error; bad() tells them
    // apart, and the entries read so far are kept.
    if (in.bad()) file.problems.push_back(path + ": reading failed: " + std::strerror(errno));
    return file;
}

std::vector<Transmitter> transmitters_of(const TransmitterFile& file, const std::string& name) {
    std::vector<Transmitter> list;
    for (const Transmitter& t : file.entries)
        if (t.satellite == name) list.push_back(t);
    // Case is ignored only when no name matches exactly, so two names that differ in case alone
    // stay separate when either is given exactly.
    if (!list.empty()) return list;
    for (const Transmitter& t : file.entries)
        if (strcasecmp(t.satellite.c_str(), name.c_str()) == 0) list.push_back(t);
    return list;
}

int pick_transmitter(const std::vector<Transmitter>& list, const std::string& choice,
                     std::string& why) {
    if (list.empty()) {
        why = "the satellite has no transmitters";
        return -1;
    }
    if (choice.empty()) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].alive && list[i].has_downlink()) return static_cast<int>(i);
        // Reached when no living entry has a downlink: a living one without it still comes before
        // a dead one, and index 0 is left for a list where all are dead.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].alive) return static_cast<int>(i);
        return 0;
    }
    // At most four digits count as a number, which keeps std::stoi() within range; "12345" is
    // looked for in the descriptions instead.
    bool digits = choice.size() <= 4;
    for (char c : choice) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        const int n = std::stoi(choice);
        // Numbers start at 1 and indexes at 0, so "2" returns 1. A number outside the list is
        // refused at once, without trying the descriptions.
        if (n >= 1 && n <= static_cast<int>(list.size())) return n - 1;
        why = "there is no transmitter " + choice + " (the satellite has " +
              std::to_string(list.size()) + ")";
        return -1;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& d = list[i].description;
        // Written as a sum because d.size() - choice.size() would wrap round to a huge unsigned
        // value for a description shorter than the choice.
        for (std::size_t at = 0; at + choice.size() <= d.size(); ++at)
            if (strncasecmp(d.c_str() + at, choice.c_str(), choice.size()) == 0)
                return static_cast<int>(i);
    }
    why = "no transmitter's description holds \"" + choice + "\"";
    return -1;
}

}  // namespace vistrak::radio
