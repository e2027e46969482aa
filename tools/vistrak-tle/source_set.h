// What every parser hands back: element sets as read, and the messages about
// the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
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

enum SettledField : std::uint16_t {
    settled_epoch_day = 1 << 0,
    settled_inclination = 1 << 1,
    settled_raan = 1 << 2,
    settled_eccentricity = 1 << 3,
    settled_arg_perigee = 1 << 4,
    settled_mean_anomaly = 1 << 5,
    settled_mean_motion = 1 << 6,
    settled_decay = 1 << 7,
    settled_epoch_orbit = 1 << 8,
};

// A set as the steps after reading see it: the same fields, as views of
// texts kept elsewhere (a SourceSet, or a SetStore).
struct SetView {
    std::string_view file;
    int line = 0;
    std::string_view source_name;
    std::int64_t catalogue = 0;
    int epoch_year = 0;
    std::string_view epoch_day, inclination, raan, eccentricity, arg_perigee, mean_anomaly,
        mean_motion, decay, epoch_orbit, bstar;
    // The fields (SettledField bits) that the reader has already found
    // inside vistrak's bounds while it read them; the others are checked
    // after. A set read whole has none.
    std::uint16_t settled = 0;

    SetView() = default;
    // A set read whole is a view of itself; it must outlive the view.
    SetView(const SourceSet& s)  // NOLINT(google-explicit-constructor)
        : file(s.file),
          line(s.line),
          source_name(s.source_name),
          catalogue(s.catalogue),
          epoch_year(s.epoch_year),
          epoch_day(s.epoch_day),
          inclination(s.inclination),
          raan(s.raan),
          eccentricity(s.eccentricity),
          arg_perigee(s.arg_perigee),
          mean_anomaly(s.mean_anomaly),
          mean_motion(s.mean_motion),
          decay(s.decay),
          epoch_orbit(s.epoch_orbit),
          bstar(s.bstar) {}
};

// A set of its own, with copies of the view's texts.
SourceSet owned_set(const SetView& view);

// Where a parser puts the sets it reads, one at a time, as it reads them:
// a store, or the step that makes their element lines.
class SetSink {
  public:
    // Takes the set; its texts need not outlive the call.
    virtual void add(const SetView& set) = 0;

  protected:
    ~SetSink() = default;
};

// The sets of a whole catalogue, packed as they are read: the file name once
// per input, and each set's texts one after the other in large blocks,
// about 40 bytes of bookkeeping a set besides them. A vector of SourceSet
// takes over 400 bytes a set before its texts, three times a 3LE set's size.
class SetStore final : public SetSink {
  public:
    // Begins the sets of the next input; its name is their `file`.
    void begin_file(const std::string& file);
    // Packs a copy of the set under the current input (its own `file` is
    // not read). The source name may hold any bytes; the fields are decimal
    // texts, which hold no NUL: the packing ends each of them with one.
    void add(const SetView& set) override;
    std::size_t size() const { return sets_.size(); }
    bool empty() const { return sets_.empty(); }
    // The set at `index`, valid as long as the store.
    SetView operator[](std::size_t index) const;
    // Drops the sets from `count` on: those of a reading that starts over or fails.
    void truncate(std::size_t count);

  private:
    struct Packed {
        const char* text;          // source name, then the fields, each ended by NUL
        std::uint32_t name_chars;  // of the source name, which may hold NUL
        std::uint32_t file;        // index in files_
        std::uint16_t settled;
        std::int32_t line;
        std::int32_t epoch_year;
        std::int64_t catalogue;
    };
    char* room(std::size_t bytes);

    std::vector<std::string> files_;
    std::deque<Packed> sets_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t free_chars_ = 0;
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
    std::vector<SourceSet> sets;    // the sets read, unless `sink` is given
    std::vector<Message> messages;  // every refused set has one error here
    SetSink* sink = nullptr;        // given: the sets go there instead

    // Takes a set the parser has read; the parser may reuse `set` after.
    void add(const SetView& set) {
        if (sink)
            sink->add(set);
        else
            sets.push_back(owned_set(set));
    }
};

}  // namespace vistrak::tle
