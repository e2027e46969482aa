// The log of an unattended station: one JSON object on one line for each
// pass of its schedule, appended to a file as the pass ends (or as a
// skipped pass's time goes by), each line written whole with one write.
#pragma once

#include <string>
#include <vector>

namespace vistrak::schedule {

struct LoggedPass {
    std::string satellite;
    long long catalogue = -1;  // < 0: not known
    int priority = 1;
    double rise_utc_s = 0.0;  // the pass as planned
    double culmination_utc_s = 0.0;
    double set_utc_s = 0.0;
    double max_elevation_deg = 0.0;
    bool skipped = false;
    std::string reason;            // why skipped or shortened; "": whole
    double work_from_utc_s = 0.0;  // the part planned (not when skipped)
    double work_to_utc_s = 0.0;
    bool worked = false;             // the station followed it (false: the run ended before)
    double worked_from_utc_s = 0.0;  // the first and last second it was followed
    double worked_to_utc_s = 0.0;
    std::string transmitter;       // the transmitter the radio worked; "": none
    double downlink_low_hz = 0.0;  // the frequencies sent, at the satellite; 0: none
    double downlink_high_hz = 0.0;
    double uplink_low_hz = 0.0;
    double uplink_high_hz = 0.0;
    bool program_ran = false;           // --run was started for it
    int program_status = -1;            // its exit status (128 + signal); -1: none known
    std::string program_end;            // "exited with status 0"
    std::vector<std::string> troubles;  // every message said during the pass
    // Members of JSON that the parts of the station give of the pass
    // ("rotator":{...}), written as they are after the others.
    std::string more_fields;
};

// The pass as one line of JSON with its line end: satellite, catalogue,
// priority, rise, culmination, set (ISO 8601 UTC), max_elevation, skipped,
// reason, work_from, work_to, worked_from, worked_to (null where there is
// none), transmitter, downlink_hz and uplink_hz ([low, high] or null),
// program_status (null: no program, or none known), program_end, troubles,
// then more_fields.
std::string log_line(const LoggedPass& pass);

// append_log_line
//   Given:    path  the log file (made when missing, mode 0644)
//             line  one line with its line end
//   Returned: (value) true when the whole line went into the file with one
//             write and reached its disc (fsync); false with problem
bool append_log_line(const std::string& path, const std::string& line, std::string& problem);

}  // namespace vistrak::schedule
