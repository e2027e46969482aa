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

// What a conditional download sends back of the last one: empty fields are
// not sent.
struct Validators {
    std::string last_modified;  // sent as If-Modified-Since
    std::string etag;           // sent as If-None-Match
};

// What a download answered besides its body.
struct FetchAnswer {
    long status = 0;            // the HTTP status of the last answer (after redirections)
    bool not_modified = false;  // 304, or an error answer that says nothing has changed
    std::string last_modified;  // of a 2xx answer, as sent; empty: none
    std::string etag;           // of a 2xx answer, as sent; empty: none
};

// As fetch_url, asking the server for the body only when it has changed
// since `sent`: true with the body for a 2xx answer, and true with an empty
// body and answer.not_modified for a 304 or for an error answer whose text
// says the data has not been updated since the last download (CelesTrak's
// 403); false with a reason on every other failure.
bool fetch_url_if_changed(const std::string& url, const FetchLimits& limits, const Validators& sent,
                          std::string& body, FetchAnswer& answer, std::string& reason);

}  // namespace vistrak::tle
