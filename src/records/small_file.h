// A small text file of the station's read whole, up to a bound: the
// horizon mask, the standard magnitudes.
#pragma once

#include <cstddef>
#include <string>

namespace vistrak {

struct SmallFile {
    enum Outcome { read, cannot_open, too_large, cannot_read };
    Outcome outcome = read;
    std::string text;  // the whole file when read
    int error = 0;     // errno of cannot_open and cannot_read
};

// read_small_file
//   Given:    path       the file, as the user named it
//             max_bytes  the most it may hold: one more and it is too_large,
//                        read no further than the piece past the bound
//   Returned: the outcome, with the text or the cause
SmallFile read_small_file(const std::string& path, std::size_t max_bytes);

}  // namespace vistrak
