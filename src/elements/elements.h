// The station and element file: vistrak.dat in the current directory.
#pragma once

#include <cstdio>
#include <vector>

#include "records/records.h"

namespace vistrak {

inline constexpr const char* element_file_name = "vistrak.dat";

// read_station
//   Given:    vistrak.dat in the current folder
//   Returned: (value)   the open file, positioned after the station line;
//                       nullptr after the message on streams.err when the
//                       file is missing, unreadable or its station line bad
//             station.latitude, longitude, height_m, id, utc_offset; the
//             element reader's open file (for read_element_sets)
//   Notes:    "|" comments are shown on streams.out, ";" comments passed
//             over; the station is confirmed on streams.err. The entry ends
//             the program with status 1 on nullptr.
std::FILE* read_station();

// read_element_sets
//   Given:    file      the file that read_station returned (another file
//                       is read from its first line)
//             sim_clock (clock_year_yy: each epoch year must be the clock's
//             year or the year before)
//   Returned: (value)   false after the message on streams.err when a set
//                       is refused or none was loaded
//             element_table slots 1..20 and next_slot
//   Notes:    progress on streams.err, "|" comments on streams.out. The
//             entry ends the program with status 1 on false.
bool read_element_sets(std::FILE* file);

// read_every_element_set
//   Given:    file, sim_clock as for read_element_sets
//   Returned: (value)   false after the message on streams.err when a set
//                       is refused or none was loaded
//             sets      every element set of the file, up to
//                       limits::max_listed_sets, each under the rules of
//                       read_element_sets
//             element_table the first 20 of them, as read_element_sets
//                       gives them
//   Notes:    for the pass list; the table keeps read_element_sets.
bool read_every_element_set(std::FILE* file, std::vector<ElementSet>& sets);

// warn_old_element_sets
//   Given:    sets, count  element sets
//             at_utc_s     the instant they are used from, in UTC seconds
//                          since 1970 (the clock at start-up, the start of
//                          the pass list's period)
//   Returned: (value) how many are older than 14 days at that instant
//   Notes:    on streams.err, one line a set naming its age, or, when more
//             than three are old, one line for them all naming the oldest;
//             sets whose epoch lies after the instant are not old.
std::size_t warn_old_element_sets(const ElementSet* sets, std::size_t count, double at_utc_s);

// The element sets of the file past limits::max_listed_sets that the last
// read_every_element_set left out (element lines up to the end of the file
// or the first data line that is not one); 0 when it took them all.
long element_sets_left_out();

// count_sets_after_table
//   Given:    file    the file that read_station opened, after
//                     read_element_sets
//   Returned: (value) the element lines after the sets that the table
//                     loaded, up to the end of the file or the first data
//                     line that is not one, as loading would take them (not
//                     checked); comments passed over without being shown
//   Notes:    reads the rest of the file.
long count_sets_after_table(std::FILE* file);

// Forgets the file that read_station opened (without closing it: that is
// the caller's), so that the next read_element_sets counts lines afresh,
// and the drag term's requirement.
void reset_element_reader();

// Whether every element set must carry the drag term (the thirteenth field
// of its line), as the SGP4 model needs. Off unless set; a set without it
// is then refused like any other bad field.
void require_drag_term(bool required);

}  // namespace vistrak
