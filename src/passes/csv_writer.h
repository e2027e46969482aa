// The passes of a plan as a table for spreadsheets: comma-separated values
// (RFC 4180), a header line and one row a pass, with the fields of a pass
// of the JSON document under the same names (the track aside, which is a
// list of its own). Lines end in CR LF; a field holding a comma, a quote
// or a line end is quoted, its quotes doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "passes/pass_list.h"

namespace vistrak {

// csv_field
//   Given:    text     any bytes
//   Returned: (value)  the field as it stands in a row: valid UTF-8 (bytes
//                      outside it as Latin-1 characters), every control
//                      character but CR and LF shown as '?' (as the pass
//                      list's text shows it), quoted when it holds a comma,
//                      a quote, a CR or an LF
std::string csv_field(std::string_view text);

// csv_name_field
//   Given:    name     a satellite or station name
//   Returned: (value)  csv_field of the name, with a "'" put before a name
//                      that begins with '=', '+', '-', '@', a tab or a CR,
//                      which a spreadsheet would otherwise take for a formula
std::string csv_name_field(std::string_view name);

// pass_csv_text
//   Given:    plan     the passes, in rise order
//             worked   when given: the part of each listed pass that a
//                      station's schedule works, in the same order, as
//                      two more fields work_from and work_to
//             jobs     threads that make the rows at once (the same text
//                      for any number)
//             request  when given with the transmitters of vistrak.trx:
//                      the downlink, uplink and mode each pass's satellite
//                      is worked on, after the Doppler
//   Returned: (value)  the header line and a row for every listed pass; a
//                      null of the JSON document is an empty field, a
//                      boolean true or false
std::string pass_csv_text(const PassPlan& plan, const std::vector<TimeSpan>* worked = nullptr,
                          int jobs = 1, const PassListRequest* request = nullptr);

// The header line of pass_csv_text, and the row of one pass (appended to
// text; worked: its part that the schedule works, or null), for a list
// written as it is found.
std::string pass_csv_head(const PassListRequest* request, bool worked);
void pass_csv_row(const ListEntry& entry, const PassListRequest* request, const TimeSpan* worked,
                  std::string& text);

// The same text written as it is made, piece by piece, to out; nothing more
// is made once out says no.
void write_pass_csv(const PassPlan& plan, const std::vector<TimeSpan>* worked, int jobs,
                    const PassListRequest* request, const TextSink& out);

}  // namespace vistrak
