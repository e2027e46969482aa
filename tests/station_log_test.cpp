// The station's log: each pass one line of JSON, read back by nlohmann-json
// field by field, names that need escaping kept whole, and a file that
// cannot be written said so without a part of a line.
#include "schedule/station_log.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "temp_folder.h"

namespace {

using json = nlohmann::json;
using vistrak::schedule::append_log_line;
using vistrak::schedule::log_line;
using vistrak::schedule::LoggedPass;

// Two records go through log_line and back through the parser: one with nearly every field set,
// and one left mostly at its defaults to show how unset values are written.
TEST(StationLog, EachPassIsOneLineOfJson) {
    // 2027-01-03 18:03:12 UTC is 1798999392 s after 1970 (Python's calendar.timegm).
    const double t = 1798999392.0;
    LoggedPass worked;
    // The quote, newline and backslash each need a JSON escape; a raw newline here would break the
    // record into two lines.
    worked.satellite = "NOAA \"19\"\n\\";
    worked.catalogue = 33591;
    worked.priority = 2;
    worked.rise_utc_s = t;
    worked.culmination_utc_s = t + 300.0;
    worked.set_utc_s = t + 720.0;
    worked.max_elevation_deg = 67.25;
    worked.reason = "overlaps ISS 18:00-18:04, priority 1";
    worked.work_from_utc_s = t + 60.0;
    worked.work_to_utc_s = t + 720.0;
    worked.worked = true;
    worked.worked_from_utc_s = t + 60.0;
    // One second past the planned end, so that worked_to (18:15:13) cannot be mistaken for work_to
    // (18:15:12).
    worked.worked_to_utc_s = t + 721.0;
    worked.transmitter = "APT";
    worked.downlink_low_hz = worked.downlink_high_hz = 137100000.0;
    worked.program_ran = true;
    worked.program_status = 143;
    worked.program_end = "ended by SIGTERM";
    worked.troubles = {"--run: rec did not start", "rotator: lost"};
    // Members already in JSON form, without outer braces; they must land at the top level of the
    // object, where w["rotator"] finds them.
    worked.more_fields = "\"rotator\":{\"path\":\"flip\",\"sent\":3}";
    LoggedPass skipped;
    skipped.satellite = "AO-7";
    skipped.skipped = true;
    skipped.reason = "overlaps ISS 18:00-18:04, priority 1";
    skipped.rise_utc_s = skipped.culmination_utc_s = skipped.set_utc_s = t;

    const std::string line = log_line(worked);
    // The first newline found must be the last character, so the one inside the satellite's name
    // has to come out escaped.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line, ended";
    const json w = json::parse(line);
    EXPECT_EQ(w["satellite"], "NOAA \"19\"\n\\");
    EXPECT_EQ(w["catalogue"], 33591);
    EXPECT_EQ(w["priority"], 2);
    EXPECT_EQ(w["rise"], "2027-01-03T18:03:12Z");
    EXPECT_EQ(w["set"], "2027-01-03T18:15:12Z");
    EXPECT_EQ(w["max_elevation"], 67.25);
    EXPECT_EQ(w["skipped"], false);
    EXPECT_EQ(w["work_from"], "2027-01-03T18:04:12Z");
    EXPECT_EQ(w["worked_to"], "2027-01-03T18:15:13Z");
    EXPECT_EQ(w["downlink_hz"], json::array({137100000, 137100000}));
    EXPECT_TRUE(w["uplink_hz"].is_null());
    EXPECT_EQ(w["program_status"], 143);
    EXPECT_EQ(w["troubles"].size(), 2u);
    EXPECT_EQ(w["rotator"]["path"], "flip");

    const json s = json::parse(log_line(skipped));
    EXPECT_EQ(s["skipped"], true);
    EXPECT_EQ(s["reason"], "overlaps ISS 18:00-18:04, priority 1");
    // The parsed object is const, and operator[] on a const json requires the key to exist: an
    // unset field must be written as null, not left out.
    for (const char* none : {"catalogue", "work_from", "work_to", "worked_from", "worked_to",
                             "transmitter", "downlink_hz", "program_status", "program_end"})
        EXPECT_TRUE(s[none].is_null()) << none;
}

TEST(StationLog, LinesAreAppendedWholeOrNotAtAll) {
    vistrak_test::TempFolder folder;
    std::string problem;
    LoggedPass pass;
    pass.satellite = "ISS";
    // A line already in the file shows that appending keeps what was there.
    folder.write("station.log", "{\"earlier\":1}\n");
    ASSERT_TRUE(append_log_line(folder.file("station.log"), log_line(pass), problem)) << problem;
    ASSERT_TRUE(append_log_line(folder.file("station.log"), log_line(pass), problem)) << problem;
    EXPECT_EQ(folder.read("station.log"), "{\"earlier\":1}\n" + log_line(pass) + log_line(pass));
    EXPECT_FALSE(append_log_line(folder.file("no/such/folder.log"), log_line(pass), problem));
    // rfind from position 0 tests only the start of the message; what follows the colon is left
    // open.
    EXPECT_EQ(problem.rfind("cannot open " + folder.file("no/such/folder.log") + ": ", 0), 0u)
        << problem;
    // A full disc takes no part of a line.
    EXPECT_FALSE(append_log_line("/dev/full", log_line(pass), problem));
    // On Linux /dev/full can be opened but refuses writes with ENOSPC, so this reaches the write
    // failure, not the open failure above.
    EXPECT_EQ(problem.rfind("cannot write /dev/full: ", 0), 0u) << problem;
}

}  // namespace
