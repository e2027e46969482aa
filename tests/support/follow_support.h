// Runs of the live view for the tests: the example station and sets in a
// temporary folder, the plain lines of a run read back into fields, and the
// pass list's own track of the same pass, second by second, as the
// independent reading of where the satellite was.
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"

namespace vistrak_test {

inline std::string source_file(const std::string& relative) {
    return test_support::whole_file(test_support::source_root() + "/" + relative);
}

// One plain line of the view, by its fields.
struct FollowLine {
    std::string time;  // 2026-12-22T06:48:07Z
    std::string local;
    std::string name;
    double az = NAN, el = NAN, range = NAN, rate = NAN;
    std::string lat, lon;
    long orbit = -1;
    std::string event;                                    // rise-in, set-in, no-pass, no-position
    std::string event_time;                               // H:MM:SS or M:SS after it
    std::vector<std::pair<std::string, std::string>> tx;  // downlink, uplink MHz texts
    std::string text;
};

inline std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The fields of a line; false when it does not have the documented layout.
inline bool read_follow_line(const std::string& line, FollowLine& f) {
    const std::vector<std::string> w = words_of(line);
    f = FollowLine{};
    f.text = line;
    if (w.size() < 4) return false;
    f.time = w[0];
    f.local = w[1];
    f.name = w[2];
    std::size_t i = 3;
    if (w[i] == "no-position") {
        i += 2;
    } else {
        if (w.size() < i + 14) return false;  // 13 words of the look, then the event
        const char* keys[] = {"az", "el", "range", "rate"};
        double* values[] = {&f.az, &f.el, &f.range, &f.rate};
        for (int k = 0; k < 4; ++k, i += 2) {
            if (w[i] != keys[k]) return false;
            *values[k] = std::stod(w[i + 1]);
        }
        if (w[i] != "sub") return false;
        f.lat = w[i + 1];
        f.lon = w[i + 2];
        if (w[i + 3] != "orbit") return false;
        f.orbit = std::stol(w[i + 4]);
        i += 5;
    }
    if (i >= w.size()) return false;
    f.event = w[i++];
    if (f.event == "rise-in" || f.event == "set-in") {
        if (i >= w.size()) return false;
        f.event_time = w[i++];
        while (i < w.size() && w[i] != "tx") ++i;
    } else if (f.event != "no-pass") {
        return false;
    }
    while (i < w.size()) {
        if (w[i] != "tx" || i + 3 >= w.size()) return false;
        f.tx.push_back({w[i + 2], w[i + 3]});
        i += 4;
    }
    return true;
}

inline std::vector<FollowLine> follow_lines(const std::string& out) {
    std::vector<FollowLine> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        FollowLine f;
        if (!read_follow_line(line, f)) {
            f = FollowLine{};
            f.text = line;  // kept, so that a test sees it failed
        }
        lines.push_back(f);
    }
    return lines;
}

// Seconds of "H:MM:SS" or "M:SS".
inline long span_seconds(const std::string& text) {
    long total = 0, part = 0;
    for (char c : text) {
        if (c == ':') {
            total = total * 60 + part;
            part = 0;
        } else {
            part = part * 10 + (c - '0');
        }
    }
    return total * 60 + part;
}

// The pass list's look at each second of the passes of one satellite.
struct TrackPoint {
    double az = 0, el = 0, range = 0, rate = 0;
};
struct ListedPass {
    std::string aos, los;  // ISO times
    double aos_azimuth = 0, max_elevation = 0;
    std::map<std::string, TrackPoint> track;  // by ISO time
};

inline std::vector<ListedPass> listed_passes(const nlohmann::json& document) {
    std::vector<ListedPass> passes;
    for (const auto& p : document["passes"]) {
        ListedPass l;
        l.aos = p["aos"];
        l.los = p["los"];
        l.aos_azimuth = p["aos_azimuth"];
        l.max_elevation = p["max_elevation"];
        for (const auto& t : p["track"])
            l.track[t["time"]] = {t["azimuth"], t["elevation"], t["range_km"],
                                  t["range_rate_km_s"]};
        passes.push_back(l);
    }
    return passes;
}

// Seconds since 1970 of "2026-12-22T06:48:07Z".
inline long iso_seconds(const std::string& iso) {
    std::tm t{};
    t.tm_year = std::stoi(iso.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(iso.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(iso.substr(8, 2));
    t.tm_hour = std::stoi(iso.substr(11, 2));
    t.tm_min = std::stoi(iso.substr(14, 2));
    t.tm_sec = std::stoi(iso.substr(17, 2));
    return static_cast<long>(timegm(&t));
}

// The reference's look at the example's ISS (examples/vistrak.dat, its
// station and set by their fields) at every second from start on, count
// seconds, by the second: tests/reference/follow_look_angles.py with model
// "secular" (the reference model's orbit) or "sgp4" (python3-sgp4), made
// without vistrak's code; the range rate a difference of ranges.
inline std::map<long, TrackPoint> example_iss_reference_looks(const std::string& model, long start,
                                                              int count) {
    std::istringstream file(source_file("examples/vistrak.dat"));
    std::string line, station, iss;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '|') continue;
        if (station.empty())
            station = line;
        else if (line.rfind("ISS ", 0) == 0)
            iss = line;
    }
    const std::vector<std::string> s = words_of(station), e = words_of(iss);
    std::vector<std::string> args = {std::string(VISTRAK_TEST_REFERENCE) + "/follow_look_angles.py",
                                     model, s[0], s[1], s[2]};
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) args.push_back(e[i]);
    args.push_back(std::to_string(start));
    args.push_back(std::to_string(count));
    std::map<long, TrackPoint> looks;
    const Outcome reference = run_child("/usr/bin/python3", args);
    std::istringstream in(reference.out);
    long t = 0;
    TrackPoint p;
    while (in >> t >> p.az >> p.el >> p.range >> p.rate) looks[t] = p;
    return looks;
}

}  // namespace vistrak_test
