// Transmitters from the SatNOGS DB's JSON list (one object a transmitter:
// uuid, description, alive, type, uplink_low/high, downlink_low/high in Hz
// or null, mode, uplink_mode, invert, baud, norad_cat_id, status; other
// fields are passed over), for vistrak.trx beside the element file and for
// the beacons of the sets that --beacon does not name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "options.h"
#include "radio/transmitters.h"

namespace vistrak::tle {

struct TransmitterList {
    // Each satellite's transmitters in the order of the list (the
    // satellite's name is set when the file is written).
    std::map<std::int64_t, std::vector<radio::Transmitter>> by_catalogue;
    std::size_t entries = 0;  // objects taken
    // "FILE:LINE: error: ..." for each object refused, or the one error that
    // refused the whole text.
    std::vector<std::string> problems;
};

// Reads the list's text; `shown` names it in messages.
TransmitterList read_transmitter_list(const std::string& text, const std::string& shown);

// The beacon that a set takes from its transmitters: the downlink of the
// one a ham would work (radio::default_transmitter; its frequency, or the
// middle of its passband) in MHz with six decimals; when that one has no
// downlink alive, the first alive downlink; empty when there is none.
std::string beacon_of(const std::vector<radio::Transmitter>& list);

// Where the transmitters file goes: vistrak.trx in the folder of the
// element file.
std::string transmitter_path(const std::string& element_file);

// Writes the transmitters of the sets written, under the names they were
// written with, in their order, each line once (the list repeats some), through a temporary file
// renamed into place. False with the reason.
bool write_transmitter_file(const std::string& path, const TransmitterList& list,
                            const std::vector<std::pair<std::int64_t, std::string>>& written,
                            const std::string& source, std::string& reason);

}  // namespace vistrak::tle
