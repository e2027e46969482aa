// The converter's manners towards the servers it downloads from: each
// address is fetched at most every two hours into one element file (the
// record beside the file says when it last was, fetch_memory.h), asked for
// its sets only when they have changed since, and an answer that says they
// have not leaves the file as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembly.h"
#include "fetch_memory.h"
#include "options.h"

namespace vistrak::tle {

// The clock of the download record, seconds since 1970 (UTC): the computer's
// clock, or VISTRAK_CLOCK ("YYYY-MM-DD HH:MM:SS" on the computer's local
// clock, as vistrak reads it). False and a problem for a VISTRAK_CLOCK of
// another form.
bool download_clock(std::int64_t& now, std::string& problem);

struct Downloads {
    std::string memory_path;  // the record beside the element file; empty: none is kept
    FetchMemory memory;
    std::int64_t now = 0;
    // The inputs that are not fetched: each within two hours of its last
    // download into the file, with the seconds it has still to wait.
    std::vector<std::pair<std::size_t, std::int64_t>> waiting;
    // For each input: the Last-Modified and ETag to send back (empty: none).
    std::vector<Validators> validators;
};

// Before any download into `element_file` (empty: standard output, whose
// downloads are not remembered): the record beside the file, when the file
// exists; the addresses that must wait (none with `force_fetch`); the others
// get the Last-Modified and ETag of their last download to send back, with
// `conditional` (a conversion from several inputs asks for every set whole,
// since a file made from all of them cannot keep one input's old sets).
Downloads plan_downloads(const std::vector<Input>& inputs, const std::string& element_file,
                         bool force_fetch, bool conditional, std::int64_t now);

// "ADDRESS: fetched 0:42 ago; the next download is allowed from ... UTC
// (--force-fetch fetches now)", without a line end.
std::string waiting_text(const Downloads& downloads, const std::vector<Input>& inputs,
                         std::size_t waiting);

// "ADDRESS: not modified since its last download (HTTP 304)", without a
// line end.
std::string not_modified_text(const Input& input, const FetchAnswer& answer);

// The age of the element sets of a vistrak.dat text (or its element lines
// alone) on the date: "its 3 sets 0.4 to 2.1 days old on 2027-01-03", "its
// set 0.4 days old on ...", "no element set".
std::string sets_age_text(const std::string& element_text, const DateTime& on);

// The same for the file at `path`; "cannot be read" when it cannot be.
std::string file_sets_age(const std::string& path, const DateTime& on);

// After the element file is written or kept: the addresses fetched (a
// whole answer or "not modified") are remembered at the plan's time, with
// the Last-Modified and ETag of a whole answer, and the record is written
// whole beside the file (at `element_file`'s record, which may differ from
// the one read when -o names another file). False with a message on
// standard error when it cannot be written.
bool remember_downloads(Downloads& downloads, const std::vector<Input>& inputs,
                        const std::vector<std::size_t>& read_inputs, const Inputs& in,
                        const std::string& element_file);

}  // namespace vistrak::tle
