// The pass list as a calendar (--ical) and as a spreadsheet's table
// (--csv): the escaping and folding of their texts, and whole documents of
// vistrak --passes read back by independent readers (python3-icalendar and
// Python's csv module) and held against the JSON document of the same run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "passes/csv_writer.h"
#include "passes/ical_writer.h"
#include "passes/json_writer.h"

namespace {

using ordered_json = nlohmann::ordered_json;
using vistrak_test::Child;
using vistrak_test::Outcome;
using vistrak_test::run_vistrak;
using vistrak_test::TempFolder;

// ---------------------------------------------------------------------------
// Texts.

TEST(IcalText, EscapesWhatTextValuesMustAndKeepsUtf8) {
    // The rows drive ical_text_value alone, before any folding, so an expected value has no line
    // breaks of the calendar in it. The what field only labels a failed row.
    struct Case {
        const char* what;
        std::string bytes;
        std::string value;
    };
    // A line feed becomes a backslash and the letter n, while the other controls here, tab
    // included, each become U+FFFD (EF BF BD). The literals are split because a hex escape runs on
    // through following hex digits: "\x01b" would be one escape, not a control and the letter b.
    // Bytes that form no UTF-8 character are read one by one as Latin-1, so the cut sequence E2 82
    // gives two characters, C3 A2 and C2 82.
    const Case cases[] = {
        {"plain", "ISS", "ISS"},
        {"separators", "a,b;c\\d", "a\\,b\\;c\\\\d"},
        {"line end", "one\ntwo", "one\\ntwo"},
        {"controls",
         std::string("a\x01"
                     "b\x7f"
                     "c\r",
                     6),
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"
         "c\xef\xbf\xbd"},
        {"tab", "a\tb",
         "a\xef\xbf\xbd"
         "b"},
        {"UTF-8 kept", "T\xc3\xa9l\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0",
         "T\xc3\xa9l\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0"},
        {"stray byte as Latin-1", "A\xff", "A\xc3\xbf"},
        {"cut sequence", "\xe2\x82", "\xc3\xa2\xc2\x82"},
    };
    for (const Case& c : cases) EXPECT_EQ(vistrak::ical_text_value(c.bytes), c.value) << c.what;
}

// The pieces of a folded line: each at most 75 octets, each after the first
// led by one blank, none starting inside a UTF-8 character; joined again
// they give the line.
void expect_folded_well(const std::string& line) {
    // The result carries its own final CR LF, also for an empty line, so the pieces below are what
    // stands before each line end.
    const std::string folded = vistrak::ical_folded(line);
    // Guards the substr below: with fewer than two characters size() - 2 would wrap around and
    // substr would throw.
    ASSERT_GE(folded.size(), 2u);
    EXPECT_EQ(folded.substr(folded.size() - 2), "\r\n");
    std::vector<std::string> pieces;
    // Each step takes the text up to the next CR LF and moves past it. As the text ends in CR LF,
    // the last step lands exactly on folded.size() and adds no empty piece. Text after the last CR
    // LF would fail the ASSERT, which leaves only this helper, not the test that called it.
    for (std::size_t at = 0; at < folded.size();) {
        const std::size_t end = folded.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        pieces.push_back(folded.substr(at, end - at));
        at = end + 2;
    }
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        // The limit counts the blank that leads a later piece but not the CR LF, so such a piece
        // holds at most 74 octets of the line itself.
        EXPECT_LE(piece.size(), 75u) << i;
        std::string content = piece;
        // Takes off the one blank that folding put in; any further blank belongs to the line and
        // must stay for the joined text to match.
        if (i > 0) {
            ASSERT_FALSE(piece.empty());
            EXPECT_EQ(piece[0], ' ');
            content = piece.substr(1);
            ASSERT_FALSE(content.empty()) << "an empty piece";
        }
        // Relies on valid_utf8 giving well-formed text back unchanged. A cut inside a character
        // would leave stray bytes at the end of one piece and the start of the next, and those
        // come back altered.
        EXPECT_EQ(vistrak::valid_utf8(content), content) << "piece " << i << " cuts a character";
        joined += content;
    }
    EXPECT_EQ(joined, line);
    // Folded only when it must be, and then as full as the characters allow.
    if (line.size() <= 75) {
        EXPECT_EQ(pieces.size(), 1u);
    }
    // The widest character has 4 octets, so one that does not fit leaves at most 3 octets free: 75
    // - 3 = 72. The last piece is left out, since it holds whatever remains.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i].size(), 72u) << i;
}

TEST(IcalText, FoldsAt75OctetsNeverInsideACharacter) {
    // One character of each UTF-8 length, from 1 to 4 octets.
    const std::string characters[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x9b\xb0"};
    for (const std::string& ch : characters) {
        // Every place of the character against the cut: after 0 to 4 ASCII
        // bytes, lines of the character over three pieces and more.
        for (int lead = 0; lead <= 4; ++lead) {
            // The counts lie around the limit for the different widths. 18 characters of 4 octets
            // take 72, so a lead of 3 fills the line exactly and a lead of 4 makes it fold; 37
            // characters of 2 octets take 74, and 38 take 76. The count of 150 gives several folds
            // for the wider characters.
            for (int count : {1, 18, 19, 37, 38, 74, 75, 76, 150}) {
                std::string line(static_cast<std::size_t>(lead), 'x');
                for (int i = 0; i < count; ++i) line += ch;
                // The checks are in a helper shared by all the combinations, so a failure there
                // would not tell which line was being folded without this trace.
                SCOPED_TRACE(std::to_string(ch.size()) + "-byte character, lead " +
                             std::to_string(lead) + ", count " + std::to_string(count));
                expect_folded_well(line);
            }
        }
    }
    // Exact texts at the edge, free of the helper's own splitting: 75 octets stay whole, the 76th
    // moves to a second piece after a blank, and an empty line is a bare line end.
    EXPECT_EQ(vistrak::ical_folded(std::string(75, 'x')), std::string(75, 'x') + "\r\n");
    EXPECT_EQ(vistrak::ical_folded(std::string(76, 'x')), std::string(75, 'x') + "\r\n x\r\n");
    EXPECT_EQ(vistrak::ical_folded(""), "\r\n");
}

TEST(CsvText, QuotesFieldsThatNeedItAndDisarmsFormulas) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string field;       // csv_field
        std::string name_field;  // csv_name_field
    };
    const Case cases[] = {
        {"plain", "ISS", "ISS", "ISS"},
        {"comma", "A,B", "\"A,B\"", "\"A,B\""},
        {"quote", "Q\"X", "\"Q\"\"X\"", "\"Q\"\"X\""},
        {"line ends", "a\r\nb", "\"a\r\nb\"", "\"a\r\nb\""},
        {"empty", "", "", ""},
        {"UTF-8 kept", "T\xc3\xa9l", "T\xc3\xa9l", "T\xc3\xa9l"},
        {"stray byte", "\xe9T", "\xc3\xa9T", "\xc3\xa9T"},
        // A name a spreadsheet would run as a formula is led by a quote.
        {"formula", "=1+2", "=1+2", "'=1+2"},
        {"plus", "+SAT", "+SAT", "'+SAT"},
        {"minus", "-SAT", "-SAT", "'-SAT"},
        {"at", "@SUM", "@SUM", "'@SUM"},
        {"formula with a comma", "=A,B", "\"=A,B\"", "\"'=A,B\""},
        {"equals inside", "A=B", "A=B", "A=B"},
        // Control characters as the pass list's text shows them: '?' one
        // for one, the line ends of a quoted field kept.
        {"escape sequence", "SAT\x1b[2J\x1b]0;x\x07", "SAT?[2J?]0;x?", "SAT?[2J?]0;x?"},
        {"NUL and DEL", std::string("A\0B\x7f", 4), "A?B?", "A?B?"},
        {"tab", "A\tB", "A?B", "A?B"},
        {"a leading tab", "\t=1", "?=1", "'?=1"},
        {"C1 CSI as a stray byte",
         "A\x9b"
         "2J",
         "A?2J", "A?2J"},
        {"C1 CSI in UTF-8",
         "A\xc2\x9b"
         "2J",
         "A?2J", "A?2J"},
        {"NEL in UTF-8 and a quote", "\xc2\x85\"", "\"?\"\"\"", "\"?\"\"\""},
        {"no-break space kept",
         "A\xc2\xa0"
         "B",
         "A\xc2\xa0"
         "B",
         "A\xc2\xa0"
         "B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vistrak::csv_field(c.bytes), c.field) << c.what;
        EXPECT_EQ(vistrak::csv_name_field(c.bytes), c.name_field) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Whole documents.

constexpr const char* python = "/usr/bin/python3";

// Cambridge with a correction of 0, and low orbits with names that need
// escaping, quoting, disarming and UTF-8.
const std::string station_line = "52.2053 -0.1218 24 CAMBRIDGE 0\n";
// The last field of a set is its beacon in MHz. The 0 of the second set gives a null beacon in the
// JSON document, which brings the cases without Doppler into the tests. The accented name with two
// 2-octet characters is 9 bytes long, the most that a name keeps, and the last name starts with a
// lone byte that is not UTF-8.
const std::string set_lines =
    "ISS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 48000 145.8\n"
    "A,B\"C;D 126 350.25 98.2 45.0 0.0012 300.0 200.0 14.30 0.00001 12000 0\n"
    "=HYPER 126 352.0 97.5 200.0 0.0010 100.0 50.0 15.20 0.00002 30000 435.25\n"
    "T\xc3\xa9l\xc3\xa9sat 126 353.0 65.0 10.0 0.0020 10.0 120.0 14.80 0.00001 9000 2401.5\n"
    "\xe9T 126 354.0 82.0 300.0 0.0030 200.0 300.0 13.90 0.0 7000 1296.0\n";
// With the station's correction of 0 this clock reads as UTC.
const char* const fixed_clock_text = "2026-12-22 06:00:00";

// args is taken by value, so the option put in front changes only this call's copy.
Outcome run_passes(const TempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "--passes");
    return run_vistrak(folder, args, "", vistrak_test::fixed_clock_child(fixed_clock_text));
}

// Runs a reader of tests/reference on a file of folder; skips the test
// when its interpreter or its library is missing.
#define READ_WITH(result, script, folder, name, package)                                      \
    ordered_json result;                                                                      \
    do {                                                                                      \
        if (access(python, X_OK) != 0) GTEST_SKIP() << python << " is missing (python3)";     \
        Child reader;                                                                         \
        reader.folder = (folder).path();                                                      \
        const Outcome read = vistrak_test::run_child(                                         \
            python, {std::string(VISTRAK_TEST_REFERENCE) + "/" + (script), (name)}, reader);  \
        if (read.status == 77) GTEST_SKIP() << package << " is not installed for " << python; \
        ASSERT_EQ(read.status, 0) << read.err;                                                \
        result = ordered_json::parse(read.out);                                               \
    } while (false)

// The format must take exactly one double. Longer results would be cut to 63 characters, far more
// than the short texts built here.
std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The raw bytes are checked first and the events after them, so the checks of line ends, lengths
// and UTF-8 still run where the calendar reader is missing and the rest is skipped.
TEST(PassCalendar, EveryPassIsAnEventThatACalendarReaderReadsBack) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    // Both runs share the folder, the clock and the start, so event i and pass i can be compared
    // by their place.
    const Outcome doc_run = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    const Outcome ical_run = run_passes(folder, {"--from", "2026-12-22 06:00", "--ical"});
    ASSERT_EQ(doc_run.status, 0) << doc_run.err;
    ASSERT_EQ(ical_run.status, 0) << ical_run.err;
    const ordered_json doc = ordered_json::parse(doc_run.out);
    const ordered_json& passes = doc["passes"];
    // A floor on the count, so that the loops below cannot succeed by having nothing to compare.
    ASSERT_GE(passes.size(), 15u);

    // Lines: CR LF only, at most 75 octets, each valid UTF-8 on its own.
    const std::string& text = ical_run.out;
    std::size_t lines = 0, folded = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        const std::string line = text.substr(at, end - at);
        // The search for CR LF passes over a lone CR or LF, which would then stand inside the line
        // and show up here.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_EQ(vistrak::valid_utf8(line), line) << line;
        // A leading blank marks the continuation of a folded line.
        if (!line.empty() && line[0] == ' ') ++folded;
        at = end + 2;
    }
    EXPECT_GT(folded, passes.size()) << "every description is longer than a line";
    // rfind from position 0 can match only at the start, so this asks whether the text begins with
    // these words.
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);

    folder.write("passes.ics", text);
    READ_WITH(calendar, "read_calendar.py", folder, "passes.ics", "python3-icalendar");
    EXPECT_EQ(calendar["version"], "2.0");
    const ordered_json& events = calendar["events"];
    ASSERT_EQ(events.size(), passes.size());
    std::set<std::string> uids;
    int visible = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const ordered_json& e = events[i];
        const ordered_json& p = passes[i];
        uids.insert(e["uid"].get<std::string>());
        // The clock and --from are the same instant in this run, so this does not tell which of
        // the two the stamp follows.
        EXPECT_EQ(e["dtstamp"], "2026-12-22T06:00:00Z");
        EXPECT_EQ(e["dtstart"], p["aos"]);
        EXPECT_EQ(e["dtend"], p["los"]);
        EXPECT_EQ(e["location"], "CAMBRIDGE");
        // The name as the JSON reader reads it, and the highest elevation.
        const std::string name = p["satellite"];
        EXPECT_EQ(e["summary"], name + printed(", highest %.1f\u00b0", p["max_elevation"]));
        // The reader has undone the folds and the escapes, so the line feeds searched for below
        // are real ones.
        const std::string description = e["description"];
        // Cuts the time of day out of an ISO time: the date and the T take 11 characters, so
        // 2026-12-22T06:48:07Z gives 06:48:07.
        const std::string rise = p["aos"].get<std::string>().substr(11, 8);
        const std::string set = p["los"].get<std::string>().substr(11, 8);
        EXPECT_EQ(
            description.rfind(
                "Rise " + rise + " UTC at azimuth " + printed("%.0f\u00b0", p["aos_azimuth"]), 0),
            0u)
            << description;
        // The leading line feed ties the match to the start of a line of the description.
        EXPECT_NE(description.find("\nSet " + set + " UTC at azimuth " +
                                   printed("%.0f\u00b0", p["los_azimuth"])),
                  std::string::npos)
            << description;
        // The light as the document gives it.
        const auto yes_no = [&](const char* key) { return p[key].get<bool>() ? "yes" : "no"; };
        EXPECT_NE(description.find(std::string("\nSunlit at rise, highest and set: ") +
                                   yes_no("sunlit_aos") + ", " + yes_no("sunlit_tca") + ", " +
                                   yes_no("sunlit_los")),
                  std::string::npos)
            << description;
        // A null visible_from means that the pass is never seen; otherwise both ends of the
        // visible span must be in the text.
        if (p["visible_from"].is_null()) {
            EXPECT_NE(description.find("\nNot visible"), std::string::npos) << description;
        } else {
            ++visible;
            EXPECT_NE(description.find("\nVisible from " +
                                       p["visible_from"].get<std::string>().substr(11, 8) + " UTC"),
                      std::string::npos)
                << description;
            EXPECT_NE(description.find(" to " + p["visible_to"].get<std::string>().substr(11, 8) +
                                       " UTC"),
                      std::string::npos)
                << description;
        }
        // Without a beacon there is no frequency to shift, so the description must not mention
        // Doppler at all.
        if (p["beacon"].is_null()) {
            EXPECT_EQ(description.find("Doppler"), std::string::npos) << description;
        } else {
            // The document has hertz, the description kilohertz with a forced sign: 3404 Hz reads
            // +3.40 kHz.
            EXPECT_NE(description.find(
                          printed("%+.2f kHz at rise", p["aos_doppler_hz"].get<double>() / 1000.0)),
                      std::string::npos)
                << description;
            EXPECT_NE(description.find(
                          printed("%+.2f kHz at set", p["los_doppler_hz"].get<double>() / 1000.0)),
                      std::string::npos)
                << description;
        }
    }
    EXPECT_EQ(uids.size(), events.size()) << "each pass its own UID";
    // Cambridge at the winter solstice: dark mornings and evenings, so some
    // passes are seen and most are not.
    EXPECT_GT(visible, 0);
    EXPECT_LT(visible, static_cast<int>(events.size()));
}

// The same pass keeps its UID when the period moves, so that a calendar
// that reads the file again updates its events instead of doubling them.
// With --local the description speaks the station's clock, each time with
// its zone, as the text list does; the event's own times stay UTC. The
// offsets by hand: EST is UTC-5 in December, IST UTC+5:30, a correction of
// +3 (hours added to the local clock for UTC) UTC-3.
TEST(PassCalendar, WithLocalTheDescriptionGivesLocalTimesWithTheZone) {
    struct Case {
        std::string correction, tz;
        long offset_s;
        std::string zone;
    };
    for (const Case& c :
         {Case{"auto", "TZ=EST5EDT,M3.2.0,M11.1.0", -5 * 3600, "EST"},
          Case{"auto", "TZ=IST-5:30", 5 * 3600 + 1800, "IST"},
          Case{"3", "TZ=UTC", -3 * 3600, "UTC-03:00"}, Case{"0", "TZ=UTC", 0, "UTC"}}) {
        SCOPED_TRACE(c.zone);
        TempFolder folder;
        folder.write("vistrak.dat",
                     "52.2053 -0.1218 24 CAMBRIDGE " + c.correction + "\n" + set_lines);
        Child child = vistrak_test::fixed_clock_child(fixed_clock_text);
        child.env = {c.tz};
        // An instant, so that --local does not move the period.
        const std::vector<std::string> base = {"--passes", "--from", "2026-12-22T06:00:00Z",
                                               "--hours", "6"};
        std::vector<std::string> json_args = base, ical_args = base;
        json_args.push_back("--json");
        ical_args.insert(ical_args.end(), {"--ical", "--local"});
        const Outcome doc_run = run_vistrak(folder, json_args, "", child);
        const Outcome ical_run = run_vistrak(folder, ical_args, "", child);
        ASSERT_EQ(doc_run.status, 0) << doc_run.err;
        ASSERT_EQ(ical_run.status, 0) << ical_run.err;
        const ordered_json doc = ordered_json::parse(doc_run.out);
        // The descriptions, unfolded and unescaped as far as they are read here.
        std::string text = ical_run.out;
        for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
        std::vector<std::string> descriptions, starts;
        for (std::size_t at = text.find("\r\nDESCRIPTION:Rise "); at != std::string::npos;
             at = text.find("\r\nDESCRIPTION:Rise ", at + 1))
            descriptions.push_back(text.substr(at + 14, text.find("\r\n", at + 2) - at - 14));
        for (std::size_t at = text.find("\r\nDTSTART:"); at != std::string::npos;
             at = text.find("\r\nDTSTART:", at + 1))
            starts.push_back(text.substr(at + 10, 16));
        const ordered_json& passes = doc["passes"];
        ASSERT_GE(passes.size(), 3u);
        ASSERT_EQ(descriptions.size(), passes.size());
        for (std::size_t i = 0; i < passes.size(); ++i) {
            const std::string aos = passes[i]["aos"];  // 2026-12-22T06:41:31Z
            const long utc = std::stol(aos.substr(11, 2)) * 3600 +
                             std::stol(aos.substr(14, 2)) * 60 + std::stol(aos.substr(17, 2));
            const long local = ((utc + c.offset_s) % 86400 + 86400) % 86400;
            char expected[64];
            std::snprintf(expected, sizeof expected, "Rise %02ld:%02ld:%02ld %s at azimuth ",
                          local / 3600, local / 60 % 60, local % 60, c.zone.c_str());
            EXPECT_EQ(descriptions[i].rfind(expected, 0), 0u) << descriptions[i];
            // DTSTART stays the UTC rise.
            EXPECT_EQ(starts[i], aos.substr(0, 4) + aos.substr(5, 2) + aos.substr(8, 5) +
                                     aos.substr(14, 2) + aos.substr(17, 2) + "Z");
            // No time of it is left in UTC.
            if (c.zone != "UTC") {
                EXPECT_EQ(descriptions[i].find(" UTC "), std::string::npos) << descriptions[i];
            }
        }
    }
}

// The same pass keeps its UID when the period moves, so that a calendar
// that reads the file again updates its events instead of doubling them.
TEST(PassCalendar, APassKeepsItsUidWhenThePeriodMoves) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    // The starts are 8 hours apart and the clock is the same, so only the period differs. Each
    // list covers 24 hours, which leaves 16 hours in common.
    const Outcome early = run_passes(folder, {"--from", "2026-12-22 06:00", "--ical"});
    const Outcome late = run_passes(folder, {"--from", "2026-12-22 14:00", "--ical"});
    ASSERT_EQ(early.status, 0) << early.err;
    ASSERT_EQ(late.status, 0) << late.err;
    folder.write("early.ics", early.out);
    folder.write("late.ics", late.out);
    READ_WITH(first, "read_calendar.py", folder, "early.ics", "python3-icalendar");
    READ_WITH(second, "read_calendar.py", folder, "late.ics", "python3-icalendar");
    // Passes of both periods (rising from 14:00 to 06:00 the next day),
    // known by their satellite and rise.
    std::map<std::string, std::string> uid_of;
    // The key joins the summary, which holds the name and the highest elevation, with the rise.
    // The UID stays out of it, as it is what the two files are compared on.
    for (const ordered_json& e : first["events"])
        uid_of[e["summary"].get<std::string>() + e["dtstart"].get<std::string>()] = e["uid"];
    int shared = 0;
    for (const ordered_json& e : second["events"]) {
        const auto found =
            uid_of.find(e["summary"].get<std::string>() + e["dtstart"].get<std::string>());
        // Events of the later period alone have no partner. Nor has a pass already under way at
        // 14:00, because the later list starts it at 14:00 instead of at its rise.
        if (found == uid_of.end()) continue;
        ++shared;
        EXPECT_EQ(found->second, e["uid"]) << e["summary"];
    }
    // Without this floor the test would succeed even if no event had found its partner.
    EXPECT_GE(shared, 8);
}

// The events of a calendar, by the lines of each (unfolded): UID, DTSTART
// and DTEND as written.
struct CalendarEvent {
    std::string uid, start, end, summary;
};
std::vector<CalendarEvent> calendar_events(std::string text) {
    for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
    std::vector<CalendarEvent> events;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = text.substr(at, end - at);
        const auto value = [&](const char* name) {
            const std::string key = std::string(name) + ":";
            return line.rfind(key, 0) == 0 ? line.substr(key.size()) : std::string();
        };
        if (line == "BEGIN:VEVENT") events.emplace_back();
        if (events.empty()) continue;
        if (!value("UID").empty()) events.back().uid = value("UID");
        if (!value("DTSTART").empty()) events.back().start = value("DTSTART");
        if (!value("DTEND").empty()) events.back().end = value("DTEND");
        if (!value("SUMMARY").empty())
            events.back().summary = value("SUMMARY").substr(0, value("SUMMARY").find(','));
    }
    return events;
}

// Times of these calendars, all in December 2026: seconds from the 21st,
// 00:00 UTC, and back to a calendar's text and to the text of --from.
long december_seconds(const std::string& stamp) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    EXPECT_EQ(std::sscanf(stamp.c_str(), "%4d%2d%2dT%2d%2d%2dZ", &y, &mo, &d, &h, &mi, &sec), 6)
        << stamp;
    EXPECT_EQ(y * 100 + mo, 202612) << stamp;
    return ((d - 21) * 24L + h) * 3600L + mi * 60L + sec;
}
std::string december_text(long t, bool calendar) {
    char text[64];
    const long day = 21 + t / 86400, h = t / 3600 % 24, mi = t / 60 % 60, sec = t % 60;
    if (calendar)
        std::snprintf(text, sizeof text, "202612%02ldT%02ld%02ld%02ldZ", day, h, mi, sec);
    else
        std::snprintf(text, sizeof text, "2026-12-%02ld %02ld:%02ld:%02ld", day, h, mi, sec);
    return text;
}

// A pass's UID is its own: the satellite (with its catalogue number) and
// its rise, found before the period when the period starts in the middle
// of the pass. Every pass of a long calendar is cut once at the start and
// once at the end by a period of its own, and keeps its UID in both; in
// every calendar the UIDs are all different, and one that a calendar
// shares with the long one names the same pass (their times overlap).
TEST(PassCalendar, APassCutByThePeriodKeepsItsUid) {
    TempFolder folder;
    folder.write("vistrak.dat",
                 station_line + "; ISS: ISS (ZARYA), catalogue 25544, from a test\n" + set_lines);
    // The long calendar covers every period below: from 12:00 on the 21st
    // for 60 hours; the cuts fall in the 48 hours from 00:00 on the 22nd.
    const Outcome whole =
        run_passes(folder, {"--from", "2026-12-21 12:00", "--hours", "60", "--ical"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<CalendarEvent> reference = calendar_events(whole.out);
    std::map<std::string, CalendarEvent> by_uid;
    for (const CalendarEvent& e : reference) {
        EXPECT_TRUE(by_uid.emplace(e.uid, e).second) << "twice: " << e.uid;
        if (e.summary == "ISS") {
            EXPECT_EQ(e.uid.rfind("ISS.25544.", 0), 0u) << e.uid;
        }
    }
    const auto same_pass = [&](const CalendarEvent& e) {
        const auto found = by_uid.find(e.uid);
        if (found == by_uid.end()) return true;  // outside the long calendar
        return found->second.summary == e.summary && e.start <= found->second.end &&
               found->second.start <= e.end;
    };
    int cut_at_start = 0, cut_at_end = 0;
    for (const CalendarEvent& pass : reference) {
        if (pass.start < "20261222T000000Z" || pass.end > "20261224T000000Z") continue;
        // A minute after its rise, on the whole minute, and a period of
        // whole hours starting or ending there.
        const long cut_s = (december_seconds(pass.start) / 60 + 2) * 60;
        const std::string cut = december_text(cut_s, true);
        if (!(cut < pass.end)) continue;
        const std::string cut_text = december_text(cut_s, false);
        const std::string before_text = december_text(cut_s - 24 * 3600, false);
        const struct {
            bool at_start;
            std::vector<std::string> period;
        } periods[] = {{true, {"--from", cut_text, "--hours", "6"}},
                       {false, {"--from", before_text, "--hours", "24"}}};
        for (const auto& period : periods) {
            SCOPED_TRACE(pass.uid + (period.at_start ? " cut at the start" : " cut at the end"));
            std::vector<std::string> args = period.period;
            args.push_back("--ical");
            const Outcome r = run_passes(folder, args);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<CalendarEvent> events = calendar_events(r.out);
            std::set<std::string> uids;
            bool seen = false;
            for (const CalendarEvent& e : events) {
                EXPECT_TRUE(uids.insert(e.uid).second) << "twice: " << e.uid;
                EXPECT_TRUE(same_pass(e)) << e.uid << " from " << e.start << " to " << e.end
                                          << " is another pass in the long calendar";
                const bool this_one = e.summary == pass.summary &&
                                      (period.at_start ? e.start == cut && e.end == pass.end
                                                       : e.start == pass.start && e.end == cut);
                if (!this_one) continue;
                seen = true;
                EXPECT_EQ(e.uid, pass.uid);
            }
            EXPECT_TRUE(seen) << "the cut pass is not in the calendar";
            ++(period.at_start ? cut_at_start : cut_at_end);
        }
    }
    EXPECT_GE(cut_at_start, 20);
    EXPECT_GE(cut_at_end, 20);
}

TEST(PassCsv, RowsHoldTheFieldsOfTheJsonDocument) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + set_lines);
    const Outcome doc_run = run_passes(folder, {"--from", "2026-12-22 06:00", "--json"});
    const Outcome csv_run = run_passes(folder, {"--from", "2026-12-22 06:00", "--csv"});
    ASSERT_EQ(doc_run.status, 0) << doc_run.err;
    ASSERT_EQ(csv_run.status, 0) << csv_run.err;
    const ordered_json doc = ordered_json::parse(doc_run.out);
    const ordered_json& passes = doc["passes"];
    ASSERT_GE(passes.size(), 15u);

    // CR LF after every record, nothing else.
    const std::string& text = csv_run.out;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // This can be asked of the whole text because no name here contains a line end, which a quoted
    // field would keep as it is.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_EQ(text[at - 1], '\r') << at;

    folder.write("passes.csv", text);
    READ_WITH(table, "read_csv.py", folder, "passes.csv", "python3");
    // The header names the fields of a pass of the document, in its order.
    std::vector<std::string> keys;
    // ordered_json keeps the keys in the order of the document; plain nlohmann::json would sort
    // them, and the comparison with the header's order would mean nothing. The floor on the count
    // above ensures that passes[0] exists.
    for (const auto& [key, value] : passes[0].items()) keys.push_back(key);
    EXPECT_EQ(table["header"].get<std::vector<std::string>>(), keys);
    const ordered_json& rows = table["rows"];
    ASSERT_EQ(rows.size(), passes.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        for (const auto& [key, value] : passes[i].items()) {
            // Every cell is read back as text, so the type of the JSON value decides how it is
            // compared.
            const std::string cell = rows[i][key];
            if (value.is_null()) {
                // A null, such as the beacon of a set without one, is an empty cell and not the
                // word null.
                EXPECT_EQ(cell, "") << key;
            } else if (value.is_boolean()) {
                EXPECT_EQ(cell, value.get<bool>() ? "true" : "false") << key;
            } else if (value.is_number()) {
                // Compared as numbers, so 2.50 and 2.5 would agree, but with no tolerance: both
                // formats must give the same decimal value.
                EXPECT_EQ(std::stod(cell), value.get<double>()) << key;
            } else if (key == "satellite" && value.get<std::string>()[0] == '=') {
                // The one place where the two formats differ on purpose: the CSV name has the
                // apostrophe, the JSON name does not. Of the names used here only =HYPER needs it,
                // so testing for = is enough; this case must come before the plain comparison of
                // texts.
                EXPECT_EQ(cell, "'" + value.get<std::string>()) << key;
            } else {
                EXPECT_EQ(cell, value.get<std::string>()) << key;
            }
        }
    }
    // Each awkward name came through.
    std::set<std::string> names;
    // The set folds the many passes of a satellite into one name, so a count of 1 below means that
    // the name occurs. It is looked for as the CSV gives it: =HYPER with its apostrophe, and the
    // lone byte E9 as the UTF-8 pair C3 A9.
    for (const ordered_json& row : rows) names.insert(row["satellite"].get<std::string>());
    for (const char* name : {"ISS", "A,B\"C;D", "'=HYPER", "T\xc3\xa9l\xc3\xa9sat", "\xc3\xa9T"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace
