// The transmitters file: its frequencies to the hertz, a line written and
// read back as it was, the lines a person may get wrong named by file and
// line, and the choice of the transmitter to work.
#include "radio/transmitters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using namespace vistrak::radio;

// Megahertz text becomes an integer count of hertz, so the comparisons need no tolerance. Six
// decimals reach down to 1 Hz: "435.610001" gives 435610001, while a seventh decimal is refused
// rather than rounded.
TEST(Transmitters, MegahertzTextIsExactToTheHertz) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t hz;
    };
    // Digits may be missing on one side of the point ("29", ".5") but not on both ("."). Zero is
    // refused although it is well formed, since a frequency of 0 in a Transmitter stands for no
    // link. A sign, a decimal comma and a unit after the number are refused too, as is a number
    // too long for 64 bits.
    const Case cases[] = {
        {"145.8", true, 145800000},
        {"145.800000", true, 145800000},
        {"435.610001", true, 435610001},
        {"10489.550", true, 10489550000},
        {"0.000001", true, 1},
        {"29", true, 29000000},
        {".5", true, 500000},
        {"145.8000001", false, 0},  // past 1 Hz
        {"", false, 0},
        {"0", false, 0},
        {"0.000000", false, 0},
        {"-145.8", false, 0},
        {"145,8", false, 0},
        {"145.8MHz", false, 0},
        {"1000000", false, 0},
        {"99999999999999999999", false, 0},
        {".", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted text can give -7, so finding it afterwards shows that a refused text left
        // the output alone.
        std::int64_t hz = -7;
        EXPECT_EQ(read_mhz(c.text, hz), c.ok);
        EXPECT_EQ(hz, c.ok ? c.hz : -7);  // untouched when refused
    }
    // Writing pads to six decimals whatever the value, so 10489550000 becomes "10489.550000" and a
    // single hertz keeps its leading zero.
    EXPECT_EQ(mhz_text(435610001), "435.610001");
    EXPECT_EQ(mhz_text(10489550000), "10489.550000");
    EXPECT_EQ(mhz_text(1), "0.000001");
}

// Arguments go by position: downlink low and high, uplink low and high, then the two modes and the
// two flags. Neighbours share a type, so a swapped pair still compiles. Equal edges mean a single
// frequency and a pair of zeros means no link that way. The tone is not set here; a test that
// needs one assigns tone_decihz afterwards.
Transmitter make(const char* sat, std::int64_t dl, std::int64_t dh, std::int64_t ul,
                 std::int64_t uh, const char* mode, const char* up_mode, bool inv, bool alive,
                 const char* text) {
    Transmitter t;
    t.satellite = sat;
    t.downlink_low_hz = dl;
    t.downlink_high_hz = dh;
    t.uplink_low_hz = ul;
    t.uplink_high_hz = uh;
    t.mode = mode;
    t.uplink_mode = up_mode;
    t.inverting = inv;
    t.alive = alive;
    t.description = text;
    return t;
}

// Each entry goes through transmitter_line and back through read_transmitter_line, and is then
// compared field by field. The tone is left to its own test below.
TEST(Transmitters, ALineReadsBackAsItWasWritten) {
    // The rows differ in what may be absent: passbands both ways, single frequencies, no uplink,
    // and an entry with no downlink, mode or description that is also not alive. The QO-100
    // downlink, 10489550000 Hz, does not fit in 32 bits.
    const Transmitter cases[] = {
        make("RS-44", 435610000, 435670000, 145935000, 145995000, "USB", "LSB", true, true,
             "Linear transponder V/U"),
        make("SO-50", 436795000, 436795000, 145850000, 145850000, "FM", "FM", false, true,
             "Mode V/U FM voice, 67 Hz tone"),
        make("NOAA-19", 137100000, 137100000, 0, 0, "APT", "", false, true, "APT"),
        make("ISS", 0, 0, 145990000, 145990000, "", "AFSK", false, false, ""),
        make("QO-100", 10489550000, 10489800000, 2400050000, 2400300000, "USB", "USB", false, true,
             "NB transponder"),
    };
    for (const Transmitter& t : cases) {
        SCOPED_TRACE(t.satellite);
        const std::string line = transmitter_line(t);
        EXPECT_LE(line.size(), transmitter_line_chars);
        Transmitter back;
        std::string why;
        // A refused line ends the test here, as comparing the fields of back would then only bury
        // the reason given in why.
        ASSERT_TRUE(read_transmitter_line(line, back, why)) << line << ": " << why;
        EXPECT_EQ(back.satellite, t.satellite);
        EXPECT_EQ(back.downlink_low_hz, t.downlink_low_hz);
        EXPECT_EQ(back.downlink_high_hz, t.downlink_high_hz);
        EXPECT_EQ(back.uplink_low_hz, t.uplink_low_hz);
        EXPECT_EQ(back.uplink_high_hz, t.uplink_high_hz);
        EXPECT_EQ(back.mode, t.mode);
        EXPECT_EQ(back.uplink_mode, t.uplink_mode);
        EXPECT_EQ(back.inverting, t.inverting);
        EXPECT_EQ(back.alive, t.alive);
        EXPECT_EQ(back.description, t.description);
    }
    // A passband is written LOW-HIGH, a single frequency once, none as -.
    EXPECT_EQ(transmitter_line(cases[0]).rfind(
                  "RS-44     435.610000-435.670000 145.935000-145.995000 USB   LSB", 0),
              0u);
    // The downlink column is 21 characters wide, enough for "435.610000-435.670000". A single
    // frequency takes 10 of them, so 11 blanks of padding and one separating blank come before the
    // "-" of the missing uplink.
    EXPECT_NE(transmitter_line(cases[2]).find("137.100000            - "), std::string::npos);
}

// Tones are held as whole tenths of a hertz, so 67.0 Hz is 670 and compares exactly; 0 means that
// no tone was found.
TEST(Transmitters, TheToneOfTheUplink) {
    // From the description, as the SatNOGS DB writes it.
    struct Case {
        const char* description;
        int tone_decihz;
    };
    // A tone is a number following one of the words CTCSS, PL or tone, in either case, with a
    // blank, colon or equals sign between. The unit may be missing, as in "CTCSS=254.1", and a
    // whole number is scaled like the rest: "67 Hz" gives 670. What follows the number still
    // matters, since a different or broken unit makes the reader drop the tone instead of
    // guessing.
    const Case cases[] = {
        {"FM cross-band repeater, CTCSS 67.0 Hz", 670},
        {"Mode V/U FM CTCSS 67.0Hz", 670},
        {"FM voice repeater PL 88.5Hz", 885},
        {"ctcss: 141.3 hz", 1413},
        {"Uplink tone 67 Hz", 670},
        {"CTCSS=254.1", 2541},
        {"FM voice, 67 Hz tone", 0},  // the number before the word
        {"PLUS 88.5Hz", 0},           // a longer word
        {"APL 88.5", 0},              // the word inside another
        {"CTCSS 59.9 Hz", 0},         // below the standard tones
        {"CTCSS 260.1 Hz", 0},        // above them
        {"CTCSS 67.05 Hz", 0},        // two decimals
        {"CTCSS 67.0kHz", 0},         // not hertz
        {"CTCSS 67.0H", 0},           // cut short at the end
        {"PL 88.5Hzx", 0},            // run into a word
        {"PL 88.5Hz, FM", 885},
        {"CTCSS required, PL 123.0Hz", 1230},  // the first word without a tone passed over
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(tone_in_description(c.description), c.tone_decihz);
    }
    // Written as a field of its own and read back; a line of the older
    // layout (no tone field) keeps its whole description and has none.
    Transmitter so50 = make("SO-50", 436795000, 436795000, 145850000, 145850000, "FM", "FM", false,
                            true, "Mode V/U FM");
    // The tone goes between the alive field and the description, with no blank before its unit, so
    // 670 is written as "67.0Hz".
    so50.tone_decihz = 670;
    const std::string line = transmitter_line(so50);
    EXPECT_NE(line.find(" alive 67.0Hz Mode V/U FM"), std::string::npos) << line;
    // This one object is also reused by the table of lines below, so a line without a tone has to
    // set the field back to 0 and not leave the 670 or 1413 of an earlier read.
    Transmitter back;
    std::string why;
    ASSERT_TRUE(read_transmitter_line(line, back, why)) << why;
    EXPECT_EQ(back.tone_decihz, 670);
    EXPECT_EQ(back.description, "Mode V/U FM");
    // The word after the alive field counts as a tone only if the number and "Hz" are joined and
    // the value is in range. A "-" there means no tone and is dropped. Otherwise the word stays
    // part of the description, so "67.0 Hz tone" and "999.9Hz beacon" come back whole and older
    // lines lose nothing.
    const struct {
        const char* line;
        int tone_decihz;
        const char* description;
    } read_cases[] = {
        {"SO-50 436.795 145.850 FM FM - alive Mode V/U FM", 0, "Mode V/U FM"},
        {"SO-50 436.795 145.850 FM FM - alive - Mode V/U FM", 0, "Mode V/U FM"},
        {"SO-50 436.795 145.850 FM FM - alive 141.3Hz", 1413, ""},
        {"SO-50 436.795 145.850 FM FM - alive 67.0 Hz tone", 0, "67.0 Hz tone"},
        {"SO-50 436.795 145.850 FM FM - alive 999.9Hz beacon", 0, "999.9Hz beacon"},
    };
    for (const auto& c : read_cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(read_transmitter_line(c.line, back, why)) << why;
        EXPECT_EQ(back.tone_decihz, c.tone_decihz);
        EXPECT_EQ(back.description, c.description);
    }
}

TEST(Transmitters, BandsOfTheDefaultChoice) {
    struct Case {
        std::int64_t hz;
        bool amateur;
    };
    // Both edges belong to a band: 144000000 and 148000000 are in, while one hertz further out on
    // either side is not. The 29.4 MHz and 10489.55 MHz links are expected to be outside, although
    // satellites in these tests use them.
    const Case cases[] = {{143999999, false}, {144000000, true},   {145990000, true},
                          {148000000, true},  {148000001, false},  {419999999, false},
                          {437800000, true},  {450000001, false},  {1240000000, true},
                          {1268000000, true}, {1300000001, false}, {2399999999, false},
                          {2400000000, true}, {2450000000, true},  {2450000001, false},
                          {29400000, false},  {137100000, false},  {10489550000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(in_amateur_band(c.hz), c.amateur);
    }
    // Repeaters and transponders cross bands; a simplex channel does not.
    const std::pair<std::int64_t, std::int64_t> crossing[] = {{437800000, 145990000},
                                                              {29400000, 145850000},
                                                              {145925000, 432125000},
                                                              {2400050000, 10489550000},
                                                              {137100000, 401000000}};
    // Only equality of the band_of results is checked, so the values it uses for the bands can
    // change without breaking this test.
    for (const auto& [down, up] : crossing) EXPECT_NE(band_of(down), band_of(up)) << down;
    // These bands are wider than the ones in_amateur_band accepts: 137.1 MHz is refused above, yet
    // it shares a band with 155.99 MHz (145990000 + 10000000).
    const std::pair<std::int64_t, std::int64_t> same[] = {
        {145825000, 145825000}, {435610000, 437800000}, {137100000, 145990000 + 10000000}};
    for (const auto& [down, up] : same) EXPECT_EQ(band_of(down), band_of(up)) << down;
}

// Blanks separate the fields, so one inside a name or mode would push every later field along by
// one. It is written as "_" and stays so when read back: "A B" returns as "A_B". The description
// comes last and takes the rest of the line, so it can keep its inner blanks.
TEST(Transmitters, ControlBytesAndBlanksNeverBreakALine) {
    Transmitter t = make("A B", 145800000, 145800000, 0, 0, "F M", "", false, true,
                         "  two\nlines\x1b[2J and a tab\t ");
    const std::string line = transmitter_line(t);
    // A newline let through would split one entry into two lines of the file.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    Transmitter back;
    std::string why;
    ASSERT_TRUE(read_transmitter_line(line, back, why)) << why;
    EXPECT_EQ(back.satellite, "A_B");
    EXPECT_EQ(back.mode, "F_M");
    // The newline and the escape byte each turn into "?", while the blanks at the start and the
    // tab and blank at the end are trimmed away, so the last tab leaves no "?" behind.
    EXPECT_EQ(back.description, "two?lines?[2J and a tab");
}

TEST(Transmitters, OnlyTheDescriptionIsCutToKeepALineInItsRoom) {
    const std::string long_text(300, 'x');
    const Transmitter t =
        make("AO-7", 145975000, 145975000, 0, 0, "CW", "", false, true, long_text.c_str());
    const std::string line = transmitter_line(t);
    // Exact equality shows that the description is cut no shorter than the room demands.
    EXPECT_EQ(line.size(), transmitter_line_chars);
    Transmitter back;
    std::string why;
    ASSERT_TRUE(read_transmitter_line(line, back, why)) << why;
    EXPECT_EQ(back.downlink_low_hz, 145975000);
    // Searching backwards from position 0 can match only at the very start, so this tests that
    // what came back is a prefix of the long text.
    EXPECT_EQ(long_text.rfind(back.description, 0), 0u);
    // Fields that fill the room alone are kept whole, and read back.
    const std::string long_name(250, 'N');
    // With a 250-character name there may be no room left for the description, so only the name
    // and mode are compared.
    const Transmitter named = make(long_name.c_str(), 1, 1, 0, 0, "FM", "", false, true, "d");
    const std::string named_line = transmitter_line(named);
    ASSERT_TRUE(read_transmitter_line(named_line, back, why)) << why;
    EXPECT_EQ(back.satellite, long_name);
    EXPECT_EQ(back.mode, "FM");
    // The reader has a limit of its own, 1000 characters, and 1001 is the first length past it.
    EXPECT_FALSE(read_transmitter_line(std::string(1001, 'x'), back, why));
    EXPECT_NE(why.find("longer than 1000"), std::string::npos);
}

TEST(Transmitters, AFileNamesEveryBadLineByNumberAndKeepsTheRest) {
    vistrak_test::TempFolder folder;
    folder.write("vistrak.trx",
                 "; a comment\n"
                 "|shown at start-up\n"
                 "SO-50 436.795 145.850 FM FM - alive Mode V/U FM\n"
                 "\n"
                 "SO-50 436.79x 145.850 FM FM - alive bad downlink\n"
                 "SO-50 436.795 145.850 FM FM inverted alive bad inverting word\n"
                 "SO-50 436.795 145.850 FM FM - living bad alive word\n"
                 "SO-50 436.795\n"
                 "RS-44 435.670-435.610 145.935-145.995 USB LSB inverting alive edges swapped\n"
                 "RS-44 435.610-435.670 145.935-145.995 USB LSB inverting dead Transponder\r\n"
                 "AO-7 145.975 - CW - - alive\n");
    const TransmitterFile file = read_transmitter_file(folder.file("vistrak.trx"));
    EXPECT_TRUE(file.found);
    ASSERT_EQ(file.entries.size(), 3u);
    // An exact match also shows that the carriage return was dropped from the end of the line.
    EXPECT_EQ(file.entries[1].description, "Transponder");
    EXPECT_FALSE(file.entries[1].alive);
    EXPECT_EQ(file.entries[2].description, "");
    // A line starting with "|" is kept apart from the entries, without its bar, as text for the
    // user.
    ASSERT_EQ(file.shown.size(), 1u);
    EXPECT_EQ(file.shown[0], "shown at start-up");
    const std::vector<std::pair<int, const char*>> expected = {{5, "downlink \"436.79x\""},
                                                               {6, "inverting field \"inverted\""},
                                                               {7, "alive field \"living\""},
                                                               {8, "the uplink field is missing"},
                                                               {9, "downlink \"435.670-435.610\""}};
    // The loop below indexes both lists together, so a different count must stop the test first.
    ASSERT_EQ(file.problems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& p = file.problems[i];
        SCOPED_TRACE(p);
        // Each problem begins with the path as it was passed in, then the line: "<path>:5: " for
        // the first.
        EXPECT_NE(
            p.find(folder.file("vistrak.trx") + ":" + std::to_string(expected[i].first) + ": "),
            std::string::npos);
        EXPECT_NE(p.find(expected[i].second), std::string::npos);
    }
    // A file that is not there is no problem at all.
    const TransmitterFile none = read_transmitter_file(folder.file("absent.trx"));
    // The found flag is what tells an absent file from one that is present but empty, since
    // neither has problems to report.
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.problems.empty());
}

TEST(Transmitters, TheChoiceOfTransmitter) {
    // The order matters for the default choice: entry 0 has no downlink and entry 1 is not alive,
    // so entry 2 is the first that is alive and can be received.
    const std::vector<Transmitter> list = {
        make("X", 0, 0, 145990000, 145990000, "", "", false, true, "uplink only"),
        make("X", 437800000, 437800000, 0, 0, "FM", "", false, false, "Old FM beacon"),
        make("X", 435610000, 435670000, 145935000, 145995000, "USB", "LSB", true, true,
             "Linear Transponder"),
        make("X", 436000000, 436000000, 0, 0, "CW", "", false, true, "CW beacon"),
    };
    struct Case {
        const char* choice;
        int index;  // -1: refused
    };
    // A number counts from 1 while the result counts from 0, so "4" gives 3, and "0" and "5" fall
    // outside the list. Other text is looked up without regard to case and the first match wins,
    // even one that is not alive: "beacon" takes entry 1 over the live CW beacon at 3.
    const Case cases[] = {{"", 2},       {"1", 0},           {"4", 3},  {"5", -1},   {"0", -1},
                          {"beacon", 1}, {"TRANSPONDER", 2}, {"cw", 3}, {"SSTV", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        std::string why;
        EXPECT_EQ(pick_transmitter(list, c.choice, why), c.index);
        // The reason is filled exactly when the choice is refused, so a caller may rely on either
        // the index or the text.
        EXPECT_EQ(why.empty(), c.index >= 0);
    }
    std::string why;
    EXPECT_EQ(pick_transmitter({}, "", why), -1);
    TransmitterFile file;
    // Two names differ only in case, so a lookup that ignored case from the start would return
    // both for "SO-50". Ignoring case is the fallback when no name matches exactly, which is how
    // "ao-7" finds AO-7.
    file.entries = {make("so-50", 1, 1, 0, 0, "", "", false, true, "a"),
                    make("SO-50", 2, 2, 0, 0, "", "", false, true, "b"),
                    make("AO-7", 3, 3, 0, 0, "", "", false, true, "c")};
    ASSERT_EQ(transmitters_of(file, "SO-50").size(), 1u);  // exactly, before ignoring case
    EXPECT_EQ(transmitters_of(file, "SO-50")[0].description, "b");
    EXPECT_EQ(transmitters_of(file, "ao-7").size(), 1u);
    EXPECT_TRUE(transmitters_of(file, "RS-44").empty());
}

}  // namespace
