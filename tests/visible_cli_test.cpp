// vistrak --passes with --visible, --twilight and --mask end to end: the
// refusals of bad values and bad mask files (each naming its line), and
// the JSON document's sunlight and mask fields, parsed with nlohmann-json
// and held to each other, to the track's points and to a darker twilight.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core_test_support.h"
#include "files.h"

namespace {

using json = nlohmann::json;
using vistrak_test::Outcome;
using vistrak_test::TempFolder;

// The shipped example and its garden, at a fixed clock and zone.
void fill_example(const TempFolder& folder) {
    // The examples are copied into the temporary folder, so a test can add files such as bad.mask
    // beside them without touching the source tree.
    const std::string examples = std::string(VISTRAK_SOURCE_DIR) + "/examples/";
    folder.write("vistrak.dat", test_support::whole_file(examples + "vistrak.dat"));
    folder.write("garden.mask", test_support::whole_file(examples + "garden.mask"));
}

// Puts --passes in front of the given options and starts the program at midnight of a fixed day,
// so the pass list is the same on every run. Tests that need another hour, or no --passes at all,
// call run_vistrak themselves.
Outcome run(const TempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "--passes");
    vistrak_test::Child child = vistrak_test::fixed_clock_child("2026-12-22 00:00:00");
    return vistrak_test::run_vistrak(folder, args, "", child);
}

// Every refusal must look the same to a calling script: status 2, the reason on the error stream
// and nothing at all on standard output.
TEST(VisibleOptions, BadValuesAndBadMaskFilesAreRefused) {
    const TempFolder folder;
    fill_example(folder);
    struct Case {
        std::vector<std::string> args;
        std::string mask;  // written as bad.mask when not empty
        std::string says;
    };
    const Case cases[] = {
        {{"--twilight", "-91"}, "", "\"-91\" for --twilight is outside -90 to 0 degrees"},
        {{"--twilight", "3"}, "", "\"3\" for --twilight is outside -90 to 0 degrees"},
        {{"--twilight", "dusk"}, "", "\"dusk\" for --twilight is not a number"},
        {{"--mask", "none.mask"}, "", "--mask none.mask cannot be opened"},
        {{"--mask", "bad.mask"}, "0 5\n; a tree\n90 nan\n", "--mask bad.mask: line 3 has \"nan\""},
        {{"--mask", "bad.mask"}, "0 5\n400 5\n", "line 2 has the azimuth 400, outside 0 to 360"},
        {{"--mask", "bad.mask"}, "0 5\n10 95\n", "line 2 has the elevation 95, outside -90 to 90"},
        {{"--mask", "bad.mask"}, "0 5\n", "has one point"},
        {{"--mask", "bad.mask"}, "north 5\n10 5\n", "line 1 has \"north\" for an azimuth"},
    };
    for (const Case& c : cases) {
        // The rows reuse the name bad.mask, each writing its own text before the run. The name
        // none.mask is never written, which is what makes that row fail on opening.
        if (!c.mask.empty()) folder.write("bad.mask", c.mask);
        const Outcome r = run(folder, c.args);
        EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.says;
    }
    // The list's options belong to the list.
    vistrak_test::Child child = vistrak_test::fixed_clock_child("2026-12-22 00:00:00");
    // Called directly because run() would add the very option whose absence is being tested.
    const Outcome alone = vistrak_test::run_vistrak(folder, {"--visible"}, "", child);
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--visible belongs to the pass list: add --passes"), std::string::npos)
        << alone.err;
}

TEST(VisibleOptions, ADaytimeListSaysHowManyPassesWereNotVisible) {
    const TempFolder folder;
    fill_example(folder);
    // 14:00 to 20:00 UTC is 09:00 to 15:00 at W1AW: daylight throughout.
    vistrak_test::Child child = vistrak_test::fixed_clock_child("2026-12-22 14:00:00");
    const Outcome day = vistrak_test::run_vistrak(
        folder, {"--passes", "--hours", "6", "--visible", "--satellite", "AO-91"}, "", child);
    ASSERT_EQ(day.status, 0) << day.err;
    // The count must agree with the three passes that the second run finds. An empty list thus
    // tells the user that there were passes and why they were left out.
    EXPECT_NE(day.out.find("AO-91      no visible passes: 3 not sunlit in a dark sky\n"),
              std::string::npos)
        << day.out;
    // The same period without --visible lists those three.
    const Outcome all = vistrak_test::run_vistrak(
        folder, {"--passes", "--hours", "6", "--satellite", "AO-91", "--json"}, "", child);
    ASSERT_EQ(all.status, 0) << all.err;
    const json doc = json::parse(all.out);
    // The loop below would accept an empty list without checking anything, so the count is settled
    // first.
    ASSERT_EQ(doc["passes"].size(), 3u);
    for (const json& p : doc["passes"]) {
        EXPECT_TRUE(p["visible_from"].is_null());
        // -6 degrees is the default twilight limit. A Sun above it at culmination shows that the
        // bright sky alone rules these passes out, whether or not the satellite is lit.
        EXPECT_GT(p["sun_elevation_tca"].get<double>(), -6.0);
    }
}

TEST(VisibleOptions, TheLitColumnsComeWithTwilightOrVisible) {
    const TempFolder folder;
    fill_example(folder);
    struct Case {
        std::vector<std::string> args;
        bool columns;
    };
    // Either option alone brings the columns, and the plain list has to stay without them. Only
    // the --twilight row has two arguments, an option and its value, so the size test below picks
    // out the one run whose header must name -12.0 degrees.
    const Case cases[] = {{{}, false}, {{"--twilight", "-12"}, true}, {{"--visible"}, true}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--hours", "12", "--satellite", "ISS"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(folder, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const bool legend =
            r.out.find("Lit: S sunlit, e in the earth's shadow (rise, culmination, set)") !=
            std::string::npos;
        EXPECT_EQ(legend, c.columns) << r.out;
        // The header says how dark the sky must be.
        EXPECT_EQ(r.out.find("Visible (V): sunlit while the Sun is below -12.0 degrees here\n") !=
                      std::string::npos,
                  c.args.size() == 2)
            << r.out;
        std::istringstream lines(r.out);
        int rows = 0;
        for (std::string line; std::getline(lines, line);) {
            // Checked on every line of all three runs, so the extra columns have to fit into 80
            // characters as well.
            EXPECT_LE(line.size(), 80u) << line;
            // Only the rows of passes start with the satellite's name; the header and legend lines
            // are skipped.
            if (line.rfind("ISS ", 0) != 0) continue;
            ++rows;
            // A row ends in the three letters, and V for a visible part.
            const std::size_t end = line.find_last_not_of(" V");
            // Here end is the last character that is neither a blank nor a V. For a row ending in
            // "SSe  V" it is the "e", so the three characters up to it are "SSe", all of them S or
            // e, and a blank must stand before them. The last column of a plain row fails this
            // test.
            const bool marks =
                end != std::string::npos && end >= 2 &&
                line.substr(end - 2, 3).find_first_not_of("Se") == std::string::npos &&
                line[end - 3] == ' ';
            EXPECT_EQ(marks, c.columns) << line;
        }
        // Without this a run that listed no passes would satisfy the row checks by never reaching
        // them.
        EXPECT_GT(rows, 0);
    }
}

// Turns a JSON time such as "2026-12-22T00:00:00Z" into seconds that can be compared and
// subtracted. The value must be a string, as get throws on null, so callers test for null first.
// The check is an EXPECT because the ASSERT macros return without a value and cannot be used in a
// function that returns one; the zeroed fields keep the result defined after a failed read.
double seconds_of(const json& iso) {
    coretest::Civil c{};
    const std::string text = iso.get<std::string>();
    EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%dZ", &c.year, &c.month, &c.day, &c.hour,
                          &c.minute, &c.second),
              6)
        << text;
    return static_cast<double>(coretest::utc_seconds(c));
}

// Both ends are in the seconds that seconds_of returns.
struct Span {
    double from, to;
};

// Reads spans written as "start/end start/end", separated by blanks, and keeps their order, so
// front() and back() are the first and last in the text. A null gives an empty list, which lets
// callers treat "no spans" like any other count.
std::vector<Span> spans_of(const json& value) {
    std::vector<Span> spans;
    if (value.is_null()) return spans;
    std::istringstream words(value.get<std::string>());
    for (std::string word; words >> word;) {
        const std::size_t slash = word.find('/');
        EXPECT_NE(slash, std::string::npos) << word;
        spans.push_back(
            {seconds_of(json(word.substr(0, slash))), seconds_of(json(word.substr(slash + 1)))});
    }
    return spans;
}

// Checks the type only; the text itself is parsed where seconds_of is called on it.
bool time_or_null(const json& v) { return v.is_null() || v.is_string(); }

// Four runs over the same 48 hours are compared: the full list with track points, the visible
// passes, the visible passes under a darker twilight, and the list behind the garden mask. The
// full list is checked against itself first and then serves as the measure for the others.
TEST(VisibleOptions, JsonFieldsHoldTogether) {
    const TempFolder folder;
    fill_example(folder);
    const Outcome all = run(folder, {"--json", "--hours", "48", "--track", "20"});
    const Outcome seen = run(folder, {"--json", "--hours", "48", "--visible"});
    const Outcome dark = run(folder, {"--json", "--hours", "48", "--visible", "--twilight", "-18"});
    const Outcome masked = run(folder, {"--json", "--hours", "48", "--mask", "garden.mask"});
    // Parsing the output of a failed run would throw and hide its error text, so every status is
    // checked before any JSON is read.
    for (const Outcome* r : {&all, &seen, &dark, &masked}) ASSERT_EQ(r->status, 0) << r->err;
    const json a = json::parse(all.out), s = json::parse(seen.out), d = json::parse(dark.out),
               m = json::parse(masked.out);
    EXPECT_EQ(a["twilight"], -6.0);
    EXPECT_EQ(d["twilight"], -18.0);
    EXPECT_FALSE(a["visible_only"].get<bool>());
    EXPECT_TRUE(s["visible_only"].get<bool>());
    EXPECT_TRUE(a["mask"].is_null());
    // The garden's points, sorted by azimuth.
    const json garden =
        json::parse("[[111,0],[112.5,45],[116,45],[117.5,0],[280,0],[290,25],[330,25],[340,0]]");
    // The JSON library compares numbers by value, so 45 and 45.0 count as equal here.
    EXPECT_EQ(m["mask"], garden);

    // These count the cases met in the loop, so that the checks inside its conditions are known to
    // have run.
    std::size_t visible = 0, crossings = 0;
    for (const json& p : a["passes"]) {
        for (const char* k : {"sunlit_aos", "sunlit_tca", "sunlit_los"})
            EXPECT_TRUE(p[k].is_boolean()) << k;
        for (const char* k : {"eclipse_enter", "eclipse_leave", "visible_from", "visible_to"})
            EXPECT_TRUE(time_or_null(p[k])) << k;
        EXPECT_TRUE(p["sun_elevation_tca"].is_number());
        EXPECT_EQ(p["horizon_aos"], p["aos"]);  // no mask: the same crossings
        EXPECT_EQ(p["horizon_los"], p["los"]);
        EXPECT_TRUE(p["behind_mask"].is_null());
        const double aos = seconds_of(p["aos"]), los = seconds_of(p["los"]);
        // An eclipse's edge lies inside the pass and turns the light.
        if (!p["eclipse_enter"].is_null()) {
            const double t = seconds_of(p["eclipse_enter"]);
            EXPECT_TRUE(t >= aos && t <= los);
            // A satellite can only enter the shadow from sunlight, so it was either lit at the
            // start of the pass or came out of the shadow during it.
            EXPECT_TRUE(p["sunlit_aos"].get<bool>() || !p["eclipse_leave"].is_null());
            ++crossings;
        }
        if (!p["eclipse_leave"].is_null()) ++crossings;
        if (p["eclipse_enter"].is_null() && p["eclipse_leave"].is_null()) {
            // With no edge inside the pass the light cannot change, so rise, culmination and set
            // must agree.
            EXPECT_EQ(p["sunlit_aos"], p["sunlit_los"]);
            EXPECT_EQ(p["sunlit_aos"], p["sunlit_tca"]);
        }
        // The track's points: sunlit as the edges say, within a second.
        for (const json& point : p["track"]) {
            const double t = seconds_of(point["time"]);
            // Rebuilds the light at this point from the edges. It starts as it was at the rise,
            // and each edge already passed overrides it: dark after entering, lit after leaving.
            // For a pass lit at its rise that enters the shadow at 100 s and leaves at 200 s, a
            // point at 150 s is dark and one at 250 s is lit.
            bool lit = p["sunlit_aos"].get<bool>();
            bool near_edge = false;
            for (const char* k : {"eclipse_enter", "eclipse_leave"}) {
                if (p[k].is_null()) continue;
                const double edge = seconds_of(p[k]);
                // Times are read in whole seconds, so a point this close to an edge may fall on
                // either side of it and is not judged.
                near_edge = near_edge || std::fabs(edge - t) <= 1.0;
                if (t > edge) lit = std::string(k) == "eclipse_leave";
            }
            if (!near_edge) {
                EXPECT_EQ(point["sunlit"].get<bool>(), lit) << point["time"];
            }
        }
        const std::vector<Span> spans = spans_of(p["visible_spans"]);
        EXPECT_EQ(spans.empty(), p["visible_from"].is_null());
        if (!spans.empty()) {
            ++visible;
            // visible_from and visible_to are the outer ends of all the spans, so a pass with
            // several spans is not visible throughout the time between them.
            EXPECT_EQ(seconds_of(p["visible_from"]), spans.front().from);
            EXPECT_EQ(seconds_of(p["visible_to"]), spans.back().to);
            EXPECT_GE(spans.front().from, aos);
            EXPECT_LE(spans.back().to, los);
        }
    }
    // Both counters must have moved, or the checks on spans and eclipse edges above would have
    // passed without being tried.
    EXPECT_GT(visible, 0u);
    EXPECT_GT(crossings, 0u);
    // --visible lists exactly the passes with a visible part; a darker
    // twilight keeps a part of each of their spans at most.
    EXPECT_EQ(s["passes"].size(), visible);
    EXPECT_LE(d["passes"].size(), s["passes"].size());
    for (const json& p : d["passes"]) {
        // The twilight limit does not move the rise, so satellite and aos together identify the
        // same pass in both lists. The pointer refers into s, which outlives the loop.
        const json* same = nullptr;
        for (const json& q : s["passes"])
            if (q["satellite"] == p["satellite"] && q["aos"] == p["aos"]) same = &q;
        ASSERT_NE(same, nullptr) << p["satellite"] << " " << p["aos"];
        for (const Span& inner : spans_of(p["visible_spans"])) {
            // A sky dark enough for -18 degrees is also dark enough for -6, so the stricter limit
            // can shorten or drop a span but never extend it. Equal ends are allowed because a
            // span may be bounded by the shadow or the pass and not by the Sun's height.
            bool inside = false;
            for (const Span& outer : spans_of((*same)["visible_spans"]))
                inside = inside || (inner.from >= outer.from && inner.to <= outer.to);
            EXPECT_TRUE(inside) << p["satellite"];
        }
        EXPECT_LT(p["sun_elevation_tca"].get<double>(), 90.0);
    }
    // Under the mask every pass rises no earlier and sets no later than at
    // the flat horizon (the garden is above it everywhere), with its dips
    // inside it.
    for (const json& p : m["passes"]) {
        // seconds_of needs a string, so a null here has to stop the test before the comparisons.
        ASSERT_TRUE(p["horizon_aos"].is_string());
        EXPECT_GE(seconds_of(p["aos"]), seconds_of(p["horizon_aos"]));
        EXPECT_LE(seconds_of(p["los"]), seconds_of(p["horizon_los"]));
        for (const Span& gap : spans_of(p["behind_mask"])) {
            // The comparisons are strict because a stretch behind the mask that touched either end
            // would simply make the pass rise later or set earlier.
            EXPECT_GT(gap.from, seconds_of(p["aos"]));
            EXPECT_LT(gap.to, seconds_of(p["los"]));
        }
    }
    // A mask can hide a low pass completely but cannot add one.
    EXPECT_LE(m["passes"].size(), a["passes"].size());
}

}  // namespace
