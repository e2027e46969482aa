// One OMM record as key/value texts, shared by the JSON, CSV, XML and KVN
// readers, and its conversion into a SourceSet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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

// The keys the conversion reads, in the order of OmmFields::value.
enum OmmKey : int {
    omm_object_name,
    omm_norad_cat_id,
    omm_epoch,
    omm_mean_motion,
    omm_eccentricity,
    omm_inclination,
    omm_ra_of_asc_node,
    omm_arg_of_pericenter,
    omm_mean_anomaly,
    omm_mean_motion_dot,
    omm_rev_at_epoch,
    omm_bstar,
    omm_key_count
};

// The key a field's key names (blanks around it ignored, letters of any
// case), or -1 when the conversion does not read it.
int omm_key(std::string_view key);

// What the conversion reads of one record, as views of texts that must
// outlive the conversion: a reader that keeps its document whole fills it
// without copying a byte.
struct OmmFields {
    int line = 0;   // as OmmRecord's
    int index = 0;  // as OmmRecord's
    // For each key, the value of the first field of that key that is not
    // blank, as written; empty: the key is absent.
    std::string_view value[omm_key_count];
    std::string_view refusal;  // non-empty: the reader already refused the record
    // Bit k set: value[k] is a number that the reader has checked as JSON's
    // grammar gives it, within 300 places of the point: a decimal text as
    // the element line writes it, and a finite double.
    unsigned json_numbers = 0;

    // Takes one field of the record, in the record's order.
    void take(std::string_view key, std::string_view text) {
        const int k = omm_key(key);
        if (k >= 0) take(k, text);
    }
    // The same for a key already looked up with omm_key (k >= 0); a reader
    // that has checked the text as above says so with `json_number`.
    void take(int k, std::string_view text, bool json_number = false);
    // Empties every value for the next record.
    void clear() { *this = OmmFields{}; }
};

// Converts a record into a set, or adds an error (or warnings) to `result`.
// `source` is the text shown under a message (a CSV row, say), may be empty.
void convert_omm_record(const OmmRecord& record, const std::string& file, const std::string& source,
                        ParseResult& result);
void convert_omm_fields(const OmmFields& fields, const std::string& file, const std::string& source,
                        ParseResult& result);

// Counts line ends before byte `offset` of a buffer, resuming from a count
// already made up to `from`.
int line_at(const char* data, std::size_t from, int line_at_from, std::size_t offset);

}  // namespace vistrak::tle
