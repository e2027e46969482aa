// Refreshing the element sets of an existing vistrak.dat (--update): its
// station, names, beacons, comments and order stay; each set whose
// catalogue number its comments give takes the newest set of that number
// from the inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options.h"
#include "satellite_list.h"

namespace vistrak::tle {

// Reads the whole of a file or, for an http(s) address, downloads it, as
// the inputs are read. False and a reason on failure.
bool read_whole(const std::string& name, bool is_url, const FetchLimits& limits, std::string& text,
                std::string& reason);

// One element line of the file to refresh and what its comment says of it.
struct DatEntry {
    std::size_t line = 0;         // its position among the file's lines
    std::size_t comment = 0;      // the position of its comment line; 0: none
    std::string name;             // the first field
    std::string beacon = "0";     // the twelfth field, as written
    std::int64_t catalogue = -1;  // from its comment; -1: not known
    int epoch_year = 0;           // full year, from the element line
    double epoch_day = 0.0;       // from the element line
    std::string epoch_day_text;   // as written there
};

// The element lines of a vistrak.dat text (the lines after the station
// line that are no comments), with the catalogue number of each from the
// comment "; NAME: ..., catalogue N, ..." on its name, taken in order when
// names repeat. `lines` gets the text's lines without their line ends.
std::vector<DatEntry> dat_entries(const std::string& text, std::vector<std::string>& lines);

// The whole of --update; returns the exit status. `now` is the clock of
// the download record (seconds since 1970, UTC).
int run_update(Options& options, const SatelliteList* satellites, std::int64_t now);

}  // namespace vistrak::tle
