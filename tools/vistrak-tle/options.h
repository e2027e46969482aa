// The converter's command line: its options, the keys that pick sets, the
// station line of --station and the conversion date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock/calendar.h"  // DateTime
#include "fetch.h"
#include "satellite_list.h"
#include "tle_core.h"

namespace vistrak::tle {

// Exit statuses; only run() in main.cpp decides which one the program gives.
inline constexpr int exit_ok = 0;
inline constexpr int exit_refused = 1;  // a set or file refused, the others still written
inline constexpr int exit_usage = 2;

// A KEY of --name, --beacon or --select.
struct Key {
    bool is_catalogue = false;
    std::int64_t catalogue = 0;  // when is_catalogue
    std::string text;            // as typed
};

// KEY=VALUE of --name or --beacon; `used` is set once a written set takes it.
struct Assignment {
    Key key;
    std::string value;
    bool used = false;
};

// A FILE ("-" is standard input) or a --url, in the order of the command line.
struct Input {
    std::string name;
    bool is_url = false;
};

struct Options {
    // --transmitters FILE|URL: SatNOGS DB's transmitters, for vistrak.trx
    // beside -o and the beacons that --beacon does not give.
    std::string transmitters;
    bool transmitters_is_url = false;
    bool help = false;        // -h or --help: print the usage text, nothing else
    bool version = false;     // --version: print the version, nothing else
    std::string output;       // -o FILE; empty: standard output
    bool force = false;       // --force: -o may replace an existing FILE
    bool whole_file = false;  // --station given: write a whole vistrak.dat
    std::string station_line;
    std::vector<Assignment> names;
    std::vector<Assignment> beacons;
    bool select_given = false;
    std::vector<Key> select;
    DateTime now;               // conversion date (UTC, at 00:00): --now, or today
    std::vector<Input> inputs;  // never empty: standard input when nothing is named
    FetchLimits limits;         // --timeout, --max-size
    std::string satellites;     // --satellites FILE or URL: the names hams know; empty: none
    bool satellites_is_url = false;
    std::string update;        // --update FILE: refresh the element sets of FILE; empty: none
    bool force_fetch = false;  // --force-fetch: fetch every --url now, within two hours too
};

extern const char* const usage_text;
extern const char* const version_text;

// What a command line asks for, reported as vistrak's own command line
// reports it: a request, the options, and for a bad line the one line that
// says what is wrong (without the program's name and without a line end).
enum class Request {
    run,           // convert as the options say
    help,          // -h, --help: the usage on standard output, status 0
    version,       // --version: the version on standard output, status 0
    bad_argument,  // an unknown option or a bad value: status 2
};
struct CommandLine {
    Request request = Request::run;
    Options options;
    std::string problem;  // for bad_argument
};

// Reads the command line. Stops at -h/--help, at --version. Without --now
// the conversion date is today's UTC date.
CommandLine read_command_line(int argc, char** argv);

// A KEY of --name, --beacon or --select: up to nine digits or an Alpha-5
// field is a catalogue number, anything else a name.
Key parse_key(const std::string& text);

// True when the key names the set: its catalogue number, its source name,
// the name made from the source name (default_name), or a name or
// designation that the list of satellites gives it (`known`, may be null).
// With `any_case`, names match ignoring case.
bool matches(const Key& key, const SetView& set, const std::string& default_name,
             const KnownSatellite* known = nullptr, bool any_case = false);

}  // namespace vistrak::tle
