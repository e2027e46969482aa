// vistrak --passes --schedule: the station's schedule of twins minutes
// apart and of a geostationary satellite among low ones, held against an
// independent reference worked out in Python from the plain pass list
// (tests/reference/schedule_reference.py over --json --track 1); its text,
// calendar (read back by python3-icalendar, with --alarm) and CSV forms
// held against its JSON document; and what its options do not go with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

using json = nlohmann::json;
using vistrak_test::Child;
using vistrak_test::Outcome;
using vistrak_test::run_vistrak;
using vistrak_test::TempFolder;

// An absolute path, so that access() can test this very program before it is run; PATH plays no
// part.
constexpr const char* python = "/usr/bin/python3";

// Cambridge; three satellites in the same orbit 4 and 10 minutes apart, a
// polar orbit, and a geostationary one over 1 degree east (30 degrees up).
const std::string fixture =
    "52.2053 -0.1218 24 CAMBRIDGE 0\n"
    "ISS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 48000 145.8\n"
    "ISS-B 126 355.5 51.64 120.3 0.0005 80.0 25.0 15.50 0.0002 48000 145.9\n"
    "ISS-C 126 355.5 51.64 120.3 0.0005 80.0 49.0 15.50 0.0002 48000 0\n"
    "SSO 126 350.25 98.2 45.0 0.0012 300.0 200.0 14.30 0.00001 12000 0\n"
    "GEO 126 354.0 0.05 90.0 0.0002 10.0 350.0 1.0027 0.0 3000 0\n";

// Puts the shared options ahead of the caller's own. The child's clock is fixed at the same moment
// that --from names, so the passes listed do not depend on the day the test runs. args is a copy,
// so the insert leaves the caller's list as it was.
Outcome passes(const TempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"--passes", "--from", "2026-12-22 06:00"});
    return run_vistrak(folder, args, "", vistrak_test::fixed_clock_child("2026-12-22 06:00:00"));
}

// Reads a time such as 2026-12-22T06:00:00Z into seconds since 1970, or gives -1 when fewer than
// six numbers are found. The times are compared as numbers because the reference gives plain
// seconds.
long seconds_of(const std::string& iso) {
    std::tm t{};
    if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%dZ", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
        return -1;
    // struct tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11. timegm
    // then takes the fields as UTC whatever the machine's time zone, where mktime would shift
    // them.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<long>(timegm(&t));
}

// Runs a script of tests/reference with python3; false (and the test
// skipped by the caller) when python3 or its library is missing.
bool run_reference(const TempFolder& folder, const std::vector<std::string>& args,
                   Outcome& result) {
    if (access(python, X_OK) != 0) return false;
    Child reader;
    // The scripts are given bare file names such as plain.json, which the tests write into this
    // folder.
    reader.folder = folder.path();
    std::vector<std::string> with = args;
    // args must not be empty: its first entry is the script's name, which gets the reference
    // folder in front. The rest are passed on as they are.
    with[0] = std::string(VISTRAK_TEST_REFERENCE) + "/" + with[0];
    result = vistrak_test::run_child(python, with, reader);
    // Status 77 alone stands for a missing library. After any other failure this still returns
    // true, so that the caller's ASSERT on status 0 reports it instead of skipping the test.
    return result.status != 77;
}

// Each case takes two runs of the program over the same hours: the plain list with its look
// angles, which the script turns into the wanted schedule, and the --schedule run, which is
// compared with it pass by pass.
TEST(ScheduleCli, AgreesWithTheReferenceFromThePlainList) {
    // speed, lead and min_pass give the reference the rules that the program takes from options.
    // Each must equal the option given in the same case, and where the case gives none it is 3, 60
    // or 120. Change an option and its number together, or the two sides work to different rules.
    struct Case {
        const char* what;
        const char* names;
        std::vector<std::string> options;
        const char* hours;
        double speed, lead, min_pass;
    };
    const Case cases[] = {
        {"twins minutes apart", "ISS-B,ISS,ISS-C", {}, "12", 3, 60, 120},
        {"twins, the shortest part longer",
         "ISS-B,ISS,ISS-C",
         {"--min-pass", "200", "--lead", "20", "--rotator-speed", "1.5"},
         "12",
         1.5,
         20,
         200},
        {"a geostationary among low ones", "ISS,SSO,GEO", {}, "6", 3, 60, 120},
        {"a geostationary first", "GEO,ISS,SSO", {}, "6", 3, 60, 120},
        {"all alike", "all", {"--lead", "0"}, "12", 3, 0, 120},
    };
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    // Summed over all the cases and checked after the loop, so that the comparison cannot pass on
    // schedules in which nothing gives way.
    int cut = 0, skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> plain_args = {"--hours", c.hours, "--json", "--track", "1"};
        if (std::string(c.names) != "all")
            for (std::string names = c.names; !names.empty();) {
                // Cuts the list at its commas into one --satellite each. From "ISS-B,ISS,ISS-C"
                // the comma is at 5, which gives ISS-B and leaves "ISS,ISS-C". The last name has
                // no comma: substr up to npos takes all of it, and the empty rest ends the loop.
                // "all" gets no --satellite.
                const std::size_t comma = names.find(',');
                plain_args.insert(plain_args.end(), {"--satellite", names.substr(0, comma)});
                names = comma == std::string::npos ? "" : names.substr(comma + 1);
            }
        const Outcome plain = passes(folder, plain_args);
        ASSERT_EQ(plain.status, 0) << plain.err;
        folder.write("plain.json", plain.out);
        std::vector<std::string> args = {"--hours", c.hours, "--json", "--schedule", c.names};
        // The case's options go to the schedule run alone; the plain list is made without them, as
        // --lead and --min-pass are refused there without --schedule.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome run = passes(folder, args);
        ASSERT_EQ(run.status, 0) << run.err;
        const json got = json::parse(run.out);

        Outcome reference;
        char rules[96];
        std::snprintf(rules, sizeof rules, "%g %g %g", c.speed, c.lead, c.min_pass);
        std::vector<std::string> ref_args = {"schedule_reference.py", "plain.json"};
        // Splits the rules at their blanks into separate arguments. "1.5 20 200" gives 1.5, then
        // 20; 200 has no blank after it, so it is taken to the end, and r comes to rest on the
        // closing null, which ends the loop.
        for (const char* r = rules; *r != '\0';) {
            const char* blank = std::strchr(r, ' ');
            ref_args.emplace_back(r, blank == nullptr ? std::strlen(r) : blank - r);
            r = blank == nullptr ? r + std::strlen(r) : blank + 1;
        }
        // The names go last and in the order of the case, which is the order of priority and not
        // that of the file; "all" goes through as a word.
        ref_args.push_back(c.names);
        // GTEST_SKIP returns from the whole test at once, so neither the remaining cases nor the
        // counts at the end are reached.
        if (!run_reference(folder, ref_args, reference)) GTEST_SKIP() << "python3 is missing";
        ASSERT_EQ(reference.status, 0) << reference.err;
        const json want = json::parse(reference.out);
        const json plain_passes = json::parse(plain.out)["passes"];

        // Must stop the test when it fails: the loop indexes the passes by position, and
        // operator[] on a const json array does not check its bounds.
        ASSERT_EQ(got["passes"].size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const json& g = got["passes"][i];
            const json& w = want[i];
            SCOPED_TRACE(g["satellite"].get<std::string>() + " " + g["aos"].get<std::string>());
            // The same passes as the plain list, in the same order.
            EXPECT_EQ(g["satellite"], plain_passes[i]["satellite"]);
            EXPECT_EQ(g["aos"], plain_passes[i]["aos"]);
            EXPECT_EQ(g["los"], plain_passes[i]["los"]);
            EXPECT_EQ(g["skipped"], w["skipped"]);
            if (w["skipped"].get<bool>()) {
                ++skipped;
                EXPECT_TRUE(g["work_from"].is_null());
                EXPECT_TRUE(g["work_to"].is_null());
                EXPECT_EQ(g["reason"].get<std::string>().rfind("overlaps ", 0), 0u) << g["reason"];
                // A skipped pass has null for both work times, and reading them as text in the
                // checks below would throw.
                continue;
            }
            // The reference sees the look angles as the document rounds them
            // (0.01 degrees) and the rise and set at their shown seconds.
            EXPECT_NEAR(seconds_of(g["work_from"]), w["work_from"].get<long>(), 1);
            EXPECT_NEAR(seconds_of(g["work_to"]), w["work_to"].get<long>(), 1);
            // Worked out from the document's own times, so that the whole flag, the worked part
            // and the reason are held against one another: a reason is given exactly when the
            // worked part is not the full pass.
            const bool whole = g["work_from"] == g["aos"] && g["work_to"] == g["los"];
            EXPECT_EQ(g["whole"].get<bool>(), whole);
            EXPECT_EQ(g["reason"].is_null(), whole);
            if (!whole) ++cut;
        }
    }
    EXPECT_GE(cut, 8) << "the fixtures cut passes";
    EXPECT_GE(skipped, 4) << "and skip some";
}

// Runs one schedule in four forms and takes the JSON document as the measure for the other three.
// The shortest part of 200 s helps to get some passes skipped, which the calendar and the CSV
// table must then leave out.
TEST(ScheduleCli, TextCalendarAndCsvGiveTheSameDecisions) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    const std::vector<std::string> common = {"--hours",         "12",         "--schedule",
                                             "ISS-B,ISS,ISS-C", "--min-pass", "200"};
    const auto with = [&common](std::vector<std::string> more) {
        more.insert(more.begin(), common.begin(), common.end());
        return more;
    };
    const Outcome doc_run = passes(folder, with({"--json"}));
    const Outcome text_run = passes(folder, with({}));
    const Outcome ical_run = passes(folder, with({"--ical", "--alarm", "15"}));
    const Outcome csv_run = passes(folder, with({"--csv"}));
    for (const Outcome* o : {&doc_run, &text_run, &ical_run, &csv_run})
        ASSERT_EQ(o->status, 0) << o->err;
    const json doc = json::parse(doc_run.out);
    // The satellites stand in the order of the --schedule list, not of the file, where ISS comes
    // first. The place in the list is the priority, so ISS-C, named third, has 3.
    EXPECT_EQ(doc["satellites"][0]["satellite"], "ISS-B");
    EXPECT_EQ(doc["satellites"][2]["priority"], 3);
    std::vector<json> worked;
    for (const json& p : doc["passes"]) {
        // Each pass has its row in the text: worked part, "whole", or why not.
        const std::string rise = p["aos"].get<std::string>().substr(11, 8);
        // The blank after the name keeps ISS from being found inside ISS-B.
        const std::size_t row = text_run.out.find(p["satellite"].get<std::string>() + " ");
        ASSERT_NE(row, std::string::npos);
        // What the pass's row must end with. substr(11, 8) takes the time of day out of an ISO
        // time: 2026-12-22T06:00:00Z gives 06:00:00. The search below adds a newline, so the words
        // have to close a line.
        std::string tail;
        if (p["skipped"].get<bool>())
            tail = "skipped: " + p["reason"].get<std::string>();
        else if (p["whole"].get<bool>())
            tail = "whole";
        else
            tail = p["work_from"].get<std::string>().substr(11, 8) + "-" +
                   p["work_to"].get<std::string>().substr(11, 8);
        EXPECT_NE(text_run.out.find(rise), std::string::npos) << rise;
        EXPECT_NE(text_run.out.find(tail + "\n"), std::string::npos) << tail << "\n"
                                                                     << text_run.out;
        // Kept in the document's order, since calendar events and CSV rows are matched with these
        // by position.
        if (!p["skipped"].get<bool>()) worked.push_back(p);
    }
    ASSERT_GE(worked.size(), 6u);
    // At least one pass must have been skipped, or leaving skipped passes out of the calendar and
    // the table would go untested.
    ASSERT_LT(worked.size(), doc["passes"].size());

    // The calendar: the worked passes, each from its worked part, each with
    // its alarm 15 minutes before.
    folder.write("schedule.ics", ical_run.out);
    Outcome read;
    if (!run_reference(folder, {"read_calendar.py", "schedule.ics"}, read))
        GTEST_SKIP() << "python3-icalendar is not installed for " << python;
    ASSERT_EQ(read.status, 0) << read.err;
    const json calendar = json::parse(read.out);
    ASSERT_EQ(calendar["events"].size(), worked.size());
    for (std::size_t i = 0; i < worked.size(); ++i) {
        const json& e = calendar["events"][i];
        const json& p = worked[i];
        EXPECT_EQ(e["dtstart"], p["work_from"]);
        EXPECT_EQ(e["dtend"], p["work_to"]);
        ASSERT_EQ(e["alarms"].size(), 1u);
        const json& alarm = e["alarms"][0];
        EXPECT_EQ(alarm["action"], "DISPLAY");
        // The trigger is in seconds from the start of the event, negative when ahead of it: 15
        // minutes are 15 * 60 = 900.
        EXPECT_EQ(alarm["trigger_s"], -900.0);
        char summary[96];
        // The height is rounded to one decimal from the document's value, so 45.26 for ISS-B must
        // read "ISS-B, highest 45.3" and the degree sign. The event's summary and its alarm carry
        // the same text.
        std::snprintf(summary, sizeof summary, ", highest %.1f\u00b0",
                      p["max_elevation"].get<double>());
        EXPECT_EQ(alarm["description"], p["satellite"].get<std::string>() + summary);
        EXPECT_EQ(e["summary"], alarm["description"]);
    }

    // The CSV table: a row for each worked pass, its worked part last.
    std::vector<std::string> lines;
    // Every line must end in CR LF, the last one too; a bare rest fails the ASSERT. For
    // "ab\r\ncd\r\n" end is 2 and at becomes 4, then end is 6 and at becomes 8, the size, where
    // the loop stops.
    for (std::size_t at = 0; at < csv_run.out.size();) {
        const std::size_t end = csv_run.out.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(csv_run.out.substr(at, end - at));
        at = end + 2;
    }
    // One line more than the worked passes: the header.
    ASSERT_EQ(lines.size(), worked.size() + 1);
    EXPECT_TRUE(lines[0].ends_with(",work_from,work_to")) << lines[0];
    for (std::size_t i = 0; i < worked.size(); ++i)
        EXPECT_TRUE(lines[i + 1].ends_with("," + worked[i]["work_from"].get<std::string>() + "," +
                                           worked[i]["work_to"].get<std::string>()))
            << lines[i + 1];
}

TEST(ScheduleCli, AlarmsInThePlainCalendar) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    const Outcome doc_run = passes(folder, {"--hours", "6", "--json"});
    const Outcome ical_run = passes(folder, {"--hours", "6", "--ical", "--alarm", "0"});
    ASSERT_EQ(ical_run.status, 0) << ical_run.err;
    folder.write("plain.ics", ical_run.out);
    Outcome read;
    if (!run_reference(folder, {"read_calendar.py", "plain.ics"}, read))
        GTEST_SKIP() << "python3-icalendar is not installed for " << python;
    ASSERT_EQ(read.status, 0) << read.err;
    const json calendar = json::parse(read.out);
    const json doc = json::parse(doc_run.out);
    ASSERT_EQ(calendar["events"].size(), doc["passes"].size());
    for (std::size_t i = 0; i < doc["passes"].size(); ++i) {
        const json& e = calendar["events"][i];
        EXPECT_EQ(e["dtstart"], doc["passes"][i]["aos"]) << "the whole pass";
        ASSERT_EQ(e["alarms"].size(), 1u);
        // An alarm of 0 minutes is still an alarm, set off at the rise itself; it must not be
        // taken for no alarm.
        EXPECT_EQ(e["alarms"][0]["trigger_s"], 0.0);
    }
    const Outcome none = passes(folder, {"--hours", "6", "--ical"});
    EXPECT_EQ(none.out.find("VALARM"), std::string::npos) << "no alarm unless asked";
}

TEST(ScheduleCli, WhatItsOptionsDoNotGoWith) {
    TempFolder folder;
    folder.write("vistrak.dat", fixture);
    // said is the full first line of the error output without the leading "vistrak: ", so a change
    // of wording in the program has to be made here too.
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--passes", "--schedule", "ISS", "--satellite", "SSO"},
         "--satellite does not go with --schedule, which names its satellites"},
        {{"--passes", "--schedule", "ISS", "--local"},
         "--local does not go with --schedule (its times are UTC)"},
        {{"--passes", "--schedule", "ISS", "--track", "10"}, "--track does not go with --schedule"},
        {{"--passes", "--min-pass", "60"},
         "--min-pass goes with --schedule in the pass list: add --schedule"},
        {{"--passes", "--lead", "30"},
         "--lead goes with --schedule in the pass list: add --schedule"},
        {{"--passes", "--alarm", "10"},
         "--alarm goes with --ical in the pass list (the calendar's alarms): add --ical"},
        {{"--passes", "--ical", "--alarm", "2.5"},
         "\"2.5\" for --alarm is not a whole number of minutes (0 to 10080)"},
        {{"--passes", "--schedule", "ISS,,SSO"},
         "\"ISS,,SSO\" for --schedule is not a list of satellite numbers or names parted by "
         "commas, or all"},
        {{"--passes", "--schedule", "ISS", "--rotator-speed", "0"},
         "\"0\" for --rotator-speed is outside 0.1 to 90 degrees a second"},
        {{"--follow", "ISS", "--run", "rec 'open"}, "\"rec 'open\" for --run has an unclosed '"},
        {{"--follow", "ISS", "--notify", "  "}, "\"  \" for --notify names no program"},
        {{"--follow", "ISS", "--alarm", "5"},
         "--alarm goes with --notify in the live view: add --notify"},
        {{"--follow", "ISS", "--run-log", "x.log"}, "--run-log goes with --run or --notify"},
        {{"--passes", "--run", "rec"}, "--run belongs to the live view: add --follow N|NAME"},
        {{"--follow", "ISS", "--log", "station.log"},
         "--log goes with the schedule of --follow NAME,NAME... or --follow all"},
        {{"--follow", "ISS", "--work-hours", "2"},
         "--work-hours goes with the schedule of --follow NAME,NAME... or --follow all"},
        {{"--follow", "ISS,"},
         "\"ISS,\" for --follow is not a list of satellite numbers or names parted by commas, "
         "or all"},
    };
    for (const Case& c : cases) {
        // Called directly and not through passes(), which would put --passes and --from in front:
        // several of the cases are of the live view and have to go in as written.
        const Outcome run = run_vistrak(folder, c.args, "");
        EXPECT_EQ(run.status, 2) << c.said;
        // rfind from position 0 matches only at the very start. The newline after the text pins
        // the end of the message as well, while whatever follows on later lines is left free.
        EXPECT_EQ(run.err.rfind(std::string("vistrak: ") + c.said + "\n", 0), 0u) << run.err;
    }
    // A name the file does not have is named, as --satellite's are.
    const Outcome unknown = passes(folder, {"--schedule", "ISS,NOPE"});
    // One unknown name refuses the whole list, although ISS before it is known. The text is
    // searched for only as far as the second satellite, numbered in the order of the file.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("vistrak: --schedule NOPE: vistrak.dat has no satellite of that "
                               "name; its satellites are: 1 ISS 2 ISS-B"),
              std::string::npos)
        << unknown.err;
}

}  // namespace
