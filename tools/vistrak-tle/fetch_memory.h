// What the converter remembers of its downloads, so that it asks each
// server no more often than the server publishes: the element sets of
// CelesTrak and the other distributors change at most every two hours, and
// they block addresses that fetch more often. For each address: when it was
// last fetched, and the Last-Modified and ETag of its answer, which the next
// request sends back (If-Modified-Since, If-None-Match) so that an unchanged
// catalogue costs the server one short answer.
//
// The record lives in a small text file beside the element file
// ("vistrak.dat.fetch" beside "vistrak.dat"), one address a line:
//
//     ADDRESS<TAB>FETCHED<TAB>LAST-MODIFIED<TAB>ETAG
//
// FETCHED in seconds since 1970 (UTC), the two others as the server sent
// them (empty when it sent none); lines starting with '#' are comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrak::tle {

// The least time between two downloads of one address.
inline constexpr std::int64_t fetch_interval_s = 2 * 3600;

// The longest value kept of a line of the file (an address, a header):
// anything longer is no record this program wrote.
inline constexpr std::size_t fetch_field_chars = 2048;

struct FetchRecord {
    std::string url;
    std::int64_t fetched = 0;   // seconds since 1970, UTC
    std::string last_modified;  // the answer's Last-Modified, as sent
    std::string etag;           // the answer's ETag, as sent (quotes and W/ included)
};

class FetchMemory {
  public:
    // The records of the file's text; a line that is no record (a field
    // missing, a time that is no number, a field too long) is passed over,
    // so that a damaged file costs at most one fetch of its address.
    static FetchMemory from_text(std::string_view text);
    // The file's whole text, its heading comment first.
    std::string text() const;
    // The record of the address; null when none.
    const FetchRecord* find(const std::string& url) const;
    // Keeps the record, in the place of the address's old one.
    void remember(const FetchRecord& record);
    const std::vector<FetchRecord>& records() const { return records_; }

  private:
    std::vector<FetchRecord> records_;
};

// The record file of an element file: its name with ".fetch" after it.
std::string fetch_memory_path(const std::string& element_file);

// Seconds before the address may be fetched again at `now`; 0 when it may
// be now. A record from the future (a clock set back) waits no longer than
// one interval.
std::int64_t seconds_before_next_fetch(const FetchRecord& record, std::int64_t now);

// Whether an error answer's text says that the data has not changed since
// the client's last download, as CelesTrak says with its 403 ("GP data has
// not updated since your last successful download"): such an answer means
// "not modified", not a failure. Only the first KiB is read.
bool says_not_updated(std::string_view body);

// Seconds since 1970 as "YYYY-MM-DD HH:MM:SS UTC".
std::string utc_time_text(std::int64_t seconds);

// A span of seconds as "H:MM" (hours and minutes, rounded down).
std::string hours_minutes(std::int64_t seconds);

}  // namespace vistrak::tle
