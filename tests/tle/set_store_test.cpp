// Reading TLE text piece by piece as it comes from a file, and the packed
// store of sets that the converter keeps a whole catalogue in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_text.h"
#include "published_sets.h"
#include "tle_core.h"

namespace vistrak::tle {
namespace {

using namespace published;

// Every kind of line the reader tells apart, with a byte order mark, CR LF
// line ends in part, and no line end after the last line.
std::string every_kind_of_line() {
    std::string t = "\xEF\xBB\xBF";
    const auto line = [&t](const std::string& text, const char* end = "\n") { t += text + end; };
    line("ISS (ZARYA)", "\r\n");  // 1
    line(iss_1, "\r\n");          // 2
    line(iss_2, "\r\n");          // 3
    line("");                     // 4
    line("# a comment line");     // 5
    line("0 GOES 9 [P]");         // 6
    line(goes_2);                 // 7: the two lines swapped
    line(goes_1);                 // 8
    line("LONELY NAME  ");        // 9
    line(sat5_1);                 // 10
    line("   \t");                // 11
    line(sat5_2);                 // 12
    line(iss_2);                  // 13: a line 2 alone
    line("ORPHAN");               // 14
    t += sat6251_1;               // 15: a line 1 alone, at the very end
    return t;
}

// What the fixture gives, line by line above: two sets, three errors.
void expect_every_kind_of_line_read(const ParseResult& r) {
    ASSERT_EQ(r.sets.size(), 2u);
    EXPECT_EQ(r.sets[0].catalogue, 25544);
    EXPECT_EQ(r.sets[0].line, 1);
    EXPECT_EQ(r.sets[0].source_name, "ISS (ZARYA)");
    EXPECT_EQ(r.sets[0].mean_motion, "15.72125391");
    EXPECT_EQ(r.sets[1].catalogue, 5);
    EXPECT_EQ(r.sets[1].line, 9);
    EXPECT_EQ(r.sets[1].source_name, "LONELY NAME");
    EXPECT_EQ(r.sets[1].epoch_orbit, "41366");
    const struct {
        int line;
        const char* text;
    } expected[] = {{7, "line 2 comes before its line 1 (the two lines are swapped)"},
                    {13, "line 2 without a line 1 before it"},
                    {15, "line 1 without a line 2 after it"}};
    ASSERT_EQ(r.messages.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(r.messages[i].line, expected[i].line);
        EXPECT_EQ(r.messages[i].text, expected[i].text);
    }
}

TEST(TleTextStream, EveryKindOfLineIsReadAsTheLinesSay) {
    const std::string text = every_kind_of_line();
    expect_every_kind_of_line_read(parse_tle_text(text.data(), text.size(), "sets.tle"));
}

TEST(TleTextStream, PiecesCutAnywhereGiveTheWholeTextsResult) {
    const std::string text = every_kind_of_line();
    const std::string whole = text_of(parse_tle_text(text.data(), text.size(), "sets.tle"));
    // Two pieces, cut at every byte: inside the byte order mark, a CR LF,
    // a line 1 held for its line 2, a name line.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        TleTextStream reader("sets.tle", nullptr);
        reader.feed(text.data(), cut);
        reader.feed(text.data() + cut, text.size() - cut);
        ParseResult r = reader.finish();
        ASSERT_EQ(text_of(r), whole) << "cut after byte " << cut;
    }
    // A byte at a time.
    TleTextStream reader("sets.tle", nullptr);
    for (std::size_t i = 0; i < text.size(); ++i) reader.feed(text.data() + i, 1);
    ParseResult r = reader.finish();
    expect_every_kind_of_line_read(r);
}

// A line with the checksum of its first 68 columns in column 69.
std::string with_checksum(std::string line) {
    line.resize(68);
    return line + static_cast<char>('0' + tle_checksum(line));
}

TEST(TleTextByColumns, GivesWhatTheFieldByFieldReadingGives) {
    // Every column of both lines of the published sets changed to each of
    // the characters that make a field read otherwise (a blank inside a
    // number, a point moved or doubled, a sign, a letter, a digit in a
    // blank's place), checksum mended, so that the reading by columns meets
    // each way a line can leave its layout.
    const char* const sets[][2] = {{iss_1, iss_2}, {sat5_1, sat5_2}, {goes_1, goes_2}};
    const std::string changes = " 0.9-+A";
    std::size_t read_by_both = 0;
    for (const auto& set : sets) {
        for (int which = 0; which < 2; ++which) {
            for (std::size_t column = 0; column < 68; ++column) {
                for (char c : changes) {
                    std::string lines[2] = {set[0], set[1]};
                    lines[which][column] = c;
                    const std::string text =
                        with_checksum(lines[0]) + "\n" + with_checksum(lines[1]) + "\n";
                    const ParseResult by_columns =
                        parse_tle_text(text.data(), text.size(), "sets.tle");
                    const ParseResult by_fields =
                        parse_tle_text_field_by_field(text.data(), text.size(), "sets.tle");
                    ASSERT_EQ(text_of(by_columns), text_of(by_fields))
                        << "line " << which + 1 << ", column " << column + 1 << " made '" << c
                        << "'";
                    read_by_both += by_columns.sets.size();
                }
            }
        }
    }
    // Most changes leave a set that converts (a digit for a digit, say).
    EXPECT_GT(read_by_both, 1000u);
}

SourceSet set_of(std::int64_t catalogue, std::string source_name) {
    SourceSet s = iss_fields();
    s.file = "not read";
    s.line = static_cast<int>(catalogue) * 3 + 1;
    s.source_name = std::move(source_name);
    s.catalogue = catalogue;
    s.bstar = catalogue % 2 ? "-0.11606e-4" : "";
    return s;
}

void expect_same(const SetView& v, const SourceSet& s, const std::string& file) {
    EXPECT_EQ(v.file, file);
    EXPECT_EQ(v.line, s.line);
    EXPECT_EQ(v.source_name, s.source_name);
    EXPECT_EQ(v.catalogue, s.catalogue);
    EXPECT_EQ(v.epoch_year, s.epoch_year);
    const std::string_view got[] = {v.epoch_day,   v.inclination,  v.raan,        v.eccentricity,
                                    v.arg_perigee, v.mean_anomaly, v.mean_motion, v.decay,
                                    v.epoch_orbit, v.bstar};
    const std::string* want[] = {&s.epoch_day,   &s.inclination,  &s.raan,        &s.eccentricity,
                                 &s.arg_perigee, &s.mean_anomaly, &s.mean_motion, &s.decay,
                                 &s.epoch_orbit, &s.bstar};
    for (std::size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], *want[i]) << "field " << i;
}

TEST(SetStore, GivesBackEverySetAsAddedUnderItsFile) {
    // Names with NUL bytes and blanks, an empty one, and one longer than a
    // block of the store; enough sets to fill several blocks.
    std::vector<SourceSet> sets;
    sets.push_back(set_of(1, std::string("NUL\0INSIDE", 10)));
    sets.push_back(set_of(2, ""));
    sets.push_back(set_of(3, std::string(300000, 'N')));
    for (int i = 4; i < 5000; ++i) sets.push_back(set_of(i, "SAT " + std::to_string(i)));
    SetStore store;
    store.begin_file("first.3le");
    for (std::size_t i = 0; i < 2000; ++i) store.add(sets[i]);
    store.begin_file("second.json");
    for (std::size_t i = 2000; i < sets.size(); ++i) store.add(sets[i]);
    ASSERT_EQ(store.size(), sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        expect_same(store[i], sets[i], i < 2000 ? "first.3le" : "second.json");
    }
}

TEST(SetStore, TruncatedSetsAreGoneAndNewOnesTakeTheirPlace) {
    SetStore store;
    store.begin_file("a.3le");
    for (int i = 1; i <= 10; ++i) store.add(set_of(i, "A" + std::to_string(i)));
    store.truncate(4);
    ASSERT_EQ(store.size(), 4u);
    store.truncate(9);  // beyond the end: nothing changes
    ASSERT_EQ(store.size(), 4u);
    store.add(set_of(99, "LATE"));
    ASSERT_EQ(store.size(), 5u);
    expect_same(store[3], set_of(4, "A4"), "a.3le");
    expect_same(store[4], set_of(99, "LATE"), "a.3le");
}

TEST(SetStore, ParsersPackIntoAGivenStoreWhatTheyWouldReturn) {
    const std::string text = every_kind_of_line();
    const ParseResult returned = parse_tle_text(text.data(), text.size(), "sets.tle");
    SetStore store;
    store.begin_file("sets.tle");
    const ParseResult packed = parse_tle_text(text.data(), text.size(), "sets.tle", &store);
    EXPECT_TRUE(packed.sets.empty());
    EXPECT_EQ(packed.messages.size(), returned.messages.size());
    ASSERT_EQ(store.size(), returned.sets.size());
    for (std::size_t i = 0; i < store.size(); ++i)
        expect_same(store[i], returned.sets[i], "sets.tle");
}

}  // namespace
}  // namespace vistrak::tle
