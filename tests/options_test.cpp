// The command line's options: taken out wherever they stand, each value
// checked, the words left over read as the pass count.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"

namespace {

using test_support::command_line;
using vistrak::CommandLine;
using vistrak::OrbitModel;
using vistrak::Request;

// Joins the words for a failure message, each in its own brackets, so that an empty word or one
// with a space in it stays visible: {"--interval", ""} reads "[--interval][]". An empty list gives
// an empty text.
std::string shown(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += "[" + a + "]";
    return text;
}

// Options anywhere on the line leave the pass-count rule to the other words.
TEST(Options, AreTakenOutBeforeThePassCount) {
    // One command line with what it must parse to. The request and the interval are compared in
    // each row, the two pass-count fields just where the request is Request::run.
    struct Case {
        std::vector<std::string> args;
        Request request;
        // Signed, because a count of zero or below is kept as it was written: "-5" after "--" must
        // arrive as -5, with endless saying how it is to be read.
        std::int64_t passes_left;
        // False in the rows where exactly one positive count is left over. No word, two words,
        // zero and a negative number all give true; with no word or with two the count itself is
        // 1.
        bool endless;
        // Stands at 1.0 when --interval is not given. A value read before -h is still stored, as
        // the last row shows with 0.0, so asking for help does not reset the options.
        double interval_s;
    };
    // In {"3", "--interval", "0", "4"} the 0 is used up as the option's value, which leaves 3 and
    // 4, two words, and so an endless run. A word such as "-1", one dash and a digit, counts as a
    // word and not as an unknown option.
    const Case cases[] = {
        {{"--interval", "0", "3"}, Request::run, 3, false, 0.0},
        {{"3", "--interval", "0.25"}, Request::run, 3, false, 0.25},
        {{"--interval=2", "10"}, Request::run, 10, false, 2.0},
        {{"--model", "sgp4", "10"}, Request::run, 10, false, 1.0},
        {{"--model", "secular"}, Request::run, 1, true, 1.0},
        {{"3", "--interval", "0", "4"}, Request::run, 1, true, 0.0},  // two words: endless
        {{"--interval", "5", "-1"}, Request::run, -1, true, 5.0},
        {{"--interval", "0", "0"}, Request::run, 0, true, 0.0},
        {{"--", "-5"}, Request::run, -5, true, 1.0},  // "--" ends the options
        {{"--interval", "1e1"}, Request::run, 1, true, 10.0},
        {{"--help", "4"}, Request::help, 0, false, 1.0},
        {{"7", "--version"}, Request::version, 0, false, 1.0},
        {{"--interval", "0", "-h"}, Request::help, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        CommandLine line = command_line(c.args);
        EXPECT_EQ(line.request, c.request) << shown(c.args) << " " << line.problem;
        EXPECT_EQ(line.options.interval_s, c.interval_s) << shown(c.args);
        // The help and version rows also carry a stray number, 4 or 7, but no count is promised
        // for those requests, so it is not compared.
        if (c.request == Request::run) {
            EXPECT_EQ(line.passes_left, c.passes_left) << shown(c.args);
            EXPECT_EQ(line.endless, c.endless) << shown(c.args);
        }
    }
    // The rows above have no field for the model, so it is checked here: with the value as a
    // separate word, with the value after "=", and as the default.
    EXPECT_EQ(command_line({"--model", "sgp4"}).options.model, OrbitModel::sgp4);
    EXPECT_EQ(command_line({"--model=secular"}).options.model, OrbitModel::secular);
    EXPECT_EQ(command_line({}).options.model, OrbitModel::secular);
}

// Sets many options in one line to values that differ from the defaults checked further down, so a
// value lost or stored in a neighbour's field shows up. Both ways of giving a value, as the next
// word and after "=", are mixed.
TEST(Options, ThePassListOptionsAreReadIntoTheirFields) {
    CommandLine line = command_line({"--passes",
                                     "--from",
                                     "2026-12-22 06:41",
                                     "--hours",
                                     "48",
                                     "--horizon",
                                     "5",
                                     "--min-elevation=20",
                                     "--satellite",
                                     "3",
                                     "--satellite",
                                     "ISS",
                                     "--local",
                                     "--json",
                                     "--track",
                                     "10",
                                     "--svg",
                                     "charts",
                                     "--model",
                                     "sgp4"});
    // Stops the test on a refusal: the fields below would then fail one after another and hide the
    // message that explains why.
    ASSERT_EQ(line.request, Request::run) << line.problem;
    const vistrak::Options& o = line.options;
    EXPECT_TRUE(o.passes);
    EXPECT_TRUE(o.from_given);
    EXPECT_EQ(o.from_fields.year, 2026);
    EXPECT_EQ(o.from_fields.month, 12);
    EXPECT_EQ(o.from_fields.day, 22);
    EXPECT_EQ(o.from_fields.hour, 6);
    EXPECT_EQ(o.from_fields.minute, 41);
    // The text "06:41" has no seconds, and a missing seconds part must read as 0.
    EXPECT_EQ(o.from_fields.second, 0);
    EXPECT_EQ(o.hours, 48.0);
    EXPECT_EQ(o.horizon_deg, 5.0);
    // A flag of its own is needed beside the value, since any number from -90 to 90 is a legal
    // minimum elevation and none is left over to mean "not given".
    EXPECT_TRUE(o.min_elevation_given);
    EXPECT_EQ(o.min_elevation_deg, 20.0);
    // --satellite adds to a list, in the order of the line, where a second --follow replaces the
    // first. The size is asserted before the elements are indexed.
    ASSERT_EQ(o.satellites.size(), 2u);
    // A number fills both fields, so "3" gives slot 3 and the name "3". A name leaves slot at 0,
    // which cannot be mistaken for a number because numbers start at 1 and "0" is refused.
    EXPECT_EQ(o.satellites[0].slot, 3);
    EXPECT_EQ(o.satellites[0].name, "3");
    EXPECT_EQ(o.satellites[1].slot, 0);
    EXPECT_EQ(o.satellites[1].name, "ISS");
    EXPECT_TRUE(o.local);
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.track_s, 10.0);
    EXPECT_EQ(o.svg_dir, "charts");
    EXPECT_EQ(o.model, OrbitModel::sgp4);
    EXPECT_TRUE(line.endless);  // no pass count: the count does not matter to the list

    // Seconds are kept when given; the defaults stand when nothing is given.
    CommandLine seconds = command_line({"--from", "2024-02-29 23:59:59", "--passes"});
    // 29 February is accepted here because 2024 is a leap year; the same day in 2026 is among the
    // refused times in the next test.
    ASSERT_EQ(seconds.request, Request::run) << seconds.problem;
    EXPECT_EQ(seconds.options.from_fields.second, 59);
    EXPECT_EQ(seconds.options.from_fields.day, 29);
    const vistrak::Options plain = command_line({"--passes"}).options;
    EXPECT_FALSE(plain.from_given);
    EXPECT_EQ(plain.hours, 24.0);
    EXPECT_EQ(plain.horizon_deg, 0.0);
    EXPECT_FALSE(plain.min_elevation_given);
    EXPECT_TRUE(plain.satellites.empty());
    EXPECT_FALSE(plain.local);
    EXPECT_FALSE(plain.json);
    // 0 lies outside the 1 to 3600 that --track accepts, so in this field it can only mean that no
    // track was asked for.
    EXPECT_EQ(plain.track_s, 0.0);
    EXPECT_EQ(plain.svg_dir, "");
    EXPECT_EQ(command_line({}).options.interval_s, 1.0);
}

// Each refusal names what is wrong; the words before it decide nothing.
TEST(Options, UnknownOptionsMissingAndBadValuesAreUsageErrors) {
    // One command line that must be refused, with a piece of the message that tells which rule
    // refused it.
    struct Case {
        std::vector<std::string> args;
        // A piece and not the whole line, so a row pins down the words that matter to it and
        // leaves the rest of the message free.
        const char* problem_part;  // the problem line holds this
    };
    // "--interval --passes" lacks a value because a word with two dashes is not taken as one,
    // while "-1" is taken and then fails the range. Leading spaces, "nan", "inf" and "0x10" are
    // forms that strtod would accept, so the number rule here is stricter than strtod. In
    // "--pas\x1bses" the hex escape ends at the "s", which is no hex digit; the message must show
    // that control byte as the four characters \x1b and not send it to the terminal, and still
    // suggest --passes.
    const Case cases[] = {
        {{"--verbose"}, "\"--verbose\" is not an option"},
        {{"3", "--Interval", "0"}, "\"--Interval\" is not an option"},
        {{"--interval"}, "--interval needs a value"},
        {{"--interval", "--passes"}, "--interval needs a value"},
        {{"--interval", "-1"}, "outside 0 to 86400"},
        {{"--interval", "abc"}, "\"abc\" for --interval is not a number"},
        {{"--interval", ""}, "is not a number"},
        {{"--interval", "1s"}, "is not a number"},
        {{"--interval", "nan"}, "is not a number"},
        {{"--interval", "inf"}, "is not a number"},
        {{"--interval", " 1"}, "is not a number"},
        {{"--model", "sgp8"}, "\"sgp8\" for --model is not a model"},
        {{"--model"}, "--model needs a value"},
        {{"--passes=yes"}, "--passes takes no value"},
        {{"--passes", "--hours", "0"}, "outside 0.01 to 720"},
        {{"--passes", "--hours", "0.005"}, "outside 0.01 to 720"},
        {{"--passes", "--hours", "-1"}, "outside 0.01 to 720"},
        {{"--passes", "--hours", "721"}, "outside 0.01 to 720"},
        {{"--passes", "--horizon", "91"}, "outside -90 to 90"},
        {{"--passes", "--min-elevation", "-90.5"}, "outside -90 to 90"},
        {{"--passes", "--from", "2026-02-29 00:00"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22 24:00"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22T06:00:00+24:00"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22T06:00:00+05:60"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22T06:00:00Q"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22T06:00:00.5Z"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22T06:00:00+5"}, "is not a date and time"},
        {{"--passes", "--from", "2026-12-22X06:00"}, "is not a date and time"},
        {{"--passes", "--satellite", "0"}, "is not a satellite number"},
        {{"--passes", "--satellite", "100001"}, "is not a satellite number (1 to 100000)"},
        {{"--passes", "--satellite", "1234567"}, "is not a satellite number"},
        {{"--passes", "--satellite", "007"}, "is not a satellite number"},
        {{"--passes", "--satellite", ""}, "is not a satellite number or name"},
        {{"--passes", "--satellite", "AO 7"}, "is not a satellite number or name"},
        {{"--passes", "--track", "0"}, "\"0\" for --track is outside 1 to 3600 seconds"},
        {{"--passes", "--track", "-5"}, "outside 1 to 3600"},
        {{"--passes", "--track", "1e-6"}, "outside 1 to 3600"},
        {{"--passes", "--track", "1e-300"}, "outside 1 to 3600"},
        {{"--passes", "--track", "3601"}, "outside 1 to 3600"},
        {{"--passes", "--track", "0.5"}, "outside 1 to 3600"},
        {{"--passes", "--track", "1.5"}, "is not a whole number of seconds"},
        {{"--passes", "--hours", "0x10"}, "\"0x10\" for --hours is not a number"},
        {{"--passes", "--hours", "1e1x"}, "is not a number"},
        {{"--passes", "--hours", "inf"}, "is not a number"},
        {{"--passes", "--hours", " 5"}, "is not a number"},
        {{"--passes", "--satellite", "-1"}, "\"-1\" for --satellite is not a satellite number"},
        {{"--passes", "--satellite", "+3"}, "is not a satellite number"},
        {{"--passes", "3"}, "\"3\" is not taken with --passes"},
        {{"--passes", "--", "ISS"}, "\"ISS\" is not taken with --passes"},
        {{"--passes", "--interval", "5"}, "--interval belongs to the table, not to --passes"},
        {{"--interval", "1", "--passes"}, "--interval belongs to the table"},
        {{"--pas\x1bses"}, "\"--pas\\x1bses\" is not an option of vistrak; did you mean --passes?"},
        {{"--passes", "--satelite", "ISS"},
         "\"--satelite\" is not an option of vistrak; did you mean --satellite?"},
        {{"--hour", "2"}, "\"--hour\" is not an option of vistrak; did you mean --hours?"},
        {{"--jason"}, "\"--jason\" is not an option of vistrak; did you mean --json?"},
        {{"--xyzzy"}, "\"--xyzzy\" is not an option of vistrak"},
        {{"--passes", "--svg", ""}, "is not a folder name"},
        {{"--passes", "--svg"}, "--svg needs a value"},
        {{"abc"}, "\"abc\" is not a pass count"},
        {{"--interval", "0", "x5"}, "\"x5\" is not a pass count"},
    };
    for (const Case& c : cases) {
        CommandLine line = command_line(c.args);
        // Checked apart from the text, since the request is what tells a refusal from a run; the
        // message by itself would not prove that the line was refused.
        EXPECT_EQ(line.request, Request::bad_argument) << shown(c.args);
        EXPECT_NE(line.problem.find(c.problem_part), std::string::npos)
            << shown(c.args) << " gave: " << line.problem;
    }
}

// --from in the plain and the ISO 8601 forms, with a zone or without.
TEST(Options, FromTakesTheIsoFormAndAZone) {
    // A time as typed after --from, with the clock fields and the zone it must be split into.
    struct Case {
        const char* text;
        // The fields as written, not moved to UTC: "19:00:00+01:00" keeps hour 19, and whoever
        // uses the fields has to apply the offset.
        int hour, minute, second;
        // Tells "18:00" from "18:00Z". Both have an offset of 0, so the offset alone cannot say
        // whether a zone was named.
        bool zone;
        // Minutes, positive for a zone ahead of UTC: "+0545" is 5 * 60 + 45 = 345, and "-10" is
        // -600.
        int offset_minutes;
    };
    // The date and the time may be parted by a space or a T, the seconds may be left out, and a
    // zone may be Z, hours and minutes with or without a colon, or two digits of hours. The rows
    // with a zone all name the same instant, 18:00 UTC, so a parser that shifted the fields would
    // give hour 18 throughout and fail.
    const Case cases[] = {
        {"2026-12-24 18:00", 18, 0, 0, false, 0},
        {"2026-12-24 18:00:07", 18, 0, 7, false, 0},
        {"2026-12-24T18:00", 18, 0, 0, false, 0},
        {"2026-12-24T18:00:00", 18, 0, 0, false, 0},
        {"2026-12-24T18:00:00Z", 18, 0, 0, true, 0},
        {"2026-12-24 18:00Z", 18, 0, 0, true, 0},
        {"2026-12-24T19:00:00+01:00", 19, 0, 0, true, 60},
        {"2026-12-24T13:00:00-05:00", 13, 0, 0, true, -300},
        {"2026-12-24T23:45:00+0545", 23, 45, 0, true, 345},
        {"2026-12-24T08:00-10", 8, 0, 0, true, -600},
    };
    for (const Case& c : cases) {
        const CommandLine line = command_line({"--passes", "--from", c.text});
        ASSERT_EQ(line.request, Request::run) << c.text << ": " << line.problem;
        const vistrak::Options& o = line.options;
        EXPECT_TRUE(o.from_given);
        EXPECT_EQ(o.from_fields.year, 2026) << c.text;
        EXPECT_EQ(o.from_fields.day, 24) << c.text;
        EXPECT_EQ(o.from_fields.hour, c.hour) << c.text;
        EXPECT_EQ(o.from_fields.minute, c.minute) << c.text;
        EXPECT_EQ(o.from_fields.second, c.second) << c.text;
        EXPECT_EQ(o.from_zone_given, c.zone) << c.text;
        EXPECT_EQ(o.from_offset_minutes, c.offset_minutes) << c.text;
    }
}

// Covers the output forms, the thread count and large satellite numbers, first in lines that are
// taken and then in lines that are refused.
TEST(Options, TheFormsOfTheListAndItsThreads) {
    struct Case {
        std::vector<std::string> args;
        bool ical, csv;
        // 0 when --jobs is absent. Since "--jobs 0" is refused, a 0 in the options can only mean
        // that no thread count was given.
        int jobs;
        int slot;  // of a --satellite given, 0: none
    };
    const Case cases[] = {
        {{"--passes"}, false, false, 0, 0},
        {{"--passes", "--ical"}, true, false, 0, 0},
        {{"--passes", "--csv"}, false, true, 0, 0},
        {{"--passes", "--jobs", "1"}, false, false, 1, 0},
        {{"--passes", "--jobs=16"}, false, false, 16, 0},
        // The numbers of every set of a catalogue, past the table's twenty.
        {{"--passes", "--satellite", "21"}, false, false, 0, 21},
        {{"--passes", "--satellite", "100000"}, false, false, 0, 100000},
    };
    for (const Case& c : cases) {
        const CommandLine line = command_line(c.args);
        ASSERT_EQ(line.request, Request::run) << shown(c.args) << line.problem;
        EXPECT_EQ(line.options.ical, c.ical) << shown(c.args);
        EXPECT_EQ(line.options.csv, c.csv) << shown(c.args);
        EXPECT_EQ(line.options.jobs, c.jobs) << shown(c.args);
        // Rows without --satellite carry 0 and skip this. For the others the size is asserted
        // first, because indexing an empty list would be undefined behaviour.
        if (c.slot != 0) {
            ASSERT_EQ(line.options.satellites.size(), 1u);
            EXPECT_EQ(line.options.satellites[0].slot, c.slot);
        }
    }
    // Lines that must be refused, each with a piece of its message. Any two of the three output
    // forms clash, whichever of them stands first.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--passes", "--json", "--ical"}, "choose one"},
        {{"--passes", "--csv", "--json"}, "choose one"},
        {{"--passes", "--ical", "--csv"}, "choose one"},
        {{"--passes", "--jobs", "0"}, "outside 1 to 65536"},
        {{"--passes", "--jobs", "2.5"}, "not a whole number of threads"},
        {{"--passes", "--jobs", "x"}, "is not a number"},
        {{"--passes", "--ical=yes"}, "--ical takes no value"},
    };
    for (const auto& [args, part] : refused) {
        const CommandLine line = command_line(args);
        EXPECT_EQ(line.request, Request::bad_argument) << shown(args);
        EXPECT_NE(line.problem.find(part), std::string::npos) << shown(args) << line.problem;
    }
}

TEST(Options, ThePassListOptionsNeedPasses) {
    // Each entry is an option followed by the value it needs, if it needs one. The option has to
    // come first, because the expected message is built from args[0]. --horizon and
    // --min-elevation go with --follow as well, yet without a mode their refusal names the pass
    // list.
    const std::vector<std::vector<std::string>> alone = {
        {"--from", "2026-12-22 06:00"},
        {"--hours", "12"},
        {"--horizon", "5"},
        {"--min-elevation", "10"},
        {"--satellite", "ISS"},
        {"--local"},
        {"--json"},
        {"--track", "10"},
        {"--svg", "out"},
        {"--ical"},
        {"--csv"},
        {"--jobs", "2"},
    };
    for (const auto& args : alone) {
        CommandLine line = command_line(args);
        EXPECT_EQ(line.request, Request::bad_argument) << shown(args);
        EXPECT_NE(line.problem.find(args[0] + " belongs to the pass list"), std::string::npos)
            << line.problem;
        // The same words with --passes added must be accepted, which shows that the refusal came
        // from the missing mode and not from a bad value. --passes goes last here, so the modes
        // can be judged only once the whole line has been read.
        std::vector<std::string> with = args;
        with.push_back("--passes");
        EXPECT_EQ(command_line(with).request, Request::run) << shown(with);
    }
}

// Every option of the table has its line in the help, and the usage line
// leads it.
// The usage lines name each option with its value, in the line of the
// mode it goes with.
TEST(Options, TheUsageLinesNameEveryOption) {
    const std::string usage = vistrak::usage_text();
    // Cuts the usage text into three adjoining pieces, which needs the order table, --passes,
    // --follow. If a marker is missing, find gives npos, the piece before it takes all the rest
    // and the later ones come out empty, so the checks below fail instead of substr throwing.
    const std::string table = usage.substr(0, usage.find("\n       vistrak --passes"));
    // The table piece starts at 0, so its size is also the place where this piece begins, and the
    // marker's position less that size is this piece's length.
    const std::string passes =
        usage.substr(table.size(), usage.find("\n       vistrak --follow") - table.size());
    // Runs to the end of the text, so it also holds the closing line with --help and --version.
    const std::string follow = usage.substr(table.size() + passes.size());
    // The brackets and the value's name are part of what is searched for, so an option shown
    // without its value does not pass.
    for (const char* item : {"[--interval SECONDS]", "[--model MODEL]", "[passes]"})
        EXPECT_NE(table.find(item), std::string::npos) << item << " in\n" << table;
    for (const char* item :
         {"[--model MODEL]", "[--from TIME]", "[--hours H]", "[--horizon DEG]",
          "[--min-elevation DEG]", "[--satellite N|NAME]...", "[--local]", "[--json]", "[--ical]",
          "[--csv]", "[--jobs N]", "[--track SECONDS]", "[--svg DIR]"})
        EXPECT_NE(passes.find(item), std::string::npos) << item << " in\n" << passes;
    // --follow has no bracket around it, unlike the two options after it: it is what selects this
    // mode.
    for (const char* item : {"--follow N|NAME", "[--horizon DEG]", "[--min-elevation DEG]"})
        EXPECT_NE(follow.find(item), std::string::npos) << item << " in\n" << follow;
    EXPECT_EQ(passes.find("[--interval"), std::string::npos);  // the table's alone
    EXPECT_NE(usage.find("vistrak -h | --help | --version\n"), std::string::npos);
    // Walks the text line by line, with start moving just past each newline; the text is taken to
    // end in a newline.
    for (std::string::size_type start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        // The newline is not counted, so a line of 79 characters passes and one of 80 fails.
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    }
}

// The values are compared exactly. 0.01 has no exact binary form, but text and literal agree when
// both are rounded to the nearest double; a detour through float would break this.
TEST(Options, HoursTakeFractions) {
    const struct {
        const char* hours;
        double value;
    } cases[] = {{"0.5", 0.5}, {"0.01", 0.01}, {"1.25", 1.25}, {"720", 720.0}, {"24", 24.0}};
    for (const auto& c : cases) {
        CommandLine line = command_line({"--passes", "--hours", c.hours});
        EXPECT_EQ(line.request, Request::run) << c.hours << ": " << line.problem;
        EXPECT_EQ(line.options.hours, c.value) << c.hours;
    }
}

TEST(Options, HelpListsEveryOption) {
    const std::string help = vistrak::help_text();
    // A search backwards that begins at position 0 can match only at position 0, so this asks
    // whether the help starts with the whole usage text.
    EXPECT_EQ(help.rfind(vistrak::usage_text(), 0), 0u);
    // The newline, the two spaces and the space after the value tie the match to the option's own
    // entry, so a mention in the usage lines or in another option's description does not count.
    // The two last items may stand anywhere.
    for (const char* line : {"\n  --interval SECONDS ", "\n  --model MODEL ", "\n  --passes ",
                             "\n  --from TIME ", "\n  --hours H ", "\n  --horizon DEG ",
                             "\n  --min-elevation DEG ", "\n  --satellite N|NAME ", "\n  --local ",
                             "\n  --json ", "\n  --track SECONDS ", "\n  --svg DIR ", "\n  --ical ",
                             "\n  --csv ", "\n  --jobs N ", "-h, --help", "--version"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    std::string::size_type start = 0;
    while (start < help.size()) {
        std::string::size_type end = help.find('\n', start);
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
}

// Each number option at both ends of its range, just past them, and inside
// the range where a further rule refuses it; the ranges, units and
// refusals as the manual states them.
TEST(Options, EveryNumberKeepsItsRangeAndFillsItsField) {
    using Field = double (*)(const vistrak::Options&);
    // Says which field each option fills. The functions capture nothing, so they convert to plain
    // function pointers, and they return double so that the integer thread count can be compared
    // in the same way. An option added to the cases below needs an entry here too.
    const std::map<std::string, Field> fields = {
        {"--interval", [](const vistrak::Options& o) { return o.interval_s; }},
        {"--hours", [](const vistrak::Options& o) { return o.hours; }},
        {"--horizon", [](const vistrak::Options& o) { return o.horizon_deg; }},
        {"--min-elevation", [](const vistrak::Options& o) { return o.min_elevation_deg; }},
        {"--jobs", [](const vistrak::Options& o) { return double(o.jobs); }},
        {"--track", [](const vistrak::Options& o) { return o.track_s; }},
        {"--twilight", [](const vistrak::Options& o) { return o.twilight_deg; }},
        {"--speed", [](const vistrak::Options& o) { return o.speed; }},
        {"--rotator-step", [](const vistrak::Options& o) { return o.rotator_pacing.step_deg; }},
        {"--rotator-period", [](const vistrak::Options& o) { return o.rotator_pacing.period_s; }},
        {"--lead", [](const vistrak::Options& o) { return o.rotator_pacing.lead_s; }},
        {"--radio-step", [](const vistrak::Options& o) { return o.radio_step_hz; }},
        {"--downlink", [](const vistrak::Options& o) { return o.downlink_hz; }},
    };
    // A number option with the two values that must be taken and the ones that must be refused,
    // along with the wording of each refusal.
    struct Case {
        const char* mode;  // the option the number goes with
        const char* name;
        const char* low;
        const char* high;
        double low_value, high_value;  // what the field holds for low and high
        const char* below;             // refused: just under the range
        const char* above;             // refused: just over it
        // Follows the word "is", which the check adds itself; inside_refusal, in contrast, carries
        // its own "is".
        const char* range;             // the refusal of both
        const char* inside;            // a value in range that a check refuses; nullptr: none
        const char* inside_refusal;
    };
    // A row has room for one value of the "inside" kind, so --speed has two rows: 0 is told it is
    // not above 0, and 0.005 that it is below the least speed. The range comes before the
    // whole-number rule, as "0.99" for --track gets the range message and "2.5" the other. For
    // --downlink, 145.8000006 MHz is 145800000.6 Hz, which must be stored as 145800001.
    const Case cases[] = {
        {"", "--interval", "0", "86400", 0.0, 86400.0, "-0.001", "86400.5",
         "outside 0 to 86400 seconds", nullptr, nullptr},
        {"--passes", "--hours", "0.01", "720", 0.01, 720.0, "0.009", "720.01",
         "outside 0.01 to 720 hours", nullptr, nullptr},
        {"--follow", "--horizon", "-90", "90", -90.0, 90.0, "-90.1", "90.1",
         "outside -90 to 90 degrees", nullptr, nullptr},
        {"--passes", "--min-elevation", "-90", "90", -90.0, 90.0, "-91", "91",
         "outside -90 to 90 degrees", nullptr, nullptr},
        {"--passes", "--jobs", "1", "65536", 1.0, 65536.0, "0", "65537",
         "outside 1 to 65536 threads", "7.5", "is not a whole number of threads"},
        {"--passes", "--track", "1", "3600", 1.0, 3600.0, "0.99", "3600.5",
         "outside 1 to 3600 seconds", "2.5", "is not a whole number of seconds (1 to 3600)"},
        {"--passes", "--twilight", "-90", "0", -90.0, 0.0, "-90.5", "0.5",
         "outside -90 to 0 degrees", nullptr, nullptr},
        {"--follow", "--speed", "0.01", "3600", 0.01, 3600.0, "-1", "3600.5",
         "outside 0.01 to 3600", "0", "is not a speed above 0"},
        {"--follow", "--speed", "0.5", "1e3", 0.5, 1000.0, "-0.001", "3601", "outside 0.01 to 3600",
         "0.005", "is below the least speed of 0.01"},
        {"--follow", "--rotator-step", "0", "90", 0.0, 90.0, "-0.5", "90.5",
         "outside 0 to 90 degrees", nullptr, nullptr},
        {"--follow", "--rotator-period", "1", "3600", 1.0, 3600.0, "-1", "3601",
         "outside 0 to 3600 seconds", "0.5", "is below the least period of 1 second"},
        {"--follow", "--lead", "0", "3600", 0.0, 3600.0, "-1", "3601", "outside 0 to 3600 seconds",
         nullptr, nullptr},
        {"--follow", "--radio-step", "1", "1000000", 1.0, 1e6, "-1", "1000001",
         "outside 1 to 1000000 Hz", "0.5", "is below the least step of 1 Hz"},
        // Megahertz on the line, hertz in the field, to the nearest hertz.
        {"--follow", "--downlink", "0.000001", "1000000", 1.0, 1e12, "-1", "1000000.5",
         "outside 0 to 1000000 MHz", "0", "is not a frequency above 0 MHz"},
        {"--follow", "--downlink", "145.8000006", "435.5", 145800001.0, 435500000.0, "-0.1", "1e7",
         "outside 0 to 1000000 MHz", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Parses a line made of the mode, its operand, the option and the value under test. It
        // holds c by reference and is used only within this turn of the loop.
        const auto with = [&c](const char* value) {
            std::vector<std::string> args;
            if (*c.mode != '\0') args.push_back(c.mode);
            // --follow needs a satellite, so a name has to stand between it and the option under
            // test.
            if (std::strcmp(c.mode, "--follow") == 0) args.push_back("ISS");
            args.push_back(c.name);
            args.push_back(value);
            return command_line(args);
        };
        // at throws for a name that is not in the map, so a forgotten entry ends the test instead
        // of calling a null pointer.
        const Field field = fields.at(c.name);
        // The first element spells out std::pair, which gives the list its type; the second can
        // then be a bare pair of braces.
        for (const auto& [text, value] : {std::pair{c.low, c.low_value}, {c.high, c.high_value}}) {
            const CommandLine line = with(text);
            ASSERT_EQ(line.request, Request::run) << c.name << " " << text << ": " << line.problem;
            // Exact equality: for --downlink the change from megahertz must land on whole hertz,
            // so 435.5 gives 435500000 with nothing left over.
            EXPECT_EQ(field(line.options), value) << c.name << " " << text;
        }
        for (const char* text : {c.below, c.above}) {
            const CommandLine line = with(text);
            // Built piece by piece: g++ 12 at -O3 warns (-Wrestrict) of
            // an overlap that cannot happen in "\"" + text.
            std::string expected = "\"";
            expected += text;
            // The whole message is compared, not a piece of it. For the first row and "86400.5" it
            // is: "86400.5" for --interval is outside 0 to 86400 seconds.
            EXPECT_EQ(line.problem, expected + "\" for " + c.name + " is " + c.range) << c.name;
        }
        if (c.inside != nullptr) {
            std::string expected = "\"";
            expected += c.inside;
            // These values pass the range and fail a later rule, so the message differs. For
            // --jobs it is: "7.5" for --jobs is not a whole number of threads.
            EXPECT_EQ(with(c.inside).problem,
                      expected + "\" for " + c.name + " " + c.inside_refusal);
        }
    }
}

// An option goes with the modes of its section in the help; out of them it
// is refused with what to add, the option of the fewest modes named first.
TEST(Options, TheModesAndTheOptionsThatDoNotGoTogether) {
    struct Case {
        std::vector<std::string> args;
        const char* problem;  // "": taken
    };
    // Where several options lack their mode, their order on the line does not decide which is
    // named. In "--horizon 5 --once --local" the first goes with two modes and is passed over;
    // --once and --local go with one each, and --local is named although it stands last. "--speed
    // 2 --hours 3" likewise names --hours. With both modes on the line, their clash is reported
    // and not the --hours beside them.
    const Case cases[] = {
        {{"--follow", "ISS", "--hours", "3"}, "--hours belongs to the pass list: add --passes"},
        {{"--passes", "--speed", "2"}, "--speed belongs to the live view: add --follow N|NAME"},
        {{"--once"}, "--once belongs to the live view: add --follow N|NAME"},
        {{"--horizon", "5"}, "--horizon belongs to the pass list: add --passes"},
        {{"--horizon", "5", "--once", "--local"}, "--local belongs to the pass list: add --passes"},
        {{"--speed", "2", "--hours", "3"}, "--hours belongs to the pass list: add --passes"},
        {{"--min-elevation", "5", "--radio", "h"},
         "--radio belongs to the live view: add --follow N|NAME"},
        {{"--follow", "ISS", "--passes"}, "--passes and --follow do not go together"},
        {{"--passes", "--follow=ISS", "--hours", "2"}, "--passes and --follow do not go together"},
        {{"--passes", "--interval", "2"}, "--interval belongs to the table, not to --passes"},
        {{"--passes", "--json", "--csv"},
         "--json, --ical and --csv are three forms of the list: choose one"},
        // The forms are refused before the pass count, the pass count before
        // --interval; help and version before either.
        {{"--passes", "--ical", "--csv", "3"},
         "--json, --ical and --csv are three forms of the list: choose one"},
        {{"--passes", "3", "--interval", "2"}, "\"3\" is not taken with --passes"},
        {{"--passes", "--interval", "2", "--help"}, ""},
        {{"--passes", "--json", "--ical", "--version"}, ""},
        // The same option twice is no clash.
        {{"--passes", "--passes", "--json", "--json"}, ""},
        {{"--follow", "ISS", "--follow", "AO-7", "--once"}, ""},
        // The live view takes --interval, which it has no use for.
        {{"--follow", "ISS", "--interval", "2"}, ""},
        {{"--follow", "ISS", "--horizon", "5", "--min-elevation", "10", "--model", "sgp4"}, ""},
        {{"--interval", "2", "--model", "sgp4", "3"}, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = command_line(c.args);
        if (*c.problem == '\0') {
            // The accepted rows include --help and --version, whose request is not Request::run,
            // so the check is just that the line was not refused.
            EXPECT_NE(line.request, Request::bad_argument) << shown(c.args) << line.problem;
        } else {
            EXPECT_EQ(line.request, Request::bad_argument) << shown(c.args);
            // Compares the start of the message, so it may go on after the expected words but must
            // open with them.
            EXPECT_EQ(line.problem.substr(0, std::strlen(c.problem)), c.problem) << shown(c.args);
        }
    }
    // The last --follow wins, and the name before it leaves no trace in the options.
    EXPECT_EQ(command_line({"--follow", "ISS", "--follow", "AO-7"}).options.followed.name, "AO-7");
}

// The help lists every option once: those the table takes and those that
// ask for a mode first, then under "With --passes:" and the like the
// options that go only with those modes, as the usage lines have them.
TEST(Options, TheHelpPutsEachOptionUnderItsModes) {
    const std::string usage = vistrak::usage_text();
    const std::string help = vistrak::help_text();
    // The usage line of each mode, its continuation lines joined.
    std::vector<std::string> modes;
    // A line that starts with sixteen spaces continues the mode above it; the line that opens a
    // mode has fewer. The first line has to open a mode, because back() needs an entry to add to.
    for (std::string::size_type start = 0, end; start < usage.size(); start = end + 1) {
        end = usage.find('\n', start);
        const std::string text = usage.substr(start, end - start);
        if (text.rfind("                ", 0) == 0)
            modes.back() += text;
        else
            modes.push_back(text);
    }
    // The table, --passes, --follow, and help with version, in that order. The checks below reach
    // the first three by index, so a different count must stop the test here.
    ASSERT_EQ(modes.size(), 4u) << usage;
    // Looks for the name after a bracket and up to a space or the closing bracket, so that
    // --radio-step is not taken for --radio. An option without brackets, as --follow in its own
    // line, is not found by this.
    const auto in = [](const std::string& line, const std::string& name) {
        return line.find("[" + name + " ") != std::string::npos ||
               line.find("[" + name + "]") != std::string::npos;
    };
    struct Case {
        const char* name;
        const char* heading;  // the heading the option's help line stands under; "": none
    };
    const Case cases[] = {
        {"--interval", ""},
        {"--model", ""},
        {"--passes", ""},
        {"--follow", ""},
        {"--from", "With --passes:"},
        {"--hours", "With --passes:"},
        {"--mask", "With --passes:"},
        {"--satellite", "With --passes:"},
        {"--horizon", "With --passes or --follow:"},
        {"--min-elevation", "With --passes or --follow:"},
        {"--speed", "With --follow:"},
        {"--downlink", "With --follow:"},
        // The schedule of the pass list counts the rotator's range and lead too.
        {"--rotator-limits", "With --passes or --follow:"},
        {"--lead", "With --passes or --follow:"},
        {"--schedule", "With --passes:"},
        {"--min-pass", "With --passes or --follow:"},
        {"--work-hours", "With --follow:"},
        {"--alarm", "With --passes or --follow:"},
        {"--run", "With --follow:"},
        {"--notify", "With --follow:"},
    };
    for (const Case& c : cases) {
        // The newline and the two spaces match the start of an entry in the help, and the space
        // after the name keeps a longer name from matching.
        const std::string line = std::string("\n  ") + c.name + " ";
        const std::string::size_type at = help.find(line);
        // The position is the starting point of the searches below, which would mean nothing from
        // npos.
        ASSERT_NE(at, std::string::npos) << c.name;
        EXPECT_EQ(help.find(line, at + 1), std::string::npos) << c.name << " twice";
        // Searching backwards from the entry finds the nearest heading above it, which is the one
        // it stands under.
        const std::string::size_type heading = help.rfind("\nWith ", at);
        const std::string::size_type options = help.find("\nOptions, before");
        // An entry with no "With" line above it, or with one that comes before the list of options
        // begins, stands under no heading. Otherwise the text between the heading's newline and
        // the next one is taken: with the first at 100 and the next at 115, that is 115 - 100 - 1
        // = 14 characters from 101, as long as "With --passes:".
        const std::string under =
            heading == std::string::npos || heading < options
                ? ""
                : help.substr(heading + 1, help.find('\n', heading + 1) - heading - 1);
        EXPECT_EQ(under, c.heading) << c.name;
        // Shown in the usage line of each mode its heading names.
        const bool passes = in(modes[1], c.name), follow = in(modes[2], c.name);
        // Options without a heading are left out: some ask for a mode themselves, and --model goes
        // with the table and the pass list alike, so no heading says where they must appear.
        if (*c.heading != '\0') {
            // Holds in both directions: an option must be in the usage line of a mode its heading
            // names and must be absent from the other. "With --follow:" wants false here and true
            // in the next check, and "With --passes or --follow:" wants true in both.
            EXPECT_EQ(passes, std::string(c.heading).find("--passes") != std::string::npos)
                << c.name;
            EXPECT_EQ(follow, std::string(c.heading).find("--follow") != std::string::npos)
                << c.name;
            // An option under a heading needs a mode, so the usage line of the plain table must
            // not offer it.
            EXPECT_FALSE(in(modes[0], c.name)) << c.name;
        }
    }
}

}  // namespace
