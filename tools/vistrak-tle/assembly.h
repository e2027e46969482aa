// The steps from the input files to the text of vistrak.dat: read the sets,
// select them, name them, make their element lines, assemble the text.
// Every step reports on standard error; none decides the exit status, and a
// step that refuses something sets `refused` instead.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "tle_core.h"

namespace vistrak::tle {

// The sets of every input, in file order, and the names of the inputs read.
struct Inputs {
    std::vector<SourceSet> sets;
    std::vector<std::string> sources;  // as shown in messages ("<stdin>" for "-")
    bool refused = false;              // a file could not be read or a set was refused
};

// A set with the name and beacon it is written with.
struct NamedSet {
    const SourceSet* set;      // in the vector that name_sets was given
    std::string name;          // --name, or the name made from the source name
    std::string beacon = "0";  // --beacon's text, or 0 when none is given
};

// The sets ready to write: their element lines, one after the other with
// their line ends, and for a whole vistrak.dat the comment lines that say
// where each came from, in the same order.
struct Entries {
    std::string lines;
    std::string comments;
    std::size_t count = 0;
};

// The path in at most `room` characters: unchanged when it fits, else its
// last whole components after ".../" (or, when not even the last one fits,
// the end of it), so that a comment keeps the line number after it.
std::string shortened_path(const std::string& path, std::size_t room);

// Reads or downloads and parses every input, printing the parsers' messages.
Inputs read_sets(const std::vector<Input>& inputs, const FetchLimits& limits);

// The sets that the keys name, in the order of the keys; a set matched twice
// is taken once. A key that matches nothing is reported and sets `refused`.
std::vector<SourceSet> select_sets(const std::vector<SourceSet>& sets, const std::vector<Key>& keys,
                                   bool& refused);

// Gives each set its name and beacon; marks the assignments that are used.
// The sets must outlive the result.
std::vector<NamedSet> name_sets(const std::vector<SourceSet>& sets, std::vector<Assignment>& names,
                                std::vector<Assignment>& beacons);

// The element line of each set. A set from before the year before `now`
// (which vistrak would refuse at start-up) and a line longer than vistrak
// reads are refused; a name given twice and elements older than two weeks on
// `now` are warned of. The comments are made only `with_comments`.
Entries element_entries(const std::vector<NamedSet>& sets, const Date& now, bool with_comments,
                        bool& refused);

// Warns of every --name and --beacon that no written set took.
void warn_unused(const std::vector<Assignment>& names, const std::vector<Assignment>& beacons);

// Warns when vistrak would not load every entry; false, with an error, when
// there is none to write.
bool check_count(const Entries& entries);

// The text to write: the element lines, and with --station before them the
// comments and the station line of a whole vistrak.dat. Takes the lines'
// text over rather than copy it.
std::string assemble(const Options& options, const std::vector<std::string>& sources,
                     Entries& entries);

}  // namespace vistrak::tle
