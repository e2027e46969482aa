/*
 * Keeps a non-blocking TCP connection to a hamlib daemon and matches the lines it sends to the
 * commands, in the order they were sent. The link goes from idle through resolving (host names
 * only) and connecting to up; a failure leads to pausing, and after the pause to a new try. The
 * caller drives it all by calling update with its own clock, which starts tries, polls the socket,
 * reads, writes and checks deadlines. send puts a command in waiting_ and its bytes in out_;
 * take_line completes the oldest waiting command into answers_, where take_answer finds it. A name
 * look-up runs on a detached thread and leaves its result in a record guarded by a mutex.
 */
#include "hamlib/line_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace vistrak::hamlib {

namespace {

// strerror's text with a small first letter, to sit inside a sentence.
std::string error_text(int error) {
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
    return text;
}

// Whole seconds for a text, at least 1.
std::string seconds_text(double seconds) {
    // Rounded up, so a wait is not understated: 4.01 gives "5 s", and 0 or a deadline already past
    // gives "1 s".
    long whole = std::lround(std::ceil(seconds));
    if (whole < 1) whole = 1;
    return std::to_string(whole) + " s";
}

// The other file flags are read first and kept; F_SETFL alone would replace them.
bool set_non_blocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A numeric IPv4 or IPv6 address, looked up without the resolver.
bool numeric_address(const std::string& host, int port, sockaddr_storage& address,
                     socklen_t& length) {
    // The family is filled in only once the text has parsed, and the storage is cleared again
    // before the IPv6 attempt so nothing is left of the first one. The port must already lie
    // within 16 bits, since the cast would cut it.
    address = sockaddr_storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in);
        return true;
    }
    address = sockaddr_storage{};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

}  // namespace

// Accepts HOST, HOST:PORT, a bare IPv6 address and [IPV6]:PORT. "[::1]:4533" gives host "::1" and
// port 4533. The endpoint is written only at the end, so a false return leaves it as it was.
bool parse_endpoint(std::string_view text, int default_port, Endpoint& endpoint,
                    std::string& problem) {
    std::string host;
    std::string_view port_text;
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            problem = "an IPv6 address in brackets needs its closing ']'";
            return false;
        }
        host = std::string(text.substr(1, close - 1));
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                problem = "after ']' only ':PORT' may follow";
                return false;
            }
            port_text = rest.substr(1);
            if (port_text.empty()) {
                problem = "a port number must follow ':'";
                return false;
            }
        }
    } else {
        // Two colons or more mean a bare IPv6 address: the last group of "::1" must not be taken
        // for a port, which is why a port after such an address needs the brackets.
        std::size_t colon = text.find(':');
        if (colon != std::string_view::npos &&
            text.find(':', colon + 1) != std::string_view::npos) {
            host = std::string(text);  // a bare IPv6 address: no port
        } else if (colon != std::string_view::npos) {
            host = std::string(text.substr(0, colon));
            port_text = text.substr(colon + 1);
            if (port_text.empty()) {
                problem = "a port number must follow ':'";
                return false;
            }
        } else {
            host = std::string(text);
        }
    }
    if (host.empty()) {
        problem = "the host is missing (HOST or HOST:PORT)";
        return false;
    }
    for (char c : host) {
        if (c <= ' ' || c == '/' || c == '\x7f') {
            problem = "the host '" + host + "' holds a character no host name has";
            return false;
        }
    }
    int port = default_port;
    if (!port_text.empty()) {
        int value = 0;
        // from_chars stops at the first character that is no digit, so the end is compared too:
        // "4533x" is refused, as are "0" and "70000".
        auto [end, error] =
            std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        if (error != std::errc() || end != port_text.data() + port_text.size() || value < 1 ||
            value > 65535) {
            problem = "the port '" + std::string(port_text) + "' is not a number from 1 to 65535";
            return false;
        }
        port = value;
    }
    endpoint.host = host;
    endpoint.port = port;
    return true;
}

std::string report_text(int status) {
    // Hamlib's error numbers, as its daemons report them negated.
    static const char* const texts[] = {
        "no error",                 // 0
        "invalid parameter",        // 1
        "invalid configuration",    // 2
        "out of memory",            // 3
        "not implemented",          // 4
        "communication timed out",  // 5
        "input/output error",       // 6
        "internal error",           // 7
        "protocol error",           // 8
        "command rejected",         // 9
        "argument truncated",       // 10
        "function not available",   // 11
        "VFO not targetable",       // 12
        "bus error",                // 13
        "bus busy",                 // 14
        "invalid argument",         // 15
        "invalid VFO",              // 16
        "argument out of domain",   // 17
    };
    // The sign is dropped, so -5 and 5 both give "communication timed out"; widening first keeps
    // the negation of the smallest int from overflowing. Past the table the number is given as it
    // came: -18 gives "error -18".
    long long index = status < 0 ? -static_cast<long long>(status) : status;
    if (index < static_cast<long long>(sizeof texts / sizeof texts[0])) return texts[index];
    return "error " + std::to_string(status);
}

std::string answer_trouble(int status, const std::string& word) {
    const std::string text = report_text(status);
    // Recognises report_text's fallback by its first word, so no text in the table may begin with
    // "error ". For -1 the result reads "answers RPRT -1 (invalid parameter) to " and the word.
    if (text.rfind("error ", 0) == 0)
        return "answers RPRT of an error hamlib does not name to " + word;
    return "answers RPRT " + std::to_string(status) + " (" + text + ") to " + word;
}

// The brackets keep the colons of an IPv6 address apart from the one before the port, in the form
// parse_endpoint reads back.
std::string endpoint_text(const Endpoint& endpoint) {
    if (endpoint.host.find(':') != std::string::npos)
        return "[" + endpoint.host + "]:" + std::to_string(endpoint.port);
    return endpoint.host + ":" + std::to_string(endpoint.port);
}

// The resolver may take seconds for a name it has to ask a server about;
// it runs on a thread of its own, which fills this and marks it done. The
// client lets go of it when it gives up waiting; the thread finishes alone.
struct LineClient::Lookup {
    // Guards the fields below, which the resolver's thread writes and update reads.
    std::mutex mutex;
    bool done = false;
    std::string error;
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
};

// Blocks until getaddrinfo returns, so start_try runs it off the caller's thread. An empty return
// means success; addresses and lengths grow together, entry i of one belonging to entry i of the
// other.
std::string system_resolver(const std::string& host, const std::string& port,
                            std::vector<sockaddr_storage>& addresses,
                            std::vector<socklen_t>& lengths) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address once for each type, and it would
    // be tried repeatedly.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (error != 0) return "the host " + host + " is not known (" + gai_strerror(error) + ")";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage one{};
        std::memcpy(&one, a->ai_addr, a->ai_addrlen);
        addresses.push_back(one);
        lengths.push_back(a->ai_addrlen);
    }
    freeaddrinfo(found);
    return "";
}

// troubles_ is built from the member label_, as the parameter has been moved from; this needs
// label_ declared before troubles_ in the class, because members are initialised in that order.
LineClient::LineClient(std::string label, Endpoint endpoint, Timing timing)
    : label_(std::move(label)),
      endpoint_(std::move(endpoint)),
      timing_(timing),
      troubles_(label_) {}

LineClient::~LineClient() { close_socket(); }

void LineClient::close_socket() {
    if (fd_ >= 0) ::close(fd_);
    // The -1 makes a second call harmless and tells events, update and write_pending that there is
    // no socket.
    fd_ = -1;
}

// A pending connect shows its end as writable. Once up, POLLOUT is asked for only while bytes are
// unsent; an idle socket is nearly always writable and would wake the poll again and again.
short LineClient::events() const {
    if (fd_ < 0) return 0;
    if (link_ == Link::connecting) return POLLOUT;
    return static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT));
}

// How long the caller may sleep before update has something to do without socket traffic. Idle
// gives 0, so the first try starts at once. Up looks at the oldest command only, as it runs out
// first: sent at 100 s with a 2 s limit, at 101.5 s it leaves 0.5 s. With nothing waiting the
// result is an hour.
double LineClient::seconds_to_deadline(double now_s) const {
    double due = 3600.0;
    switch (link_) {
        case Link::idle:
            return 0.0;
        case Link::resolving:
        case Link::connecting:
        case Link::pausing:
            due = deadline_s_ - now_s;
            break;
        case Link::up:
            if (!waiting_.empty()) due = waiting_.front().sent_s + timing_.answer_timeout_s - now_s;
            break;
    }
    return std::clamp(due, 0.0, 3600.0);
}

std::string LineClient::status_text(double now_s) const {
    const std::string where = endpoint_text(endpoint_);
    switch (link_) {
        case Link::up:
            return "connected to " + where;
        case Link::resolving:
            return "looking up " + endpoint_.host;
        case Link::connecting:
            return "connecting to " + where;
        case Link::idle:
            return "not connected to " + where;
        case Link::pausing:
            return "not connected to " + where + " (" + last_problem_ + "), next try in " +
                   seconds_text(deadline_s_ - now_s);
    }
    return where;
}

std::vector<std::string> LineClient::take_notices() { return troubles_.take_lines(); }

std::optional<Answer> LineClient::take_answer() {
    if (answers_.empty()) return std::nullopt;
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

// False means nothing was queued. True means the command will end as an answer, possibly a lost
// one: if the write fails here, the command is already in waiting_ and fail turns it into a lost
// answer. With value_lines at 0 or below, only end_line or an RPRT line completes it.
bool LineClient::send(double now_s, std::string_view command, int value_lines,
                      std::string_view end_line) {
    if (link_ != Link::up || waiting_.size() >= max_in_flight) return false;
    // A line break inside would reach the daemon as two commands with one waiting entry, and later
    // answers would be matched to the wrong commands.
    if (command.find_first_of("\r\n") != std::string_view::npos) return false;
    Waiting waiting;
    waiting.command = std::string(command);
    waiting.value_lines = std::max(0, value_lines);
    waiting.end_line = std::string(end_line);
    waiting.sent_s = now_s;
    waiting_.push_back(std::move(waiting));
    out_.append(command);
    out_.push_back('\n');
    // Written at once rather than at the next update; what the socket does not take stays in out_.
    write_pending(now_s);
    return true;
}

void LineClient::start_try(double now_s) {
    close_socket();
    addresses_.clear();
    address_lengths_.clear();
    next_address_ = 0;
    in_.clear();
    out_.clear();
    // One deadline covers the whole try, look-up and all addresses together: with a 5 s limit, a
    // look-up of 3 s leaves 2 s for connecting.
    deadline_s_ = now_s + timing_.connect_timeout_s;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (numeric_address(endpoint_.host, endpoint_.port, address, length)) {
        addresses_.push_back(address);
        address_lengths_.push_back(length);
        try_next_address(now_s);
        return;
    }
    link_ = Link::resolving;
    // A look-up still under way from an earlier try (a resolver that hangs)
    // is waited for again, never doubled.
    if (lookup_ != nullptr) return;
    auto lookup = std::make_shared<Lookup>();
    std::string host = endpoint_.host;
    std::string port = std::to_string(endpoint_.port);
    // Everything is captured by value because the detached thread may outlive the client. The lock
    // is taken after the resolver has returned, so update never waits on the mutex for the length
    // of a look-up.
    auto resolve = [lookup, host, port, resolver = resolver_] {
        std::vector<sockaddr_storage> addresses;
        std::vector<socklen_t> lengths;
        std::string error = resolver(host, port, addresses, lengths);
        std::lock_guard<std::mutex> hold(lookup->mutex);
        if (error.empty() && addresses.empty()) error = "the host " + host + " has no address";
        lookup->error = error;
        if (error.empty()) {
            lookup->addresses = std::move(addresses);
            lookup->lengths = std::move(lengths);
        }
        lookup->done = true;
    };
    try {
        std::thread(resolve).detach();
    } catch (const std::system_error&) {
        // No thread to be had (a process at its limit): this try fails and
        // the next one asks again.
        fail(now_s, Failure{"no thread could be started to look up " + endpoint_.host,
                            "look-ups of " + endpoint_.host + " without a thread", false});
        return;
    }
    // Kept only after the thread has started; otherwise later tries would wait for a record that
    // nobody fills.
    lookup_ = lookup;
}

// Takes over a socket opened elsewhere and owns it from here on, closing it even when it cannot be
// used. It passes through finish_connect, so its pending error is checked and the per-connection
// state is reset as for a socket opened here.
void LineClient::attach(double now_s, int fd) {
    close_socket();
    in_.clear();
    out_.clear();
    if (fd < 0 || !set_non_blocking(fd)) {
        if (fd >= 0) ::close(fd);
        fail(now_s, "the socket given could not be used");
        return;
    }
    fd_ = fd;
    link_ = Link::connecting;
    finish_connect(now_s);
}

void LineClient::try_next_address(double now_s) {
    close_socket();
    while (next_address_ < addresses_.size()) {
        const sockaddr_storage& address = addresses_[next_address_];
        socklen_t length = address_lengths_[next_address_];
        // Advanced before the attempt, so that a connect failing later, in finish_connect, goes on
        // to the following address instead of repeating this one.
        ++next_address_;
        int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            last_problem_ = error_text(errno);
            continue;
        }
        if (!set_non_blocking(fd)) {
            // The text is taken before the close, which may change errno.
            last_problem_ = error_text(errno);
            ::close(fd);
            continue;
        }
        int one = 1;
        // Commands are short lines; without this the kernel may hold one back while earlier data
        // is unacknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fd_ = fd;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            link_ = Link::up;
            finish_connect(now_s);
            return;
        }
        // The usual result on a non-blocking socket: the connect goes on, and update calls
        // finish_connect once the socket turns writable or reports an error.
        if (errno == EINPROGRESS) {
            link_ = Link::connecting;
            return;
        }
        last_problem_ = error_text(errno);
        close_socket();
    }
    fail(now_s, last_problem_.empty() ? "no address to connect to" : last_problem_);
}

void LineClient::finish_connect(double now_s) {
    int error = 0;
    socklen_t length = sizeof error;
    // Writable does not mean connected: SO_ERROR holds the outcome of the connect. On an error the
    // remaining addresses are tried before the whole try fails.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        last_problem_ = error_text(error);
        try_next_address(now_s);
        return;
    }
    link_ = Link::up;
    last_problem_.clear();
    // answered_ and connected_s_ belong to this one connection; update uses both to decide whether
    // a daemon that failed after connecting is well again.
    answered_ = false;
    connected_s_ = now_s;
    stray_lines_ = 0;
    ++connections_made_;
    const std::string connected = label_ + ": connected to " + endpoint_text(endpoint_);
    if (!troubles_.open("")) {
        troubles_.tell(connected);
    } else if (!failed_after_connect_) {
        // The daemon is back: its count first, then that it is.
        troubles_.fine("");
        troubles_.tell(connected);
    } else if (troubles_.repeats("") == 0) {
        // A daemon that failed once after connecting may do it again: the
        // trouble stays open until a connection answers and lasts; from the
        // second time on, its connections are not told either.
        troubles_.tell(connected);
    }
}

// For failures not laid to a daemon that accepts connections and then misbehaves; the reason also
// names the kind under which repeats are counted.
void LineClient::fail(double now_s, const std::string& why) {
    fail(now_s, Failure{why, "failures (" + why + ")", false});
}

// The single way down from a running try or connection: closes the socket, drops both buffers,
// gives up the waiting commands and starts the pause. Callers must return without touching in_ or
// a reference into waiting_, since both are emptied here.
void LineClient::fail(double now_s, const Failure& failure) {
    const std::string& why = failure.why;
    close_socket();
    in_.clear();
    out_.clear();
    // Commands are not sent again. They come out of take_answer marked lost, in their order and
    // with the lines received so far, so the caller sees an end to each.
    while (!waiting_.empty()) {
        Answer answer;
        answer.command = std::move(waiting_.front().command);
        answer.lines = std::move(waiting_.front().lines);
        answer.lost = true;
        answers_.push_back(std::move(answer));
        waiting_.pop_front();
    }
    // The same failure again and again (a daemon that stays away) is told
    // once and counted; the view's status text keeps saying it.
    troubles_.trouble("", failure.what,
                      label_ + " " + endpoint_text(endpoint_) + ": " + why + "; trying again in " +
                          seconds_text(timing_.retry_pause_s));
    failed_after_connect_ = failure.after_connect;
    last_problem_ = why;
    link_ = Link::pausing;
    deadline_s_ = now_s + timing_.retry_pause_s;
}

void LineClient::write_pending(double now_s) {
    while (!out_.empty() && fd_ >= 0) {
        // The kernel may take only part of the bytes; the rest stays at the front of out_ for the
        // next round. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
        // SIGPIPE, which by default ends the process.
        ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            out_.erase(0, static_cast<std::size_t>(sent));
            continue;
        }
        // The socket's buffer is full; events asks for POLLOUT while out_ holds bytes, and update
        // comes back here.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (sent < 0 && errno == EINTR) continue;
        fail(now_s, "the connection was lost (" + error_text(errno) + ")");
        return;
    }
}

// Adds one line, its '\n' already cut off, to the oldest waiting command. False means the
// connection has failed and the buffer that line points into has been cleared.
bool LineClient::take_line(double now_s, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (waiting_.empty()) {
        // Nothing asked: a stray line is no answer. A few are let go; a
        // daemon that keeps talking unasked is not speaking the protocol.
        if (++stray_lines_ > most_lines) {
            fail(now_s, Failure{"more than " + std::to_string(most_lines) +
                                    " lines that no command asked for",
                                "floods of lines no command asked for", true});
            return false;
        }
        return true;
    }
    Waiting& oldest = waiting_.front();
    bool whole = false;
    Answer answer;
    // An RPRT line completes the answer however many values were expected, so a command waiting
    // for two values ends at once when the daemon reports an error instead.
    if (line.compare(0, 5, "RPRT ") == 0) {
        int status = 0;
        const char* first = line.data() + 5;
        // from_chars does not skip blanks, so extra ones before the number are passed over here.
        const char* last = line.data() + line.size();
        while (first < last && *first == ' ') ++first;
        auto [end, error] = std::from_chars(first, last, status);
        answer.has_status = true;
        // An RPRT line whose number cannot be read is an error all the same.
        answer.status = (error == std::errc() && end != first) ? status : -1;
        whole = true;
    } else if (!oldest.end_line.empty() && line == oldest.end_line) {
        // The end line only marks the end and is not stored among the answer's lines.
        whole = true;
    } else {
        if (oldest.lines.size() >= most_lines) {
            fail(now_s,
                 Failure{"more than " + std::to_string(most_lines) + " lines in the answer to '" +
                             oldest.command + "'",
                         "answers of more than " + std::to_string(most_lines) + " lines", true});
            return false;
        }
        oldest.lines.emplace_back(line);
        // With value_lines at 2, the first line leaves the command waiting and the second
        // completes it.
        whole = oldest.value_lines > 0 &&
                oldest.lines.size() >= static_cast<std::size_t>(oldest.value_lines);
    }
    if (!whole) return true;
    answer.command = std::move(oldest.command);
    answer.lines = std::move(oldest.lines);
    answers_.push_back(std::move(answer));
    waiting_.pop_front();
    // Only stray lines since the last whole answer count towards the limit.
    stray_lines_ = 0;
    answered_ = true;
    return true;
}

void LineClient::read_available(double now_s) {
    char buffer[4096];
    std::size_t read = 0;
    // At most read_per_update bytes a call: a daemon that never stops
    // sending leaves the rest in the socket until the next call.
    while (read < read_per_update) {
        ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, read_per_update - read), 0);
        if (got > 0) {
            read += static_cast<std::size_t>(got);
            in_.append(buffer, static_cast<std::size_t>(got));
            // One read may hold several lines or end in the middle of one. Whole lines go to
            // take_line, and the unfinished rest stays in in_ for the next bytes.
            std::size_t from = 0, end;
            while ((end = in_.find('\n', from)) != std::string::npos) {
                if (end - from > longest_line) break;
                // On false, fail has cleared in_, so from and end no longer fit it and the loop
                // must not go on.
                if (!take_line(now_s, std::string_view(in_).substr(from, end - from))) return;
                from = end + 1;
            }
            in_.erase(0, from);
            // A daemon that sends one endless line is not speaking the protocol.
            const std::size_t line_end = in_.find('\n');
            if ((line_end == std::string::npos ? in_.size() : line_end) > longest_line) {
                fail(now_s,
                     Failure{"a line longer than " + std::to_string(longest_line / 1024) + " KiB",
                             "lines longer than " + std::to_string(longest_line / 1024) + " KiB",
                             true});
                return;
            }
            continue;
        }
        // Zero bytes is the daemon's orderly close. Whether this connection had answered decides
        // if it counts as a failure after connecting, which finish_connect and update treat more
        // warily than a plain loss.
        if (got == 0) {
            if (answered_)
                fail(now_s, "the daemon closed the connection");
            else
                fail(now_s, Failure{"the daemon closed the connection",
                                    "connections closed by the daemon before an answer", true});
            return;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR) continue;
        fail(now_s, "the connection was lost (" + error_text(errno) + ")");
        return;
    }
}

// Does one round of work: starts a try when due, collects a finished look-up, serves the socket,
// then checks the deadlines. It blocks for at most about wait_s in the poll, and not at all when
// wait_s is 0. The deadlines are measured against now_s as passed in, so time spent in the poll
// counts from the next call on.
void LineClient::update(double now_s, double wait_s) {
    if (link_ == Link::idle || (link_ == Link::pausing && now_s >= deadline_s_)) start_try(now_s);

    if (link_ == Link::resolving) {
        // A copy of the pointer, so the record outlives the reset of lookup_ below.
        std::shared_ptr<Lookup> lookup = lookup_;
        bool done = false;
        {
            std::lock_guard<std::mutex> hold(lookup->mutex);
            done = lookup->done;
            if (done && lookup->error.empty()) {
                addresses_ = lookup->addresses;
                address_lengths_ = lookup->lengths;
            }
        }
        if (done) {
            lookup_.reset();
            // start_try emptied addresses_ and the thread reports an empty result as an error, so
            // empty here means that the look-up failed.
            if (addresses_.empty()) {
                std::lock_guard<std::mutex> hold(lookup->mutex);
                std::string why = lookup->error;
                fail(now_s, why);
                return;
            }
            try_next_address(now_s);
        } else if (now_s >= deadline_s_) {
            // The look-up goes on beside (lookup_ is kept); the next try
            // waits for it again.
            const std::string how_long = seconds_text(timing_.connect_timeout_s);
            fail(now_s,
                 Failure{"looking up " + endpoint_.host + " took longer than " + how_long,
                         "look-ups of " + endpoint_.host + " longer than " + how_long, false});
            return;
        }
    }

    if (fd_ >= 0 && (link_ == Link::connecting || link_ == Link::up)) {
        pollfd watch{fd_, events(), 0};
        // Rounded up to whole milliseconds: a wait of 0.0004 s becomes 1 ms, where cutting it to 0
        // would make the caller spin.
        int wait_ms = wait_s > 0.0 ? static_cast<int>(std::ceil(wait_s * 1000.0)) : 0;
        int ready = ::poll(&watch, 1, wait_ms);
        if (ready > 0) {
            if (link_ == Link::connecting) {
                // A refused connect can show as POLLERR or POLLHUP, and finish_connect reads the
                // reason in either case.
                if (watch.revents & (POLLOUT | POLLERR | POLLHUP)) finish_connect(now_s);
            } else {
                // Reading on an error or hang-up still collects answers that arrived before it,
                // and recv then reports the end. The read may fail the connection, so the link is
                // checked again before writing.
                if (watch.revents & (POLLIN | POLLERR | POLLHUP)) read_available(now_s);
                if (link_ == Link::up && (watch.revents & POLLOUT)) write_pending(now_s);
            }
        }
    }

    // A daemon that failed after connecting is well again once a connection
    // has answered and lasted the answer time twice over without a fault
    // (a flood answers too, before it floods).
    if (link_ == Link::up && answered_ && failed_after_connect_ &&
        now_s - connected_s_ >= 2.0 * timing_.answer_timeout_s) {
        failed_after_connect_ = false;
        troubles_.fine("");
    }

    // Checked after the socket has been served, so an answer or a connect that came in during this
    // call still counts even when its time is just up.
    if (link_ == Link::connecting && now_s >= deadline_s_) {
        fail(now_s, "no connection within " + seconds_text(timing_.connect_timeout_s));
    } else if (link_ == Link::up && !waiting_.empty() &&
               now_s >= waiting_.front().sent_s + timing_.answer_timeout_s) {
        // The whole connection is dropped, not just this command: a late answer would otherwise be
        // taken for the answer to the next one.
        const std::string how_long = seconds_text(timing_.answer_timeout_s);
        fail(now_s, Failure{"no answer to '" + waiting_.front().command + "' within " + how_long,
                            "commands not answered within " + how_long, true});
    }
}

}  // namespace vistrak::hamlib
