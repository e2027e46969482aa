// A parser's result as text, every field of every set and message, for
// tests that compare two ways of reading the same input.
#pragma once

#include <string>

#include "source_set.h"

namespace vistrak::tle {

inline std::string text_of(const ParseResult& r) {
    std::string t;
    for (const SourceSet& s : r.sets) {
        t += s.file + ":" + std::to_string(s.line) + " " + s.source_name + " " +
             std::to_string(s.catalogue) + " " + std::to_string(s.epoch_year) + " " + s.epoch_day +
             " " + s.inclination + " " + s.raan + " " + s.eccentricity + " " + s.arg_perigee + " " +
             s.mean_anomaly + " " + s.mean_motion + " " + s.decay + " " + s.epoch_orbit + " " +
             s.bstar + "\n";
    }
    for (const Message& m : r.messages) {
        t += (m.severity == Severity::error ? "error " : "warning ") + m.file + ":" +
             std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.text + " [" +
             m.source + "]\n";
    }
    return t;
}

}  // namespace vistrak::tle
