// The passes of a plan as an aligned text table: a head that names the
// station, the period, the scale of the times and the model, one row a
// pass with its rise, culmination and set and the Doppler shift of its
// beacon, the reasons of the satellites without passes, and on request the
// line of each pass's crossing of the flat horizon behind a mask, its
// visible spans and its track.
#pragma once

#include <string>

#include "passes/pass_list.h"

namespace vistrak {

// write_pass_table
//   Given:    plan, request  the passes and what the list was asked for;
//                            times in UTC, or in the station's local time
//                            with request.local
//             out            takes the text piece by piece
//   Returned: the whole table through out, a long track in pieces of some
//             64 KiB; nothing more made once out has answered false
void write_pass_table(const PassPlan& plan, const PassListRequest& request, const TextSink& out);

// The whole table as one text.
std::string pass_table_text(const PassPlan& plan, const PassListRequest& request);

}  // namespace vistrak
