// The converter built without libcurl: --url is refused on the command line.
#include "fetch.h"

namespace vistrak::tle {

bool fetch_built_in() { return false; }

bool fetch_url(const std::string&, const FetchLimits&, std::string& body, std::string& reason) {
    body.clear();
    reason = "this vistrak-tle is built without libcurl";
    return false;
}

bool fetch_url_if_changed(const std::string&, const FetchLimits&, const Validators&,
                          std::string& body, FetchAnswer& answer, std::string& reason) {
    body.clear();
    answer = {};
    reason = "this vistrak-tle is built without libcurl";
    return false;
}

}  // namespace vistrak::tle
