// Two- and three-line element sets: published sets converted field by field,
// and every class of bad input with its message and location.
#include <gtest/gtest.h>

#include <string>

#include "published_sets.h"
#include "tle_core.h"

namespace vistrak::tle {
namespace {

using namespace published;

// Passes the length along with the pointer, so the whole string is read whatever bytes it holds.
// The name "sets.tle" is what the tests below expect in the file field of each set and message. No
// store is given, so the sets come back in the result itself.
ParseResult parse(const std::string& text) {
    return parse_tle_text(text.data(), text.size(), "sets.tle");
}

// Every line gets the ending, the last one too, so a text built here never stops in mid-line. An
// empty string in the list makes a blank line, which still counts in the line numbers the tests
// expect.
std::string lines(std::initializer_list<const char*> list, const char* end = "\n") {
    std::string text;
    for (const char* l : list) text += std::string(l) + end;
    return text;
}

// The values are strings because the reader hands back the digits of the source, not numbers:
// 130.5360 must keep its last zero.
struct Expected {
    const char* what;
    std::string text;
    std::string source_name;
    std::int64_t catalogue;
    int line;
    // Fields as they stand in the source columns (see the comment below).
    int year;
    const char *day, *incl, *raan, *ecc, *argp, *ma, *mm, *decay, *orbit;
};

// Fields by hand from the columns: epoch year 19-20 and day 21-32 of line 1,
// derivative 34-43 of line 1 (sign in 34, leading point made "0."),
// inclination 9-16, RAAN 18-25, eccentricity 27-33 with "0." before it,
// argument of perigee 35-42, mean anomaly 44-51, mean motion 53-63 and
// revolution number 64-68 of line 2, leading zeros and blanks dropped.
TEST(TleText, PublishedSetsGiveTheirColumnsAsFields) {
    // For the first case, 0006703 in the eccentricity columns becomes 0.0006703, and -.00002182
    // becomes -0.00002182. In the last case E stands for 14, so E8493 is 14 * 10000 + 8493 =
    // 148493. Its number columns add 24 to each line's sum where 00005 added 5, hence the new
    // checksums.
    const Expected cases[] = {
        {"3LE ISS", lines({iss_name, iss_1, iss_2}), "ISS (ZARYA)", 25544, 1, 2008, "264.51782528",
         "51.6416", "247.4627", "0.0006703", "130.5360", "325.0288", "15.72125391", "-0.00002182",
         "56353"},
        {"TLE 00005, epoch year 00", lines({sat5_1, sat5_2}), "", 5, 1, 2000, "179.78495062",
         "34.2682", "348.7242", "0.1859667", "331.7664", "19.3264", "10.82419157", "0.00000023",
         "41366"},
        {"TLE 06251, blank-padded revolution", lines({sat6251_1, sat6251_2}), "", 6251, 1, 2006,
         "176.82412014", "58.0579", "54.0425", "0.0030035", "139.1568", "221.1854", "15.56387291",
         "0.00008885", "677"},
        {"0-prefixed name, day with leading zero", lines({goes_name, goes_1, goes_2}), "GOES 9 [P]",
         23581, 1, 2007, "64.44075725", "3.0539", "81.7939", "0.0005013", "249.2363", "150.1602",
         "1.00273272", "-0.00000113", "4316"},
        {"CR LF line ends", lines({iss_name, iss_1, iss_2}, "\r\n"), "ISS (ZARYA)", 25544, 1, 2008,
         "264.51782528", "51.6416", "247.4627", "0.0006703", "130.5360", "325.0288", "15.72125391",
         "-0.00002182", "56353"},
        {"Alpha-5 E8493 (the 00005 set renumbered, checksums recomputed)",
         lines({"1 E8493U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4752",
                "2 E8493  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413666"}),
         "", 148493, 1, 2000, "179.78495062", "34.2682", "348.7242", "0.1859667", "331.7664",
         "19.3264", "10.82419157", "0.00000023", "41366"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.what);
        ParseResult r = parse(c.text);
        // The text after << is evaluated only when the check fails, that is when there is a first
        // message to show.
        EXPECT_TRUE(r.messages.empty()) << r.messages[0].text;
        // An assertion rather than an expectation, since the next line reads element 0. A failure
        // here ends the whole test, so the cases after it are not run.
        ASSERT_EQ(r.sets.size(), 1u);
        const SourceSet& s = r.sets[0];
        EXPECT_EQ(s.file, "sets.tle");
        EXPECT_EQ(s.line, c.line);
        EXPECT_EQ(s.source_name, c.source_name);
        EXPECT_EQ(s.catalogue, c.catalogue);
        EXPECT_EQ(s.epoch_year, c.year);
        EXPECT_EQ(s.epoch_day, c.day);
        EXPECT_EQ(s.inclination, c.incl);
        EXPECT_EQ(s.raan, c.raan);
        EXPECT_EQ(s.eccentricity, c.ecc);
        EXPECT_EQ(s.arg_perigee, c.argp);
        EXPECT_EQ(s.mean_anomaly, c.ma);
        EXPECT_EQ(s.mean_motion, c.mm);
        EXPECT_EQ(s.decay, c.decay);
        EXPECT_EQ(s.epoch_orbit, c.orbit);
    }
}

TEST(TleText, SeveralSetsKeepTheirOrderAndStartLines) {
    // Blank lines between sets are passed over; a set's line is its name line.
    ParseResult r = parse(lines({sat5_1, sat5_2, "", iss_name, iss_1, iss_2, goes_1, goes_2}));
    ASSERT_TRUE(r.messages.empty());
    ASSERT_EQ(r.sets.size(), 3u);
    EXPECT_EQ(r.sets[0].catalogue, 5);
    EXPECT_EQ(r.sets[1].catalogue, 25544);
    EXPECT_EQ(r.sets[1].line, 4);
    EXPECT_EQ(r.sets[2].catalogue, 23581);
    EXPECT_EQ(r.sets[2].source_name, "");
    EXPECT_EQ(r.sets[2].line, 7);
}

// Line and column count from 1 and point at the first offending place. For a line cut short that
// is the first column missing: 68 when 67 are there.
struct Bad {
    const char* what;
    std::string text;
    int line, column;
    std::string message;
};

TEST(TleText, EachClassOfBadInputIsRefusedWithItsReasonAndPlace) {
    // Lines altered inside a field carry a checksum that fits the alteration, or the checksum
    // error would hide the one under test. Taking the 6 out of 0006703 lowers the last digit from
    // 7 to 1, while an A in place of a point counts nothing and leaves the 7.
    const Bad cases[] = {
        {"checksum",
         lines({iss_name, "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2928",
                iss_2}),
         2, 69,  // The digits of columns 1-68, each minus sign as 1, add up to 157 by hand.
         "line 1: checksum is 7, but column 69 holds 8 (columns 1-68 sum to 157)"},
        {"short line",
         lines({iss_1, "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.721253915635"}), 2,
         68, "line 2 is 67 columns long, it needs 69 (the last one is the checksum)"},
        {"swapped lines", lines({iss_name, iss_2, iss_1}), 2, 1,
         "line 2 comes before its line 1 (the two lines are swapped)"},
        {"mismatched catalogue numbers", lines({iss_1, sat5_2}), 2, 3,
         "catalogue number 00005 on line 2 differs from 25544 on line 1 (line 1)"},
        {"inclination does not parse",
         lines({iss_1, "2 25544  51A6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"}), 2,
         9, "inclination ' 51A6416' in columns 9-16 does not parse"},
        {"epoch day does not parse",
         lines({"1 25544U 98067A   08264.5x782528 -.00002182  00000-0 -11606-4 0  2926", iss_2}), 1,
         21, "epoch day '264.5x782528' in columns 21-32 does not parse"},
        {"eccentricity with a blank",
         lines({iss_1, "2 25544  51.6416 247.4627 000 703 130.5360 325.0288 15.72125391563531"}), 2,
         27, "eccentricity '000 703' in columns 27-33 does not parse"},
        {"day 0 of the year",
         lines({"1 25544U 98067A   08000.51782528 -.00002182  00000-0 -11606-4 0  2925", iss_2}), 1,
         21, "epoch day 000.51782528 is not a day of 2008"},
        {"mean motion 0",
         lines({iss_1, "2 25544  51.6416 247.4627 0006703 130.5360 325.0288  0.00000000563531"}), 2,
         53, "mean motion 0.00000000 is not above 0"},
        {"column layout",
         lines({"1 25544U 98067A  508264.51782528 -.00002182  00000-0 -11606-4 0  2922", iss_2}), 1,
         18, "line 1: column 18 should be blank, found '5'"},
        {"Alpha-5 with the letter I",
         lines({"1 I8493U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4752",
                "2 I8493  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413666"}),
         1, 3,
         "line 1: catalogue number 'I8493' in columns 3-7 is neither five digits nor Alpha-5"},
        {"line 1 alone", lines({iss_name, iss_1, sat5_1, sat5_2}), 2, 1,
         "line 1 without a line 2 after it"},
        {"line 2 alone", lines({iss_2}), 1, 1, "line 2 without a line 1 before it"},
        {"name without a set", lines({sat5_1, sat5_2, iss_name}), 3, 1,
         "name line without an element set after it"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        ParseResult r = parse(c.text);
        ASSERT_EQ(r.messages.size(), 1u);
        const Message& m = r.messages[0];
        EXPECT_EQ(m.severity, Severity::error);
        EXPECT_EQ(m.file, "sets.tle");
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.column, c.column);
        // The full wording is compared, so a change to a message in the reader has to be made here
        // as well.
        EXPECT_EQ(m.text, c.message);
        EXPECT_FALSE(m.source.empty());
    }
}

TEST(TleText, ARefusedSetLeavesTheOthers) {
    std::string bad_iss = lines(
        {iss_name, "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2928", iss_2});
    ParseResult r = parse(lines({sat5_1, sat5_2}) + bad_iss + lines({goes_1, goes_2}));
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].line, 4);
    ASSERT_EQ(r.sets.size(), 2u);
    EXPECT_EQ(r.sets[0].catalogue, 5);
    EXPECT_EQ(r.sets[1].catalogue, 23581);
}

// The revolution number ends in column 68, right before the checksum, so checking it shows that
// the trailing text did not run into the last field.
TEST(TleText, VerificationFileLinesWithTextAfterColumn69AreRead) {
    // SGP4-VER.TLE carries start, stop and step times after column 69.
    std::string l2 = std::string(sat5_2) + "     0.00      4320.0        360.00";
    ParseResult r = parse(lines({sat5_1, l2.c_str()}));
    ASSERT_TRUE(r.messages.empty());
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].epoch_orbit, "41366");
}

// The value is the letter's number times 10000 plus the four digits, so Z9999 is 339999, and J0000
// follows directly on H9999. Blanks may pad the front but not stand inside or fill the field,
// lower case is refused, and four characters are too few. A refused field gives -1.
TEST(TleText, Alpha5CatalogueNumbers) {
    // A is 10 ten-thousands, I and O are skipped: H 17, J 18, N 22, P 23, Z 33.
    const struct {
        const char* field;
        std::int64_t value;
    } cases[] = {{"00005", 5},      {"25544", 25544},  {"99999", 99999},  {"    5", 5},
                 {"A0000", 100000}, {"A0001", 100001}, {"B1234", 111234}, {"H9999", 179999},
                 {"J0000", 180000}, {"N0000", 220000}, {"P0000", 230000}, {"Z9999", 339999},
                 {"I0000", -1},     {"O1234", -1},     {"a0000", -1},     {"A00 0", -1},
                 {"     ", -1},     {"1234", -1},      {"A000X", -1}};
    for (const auto& c : cases) EXPECT_EQ(decode_catalogue(c.field), c.value) << c.field;
}

// tle_checksum gives the last digit of the sum, so "99" with 18 gives 8, while tle_column_sum
// gives the sum itself.
TEST(TleText, ChecksumCountsDigitsAndMinusSigns) {
    // By hand: "1-2-3" is 1 + 1 + 2 + 1 + 3 = 8; letters, points and '+' count nothing.
    EXPECT_EQ(tle_checksum("1-2-3"), 8);
    EXPECT_EQ(tle_checksum("+A.B "), 0);
    EXPECT_EQ(tle_checksum("99"), 8);
    // Only the first 68 columns count.
    EXPECT_EQ(tle_checksum(std::string(68, ' ') + "9"), 0);
    // Every byte value in every column, in runs long enough to be summed
    // sixteen columns at a time, against the rule written out once more.
    std::string all_bytes;
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
    // Windows start at bytes 0, 7, 14 and so on to 441, the last that fits in 512 bytes. As 7 and
    // 16 share no factor, the starts fall on every offset within a block of sixteen. The second
    // round of bytes lets windows run on from 255 to 0.
    for (std::size_t start = 0; start + 68 <= all_bytes.size(); start += 7) {
        const std::string line = all_bytes.substr(start, 68);
        int by_hand = 0;
        for (char c : line) by_hand += c == '-' ? 1 : (c >= '0' && c <= '9') ? c - '0' : 0;
        EXPECT_EQ(tle_column_sum(line), by_hand) << "from byte " << start;
    }
    // Only 68 columns count; byte values 0 to 67 hold the minus sign (1)
    // and the digits (45 by hand).
    EXPECT_EQ(tle_column_sum(all_bytes.substr(0, 256)), 46);
}

// 56 and 57 are the two sides of the turn: from 57 up 1900 is added, below it 2000.
TEST(TleText, TwoDigitYearsMapOnto1957To2056) {
    const int cases[][2] = {{57, 1957}, {99, 1999}, {0, 2000}, {8, 2008}, {26, 2026}, {56, 2056}};
    for (const auto& c : cases) EXPECT_EQ(full_year_from_tle(c[0]), c[1]) << c[0];
}

// The NUL bytes need the explicit length 5, as a plain literal would end at the first of them.
TEST(TleText, AnyBytesGiveAResultWithoutCrashing) {
    // Odd bytes, half lines and an empty buffer are refused or skipped quietly.
    const std::string inputs[] = {"",
                                  "\n\n\n",
                                  std::string("1 \0\0\0", 5),
                                  "1",
                                  "2",
                                  "1\n2\n",
                                  std::string(iss_1).substr(0, 30) + "\n" + iss_2 + "\n",
                                  "\xEF\xBB\xBF" + lines({iss_1, iss_2})};
    for (const std::string& in : inputs) {
        ParseResult r = parse_tle_text(in.data(), in.size(), "x");
        // The ISS lines are the only full ones among the inputs, so a set that does come out must
        // be 25544. The loop also passes when there are none.
        for (const SourceSet& s : r.sets) EXPECT_EQ(s.catalogue, 25544);
    }
    // A null pointer with length 0 has to be accepted as an empty text.
    EXPECT_EQ(parse_tle_text(nullptr, 0, "x").sets.size(), 0u);
}

}  // namespace
}  // namespace vistrak::tle
