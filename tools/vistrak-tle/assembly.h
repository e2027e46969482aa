// The steps from the input files to the text of vistrak.dat: read the sets,
// select them, name them, make their element lines, assemble the text.
// Every step reports on standard error; none decides the exit status, and a
// step that refuses something sets `refused` instead.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "options.h"
#include "output.h"
#include "tle_core.h"

namespace vistrak::tle {

// The sets of every input, in file order, and the names of the inputs read.
struct Inputs {
    SetStore sets;
    std::vector<std::string> sources;  // as shown in messages ("<stdin>" for "-")
    bool refused = false;              // a file could not be read or a set was refused
    // For each input, in order: what its download answered (nothing for a
    // file); an address whose server said nothing has changed since its
    // last download gives no sets and is not among the sources.
    std::vector<FetchAnswer> answers;
    // For each input, in order: whether it was read or fetched whole.
    std::vector<bool> read;
};

// The path in at most `room` characters: unchanged when it fits, else its
// last whole components after ".../" (or, when not even the last one fits,
// the end of it), so that a comment keeps the line number after it.
std::string shortened_path(const std::string& path, std::size_t room);

// About how many sets the inputs hold, from the sizes of those that are
// regular files: at most one per 140 bytes (two lines of 69 columns).
std::size_t expected_sets(const std::vector<Input>& inputs);

// Reads or downloads and parses every input, printing the parsers' messages.
// TLE text is read piece by piece as it comes; the other formats whole.
// The sets are kept in `sets`, or with `direct` handed to it as they are
// read: a regular file's TLE sets straight from the reader (so that a read
// failing in the middle of the file keeps those before it), every other
// input's once it is read whole.
// An address with `validators` (one for each input, or null) is asked for
// its sets only when they have changed since the download those describe.
Inputs read_sets(const std::vector<Input>& inputs, const FetchLimits& limits,
                 SetSink* direct = nullptr, const std::vector<Validators>* validators = nullptr);

// The positions in `sets` of the sets that the keys name (by catalogue
// number, source name, the name made, a name of the list of satellites or
// a name --name gives), in the order of the keys; a set matched twice is
// taken once. A key that matches nothing
// is reported and sets `refused`.
// A name key that matches none of those is the first word or words of a
// source name ("RS-44" of "RS-44 & BREEZE-KM R/B"), as typed or else
// ignoring case, when those are the names of one satellite alone; a key
// that begins the names of several is reported with them and sets
// `refused`. A set so chosen is named, unless a --name names it, by the
// part of its source name before " & " where that fits (RS-44): the
// assignment goes into `names_given`, when not null.
std::vector<std::size_t> select_sets(const SetStore& sets, const std::vector<Key>& keys,
                                     bool& refused, const SatelliteList* satellites = nullptr,
                                     const std::vector<Assignment>* names = nullptr,
                                     std::vector<Assignment>* names_given = nullptr);

// The name a set is written with unless --name gives another: the
// designation of the list of satellites (may be null), else the name made
// from its source name.
void made_name_into(std::string& name, const SetView& set, const SatelliteList* satellites);

// The heading line of a whole vistrak.dat: "| Elements converted DATE by
// vistrak-tle from SOURCES", its paths shortened alike when it would pass
// the length vistrak reads.
std::string converted_line(const DateTime& now, const std::vector<std::string>& sources);

// The comment line on a set of a whole vistrak.dat ("; ISS: ISS (ZARYA),
// catalogue 25544, epoch 2008 day 264.51782528, from FILE:LINE"), appended.
void append_comment(std::string& comments, const SetView& set, const std::string& name);

// What the element lines' step leaves for the end: how many lines were
// written and, for a whole vistrak.dat, the comment lines that say where
// each came from and which sets are to be written after them.
struct Entries {
    std::size_t count = 0;
    std::string comments;
    std::vector<std::size_t> written;  // for a whole file: the sets, by the order given
    std::vector<std::string> names;    // for a whole file: the name each is written with
};

// Makes the element line of each set it is given, with its name (--name,
// or the name made from the source name) and beacon (--beacon, or 0), and
// marks the assignments used. A set from before the year before `now`
// (which vistrak would refuse at start-up), a field beyond vistrak's bounds
// and a line longer than vistrak reads are refused; a name given twice and
// elements older than two weeks on `now` are warned of. The lines go to
// `out` as they are made, except for a whole file, whose lines
// write_whole_file writes after the comments. The messages wait until
// print_messages, so that they follow every message of the reading.
class LineMaker final : public SetSink {
  public:
    // expected_sets: about how many sets are coming (0: not known).
    LineMaker(std::vector<Assignment>& names, std::vector<Assignment>& beacons, const DateTime& now,
              bool whole_file, Output& out, std::size_t expected_sets = 0,
              const SatelliteList* satellites = nullptr);
    ~LineMaker();
    void add(const SetView& set) override;
    void print_messages();
    bool refused() const { return refused_; }
    // Each set written, by its catalogue number and the name it was written
    // with, is added here in the order written (nullptr: not kept).
    void keep_names_written(std::vector<std::pair<std::int64_t, std::string>>* written) {
        written_ = written;
    }
    const Entries& entries() const { return entries_; }

  private:
    class NamesWritten;
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::size_t file_of(std::string_view file);
    bool older_than_two_weeks(const SetView& set, double& age_days);
    void note_same_orbit(const SetView& set, const std::string& name, std::string_view line);
    struct OrbitFirst {
        std::string name;
        std::int64_t catalogue;
        std::size_t file;
        int line;
    };
    std::unordered_map<std::uint64_t, OrbitFirst> orbits_;  // by the hash of the fields
    int jan0_year_ = std::numeric_limits<int>::min();       // whose days_to_jan0 is jan0_days_
    std::int64_t jan0_days_ = 0;

    const SatelliteList* satellites_;
    std::vector<std::pair<std::int64_t, std::string>>* written_ = nullptr;
    std::vector<Assignment>& names_;
    std::vector<Assignment>& beacons_;
    DateTime now_;
    double now_days_;
    bool whole_file_;
    Output& out_;
    Entries entries_;
    bool refused_ = false;
    std::size_t given_ = 0;
    std::string messages_;
    std::vector<std::string> files_;
    std::unique_ptr<NamesWritten> names_written_;
    std::string name_, line_;
};

// Warns of every --name and --beacon that no written set took.
void warn_unused(const std::vector<Assignment>& names, const std::vector<Assignment>& beacons);

// Warns when vistrak would not load every entry; false, with an error, when
// there is none to write.
bool check_count(const Entries& entries);

// A whole vistrak.dat after its element lines' step: the opening comment,
// the comments on the sets, the station line, then the element lines.
// The sets are those the lines' step was given: `sets`, or those at `chosen`.
void write_whole_file(const Options& options, const std::vector<std::string>& sources,
                      const SetStore& sets, const std::vector<std::size_t>* chosen,
                      const Entries& entries, Output& out,
                      const SatelliteList* satellites = nullptr);

}  // namespace vistrak::tle
