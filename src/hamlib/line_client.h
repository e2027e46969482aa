// A line client for hamlib's network daemons (rotctld, rigctld): one TCP
// connection, one command a line, answers read up to their "RPRT n" line.
//
// Contract:
// - Nothing here blocks. Every call returns at once; update() looks at the
//   socket with a zero-time poll() (or up to the wait its caller allows) and
//   moves the connection on: a connection is tried, finished, read from,
//   written to, declared lost or silent, and tried again after a pause.
// - The caller supplies "now" on every call, in seconds of a monotonic
//   clock. The connection's timeouts and pauses count in those seconds. Give
//   it the real monotonic clock, also in a rehearsal that runs faster: the
//   daemon answers in real time whatever speed the caller's own clock runs.
// - Commands may be sent back to back (up to max_in_flight waiting for an
//   answer); answers come back in the order their commands went, each in an
//   Answer naming its command. A daemon that does not answer the oldest
//   waiting command within answer_timeout_s is silent: the connection is
//   closed (its stream can no longer be trusted) and tried again.
// - An answer ends at its "RPRT n" line. Hamlib's plain get commands ("p",
//   "f") answer with bare value lines and no RPRT line when they succeed;
//   send() takes the number of value lines that make such an answer whole
//   ("p": 2, "f": 1). Set commands and the extended form ("+p") always end
//   in RPRT: pass 0.
// - A connection refused, a host that does not resolve, a connection not
//   made within connect_timeout_s, the daemon closing the connection, an
//   answer not in time: one notice (take_notices()) and status_text() say
//   what happened; commands that were waiting come back as Answers marked
//   lost; the next try starts retry_pause_s later.
// - What one connection may cost is bounded: a line longer than
//   longest_line bytes, or more lines than an answer can have (most_lines
//   for one answer, or that many lines nobody asked for), ends the
//   connection with one notice, and the next try comes after the pause; one
//   update() reads at most read_per_update bytes and returns, whatever the
//   daemon keeps sending, so a flood neither grows the process nor holds
//   up the caller's loop.
// - Each trouble is told once (troubles(), trouble_log.h): the same failure
//   again at every try is counted, and the count is told when it stops or
//   changes; a daemon that keeps failing the same way after each new
//   connection is not told "connected" at every try.
//
// How a caller uses it (the radio's rigctld link is one):
//     hamlib::LineClient rig(endpoint);             // nothing happens yet
//     each tick:  rig.update(now);                   // never blocks
//                 while (auto a = rig.take_answer()) { a->lost, a->status, a->lines }
//                 for (auto& n : rig.take_notices()) { show n, and on stderr }
//                 if (rig.connected()) rig.send(now, "F 145800000");
//     to wait for the daemon inside one's own poll(): add fd() with events(),
//     and keep the poll timeout below seconds_to_deadline(now).
// Answers are read only in update(); a loop that ticks once a second sees an
// answer a tick later unless it also polls fd().
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hamlib/trouble_log.h"

namespace vistrak::hamlib {

// Where a daemon listens: HOST[:PORT]. The host is a name ("localhost",
// "shack.example.org"), an IPv4 address, or an IPv6 address in brackets
// ("[::1]:4533"); a bare IPv6 address without a port is taken whole.
struct Endpoint {
    std::string host;
    int port = 0;
};

// Given: the text of an option, the daemon's usual port. Returned: true and
// the endpoint; false and a line saying what is wrong (empty host, a port
// that is not a number from 1 to 65535), endpoint untouched.
bool parse_endpoint(std::string_view text, int default_port, Endpoint& endpoint,
                    std::string& problem);

// "host:port", "[v6]:port" for an IPv6 address.
std::string endpoint_text(const Endpoint& endpoint);

// What an "RPRT n" of hamlib means, for a message: "invalid parameter"
// for -1, "communication timed out" for -5; "error n" for a number it does
// not know.
std::string report_text(int status);

// How a host name becomes addresses: given the host and the port as text,
// the addresses found (with their lengths), or a line saying why none; it
// may take as long as it likes (it runs beside the caller).
using Resolver = std::function<std::string(const std::string& host, const std::string& port,
                                           std::vector<sockaddr_storage>& addresses,
                                           std::vector<socklen_t>& lengths)>;

// The system's resolver, getaddrinfo().
std::string system_resolver(const std::string& host, const std::string& port,
                            std::vector<sockaddr_storage>& addresses,
                            std::vector<socklen_t>& lengths);

// An error answer as a kind of trouble, for counting (trouble_log.h):
// "answers RPRT -1 (invalid parameter) to F"; every number hamlib does not
// name is one kind, "answers RPRT of an error hamlib does not name to F", so
// that a daemon cannot make a new trouble of each answer.
std::string answer_trouble(int status, const std::string& word);

// The time limits of a connection, in the caller's seconds.
struct Timing {
    double connect_timeout_s = 2.0;  // a connection not made by then is given up
    double answer_timeout_s = 1.0;   // the oldest waiting command answered by then
    double retry_pause_s = 3.0;      // between a lost connection and the next try
};

// The whole answer to one command.
struct Answer {
    std::string command;             // the line as sent, without its line end
    std::vector<std::string> lines;  // the lines before RPRT (without line ends)
    bool has_status = false;         // an "RPRT n" line ended it
    int status = 0;                  // the n of RPRT; 0 when value lines made it whole
    bool lost = false;               // no answer came: the connection went first
    bool ok() const { return !lost && status == 0; }
};

class LineClient {
  public:
    // Where the connection stands. Each step is taken by service(), never
    // waited for: a try goes from the look-up through connecting to up, and
    // a failed try or a lost link pauses before the next.
    enum class Link {
        idle,        // no connection, the next try is due at once
        resolving,   // the host name is being looked up
        connecting,  // a connection is on its way
        up,          // connected: commands can go
        pausing,     // the last try failed or the link was lost; the next try later
    };

    // label names the daemon in texts ("rotator", "radio").
    LineClient(std::string label, Endpoint endpoint, Timing timing = {});
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    // Moves the connection on (see the contract above). wait_s > 0 lets the
    // call wait that long in poll() for the socket; 0 never waits.
    void update(double now_s, double wait_s = 0.0);

    // True when connected; send() takes commands only then.
    bool connected() const { return link_ == Link::up; }
    Link link() const { return link_; }

    // Given: one command line without its line end (a line end inside is
    // refused), and the value lines that make its answer whole without an
    // RPRT line (see above). end_line, when not empty, is a line that also
    // makes the answer whole (rotctld's "done" after "\dump_state"; it is
    // not kept in the answer's lines). Returned: true when the command was
    // queued to go; false, and nothing sent, when not connected or when
    // max_in_flight commands are already waiting.
    bool send(double now_s, std::string_view command, int value_lines = 0,
              std::string_view end_line = {});

    // The next whole answer, or a lost one, in the order of the commands.
    std::optional<Answer> take_answer();

    // What happened to the connection since the last call, one line each,
    // for the view and for standard error ("rotator 127.0.0.1:4533:
    // connection refused; trying again in 3 s").
    std::vector<std::string> take_notices();

    // The state of the connection as a short text for the view:
    // "connected to 127.0.0.1:4533", "not connected (connection refused),
    // next try in 2 s".
    std::string status_text(double now_s) const;

    // Commands sent and not yet answered.
    std::size_t in_flight() const { return waiting_.size(); }
    static constexpr std::size_t max_in_flight = 8;

    // What one connection may cost (see the contract above).
    static constexpr std::size_t longest_line = 4096;
    static constexpr std::size_t most_lines = 64;
    static constexpr std::size_t read_per_update = 16384;

    // The troubles of this daemon: the client's own (the connection) and
    // those its users find in the answers (an error answer, a position that
    // is no number), each told once; take_notices() takes its lines.
    TroubleLog& troubles() { return troubles_; }
    const TroubleLog& troubles() const { return troubles_; }
    // The view's clock, UTC seconds, for the times the troubles are told in.
    void set_clock(double utc_s) { troubles_.set_clock(utc_s); }

    // Connections made so far; a new one is a new daemon, maybe another
    // rotator behind the same port (its range read again).
    int connections_made() const { return connections_made_; }

    // Takes a connected stream socket (one end of a socketpair()) as the
    // connection, in place of a try at the endpoint; for tests and the fuzz
    // target. A later try after a failure goes to the endpoint.
    void attach(double now_s, int fd);

    // Looks host names up with another resolver than the system's (tests:
    // one that hangs).
    void resolve_with(Resolver resolver) { resolver_ = std::move(resolver); }

    // For a caller's own poll(): the socket (-1 when there is none) and the
    // events to wait for on it.
    int fd() const { return fd_; }
    short events() const;
    // Seconds from now_s until update() has something to do by itself (a
    // timeout or a retry), at most 3600; 0 when it is due.
    double seconds_to_deadline(double now_s) const;

    const Endpoint& endpoint() const { return endpoint_; }

  private:
    struct Waiting {
        std::string command;
        int value_lines = 0;
        std::string end_line;
        double sent_s = 0.0;
        std::vector<std::string> lines;
    };
    // How a failure is told and counted: the kind of trouble as a plural
    // phrase, and whether the connection had been made and then failed in
    // its answers (a daemon that takes connections but does not speak).
    struct Failure {
        std::string why;   // for the notice and the status text
        std::string what;  // for the count: "connections refused"
        bool after_connect = false;
    };
    struct Lookup;  // a host name looked up beside the caller's thread

    void start_try(double now_s);
    void try_next_address(double now_s);
    void finish_connect(double now_s);
    void read_available(double now_s);
    void write_pending(double now_s);
    bool take_line(double now_s, std::string_view line);
    void fail(double now_s, const std::string& why);
    void fail(double now_s, const Failure& failure);
    void close_socket();

    std::string label_;
    Endpoint endpoint_;
    Timing timing_;
    Link link_ = Link::idle;
    int fd_ = -1;
    double deadline_s_ = 0.0;            // connect timeout, or the next try when pausing
    std::string last_problem_;           // why the last try failed or the link went
    bool answered_ = false;              // a whole answer came on this connection
    double connected_s_ = 0.0;           // when this connection was made
    bool failed_after_connect_ = false;  // the last failure came after connecting
    int connections_made_ = 0;
    TroubleLog troubles_;
    // The look-up under way: kept while its thread runs, also when the
    // client has stopped waiting for it, so that one resolver at most works
    // for this daemon; the next try waits for the same look-up.
    std::shared_ptr<Lookup> lookup_;
    Resolver resolver_ = system_resolver;
    std::vector<sockaddr_storage> addresses_;
    std::vector<socklen_t> address_lengths_;
    std::size_t next_address_ = 0;
    std::string out_;  // bytes still to write
    std::string in_;   // bytes read, not yet a whole line
    std::deque<Waiting> waiting_;
    std::size_t stray_lines_ = 0;  // lines nobody asked for since the last answer
    std::deque<Answer> answers_;
};

}  // namespace vistrak::hamlib
