// vistrak-tle core: parsers of published element sets and their conversion
// into the twelve-field element lines of vistrak.dat.
//
// Every parser reads one byte buffer and returns what it found; none of them
// prints, exits, keeps state between calls or trusts its input: any bytes give
// a result, at worst an empty one with messages.
#pragma once

#include <cstddef>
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

enum class InputFormat { tle, omm_json, omm_csv, omm_xml, omm_kvn };

// Tells the format of a buffer from its first non-blank bytes: '[' or '{' is
// JSON, '<' is XML, a first line "CCSDS_OMM_VERS" is KVN, a first line with
// a comma and one of NORAD_CAT_ID, OBJECT_NAME, EPOCH, MEAN_MOTION is CSV;
// everything else is read as TLE/3LE.
InputFormat detect_format(const char* data, std::size_t size);
const char* format_name(InputFormat format);

// Two- and three-line element sets. Lines "1 ..." and "2 ..." must stand in
// pairs with the same catalogue number; any other non-blank line is the name
// of the set that follows ("0 " in front of it is dropped).
ParseResult parse_tle_text(const char* data, std::size_t size, const std::string& file);

// OMM as JSON: one object or an array of objects with the standard keys.
ParseResult parse_omm_json(const char* data, std::size_t size, const std::string& file);
// OMM as CSV: a header row of standard keys, then one set per row.
ParseResult parse_omm_csv(const char* data, std::size_t size, const std::string& file);
// OMM as XML (CCSDS NDM/XML): one set per <omm> element.
ParseResult parse_omm_xml(const char* data, std::size_t size, const std::string& file);
// OMM as KVN "KEY = value [unit]" lines; each CCSDS_OMM_VERS line starts a set.
ParseResult parse_omm_kvn(const char* data, std::size_t size, const std::string& file);

// Runs the parser of the detected format.
ParseResult parse_any(const char* data, std::size_t size, const std::string& file);

// ---- pieces shared by the parsers and open to tests ----

// Decodes a TLE catalogue field of five columns: digits (leading blanks
// allowed) or Alpha-5, a letter other than I and O then four digits, where
// A is 10, B 11, ..., H 17, J 18, ..., N 22, P 23, ..., Z 33 ten-thousands.
// Returns -1 when the field is neither.
std::int64_t decode_catalogue(const std::string& field5);

// Modulo-10 checksum of a TLE line's first 68 columns: digits count their
// value, '-' counts 1, everything else 0.
int tle_checksum(const std::string& line);

// Full year of a TLE's two-digit epoch year: 57-99 are 1957-1999, 00-56 are
// 2000-2056.
int full_year_from_tle(int yy);

// Checks a decimal number text: optional sign, digits with an optional
// fraction (or a fraction alone), optional exponent. On success returns true
// and the text with a '+' dropped and a bare leading point given a 0
// ("-.5" -> "-0.5"); the digits themselves are never changed.
bool normalize_decimal(const std::string& text, std::string& out);

// Turns an OMM EPOCH ("YYYY-MM-DDThh:mm:ss[.f]" or "YYYY-DDDThh:mm:ss[.f]",
// an optional trailing 'Z') into the full year and the day of the year with
// fraction as decimal text. The fraction is rounded to five decimals more
// than the seconds carry, which holds the source's precision. Returns false
// and a reason when the text is not such an epoch.
bool omm_epoch_to_day(const std::string& epoch, int& year, std::string& day, std::string& reason);

// Days from 1970-01-01 0h UT to Jan 0.0 of the year (the day before Jan 1).
std::int64_t days_to_jan0(int year);

// The set's epoch in days since 1970-01-01 0h UT.
double epoch_days_since_1970(const SourceSet& set);

// The one-word name of at most 9 characters: a trailing part in parentheses
// or brackets is dropped, runs of blanks become one '-', the rest is cut to
// 9 characters (a '-' left last by the cut is dropped); control bytes and
// bytes outside ASCII become '_', and a leading ';'
// or '|' (which vistrak.dat takes for a comment) becomes '_'. An empty
// result gives the catalogue number.
std::string short_name(const std::string& source_name, std::int64_t catalogue);

// The element line without its line end: name, epoch year - 1900, epoch day,
// inclination, RAAN, eccentricity, argument of perigee, mean anomaly, mean
// motion, decay, epoch orbit, beacon; separated by one blank each.
std::string element_line(const SourceSet& set, const std::string& name, const std::string& beacon);

// Longest line that vistrak reads whole, line end excluded.
inline constexpr std::size_t max_dat_line_chars = 130;

}  // namespace vistrak::tle
