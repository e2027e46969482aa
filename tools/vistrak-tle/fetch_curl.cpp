// Downloading element sets with libcurl.
//
// libcurl is opened when the first address is fetched, not when the
// converter starts: with the libraries it brings along (TLS, HTTP/2,
// Kerberos, LDAP and some thirty more) loading it took 9 ms and 6 MB of
// memory, as much as converting a whole catalogue of 3LE sets.
#define CURL_DISABLE_TYPECHECK  // the calls go through the pointers below
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "fetch.h"
#include "fetch_memory.h"

namespace vistrak::tle {

namespace {

constexpr long max_redirections = 5;

// The functions of libcurl that the converter calls.
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

Curl lib;

// Opens libcurl and initialises it, once; false with the reason when the
// library or one of its functions is missing.
bool open_curl(std::string& problem) {
    static std::once_flag once;
    static std::string failed;
    std::call_once(once, [] {
        void* handle = dlopen(VISTRAK_TLE_LIBCURL, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            failed = std::string("libcurl cannot be loaded: ") + (why ? why : VISTRAK_TLE_LIBCURL);
            return;
        }
        bool complete = true;
        auto take = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (function == nullptr && complete) {
                complete = false;
                failed = std::string("libcurl cannot be loaded: ") + name + " is missing";
            }
        };
        take(lib.global_init, "curl_global_init");
        take(lib.easy_init, "curl_easy_init");
        take(lib.easy_setopt, "curl_easy_setopt");
        take(lib.easy_perform, "curl_easy_perform");
        take(lib.easy_getinfo, "curl_easy_getinfo");
        take(lib.easy_strerror, "curl_easy_strerror");
        take(lib.easy_cleanup, "curl_easy_cleanup");
        take(lib.url, "curl_url");
        take(lib.url_set, "curl_url_set");
        take(lib.url_get, "curl_url_get");
        take(lib.url_cleanup, "curl_url_cleanup");
        take(lib.free, "curl_free");
        take(lib.slist_append, "curl_slist_append");
        take(lib.slist_free_all, "curl_slist_free_all");
        if (complete) lib.global_init(CURL_GLOBAL_DEFAULT);
    });
    problem = failed;
    return failed.empty();
}

struct Sink {
    std::string* body = nullptr;
    std::size_t max_bytes = 0;
    bool too_large = false;
    bool connected = false;           // the server took the connection (TCP, before any TLS)
    std::string last_modified, etag;  // of the last answer's header
    CURL* curl = nullptr;
};

// The most kept of an error answer's page: enough for its first sentence.
constexpr std::size_t error_page_bytes = 1024;

// The value of a header line "Name: value" when its name is `name` (in any
// case), without the blanks around it and the line end; empty otherwise.
std::string header_value(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return {};
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return {};
    }
    std::string_view value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t'))
        value.remove_suffix(1);
    return std::string(value);
}

// libcurl's header callback: keeps Last-Modified and ETag of the last
// answer (a redirection's status line starts the next answer afresh).
std::size_t take_header(char* data, std::size_t size, std::size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        sink.last_modified.clear();
        sink.etag.clear();
    } else if (std::string v = header_value(line, "last-modified"); !v.empty()) {
        sink.last_modified = v;
    } else if (std::string e = header_value(line, "etag"); !e.empty()) {
        sink.etag = e;
    }
    return bytes;
}

// libcurl's account of the transfer, read for one thing: whether the
// connection itself was made, which tells a server that is not there from
// one that takes the connection and then says nothing (or no TLS).
int watch_transfer(CURL*, curl_infotype type, char* text, std::size_t size, void* user) {
    if (type != CURLINFO_TEXT) return 0;
    const std::string_view line(text, size);
    if (line.rfind("Connected to ", 0) == 0 || line.find("Established connection") == 0)
        static_cast<Sink*>(user)->connected = true;
    return 0;
}

// libcurl's write callback: keeps the body, and stops the transfer (by
// taking fewer bytes than offered) once it would pass the size limit.
std::size_t take_bytes(char* data, std::size_t size, std::size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    std::size_t bytes = size * count;
    long status = 0;
    lib.easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {  // read to its end, its first KiB kept
        const std::size_t room = error_page_bytes - std::min(error_page_bytes, sink.body->size());
        sink.body->append(data, std::min(room, bytes));
        return bytes;
    }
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
    CURLU* u = lib.url();
    char* part = nullptr;
    if (u && lib.url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        lib.url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part)
        host = part;
    lib.free(part);
    lib.url_cleanup(u);
    return host;
}

// The reason for a failed transfer, in the user's terms; curl's own text
// follows in parentheses where it says more.
std::string failure(CURLcode code, CURL* curl, const std::string& url, const FetchLimits& limits,
                    const Sink& sink, const char* detail) {
    std::string curl_text = detail[0] ? detail : lib.easy_strerror(code);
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
            lib.easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect_us);
            // Connected, but the secure connection never came: a server that
            // speaks no TLS on that port, or one that stalls.
            if (connect_us == 0 && sink.connected && url.rfind("https://", 0) == 0)
                return "the server took the connection but no TLS handshake came within " +
                       seconds_text(std::min(limits.connect_s, limits.total_s)) +
                       " s (is it an https server on that port?)";
            if (connect_us == 0)
                return "no connection within " + seconds_text(limits.connect_s) + " s" + more;
            return "no complete answer within " + seconds_text(limits.total_s) + " s (--timeout)" +
                   more;
        }
        case CURLE_PARTIAL_FILE: {
            curl_off_t got = 0, announced = -1;
            lib.easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &got);
            lib.easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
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
            // The address was http or https (the options see to that): an
            // answer without a status line is a server that speaks no HTTP.
            if (curl_text.find("HTTP/0.9") != std::string::npos)
                return "the server's answer has no HTTP status line (it does not speak HTTP)";
            return "only http:// and https:// addresses are fetched" + more;
        case CURLE_URL_MALFORMAT:
            return "not an address that can be fetched" + more;
        default:
            return curl_text;
    }
}

bool web_page(CURL* curl) {
    char* type = nullptr;
    if (lib.easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || !type) return false;
    std::string t = type;
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t.compare(0, 9, "text/html") == 0 || t.compare(0, 21, "application/xhtml+xml") == 0;
}

}  // namespace

bool fetch_built_in() { return true; }

bool fetch_url(const std::string& url, const FetchLimits& limits, std::string& body,
               std::string& reason) {
    FetchAnswer answer;
    if (!fetch_url_if_changed(url, limits, {}, body, answer, reason)) return false;
    if (!answer.not_modified) return true;
    // Nothing was sent for the server to compare with.
    reason = "the server answered HTTP " + std::to_string(answer.status) + " without a body";
    return false;
}

bool fetch_url_if_changed(const std::string& url, const FetchLimits& limits, const Validators& sent,
                          std::string& body, FetchAnswer& answer, std::string& reason) {
    body.clear();
    answer = {};
    if (!open_curl(reason)) return false;
    CURL* curl = lib.easy_init();
    if (!curl) {
        reason = "libcurl could not start a transfer";
        return false;
    }
    char detail[CURL_ERROR_SIZE] = "";
    Sink sink;
    sink.body = &body;
    sink.max_bytes = limits.max_bytes;
    sink.curl = curl;
    lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: protocols named by text
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS,
                    static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // An error answer's page is read (within the size limit) for the one
    // thing it may say, that nothing has changed, and then dropped.
    lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, take_header);
    lib.easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_slist* headers = nullptr;
    if (!sent.last_modified.empty() || !sent.etag.empty()) {
        if (!sent.last_modified.empty())
            headers =
                lib.slist_append(headers, ("If-Modified-Since: " + sent.last_modified).c_str());
        if (!sent.etag.empty())
            headers = lib.slist_append(headers, ("If-None-Match: " + sent.etag).c_str());
        lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirections);
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::lround(limits.connect_s * 1000.0));
    lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::lround(limits.total_s * 1000.0));
    lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    lib.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // gzip and the like, decoded
    lib.easy_setopt(curl, CURLOPT_USERAGENT, "vistrak-tle");
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, take_bytes);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    lib.easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watch_transfer);
    lib.easy_setopt(curl, CURLOPT_DEBUGDATA, &sink);
    lib.easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    CURLcode code = lib.easy_perform(curl);
    long status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = status;
    bool ok = code == CURLE_OK && status >= 200 && status < 300;
    if (code == CURLE_OK && (status == 304 || (status >= 400 && says_not_updated(body)))) {
        ok = true;
        answer.not_modified = true;
        body.clear();
    } else if (code != CURLE_OK) {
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
    lib.easy_cleanup(curl);
    if (headers != nullptr) lib.slist_free_all(headers);
    if (ok && !answer.not_modified) {
        answer.last_modified = sink.last_modified;
        answer.etag = sink.etag;
    }
    if (!ok) body.clear();
    return ok;
}

}  // namespace vistrak::tle
