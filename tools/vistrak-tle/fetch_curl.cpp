// Downloading element sets with libcurl.
#include <curl/curl.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "fetch.h"

namespace vistrak::tle {

namespace {

constexpr long max_redirections = 5;

struct Sink {
    std::string* body = nullptr;
    std::size_t max_bytes = 0;
    bool too_large = false;
};

// libcurl's write callback: keeps the body, and stops the transfer (by
// taking fewer bytes than offered) once it would pass the size limit.
std::size_t take_bytes(char* data, std::size_t size, std::size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    std::size_t bytes = size * count;
    if (bytes > sink.max_bytes - sink.body->size()) {
        sink.too_large = true;
        return 0;
    }
    sink.body->append(data, bytes);
    return bytes;
}

const char* http_phrase(long status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 410:
            return "Gone";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
    }
    return nullptr;
}

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// The host part of the address, for the message when its name is not found.
std::string host_of(const std::string& url) {
    std::string host;
    CURLU* u = curl_url();
    char* part = nullptr;
    if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part)
        host = part;
    curl_free(part);
    curl_url_cleanup(u);
    return host;
}

// The reason for a failed transfer, in the user's terms; curl's own text
// follows in parentheses where it says more.
std::string failure(CURLcode code, CURL* curl, const std::string& url, const FetchLimits& limits,
                    const Sink& sink, const char* detail) {
    std::string curl_text = detail[0] ? detail : curl_easy_strerror(code);
    std::string more = " (" + curl_text + ")";
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return "the answer is larger than the limit of " + std::to_string(limits.max_bytes) +
               " bytes (--max-size)";
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "host name '" + host_of(url) + "' not found" + more;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "the proxy's host name was not found" + more;
        case CURLE_COULDNT_CONNECT:
            return "no connection to the server" + more;
        case CURLE_OPERATION_TIMEDOUT: {
            curl_off_t connect_us = 0;
            curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_us);
            if (connect_us == 0)
                return "no connection within " + seconds_text(limits.connect_s) + " s" + more;
            return "no complete answer within " + seconds_text(limits.total_s) + " s (--timeout)" +
                   more;
        }
        case CURLE_PARTIAL_FILE: {
            curl_off_t got = 0, announced = -1;
            curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &got);
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            std::string of = announced >= 0 ? " of " + std::to_string(announced) : "";
            return "the answer was cut short: " + std::to_string(got) + of + " bytes received";
        }
        case CURLE_GOT_NOTHING:
            return "the server closed the connection without an answer";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return "the connection broke off" + more;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return "TLS: the server's certificate is not trusted" + more;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return "TLS: no secure connection" + more;
        case CURLE_TOO_MANY_REDIRECTS:
            return "more than " + std::to_string(max_redirections) + " redirections";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "only http:// and https:// addresses are fetched" + more;
        case CURLE_URL_MALFORMAT:
            return "not an address that can be fetched" + more;
        default:
            return curl_text;
    }
}

bool web_page(CURL* curl) {
    char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || !type) return false;
    std::string t = type;
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t.compare(0, 9, "text/html") == 0 || t.compare(0, 21, "application/xhtml+xml") == 0;
}

}  // namespace

bool fetch_built_in() { return true; }

bool fetch_url(const std::string& url, const FetchLimits& limits, std::string& body,
               std::string& reason) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    body.clear();
    CURL* curl = curl_easy_init();
    if (!curl) {
        reason = "libcurl could not start a transfer";
        return false;
    }
    char detail[CURL_ERROR_SIZE] = "";
    Sink sink{&body, limits.max_bytes, false};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: protocols named by text
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);  // an HTTP error's page is not kept
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirections);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::lround(limits.connect_s * 1000.0));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::lround(limits.total_s * 1000.0));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // gzip and the like, decoded
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "vistrak-tle");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_bytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    bool ok = code == CURLE_OK && status >= 200 && status < 300;
    if (code != CURLE_OK && code != CURLE_HTTP_RETURNED_ERROR) {
        reason = failure(code, curl, url, limits, sink, detail);
    } else if (!ok) {
        const char* phrase = http_phrase(status);
        reason = "the server answered HTTP " + std::to_string(status) +
                 (phrase ? std::string(" (") + phrase + ")" : std::string());
    } else if (web_page(curl)) {
        // A sign-in page of a hotel network or a catalogue's front page, not
        // elements: one message rather than one per line of HTML.
        ok = false;
        reason = "the answer is a web page (text/html), not element sets";
    }
    curl_easy_cleanup(curl);
    if (!ok) body.clear();
    return ok;
}

}  // namespace vistrak::tle
