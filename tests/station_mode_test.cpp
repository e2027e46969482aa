// An unattended station: vistrak --follow with a list of satellites works
// the schedule that --passes --schedule lists for the same hours, one pass
// after another, with hamlib's own dummy rotator and radio (rotctld -m 1,
// rigctld -m 1) on loopback, a program through each worked part, a note
// before each, and a log read back line by line. Rehearsed at 1200 times
// real time: the 36 minutes of four passes take two seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "follow_support.h"
#include "support/line_daemons.h"

namespace {

using json = nlohmann::json;
using namespace vistrak_test;

const char* const kClock = "2026-12-22 06:30:00";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(StationMode, WorksTheScheduleWithRotatorRadioProgramsAndLog) {
    const std::string rotctld = program_on_path("rotctld");
    const std::string rigctld = program_on_path("rigctld");
    if (rotctld.empty() || rigctld.empty())
        GTEST_SKIP() << "rotctld or rigctld not found (apt-get install libhamlib-utils)";
    DaemonProcess rot(rotctld, free_loopback_port());
    DaemonProcess rig(rigctld, free_loopback_port());
    ASSERT_TRUE(rot.start());
    ASSERT_TRUE(rig.start());
    LineRelay rot_relay(rot.port()), rig_relay(rig.port());
    ASSERT_TRUE(rot_relay.ok() && rig_relay.ok());

    TempFolder folder;
    folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
    const std::string names = "ISS,SO-50,AO-91,AO-7";
    Child child = fixed_clock_child(kClock);
    const Outcome listed = run_vistrak(
        folder, {"--passes", "--hours", "0.6", "--schedule", names, "--json"}, "", child);
    ASSERT_EQ(listed.status, 0) << listed.err;
    const json schedule = json::parse(listed.out);
    ASSERT_EQ(schedule["passes"].size(), 4u);

    const Outcome run = run_vistrak(
        folder,
        {"--follow", names, "--work-hours", "0.6", "--speed", "1200", "--rotator",
         "127.0.0.1:" + std::to_string(rot_relay.port()), "--radio",
         "127.0.0.1:" + std::to_string(rig_relay.port()), "--log", "station.log", "--run",
         "sh -c 'echo \"rec $VISTRAK_SATELLITE $VISTRAK_WORK_FROM $VISTRAK_WORK_TO\"; exec sleep "
         "3600'",
         "--notify", "sh -c 'echo \"note $VISTRAK_SATELLITE $VISTRAK_RISE\"'", "--alarm", "17"},
        "", child);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(run.timed_out);

    // The log: one line for each pass of the schedule, each whole JSON,
    // worked as planned (the first and the last second followed within a
    // second of the part's ends), the skipped one with its reason.
    const std::vector<std::string> log = lines_of(folder.read("station.log"));
    ASSERT_EQ(log.size(), 4u) << folder.read("station.log");
    std::map<std::string, json> by_rise;
    for (const std::string& line : log) {
        const json entry = json::parse(line);
        by_rise[entry["satellite"].get<std::string>() + " " + entry["rise"].get<std::string>()] =
            entry;
    }
    std::string worked_runs;
    for (const json& p : schedule["passes"]) {
        const std::string key =
            p["satellite"].get<std::string>() + " " + p["aos"].get<std::string>();
        SCOPED_TRACE(key);
        ASSERT_EQ(by_rise.count(key), 1u);
        const json& e = by_rise[key];
        EXPECT_EQ(e["skipped"], p["skipped"]);
        EXPECT_EQ(e["reason"], p["reason"]);
        EXPECT_EQ(e["set"], p["los"]);
        if (p["skipped"].get<bool>()) {
            EXPECT_TRUE(e["worked_from"].is_null());
            EXPECT_TRUE(e["program_status"].is_null());
            continue;
        }
        EXPECT_EQ(e["work_from"], p["work_from"]);
        EXPECT_EQ(e["work_to"], p["work_to"]);
        const auto seconds = [](const json& iso) {  // of the day: the passes are on one
            const std::string t = iso.get<std::string>();
            return std::stol(t.substr(11, 2)) * 3600 + std::stol(t.substr(14, 2)) * 60 +
                   std::stol(t.substr(17, 2));
        };
        EXPECT_GE(seconds(e["worked_from"]), seconds(p["work_from"]));
        EXPECT_LE(seconds(e["worked_from"]), seconds(p["work_from"]) + 1);
        EXPECT_GE(seconds(e["worked_to"]), seconds(p["work_to"]));
        EXPECT_LE(seconds(e["worked_to"]), seconds(p["work_to"]) + 1);
        // The program ended by its SIGTERM at the end of the part, and the
        // radio was tuned to the satellite's beacon.
        EXPECT_EQ(e["program_status"], 143) << e["program_end"];
        ASSERT_TRUE(e["downlink_hz"].is_array()) << e.dump();
        // The example's beacons, where the radio worked them at the satellite.
        const std::map<std::string, double> beacons = {
            {"ISS", 145.800e6}, {"SO-50", 436.795e6}, {"AO-7", 145.975e6}};
        EXPECT_EQ(e["downlink_hz"][0].get<double>(), beacons.at(p["satellite"]));
        EXPECT_EQ(e["downlink_hz"][1].get<double>(), beacons.at(p["satellite"]));
        EXPECT_EQ(e["transmitter"], "beacon of vistrak.dat");
        EXPECT_TRUE(e["troubles"].is_array());
        // The rotator's part: the way it followed the pass, the positions
        // sent (none refused by the dummy), how far it stood from its aims.
        ASSERT_TRUE(e["rotator"].is_object()) << e.dump();
        const std::string path = e["rotator"]["path"];
        EXPECT_TRUE(path == "plain" || path == "overlap" || path == "flip" || path == "turn_round")
            << path;
        EXPECT_GE(e["rotator"]["sent"].get<int>(), 1);
        EXPECT_EQ(e["rotator"]["refused"], 0);
        EXPECT_TRUE(e["rotator"]["largest_error_deg"].is_null() ||
                    e["rotator"]["largest_error_deg"].get<double>() >= 0.0);
        worked_runs += "rec " + p["satellite"].get<std::string>() + " " +
                       p["work_from"].get<std::string>() + " " + p["work_to"].get<std::string>() +
                       "\n";
    }
    // The programs' log: a note before each worked pass, and the recorder
    // started for each worked part with that part in its environment.
    std::string recorded, notes;
    for (const std::string& line : lines_of(folder.read("vistrak-run.log")))
        (line.rfind("rec ", 0) == 0 ? recorded : notes) += line + "\n";
    EXPECT_EQ(recorded, worked_runs);
    EXPECT_EQ(notes,
              "note AO-7 2026-12-22T06:35:53Z\n"
              "note ISS 2026-12-22T06:47:45Z\n"
              "note SO-50 2026-12-22T06:56:18Z\n");
    // Each note 17 minutes of the follow clock before its worked part,
    // whichever satellite was followed then: ISS's (due 06:30:45) before
    // AO-7's recorder (06:35:53), SO-50's (06:41:44) before ISS's
    // recorder (06:47:45); at 1200 times real time a quarter of a second
    // apart at the least.
    const std::vector<std::string> order = lines_of(folder.read("vistrak-run.log"));
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[1].rfind("note ISS", 0), 0u) << folder.read("vistrak-run.log");
    EXPECT_EQ(order[2].rfind("rec AO-7", 0), 0u) << folder.read("vistrak-run.log");
    EXPECT_EQ(order[3].rfind("note SO-50", 0), 0u) << folder.read("vistrak-run.log");
    // The daemons were commanded through it all.
    int points = 0, tunings = 0;
    for (const RecordedLine& l : rot_relay.lines()) points += l.text.rfind("P ", 0) == 0;
    for (const RecordedLine& l : rig_relay.lines()) tunings += l.text.rfind("F ", 0) == 0;
    EXPECT_GE(points, 6);
    EXPECT_GE(tunings, 6);
}

TEST(StationMode, ASigtermEndsThePassWithItsLineWritten) {
    // Told to end once the first pass's line is in the log: the pass then
    // in hand gets its line too, whole, and the program its SIGTERM.
    TempFolder folder;
    folder.write("vistrak.dat", source_file("examples/vistrak.dat"));
    const std::string script = "\"" + vistrak_binary +
                               "\" --follow ISS,SO-50,AO-91,AO-7 --speed 600 --log station.log "
                               "--run \"sh -c 'exec sleep 3600'\" </dev/null >/dev/null 2>&1 &\n"
                               "pid=$!\n"
                               "while [ ! -s station.log ]; do sleep 0.02; done\n"
                               "kill -TERM $pid\n"
                               "wait $pid\n"
                               "echo $?\n";
    Child child = fixed_clock_child(kClock);
    child.folder = folder.path();
    const Outcome run = run_child("/bin/sh", {"-c", script}, child);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "143\n");
    // Every line whole; the first is AO-7's as planned, and the last the
    // pass in hand when the signal came (on a loaded machine it may come a
    // pass or two later), ended no later than planned.
    const std::vector<std::string> log = lines_of(folder.read("station.log"));
    ASSERT_GE(log.size(), 2u) << folder.read("station.log");
    std::vector<json> lines;
    for (const std::string& line : log) lines.push_back(json::parse(line));
    EXPECT_EQ(lines[0]["satellite"], "AO-7");
    EXPECT_EQ(lines[0]["worked_to"], lines[0]["work_to"]);
    const json& last = lines.back();
    if (!last["worked_to"].is_null()) {
        EXPECT_LE(last["worked_to"].get<std::string>(), last["work_to"].get<std::string>());
        EXPECT_EQ(last["program_end"], "ended by SIGTERM");
    }
}

}  // namespace
