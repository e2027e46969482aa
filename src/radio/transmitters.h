// The transmitters of the satellites: one a line in vistrak.trx beside
// vistrak.dat, as vistrak-tle writes it and a person may edit it.
//
//   ; comment                         (";" silent, "|" shown, as in vistrak.dat)
//   NAME DOWNLINK UPLINK MODE UPLINK-MODE INVERT ALIVE TONE DESCRIPTION...
//
// NAME is the satellite's name in vistrak.dat. DOWNLINK and UPLINK are a
// frequency in MHz with up to six decimals (1 Hz), a passband LOW-HIGH, or
// "-" for none. MODE and UPLINK-MODE are one word each ("FM", "USB", "CW",
// "-" for none); INVERT is "inverting" or "-"; ALIVE is "alive" or "dead";
// TONE the CTCSS tone that the uplink needs, "67.0Hz" (one decimal), or "-";
// the rest of the line, blanks and all, describes the transmitter. A line
// whose eighth word is not a tone (as the converter wrote before it wrote
// tones) has none, and its description starts there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrak::radio {

// The usual name of the file, in the folder of vistrak.dat.
inline constexpr const char* transmitter_file_name = "vistrak.trx";

// The width the writer keeps a line within (cutting only its description), and
// the longest line the reader takes, before its line end.
inline constexpr std::size_t transmitter_line_chars = 200;
inline constexpr std::size_t longest_transmitter_line = 1000;

struct Transmitter {
    std::string satellite;  // the name in vistrak.dat
    // Frequencies in whole Hz; high == low for a single frequency, 0: none.
    std::int64_t downlink_low_hz = 0, downlink_high_hz = 0;
    std::int64_t uplink_low_hz = 0, uplink_high_hz = 0;
    std::string mode;         // of the downlink, empty: none named
    std::string uplink_mode;  // empty: none named
    bool inverting = false;   // a transponder that turns its passband round
    bool alive = true;
    int tone_decihz = 0;  // CTCSS tone of the uplink in tenths of a hertz, 0: none
    std::string description;

    bool has_downlink() const { return downlink_low_hz > 0; }
    bool has_uplink() const { return uplink_low_hz > 0; }
    // Both links given as passbands: a linear transponder.
    bool is_transponder() const {
        return downlink_high_hz > downlink_low_hz && uplink_high_hz > uplink_low_hz;
    }
};

// "435.610000" from 435610000 Hz: whole MHz, then six decimals.
std::string mhz_text(std::int64_t hz);

// Reads "435.61", "435.610000" (up to six decimals) into whole Hz; false
// for anything else, a value of 0 or above 1,000,000 MHz included.
bool read_mhz(std::string_view text, std::int64_t& hz);

// The line of one transmitter, without a line end. Blanks in the name or
// the modes become "_", control bytes of the description "?"; the
// description is cut to keep the line within transmitter_line_chars, the
// fields before it never are.
std::string transmitter_line(const Transmitter& t);

// The comment lines at the top of a written file: what each field holds.
std::string transmitter_file_heading();

// Reads one data line. False with why ("the downlink \"43x\" is not a
// frequency in MHz") for a line that is not one.
bool read_transmitter_line(std::string_view line, Transmitter& t, std::string& why);

// What reading a whole file found.
struct TransmitterFile {
    bool found = false;                 // the file was there and could be read
    std::vector<Transmitter> entries;   // in file order
    std::vector<std::string> problems;  // "vistrak.trx:12: ..." for each line refused
    std::vector<std::string> shown;     // the "|" comment lines, without their "|"
};

// Reads the file at path; a file that is not there gives found = false and
// no problem, a file that cannot be read one problem.
TransmitterFile read_transmitter_file(const std::string& path);

// The transmitters of one satellite, by name (exactly, else ignoring case),
// in file order.
std::vector<Transmitter> transmitters_of(const TransmitterFile& file, const std::string& name);

// The CTCSS tone that a description names, in tenths of a hertz: "CTCSS
// 67.0 Hz", "CTCSS 67.0Hz", "PL 88.5Hz", "tone 141.3" (the word, then the
// number, ignoring case); 0 when it names none or one outside 60.0 to
// 260.0 Hz, the range of the standard tones.
int tone_in_description(std::string_view description);
inline constexpr int lowest_tone_decihz = 600, highest_tone_decihz = 2600;

// "67.0" from 670 tenths of a hertz.
std::string tone_text(int tone_decihz);

// The band a frequency lies in, for telling a repeater or a transponder
// (uplink and downlink in different bands) from a simplex channel: the
// amateur satellite bands by name where it lies in one, else its ITU band
// (HF, VHF, UHF, SHF, ...). Two frequencies are in different bands when
// the numbers differ.
int band_of(std::int64_t hz);

// True within 144-148, 420-450, 1240-1300 or 2400-2450 MHz.
bool in_amateur_band(std::int64_t hz);

// The transmitter a ham would work when none is named: the first alive
// one with an uplink and a downlink in different bands (a repeater or a
// transponder), else the first alive one with an uplink, else the first
// alive downlink in an amateur band, else the first alive one, else the
// first. -1 for an empty list.
int default_transmitter(const std::vector<Transmitter>& list);

// What a pass list asks a satellite to have (--mode): an FM repeater (an
// alive FM transmitter with an uplink), a linear transponder (an alive one),
// or anything.
enum class WorkMode { any, fm, linear };

// True when t is alive and of that kind (any: always).
bool works_as(const Transmitter& t, WorkMode mode);

// The transmitter of a satellite's list worked in that mode: for any the
// default_transmitter, else the first alive one of the kind; -1 for none.
int transmitter_for(const std::vector<Transmitter>& list, WorkMode mode);

// The transmitter that --transmitter picks: a number 1..N in the list, or a
// word that a description holds (ignoring case); empty choice:
// default_transmitter. Returns the index, or -1 with
// why.
int pick_transmitter(const std::vector<Transmitter>& list, const std::string& choice,
                     std::string& why);

}  // namespace vistrak::radio
