// The station and element file: vistrak.dat in the current directory.
#pragma once

#include <cstdio>

#include "records/records.h"

namespace vistrak {

inline constexpr const char* element_file_name = "vistrak.dat";

// Opens vistrak.dat, shows "|" comments on streams.out, passes over ";"
// comments, reads the station line into the first five Station fields and
// confirms it on streams.err. On failure writes the message to streams.err
// and returns nullptr; the entry then ends the program with status 1.
std::FILE* read_station();

// Loads up to 20 element sets into element_table from the open file,
// reporting progress on streams.err and testing each epoch year against
// the clock. Returns false after writing the message when a set is refused
// or when no set was loaded; the entry then ends with status 1.
bool read_element_sets(std::FILE* file);

// Whether every element set must carry the drag term (the thirteenth field
// of its line), as the SGP4 model needs. Off unless set; a set without it
// is then refused like any other bad field.
void require_drag_term(bool required);

}  // namespace vistrak
