// Fuzz target: one input format of vistrak-tle, chosen at build time by
// VISTRAK_FUZZ_PARSER (parse_tle_text, parse_omm_json, ...). Beyond "no
// crash, hang, leak or sanitizer report", every set that the parser accepts
// must become an element line that vistrak itself reads back whole: twelve
// fields, none out of its record's range, the eccentricity from 0 to below 1
// and the mean motion above 0, or a line too long that the program refuses.
// For OMM JSON, the fast reader and the event parser must agree on every
// input: the same sets and the same messages.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "elements/element_file.h"
#include "tle_core.h"

#ifndef VISTRAK_FUZZ_PARSER
#error "VISTRAK_FUZZ_PARSER names the parser under test"
#endif

namespace {

[[noreturn]] void fault(const std::string& line, const char* what) {
    std::fprintf(stderr, "element line \"%s\": %s\n", line.c_str(), what);
    std::abort();
}

// The element line of one accepted set, read the way vistrak reads it.
void check_readable(const vistrak::tle::SourceSet& set) {
    const std::string name = vistrak::tle::short_name(set.source_name, set.catalogue);
    const std::string line = vistrak::tle::element_line(set, name, "0");
    if (line.size() > vistrak::tle::max_dat_line_chars) return;  // the program refuses it
    if (line.empty() || line[0] == ';' || line[0] == '|') fault(line, "reads as a comment");
    vistrak::ElementSet read;
    vistrak::LineScan scan = vistrak::scan_element_line(line.c_str(), read);
    if (scan.converted != vistrak::element_fields) fault(line, "lacks fields");
    for (int i = 0; i < scan.converted; ++i) {
        if (scan.fields[i].fault != vistrak::FieldFault::none) fault(line, "a field out of range");
    }
    if (!(read.eccentricity >= 0.0 && read.eccentricity < 1.0)) fault(line, "eccentricity");
    if (!(read.mean_motion > 0.0)) fault(line, "mean motion");
    if (name.size() > static_cast<std::size_t>(vistrak::name_chars)) fault(line, "name too long");
}

#define VISTRAK_FUZZ_NAME_OF(x) #x
#define VISTRAK_FUZZ_NAME(x) VISTRAK_FUZZ_NAME_OF(x)
constexpr std::string_view parser_name = VISTRAK_FUZZ_NAME(VISTRAK_FUZZ_PARSER);

std::string text_of(const vistrak::tle::ParseResult& r) {
    std::string t;
    for (const vistrak::tle::SourceSet& s : r.sets) {
        t += std::to_string(s.line) + " " + s.source_name + " " + std::to_string(s.catalogue) +
             " " + std::to_string(s.epoch_year) + " " + s.epoch_day + " " + s.inclination + " " +
             s.raan + " " + s.eccentricity + " " + s.arg_perigee + " " + s.mean_anomaly + " " +
             s.mean_motion + " " + s.decay + " " + s.epoch_orbit + "\n";
    }
    for (const vistrak::tle::Message& m : r.messages)
        t += std::to_string(m.line) + " " + m.text + "\n";
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    vistrak::tle::ParseResult result = vistrak::tle::VISTRAK_FUZZ_PARSER(text, size, "fuzz");
    for (const vistrak::tle::SourceSet& set : result.sets) check_readable(set);
    if (parser_name == "parse_omm_json" &&
        text_of(result) != text_of(vistrak::tle::parse_omm_json_events(text, size, "fuzz"))) {
        std::fprintf(stderr, "the two JSON readers disagree\n");
        std::abort();
    }
    // TLE text read in three pieces, cut where the input's first bytes say,
    // gives what it gives read whole.
    if (parser_name == "parse_tle_text" && size >= 2) {
        const std::size_t first = data[0] % size, second = first + data[1] % (size - first + 1);
        vistrak::tle::TleTextStream reader("fuzz", nullptr);
        reader.feed(text, first);
        reader.feed(text + first, second - first);
        reader.feed(text + second, size - second);
        if (text_of(reader.finish()) != text_of(result)) {
            std::fprintf(stderr, "TLE text read in pieces differs from it read whole\n");
            std::abort();
        }
        if (text_of(vistrak::tle::parse_tle_text_field_by_field(text, size, "fuzz")) !=
            text_of(result)) {
            std::fprintf(stderr, "TLE lines read by columns differ from them read by fields\n");
            std::abort();
        }
    }
    // The format detection and the dispatch see every input too.
    vistrak::tle::detect_format(text, size);
    return 0;
}
