// Downloading element sets over http and https (libcurl, when the converter
// is built with it).
#pragma once

#include <cstddef>
#include <string>

#include "output.h"

namespace vistrak::tle {

struct FetchLimits {
    double connect_s = 10.0;                  // to make the connection
    double total_s = 60.0;                    // for the whole download, connection included
    std::size_t max_bytes = max_input_bytes;  // of the body, after any gzip decoding
};

// True when this converter was built with libcurl, so that --url works.
bool fetch_built_in();

// Downloads `url` (http:// or https://, following up to five redirections)
// into body. On any failure returns false with body empty and a reason that
// says what went wrong: the host name not found, no connection, TLS, an
// HTTP status other than 2xx, a limit of time or size, an answer cut short.
bool fetch_url(const std::string& url, const FetchLimits& limits, std::string& body,
               std::string& reason);

}  // namespace vistrak::tle
