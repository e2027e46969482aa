// One OMM record as key/value texts, shared by the JSON, CSV, XML and KVN
// readers, and its conversion into a SourceSet.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tle_core.h"

namespace vistrak::tle {

struct OmmRecord {
    int line = 0;   // line where the record starts (0: unknown)
    int index = 0;  // 1-based position of the record in its file
    // Keys as written (compared without regard to case); values as text, a
    // JSON number with its digits exactly as in the file. Empty values and
    // JSON null count as absent.
    std::vector<std::pair<std::string, std::string>> fields;
    std::string refusal;  // non-empty: the reader already refused the record
};

// Converts a record into a set, or adds an error (or warnings) to `result`.
// `source` is the text shown under a message (a CSV row, say), may be empty.
void convert_omm_record(const OmmRecord& record, const std::string& file, const std::string& source,
                        ParseResult& result);

// Counts line ends before byte `offset` of a buffer, resuming from a count
// already made up to `from`.
int line_at(const char* data, std::size_t from, int line_at_from, std::size_t offset);

}  // namespace vistrak::tle
