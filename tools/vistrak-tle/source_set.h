// What every parser hands back: element sets as read, and the messages about
// the input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrak::tle {

// One element set as read from its source. Numbers are kept as decimal text
// copied from the source, so the element line carries every digit published.
struct SourceSet {
    std::string file;            // source file name as given ("-" for standard input)
    int line = 0;                // line of the source where the set starts (1-based)
    std::string source_name;     // name line or OBJECT_NAME, trimmed; may be empty
    std::int64_t catalogue = 0;  // catalogue number (Alpha-5 decoded, A0000 = 100000)
    int epoch_year = 0;          // full year of the epoch, e.g. 2008
    std::string epoch_day;       // day of the year with fraction, Jan 1 0h UT = 1.0
    std::string inclination;     // degrees
    std::string raan;            // right ascension of the ascending node, degrees
    std::string eccentricity;    // dimensionless, with its leading "0." explicit
    std::string arg_perigee;     // degrees
    std::string mean_anomaly;    // degrees
    std::string mean_motion;     // revolutions per day
    std::string decay;           // first derivative of mean motion / 2, rev/day^2
    std::string epoch_orbit;     // revolution number at the epoch
    std::string bstar;           // drag term B* of SGP4, 1/earth radii; empty: not given
};

enum class Severity { warning, error };

// One message about the input, printed by the program in the form
// "file:line:column: error: text", followed by the source line and a caret.
struct Message {
    Severity severity = Severity::error;
    std::string file;
    int line = 0;    // 0: the message concerns the whole file
    int column = 0;  // 1-based; 0: no column
    std::string text;
    std::string source;  // the offending source line, empty when there is none
};

struct ParseResult {
    std::vector<SourceSet> sets;
    std::vector<Message> messages;  // every refused set has one error here
};

}  // namespace vistrak::tle
