// The line client of hamlib's daemons and the rotctld client over it,
// against scripted fake daemons and, when libhamlib-utils is installed, the
// real rotctld with its dummy rotator. The client's clock is the test's own:
// a timeout happens only when the test moves that clock on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hamlib/line_client.h"
#include "hamlib/rotctld.h"
#include "support/line_daemons.h"

namespace {

using vistrak::hamlib::Answer;
using vistrak::hamlib::Endpoint;
using vistrak::hamlib::LineClient;
using vistrak::hamlib::RotctldClient;
using vistrak_test::FakeDaemon;

// Calls update() at the test's fixed "now" until done() holds or two
// seconds of real time have gone; returns done().
template <typename Client>
bool pump(Client& client, double now_s, const std::function<bool()>& done) {
    // The limit runs on the real clock while now_s stays fixed. Waiting here therefore cannot
    // bring on one of the client's own timeouts, and a condition that is never met fails the test
    // after two seconds instead of hanging it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        // Checked before the first update and again after each one, and left as soon as it holds.
        // Callers rely on this when done() itself takes an answer: a further round would call it
        // again and overwrite what it took.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        client.update(now_s, 0.01);
    }
}

// A numeric IPv4 address, so these tests do not depend on what the system makes of the name
// "localhost".
Endpoint loopback(int port) { return {"127.0.0.1", port}; }

// rotctld's answer to "\dump_state" (protocol 1, as hamlib 4 writes it).
std::string dump_state_answer(const std::string& min_az, const std::string& max_az,
                              const std::string& min_el, const std::string& max_el) {
    // The first line is the protocol version, which decides whether the range follows as key=value
    // lines or as bare numbers. The answer closes with "done" and carries no RPRT line.
    return "1\n1\nmin_az=" + min_az + "\nmax_az=" + max_az + "\nmin_el=" + min_el +
           "\nmax_el=" + max_el + "\nsouth_zero=0\nrot_type=AzEl\ndone\n";
}

// Text without a port gets the 4533 passed in. Brackets set an IPv6 address apart from its port
// and are not part of the host: "[::1]:4533" gives "::1" and 4533. A bare "::1" is taken whole as
// the host, since its colons cannot mark a port. 65535 and 1 are the two ends of the accepted
// ports.
TEST(HamlibEndpoint, ReadsHostAndPort) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"localhost", "localhost", 4533},
        {"127.0.0.1:4000", "127.0.0.1", 4000},
        {"shack.example.org:65535", "shack.example.org", 65535},
        {"[::1]:4533", "::1", 4533},
        {"[::1]", "::1", 4533},
        {"::1", "::1", 4533},
        {"rotor:1", "rotor", 1},
    };
    for (const Case& c : cases) {
        Endpoint endpoint;
        std::string problem;
        ASSERT_TRUE(vistrak::hamlib::parse_endpoint(c.text, 4533, endpoint, problem))
            << c.text << ": " << problem;
        EXPECT_EQ(endpoint.host, c.host) << c.text;
        EXPECT_EQ(endpoint.port, c.port) << c.text;
    }
}

TEST(HamlibEndpoint, RefusesBadText) {
    struct Case {
        const char* text;
        // Only a piece is compared, so the wording around it may change without breaking the test.
        const char* says;  // a piece of the problem text
    } cases[] = {
        {"", "host is missing"},        {":4533", "host is missing"},
        {"host:", "must follow"},       {"host:0", "1 to 65535"},
        {"host:65536", "1 to 65535"},   {"host:45x", "1 to 65535"},
        {"host:-1", "1 to 65535"},      {"[::1", "closing"},
        {"[::1]4533", "after ']'"},     {"two words", "character"},
        {"[]:4533", "host is missing"},
    };
    for (const Case& c : cases) {
        // Filled beforehand with values that no case contains: a refusal must leave the caller's
        // endpoint as it was, even where the host part was good and only the port failed, as in
        // "host:65536".
        Endpoint endpoint{"kept", 7};
        std::string problem;
        EXPECT_FALSE(vistrak::hamlib::parse_endpoint(c.text, 4533, endpoint, problem)) << c.text;
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.text << ": " << problem;
        EXPECT_EQ(endpoint.host, "kept") << c.text;
        EXPECT_EQ(endpoint.port, 7) << c.text;
    }
}

// The reverse of the parsing above: a host that has colons of its own needs the brackets, or its
// last group would read as the port.
TEST(HamlibEndpoint, WritesIpv6InBrackets) {
    EXPECT_EQ(vistrak::hamlib::endpoint_text({"::1", 4533}), "[::1]:4533");
    EXPECT_EQ(vistrak::hamlib::endpoint_text({"localhost", 4532}), "localhost:4532");
}

// A number without a name falls back to "error" and the number. The last case is the smallest int,
// written as a subtraction because 2147483648 does not fit an int. It has no positive counterpart,
// so a text made by negating the status would overflow.
TEST(HamlibReport, NamesHamlibErrors) {
    EXPECT_EQ(vistrak::hamlib::report_text(-1), "invalid parameter");
    EXPECT_EQ(vistrak::hamlib::report_text(-5), "communication timed out");
    EXPECT_EQ(vistrak::hamlib::report_text(-11), "function not available");
    EXPECT_EQ(vistrak::hamlib::report_text(-99), "error -99");
    EXPECT_EQ(vistrak::hamlib::report_text(-2147483647 - 1), "error -2147483648");
}

// One command against a daemon that answers it with a fixed text: the
// answer the client makes of it.
TEST(HamlibLineClient, MakesAnswersOfWhatTheDaemonSays) {
    struct Case {
        const char* command;
        // How many bare lines make up a good answer. With 2, "p" is complete after its second
        // value and has no status. With 0 the answer runs on until an RPRT line, as "+p" shows by
        // collecting three lines first. An RPRT line also ends an answer that expected values, so
        // "RPRT -5" to "p" leaves lines empty. An unreadable status such as "RPRT x" counts as -1,
        // not as success.
        int value_lines;
        const char* reply;
        bool has_status;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"P 10.00 20.00", 0, "RPRT 0\n", true, 0, {}},
        {"P 500.00 20.00", 0, "RPRT -1\n", true, -1, {}},
        {"p", 2, "12.50\n-3.25\n", false, 0, {"12.50", "-3.25"}},
        {"p", 2, "RPRT -5\n", true, -5, {}},
        {"+p",
         0,
         "get_pos:\r\nAzimuth: 1.00\r\nElevation: 2.00\r\nRPRT 0\r\n",
         true,
         0,
         {"get_pos:", "Azimuth: 1.00", "Elevation: 2.00"}},
        {"f", 1, "145800000\n", false, 0, {"145800000"}},
        {"S", 0, "RPRT x\n", true, -1, {}},
    };
    for (const Case& c : cases) {
        std::string reply = c.reply;
        FakeDaemon daemon([reply](const std::string&) { return reply; });
        ASSERT_TRUE(daemon.ok());
        LineClient client("rotator", loopback(daemon.port()));
        ASSERT_TRUE(pump(client, 0.0, [&] { return client.connected(); })) << c.command;
        ASSERT_TRUE(client.send(0.0, c.command, c.value_lines));
        std::optional<Answer> answer;
        // The assignment is the test: the answer is kept in the outer variable and pump stops at
        // the first one that is there.
        ASSERT_TRUE(pump(client, 0.0, [&] { return bool(answer = client.take_answer()); }))
            << c.command;
        EXPECT_EQ(answer->command, c.command);
        EXPECT_FALSE(answer->lost) << c.command;
        EXPECT_EQ(answer->has_status, c.has_status) << c.command;
        EXPECT_EQ(answer->status, c.status) << c.command;
        EXPECT_EQ(answer->lines, c.lines) << c.command;
        // An answer of bare values has no status of its own but reports 0, so ok() holds for it
        // just as for "RPRT 0".
        EXPECT_EQ(answer->ok(), c.status == 0) << c.command;
        ASSERT_EQ(daemon.lines().size(), 1u);
        EXPECT_EQ(daemon.lines()[0].text, c.command);
    }
}

TEST(HamlibLineClient, AnswersCommandsSentBackToBackInTheirOrder) {
    int count = 0;
    // The error number is the position of the command in the order of arrival, so a swapped answer
    // shows up as a wrong status. The "p" is counted too although its answer carries no number:
    // the four commands give -1, two values, -3 and -4.
    FakeDaemon daemon([&count](const std::string& line) {
        ++count;
        return line == "p" ? std::string("1.00\n2.00\n") : "RPRT -" + std::to_string(count) + "\n";
    });
    LineClient client("rotator", loopback(daemon.port()));
    ASSERT_TRUE(pump(client, 0.0, [&] { return client.connected(); }));
    const std::vector<std::string> commands = {"P 1 1", "p", "P 2 2", "S"};
    // All four go out with no update between them. The client has to pair each reply with its
    // command by order alone, and has to know that "p" takes two lines where the others take one.
    for (const std::string& command : commands)
        ASSERT_TRUE(client.send(0.0, command, command == "p" ? 2 : 0));
    EXPECT_EQ(client.in_flight(), 4u);
    std::vector<Answer> answers;
    // One update may bring in several answers, so each round empties the queue before counting.
    ASSERT_TRUE(pump(client, 0.0, [&] {
        while (auto a = client.take_answer()) answers.push_back(*a);
        return answers.size() == 4;
    }));
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(answers[i].command, commands[i]);
    EXPECT_EQ(answers[0].status, -1);
    EXPECT_EQ(answers[1].lines, (std::vector<std::string>{"1.00", "2.00"}));
    EXPECT_EQ(answers[2].status, -3);
    EXPECT_EQ(answers[3].status, -4);
}

TEST(HamlibLineClient, TakesNoCommandWhenItCannotSendIt) {
    // No reply at all, so that no command sent below is completed and the number in flight can
    // only grow.
    FakeDaemon daemon([](const std::string&) { return std::nullopt; });
    LineClient client("rotator", loopback(daemon.port()));
    EXPECT_FALSE(client.send(0.0, "S")) << "not connected yet";
    ASSERT_TRUE(pump(client, 0.0, [&] { return client.connected(); }));
    // A newline inside the text would reach the daemon as two commands with two answers while the
    // client waits for one, and each later answer would be paired with the wrong command.
    EXPECT_FALSE(client.send(0.0, "P 1 1\nS")) << "two lines in one";
    // Exactly max_in_flight sends still succeed here, which also shows that the two refused ones
    // above took up no place.
    for (std::size_t i = 0; i < LineClient::max_in_flight; ++i) EXPECT_TRUE(client.send(0.0, "S"));
    EXPECT_FALSE(client.send(0.0, "S")) << "more waiting than allowed";
}

// The faults of a connection: what the client says, that waiting commands
// come back lost, and that it tries again after its pause and not before.
TEST(HamlibLineClient, SaysWhatWentWrongAndTriesAgain) {
    vistrak::hamlib::Timing timing;  // 2 s to connect, 1 s to answer, 3 s pause
    struct Case {
        const char* name;
        bool silent;         // the daemon never answers
        bool closes;         // the daemon drops the connection after the command
        bool nothing_there;  // no daemon on the port
        const char* says;
    } cases[] = {
        {"silent daemon", true, false, false, "no answer to 'P 1.00 2.00' within 1 s"},
        {"daemon closes", false, true, false, "the daemon closed the connection"},
        {"nothing on the port", false, false, true, "connection refused"},
    };
    // Each case runs through the same stages: connect and send where there is a daemon, fail,
    // check the notice and the lost command, hold still during the pause, then try again. The
    // variable now is moved on by hand from 100 s, so each deadline can be hit exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FakeDaemon> daemon;
        int port = 0;
        if (c.nothing_there) {
            port = vistrak_test::free_loopback_port();
        } else {
            bool silent = c.silent;
            daemon.emplace([silent](const std::string&) -> std::optional<std::string> {
                if (silent) return std::nullopt;
                return std::string();
            });
            port = daemon->port();
        }
        LineClient client("rotator", loopback(port), timing);
        double now = 100.0;
        if (!c.nothing_there) {
            ASSERT_TRUE(pump(client, now, [&] { return client.connected(); }));
            ASSERT_TRUE(client.send(now, "P 1.00 2.00"));
            // The command must have arrived before the daemon closes. Otherwise the close could
            // overtake it, and the case would no longer be one of a connection dropped with a
            // command waiting.
            ASSERT_TRUE(pump(client, now, [&] { return daemon->lines().size() == 1; }));
            if (c.closes) daemon->close_all();
            if (c.silent) {
                // The command went out at 100.0 with 1 s to answer: at 100.9 the connection still
                // stands, and at 101.0, exactly the full time, it is given up by the pump that
                // follows.
                client.update(now + 0.9);
                EXPECT_TRUE(client.connected()) << "silent for less than the answer time";
                now += 1.0;
            }
        }
        ASSERT_TRUE(pump(client, now, [&] { return client.link() == LineClient::Link::pausing; }));
        std::vector<std::string> notices = client.take_notices();
        ASSERT_FALSE(notices.empty());
        // The last notice is the failure. Where there was a daemon, the notice of the connection
        // being made comes before it.
        EXPECT_NE(notices.back().find(c.says), std::string::npos) << notices.back();
        EXPECT_NE(notices.back().find("127.0.0.1:" + std::to_string(port)), std::string::npos);
        EXPECT_NE(notices.back().find("trying again in 3 s"), std::string::npos);
        // The pause of 3 s began at now, so one second later 2 s are left.
        EXPECT_NE(client.status_text(now + 1.0).find("next try in 2 s"), std::string::npos)
            << client.status_text(now + 1.0);
        // With nothing on the port no command was ever accepted, so there is none to be handed
        // back as lost.
        if (!c.nothing_there) {
            std::optional<Answer> lost = client.take_answer();
            ASSERT_TRUE(lost);
            EXPECT_TRUE(lost->lost);
            EXPECT_FALSE(lost->ok());
            EXPECT_EQ(lost->command, "P 1.00 2.00");
        }
        EXPECT_FALSE(client.send(now, "S"));
        // Not again before the pause is over.
        int connections = daemon ? daemon->connections() : 0;
        client.update(now + 2.9, 0.05);
        EXPECT_EQ(client.link(), LineClient::Link::pausing);
        if (daemon) {
            EXPECT_EQ(daemon->connections(), connections);
        }
        // Then again; the same failure is not told twice.
        now += 3.0;
        // The link is already pausing from the first failure, so the state alone would pass before
        // any new try. The time left tells the two pauses apart: at this moment the old one has 0
        // s to go, and one begun by a second refusal has 3 s.
        if (c.nothing_there) {
            ASSERT_TRUE(pump(client, now, [&] {
                return client.link() == LineClient::Link::pausing &&
                       client.seconds_to_deadline(now) > 2.5;
            }));
            EXPECT_TRUE(client.take_notices().empty());
        } else {
            // Here too the count is needed beside the state, to be sure that this is a second
            // connection to the daemon.
            ASSERT_TRUE(pump(client, now, [&] {
                return client.connected() && daemon->connections() == connections + 1;
            }));
            // The notice of the new connection stands alone, as the failure before it was already
            // taken and is not repeated.
            std::vector<std::string> back = client.take_notices();
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0], "rotator: connected to 127.0.0.1:" + std::to_string(port));
        }
    }
}

TEST(HamlibLineClient, GivesUpAConnectionThatIsNotMadeInTime) {
    // A listener whose backlog is full takes no more connections: the
    // system neither accepts nor refuses, as with a host that drops packets.
    int port = 0;
    int listener = vistrak_test::listen_loopback(port);
    ASSERT_GE(listener, 0);
    ::listen(listener, 0);
    std::vector<int> fillers;
    // These connections are never accepted and are there to use up the listener's queue. They are
    // non-blocking because a connect that finds the queue full would otherwise hold up the test,
    // and their results are not looked at, since being left unfinished is what is wanted.
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    LineClient client("radio", loopback(port));
    client.update(0.0, 0.2);
    // Whether a full queue leaves a connection hanging depends on the system, so the deadline is
    // checked only if the client really is stuck in connecting.
    bool stuck = client.link() == LineClient::Link::connecting;
    if (stuck) {
        // The try began at 0.0 with 2 s to connect: at 1.9 it goes on, and at exactly 2.0 it is
        // over.
        client.update(1.9);
        EXPECT_EQ(client.link(), LineClient::Link::connecting);
        client.update(2.0);
        EXPECT_EQ(client.link(), LineClient::Link::pausing);
        std::vector<std::string> notices = client.take_notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("radio 127.0.0.1:" + std::to_string(port) +
                                  ": no connection within 2 s"),
                  std::string::npos)
            << notices[0];
    }
    for (int fd : fillers) ::close(fd);
    ::close(listener);
    // GTEST_SKIP returns from the test, so it stands after the descriptors have been closed.
    if (!stuck) GTEST_SKIP() << "this system's loopback took or refused the connection at once";
}

TEST(HamlibLineClient, LooksUpANamedHostBesideTheCaller) {
    FakeDaemon daemon([](const std::string&) { return std::string("RPRT 0\n"); });
    LineClient client("rotator", {"localhost", daemon.port()});
    client.update(0.0);
    // "localhost" may stand for ::1 first, where nothing listens; the client
    // goes on to 127.0.0.1.
    ASSERT_TRUE(pump(client, 0.0, [&] { return client.connected(); })) << client.status_text(0.0);
    ASSERT_TRUE(client.send(0.0, "S"));
    // A reply is waited for as well as the connection: it shows that the address the client ended
    // up with leads to this daemon and not merely to something that accepts.
    std::optional<Answer> answer;
    ASSERT_TRUE(pump(client, 0.0, [&] { return bool(answer = client.take_answer()); }));
    EXPECT_TRUE(answer->ok());
}

// A resolver that hangs (a name server that never answers): the tries that
// follow wait for the same look-up instead of starting one more thread
// each, and when it comes back at last its address is used.
TEST(HamlibLineClient, WaitsForOneLookUpWhileTheResolverHangs) {
    FakeDaemon daemon([](const std::string&) { return std::string("RPRT 0\n"); });
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool release = false;
        int calls = 0;
    };
    // Held by shared_ptr and captured by value in the resolver, so the mutex and the flag stay
    // alive for as long as a look-up that is still running may need them, even past the end of
    // this function.
    auto shared = std::make_shared<Shared>();
    const int port = daemon.port();
    // Half a second to connect, one second to answer, half a second of pause. A try and its pause
    // take about one second together, so the six seconds below hold several tries.
    LineClient client("rotator", {"rotor.example", port}, {0.5, 1.0, 0.5});
    client.resolve_with([shared, port](const std::string&, const std::string&,
                                       std::vector<sockaddr_storage>& addresses,
                                       std::vector<socklen_t>& lengths) {
        // The wait lets go of the mutex while it blocks, so the test can read the count and set
        // the flag although the look-up is still hanging. The call is counted before the wait,
        // which makes a hanging call visible.
        std::unique_lock<std::mutex> hold(shared->mutex);
        ++shared->calls;
        shared->wake.notify_all();
        shared->wake.wait(hold, [&] { return shared->release; });
        sockaddr_storage one{};
        auto* v4 = reinterpret_cast<sockaddr_in*>(&one);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is written into the address here, in network byte order, because the client
        // gets whole socket addresses back and not just a host.
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        addresses.push_back(one);
        lengths.push_back(sizeof(sockaddr_in));
        return std::string();
    });
    double now = 0.0;
    // Six seconds of tries, each given up after half a second.
    for (int i = 0; i < 60; ++i, now += 0.1) client.update(now);
    {
        // Every thread the tries started has had the time to call.
        std::unique_lock<std::mutex> hold(shared->mutex);
        // The look-up starts on a thread of its own and may not have run yet when the tries are
        // through, so the first call is waited for in real time.
        shared->wake.wait_for(hold, std::chrono::seconds(2), [&] { return shared->calls > 0; });
        hold.unlock();
        // Slept without the lock, since a second look-up would need it to add itself to the count.
        // Holding it here would hide just what is being checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        hold.lock();
        EXPECT_EQ(shared->calls, 1) << "a look-up a try";
        // Set under the mutex that the resolver's wait uses, so the change cannot fall between its
        // check of the flag and its going to sleep and be missed.
        shared->release = true;
    }
    shared->wake.notify_all();
    std::vector<std::string> notices = client.take_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("looking up rotor.example took longer than 1 s"), std::string::npos)
        << notices[0];
    // Past the half second of pause, so a new try is due whatever point the tries had reached.
    now += 1.0;
    ASSERT_TRUE(pump(client, now, [&] { return client.connected(); })) << client.status_text(now);
    std::lock_guard<std::mutex> hold(shared->mutex);
    // Still one call after the connection was made: the address came from the look-up that had
    // been hanging, not from a fresh one.
    EXPECT_EQ(shared->calls, 1);
}

TEST(HamlibLineClient, SaysWhenAHostIsNotKnown) {
    // ".invalid" is never a real name (RFC 6761).
    LineClient client("rotator", {"no-such-rotator.invalid", 4533}, {10.0, 1.0, 3.0});
    // The clock stays at 0, so the connect time cannot run out and the pause can only come from
    // the look-up itself failing.
    ASSERT_TRUE(pump(client, 0.0, [&] { return client.link() == LineClient::Link::pausing; }));
    std::vector<std::string> notices = client.take_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("no-such-rotator.invalid is not known"), std::string::npos)
        << notices[0];
}

// Angles are written with two decimals and are not wrapped into 0 to 360: 449.996 becomes 450.00,
// and -179.5 keeps its sign. A small negative value that rounds to zero must lose its sign, so
// -0.001 gives "0.00" and not "-0.00".
TEST(RotctldClient, WritesPointingCommands) {
    struct Case {
        double az, el;
        const char* text;
    } cases[] = {
        {0.0, 0.0, "P 0.00 0.00"},           {359.994, 90.0, "P 359.99 90.00"},
        {-0.001, 0.0, "P 0.00 0.00"},        {-179.5, 12.345, "P -179.50 12.35"},
        {449.996, 179.0, "P 450.00 179.00"}, {12.5, -0.004, "P 12.50 0.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(vistrak::hamlib::point_command(c.az, c.el), c.text);
}

// The rotator's answers as the client reads them, from a fake rotctld.
TEST(RotctldClient, ReadsPositionsAndReportsErrorAnswers) {
    FakeDaemon daemon([](const std::string& line) -> std::optional<std::string> {
        // The range reaches to 540 so that the 500 used below lies inside it. The client then
        // sends the command and the refusal comes from the daemon, which is the path this test is
        // about.
        if (line == "\\dump_state") return dump_state_answer("-180", "540", "0", "90");
        if (line == "p") return std::string("123.40\n45.60\n");
        if (line.rfind("P 500", 0) == 0) return std::string("RPRT -1\n");
        return std::string("RPRT 0\n");
    });
    RotctldClient rotator(loopback(daemon.port()));
    // Pointing is refused while the range is still being asked for, so the commands have to wait
    // for this.
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.range_settled(); }));
    // Throws away what was said on connecting, so that the refusal is the one message left to
    // count at the end.
    rotator.take_messages();
    ASSERT_TRUE(rotator.point(0.0, 10.0, 20.0));
    ASSERT_TRUE(rotator.read_back(0.0));
    ASSERT_TRUE(rotator.point(0.0, 500.0, 20.0));
    ASSERT_TRUE(rotator.stop(0.0));
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.line().in_flight() == 0; }));
    ASSERT_TRUE(rotator.position());
    EXPECT_DOUBLE_EQ(rotator.position()->azimuth_deg, 123.4);
    EXPECT_DOUBLE_EQ(rotator.position()->elevation_deg, 45.6);
    // The accepted position is still the first one: the refused 500 came later and must not
    // replace it.
    ASSERT_TRUE(rotator.accepted());
    EXPECT_DOUBLE_EQ(rotator.accepted()->azimuth_deg, 10.0);
    EXPECT_DOUBLE_EQ(rotator.accepted()->elevation_deg, 20.0);
    std::vector<std::string> messages = rotator.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "rotator: 'P 500.00 20.00' answered RPRT -1 (invalid parameter)");
    EXPECT_EQ(rotator.errors(), 1);
    // The four calls above. The daemon has seen five lines, since the "\dump_state" the client
    // sent by itself is not counted here.
    EXPECT_EQ(rotator.commands_sent(), 4);
    EXPECT_TRUE(rotator.last_error().empty()) << "the good answer to S came after";
    std::vector<std::string> seen;
    for (auto& line : daemon.lines()) seen.push_back(line.text);
    EXPECT_EQ(seen, (std::vector<std::string>{"\\dump_state", "P 10.00 20.00", "p",
                                              "P 500.00 20.00", "S"}));
}

// The real rotctld with its dummy rotator, which turns a few degrees a
// second: pointed, it is read back on its way and then at the target.
TEST(RotctldClient, PointsTheDummyRotatorOfRotctld) {
    std::string program = vistrak_test::program_on_path("rotctld");
    if (program.empty()) GTEST_SKIP() << "rotctld not found: install libhamlib-utils";
    vistrak_test::DaemonProcess daemon(program, vistrak_test::free_loopback_port());
    ASSERT_TRUE(daemon.start());
    // The relay stands between the client and the real daemon to record the lines that pass, as
    // this test has no other view of what was sent.
    vistrak_test::LineRelay relay(daemon.port());
    RotctldClient rotator(loopback(relay.port()));
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.range_settled(); }));
    // The dummy's range as it gives it.
    ASSERT_TRUE(rotator.range());
    EXPECT_EQ(*rotator.range(), (vistrak::hamlib::RotatorRange{-180.0, 450.0, 0.0, 90.0}));
    ASSERT_TRUE(rotator.point(0.0, 6.0, 4.0));
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.accepted().has_value(); }));
    // Out of the dummy's range (-180..450, 0..90): not sent at all.
    EXPECT_FALSE(rotator.point(0.0, 500.0, 10.0));
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.line().in_flight() == 0; }));
    EXPECT_EQ(rotator.errors(), 0);
    // The dummy turns in real time, so its way to the target is limited by the steady clock and
    // not by the client's, which stays at 0.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool there = false;
    while (!there && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(rotator.read_back(0.0));
        // Waiting for each reading before asking for the next keeps at most one "p" in flight, and
        // the position compared below is then the newest one.
        ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.line().in_flight() == 0; }));
        ASSERT_TRUE(rotator.position());
        there = std::fabs(rotator.position()->azimuth_deg - 6.0) < 0.01 &&
                std::fabs(rotator.position()->elevation_deg - 4.0) < 0.01;
        if (!there) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(there) << "read back " << rotator.position()->azimuth_deg << " "
                       << rotator.position()->elevation_deg;
    ASSERT_TRUE(rotator.stop(0.0));
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.line().in_flight() == 0; }));
    std::vector<std::string> seen;
    for (auto& line : relay.lines()) seen.push_back(line.text);
    // At least the range query, the pointing, one reading and the stop. How many readings come in
    // between depends on how fast the dummy turns.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "\\dump_state");
    EXPECT_EQ(seen[1], "P 6.00 4.00");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "P 500.00 10.00"), 0);
    EXPECT_EQ(seen.back(), "S");
}

// rotctld's answer to "\dump_state" as the client reads it: both forms of
// the protocol, and answers that give no range.
TEST(RotctldClient, ReadsTheRangeFromDumpState) {
    using vistrak::hamlib::RotatorRange;
    struct Case {
        const char* what;
        // The first line is the version and picks the form. In version 1 the limits are found by
        // key, so their order does not matter. In version 0 they are read by place as minimum and
        // maximum azimuth, then minimum and maximum elevation. A value must be a number to its
        // end, which rules out "0 deg", and each minimum must lie below its maximum: 90 to 90 is
        // refused.
        std::vector<std::string> lines;  // before "done"
        std::optional<RotatorRange> range;
    } cases[] = {
        {"hamlib 4, as -C min_az=0,max_az=360 gives it",
         {"1", "1", "min_az=0.000000", "max_az=360.000000", "min_el=0.000000", "max_el=90.000000",
          "south_zero=0", "rot_type=AzEl"},
         RotatorRange{0.0, 360.0, 0.0, 90.0}},
        {"a flip mount with overlap, keys in another order",
         {"1", "603", "max_el=180.0", "min_el=0", "max_az=450", "min_az=-180"},
         RotatorRange{-180.0, 450.0, 0.0, 180.0}},
        {"protocol 0: the numbers bare",
         {"0", "1", "-180.000000", "450.000000", "0", "90"},
         RotatorRange{-180.0, 450.0, 0.0, 90.0}},
        {"a key missing", {"1", "1", "min_az=0", "max_az=360", "min_el=0"}, std::nullopt},
        {"not a number",
         {"1", "1", "min_az=0", "max_az=nan", "min_el=0", "max_el=90"},
         std::nullopt},
        {"trailing words",
         {"1", "1", "min_az=0 deg", "max_az=360", "min_el=0", "max_el=90"},
         std::nullopt},
        {"minimum above maximum",
         {"1", "1", "min_az=360", "max_az=0", "min_el=0", "max_el=90"},
         std::nullopt},
        {"an empty range",
         {"1", "1", "min_az=0", "max_az=360", "min_el=90", "max_el=90"},
         std::nullopt},
        {"no version", {"min_az=0", "max_az=360", "min_el=0", "max_el=90"}, std::nullopt},
        {"protocol 0 cut short", {"0", "1", "-180", "450", "0"}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Four values no case uses. When no range can be read they must all still be there, so an
        // answer that breaks off halfway cannot leave a mixture of old and new limits.
        RotatorRange range{1.0, 2.0, 3.0, 4.0};
        EXPECT_EQ(vistrak::hamlib::read_dump_state(c.lines, range), c.range.has_value()) << c.what;
        EXPECT_EQ(range, c.range.value_or(RotatorRange{1.0, 2.0, 3.0, 4.0})) << c.what;
    }
}

TEST(RotctldClient, ReadsTheRangeOfTheRealRotctld) {
    std::string program = vistrak_test::program_on_path("rotctld");
    if (program.empty()) GTEST_SKIP() << "rotctld not found: install libhamlib-utils";
    vistrak_test::DaemonProcess daemon(program, vistrak_test::free_loopback_port(),
                                       {"-C", "min_az=0,max_az=360"});
    ASSERT_TRUE(daemon.start());
    RotctldClient rotator(loopback(daemon.port()));
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.range_settled(); }));
    ASSERT_TRUE(rotator.range());
    EXPECT_EQ(*rotator.range(), (vistrak::hamlib::RotatorRange{0.0, 360.0, 0.0, 90.0}));
    EXPECT_EQ(rotator.ranges_read(), 1);
    // Inside the range it goes; past it (where the dummy's own -180..450
    // would take it) it does not.
    EXPECT_TRUE(rotator.point(0.0, 359.99, 10.0));
    EXPECT_FALSE(rotator.point(0.0, 370.0, 10.0));
    EXPECT_FALSE(rotator.point(0.0, -0.5, 10.0));
    // The answer to 359.99 is taken in only here, after both refusals. It is the good result that
    // closes their run: the refusal of 370 was told at once, that of -0.5 was only counted, and
    // the count now comes out as "1 more".
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.line().in_flight() == 0; }));
    // Positions held back by the client are not errors of the rotator, so this count stays at 0.
    EXPECT_EQ(rotator.errors(), 0);
    std::vector<std::string> messages = rotator.take_messages();
    // Told once for the two, counted when a position inside went well.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], "rotator: 'P 370.00 10.00' not sent: outside the rotator's range");
    EXPECT_EQ(messages[2].find("rotator: 1 more positions outside the rotator's range not sent"),
              0u)
        << messages[2];
}

// A rotctld that gives no range (an error answer to "\dump_state", or no
// answer at all): the rotator is still used, and a silent one is not asked
// again on the next connection.
TEST(RotctldClient, GoesOnWithoutARangeWhenTheDaemonGivesNone) {
    struct Case {
        const char* what;
        std::optional<std::string> answer;
    } cases[] = {
        {"not available", std::string("RPRT -11\n")},
        {"nonsense", std::string("what?\nRPRT 0\n")},
        {"silent", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> answer = c.answer;
        FakeDaemon daemon([answer](const std::string& line) -> std::optional<std::string> {
            if (line == "\\dump_state") return answer;
            return std::string("RPRT 0\n");
        });
        RotctldClient rotator(loopback(daemon.port()));
        double now = 0.0;
        ASSERT_TRUE(pump(rotator, now, [&] { return rotator.connected(); }));
        // Only silence costs a connection. The clock passes the answer time of 1 s and then the
        // pause of 3 s to get to the second connection, on which the range counts as settled
        // without being asked for.
        if (!answer) {
            EXPECT_FALSE(rotator.point(now, 10.0, 10.0)) << "the range is still asked for";
            now += 1.0;  // no answer within the answer time: the connection goes
            ASSERT_TRUE(pump(rotator, now, [&] { return !rotator.connected(); }));
            now += 3.0;
            ASSERT_TRUE(pump(rotator, now, [&] { return rotator.connected(); }));
        }
        ASSERT_TRUE(pump(rotator, now, [&] { return rotator.range_settled(); }));
        EXPECT_FALSE(rotator.range());
        ASSERT_TRUE(rotator.point(now, 10.0, 10.0));
        ASSERT_TRUE(pump(rotator, now, [&] { return rotator.accepted().has_value(); }));
        // Adds up the queries over every connection made. In the silent case there were two, so 1
        // shows that the second went without the question.
        int asked = 0;
        for (auto& line : daemon.lines()) asked += line.text == "\\dump_state";
        EXPECT_EQ(asked, 1);
    }
}

// Each hostile daemon costs one connection a bounded amount: the client
// ends the connection with one notice saying why, however much the daemon
// would have sent.
TEST(HamlibLineClient, EndsAConnectionThatCostsTooMuch) {
    // 8 MiB, far more than the limits of 64 lines or 4 KiB a line let through, so a client that
    // failed to stop would take in the whole of it.
    const std::size_t flood = std::size_t(8) << 20;
    struct Case {
        const char* what;
        std::string bytes;  // sent again and again after the command
        const char* command;
        // Decides which limit is met. "S" is complete with the first "RPRT 0", and the lines after
        // it belong to no command. "+p" with 0 waits for an RPRT line that never comes, so its own
        // answer grows too long. The binary case fills the two lines of "p" first and then runs
        // over as unasked lines; its length is given as 9 because the text starts with a zero
        // byte.
        int value_lines;
        const char* says;
    } cases[] = {
        {"lines nobody asked for", "RPRT 0\n", "S", 0, "more than 64 lines that no command asked"},
        {"one endless line", "0123456789", "p", 2, "a line longer than 4 KiB"},
        {"lines of 5000 bytes", std::string(4999, '7') + "\n", "p", 2, "a line longer than 4 KiB"},
        {"an answer that never ends", "Azimuth: 1.0\n", "+p", 0,
         "more than 64 lines in the answer to '+p'"},
        {"binary", std::string("\x00\xff\x1b[2J\x9b\r\n", 9), "p", 2,
         "more than 64 lines that no command asked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vistrak_test::FloodDaemon daemon(c.bytes, flood);
        ASSERT_TRUE(daemon.ok());
        LineClient client("rotator", loopback(daemon.port()));
        ASSERT_TRUE(pump(client, 0.0, [&] { return client.connected(); }));
        ASSERT_TRUE(client.send(0.0, c.command, c.value_lines));
        // The clock stands still at 0, so the connection cannot end for want of an answer in time:
        // one of the limits has to end it.
        ASSERT_TRUE(pump(client, 0.0, [&] { return client.link() == LineClient::Link::pausing; }))
            << "still connected after " << daemon.sent() << " bytes";
        std::vector<std::string> notices = client.take_notices();
        ASSERT_EQ(notices.size(), 2u);  // connected, then why it ended
        EXPECT_NE(notices[1].find(c.says), std::string::npos) << notices[1];
        EXPECT_NE(notices[1].find("trying again in 3 s"), std::string::npos) << notices[1];
        // Bytes the client never read may still sit in the system's socket buffers and count as
        // sent, so the check asks for less than the flood and not for an exact figure.
        EXPECT_LT(daemon.sent(), flood) << "the client read on to the end of the flood";
    }
}

// The same trouble again and again is told once, then counted: a rotator
// refusing every "P" while it answers every "p", told as the refusals
// stop; a daemon that takes each connection and never answers, told at
// its first two tries and then only counted.
TEST(HamlibTroubles, AreToldOnceThenCounted) {
    // Atomic because the answer function may read it on another thread than the one on which the
    // test changes it.
    std::atomic<bool> refusing{true};
    FakeDaemon daemon([&refusing](const std::string& line) -> std::optional<std::string> {
        if (line == "\\dump_state") return dump_state_answer("-180", "540", "0", "90");
        if (line == "p") return std::string("10.00\n20.00\n");
        return std::string(refusing ? "RPRT -1\n" : "RPRT 0\n");
    });
    RotctldClient rotator(loopback(daemon.port()));
    // 2027-01-03 02:53:10 UTC on the view's clock.
    rotator.line().set_clock(1798944790.0);
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.range_settled(); }));
    std::vector<std::string> told = rotator.take_messages();
    // Each round has a refused "P" and a good "p". The good answer must not end the run of
    // refusals, because the two are different things to the log. The azimuth changes from 10 to
    // 39, yet the refusals stay one kind of trouble: the first is told and the other 29 are
    // counted.
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(rotator.point(0.0, 10.0 + i, 20.0));
        ASSERT_TRUE(rotator.read_back(0.0));
        ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.line().in_flight() == 0; }));
        for (std::string& m : rotator.take_messages()) told.push_back(m);
    }
    EXPECT_EQ(rotator.line().troubles().status_text(),
              "answers RPRT -1 (invalid parameter) to P since 02:53:10 UTC, 29 more");
    refusing = false;
    // One minute later, but the closing line must still name 02:53:10, the time the run began.
    // This clock serves the texts; the timeouts follow the time passed to the calls.
    rotator.line().set_clock(1798944850.0);
    ASSERT_TRUE(rotator.point(0.0, 50.0, 20.0));
    ASSERT_TRUE(pump(rotator, 0.0, [&] { return rotator.line().in_flight() == 0; }));
    for (std::string& m : rotator.take_messages()) told.push_back(m);
    const std::string port = std::to_string(daemon.port());
    EXPECT_EQ(told, (std::vector<std::string>{
                        "rotator: connected to 127.0.0.1:" + port,
                        "rotator: 'P 10.00 20.00' answered RPRT -1 (invalid parameter)",
                        "rotator: 29 more answers RPRT -1 (invalid parameter) to P since "
                        "02:53:10 UTC",
                    }));
    // The one accepted "P" has closed the trouble, so nothing is left to show, while the number of
    // errors keeps its total of 30.
    EXPECT_EQ(rotator.line().troubles().status_text(), "");
    EXPECT_EQ(rotator.errors(), 30);
}

TEST(HamlibTroubles, ASilentDaemonIsNotToldAtEveryTry) {
    FakeDaemon daemon([](const std::string&) { return std::nullopt; });
    LineClient client("radio", loopback(daemon.port()));
    client.set_clock(1798944790.0);
    std::vector<std::string> told;
    double now = 0.0;
    // Each round connects, sends and is left waiting. The frequency differs every time, from
    // 145800000 to 145800005, so the commands are told apart by text but must count as one
    // trouble: one told and five more.
    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_TRUE(pump(client, now, [&] { return client.connected(); }));
        ASSERT_TRUE(client.send(now, "F " + std::to_string(145800000 + attempt)));
        now += 1.0;  // past the answer time
        ASSERT_TRUE(pump(client, now, [&] { return !client.connected(); }));
        now += 3.0;  // past the pause
        // Takes out the command that came back lost, so that none is carried over into the next
        // round.
        while (client.take_answer()) {
        }
        for (std::string& n : client.take_notices()) told.push_back(n);
    }
    const std::string where = "127.0.0.1:" + std::to_string(daemon.port());
    ASSERT_EQ(told,
              (std::vector<std::string>{
                  "radio: connected to " + where,
                  "radio " + where + ": no answer to 'F 145800000' within 1 s; trying again in 3 s",
                  "radio: connected to " + where,
              }));
    EXPECT_EQ(client.troubles().status_text(),
              "commands not answered within 1 s since 02:53:10 UTC, 5 more");
    // Nothing ever went well here to close the run, so finish() is what brings out the count that
    // is still open.
    client.troubles().finish();
    EXPECT_EQ(client.take_notices(),
              (std::vector<std::string>{
                  "radio: 5 more commands not answered within 1 s since 02:53:10 UTC"}));
}

// The log alone: troubles kept apart by their thing and their kind, one
// that changes back and forth told once a kind, every count when its thing
// goes well.
TEST(HamlibTroubles, CountsEachThingApartAndEachKindOnce) {
    using vistrak::hamlib::TroubleLog;
    const std::string minus1 = vistrak::hamlib::answer_trouble(-1, "F");
    const std::string minus5 = vistrak::hamlib::answer_trouble(-5, "F");
    const std::string rejected = vistrak::hamlib::answer_trouble(-9, "I");
    EXPECT_EQ(minus1, "answers RPRT -1 (invalid parameter) to F");
    EXPECT_EQ(minus5, "answers RPRT -5 (communication timed out) to F");
    // Numbers hamlib does not name are one kind: no new trouble an answer.
    EXPECT_EQ(vistrak::hamlib::answer_trouble(-77, "F"),
              vistrak::hamlib::answer_trouble(-2147483647 - 1, "F"));
    TroubleLog log("radio");
    log.set_clock(86399.0);  // 23:59:59 UTC
    EXPECT_TRUE(log.trouble("F", minus1, "F refused"));
    EXPECT_TRUE(log.trouble("I", rejected, "I refused"));
    // The whole 365 days drop out of the time of day, and 3723 s is 1 h, 2 min and 3 s.
    log.set_clock(86400.0 * 365 + 3723.0);  // 01:02:03 UTC a year on
    EXPECT_TRUE(log.trouble("F", minus5, "F timed out"));
    // Three rounds after the first telling give "3 more" for each of the three troubles. Going
    // back to an earlier kind finds its old entry, with its old start time, and does not open a
    // new one.
    for (int i = 0; i < 3; ++i) {
        // Back and forth: counted, not told again.
        EXPECT_FALSE(log.trouble("F", minus1, "F refused"));
        EXPECT_FALSE(log.trouble("F", minus5, "F timed out"));
        EXPECT_FALSE(log.trouble("I", rejected, "I refused"));
    }
    EXPECT_EQ(log.repeats("F"), 3);
    EXPECT_EQ(log.status_text(),
              "answers RPRT -1 (invalid parameter) to F since 23:59:59 UTC, 3 more; "
              "answers RPRT -5 (communication timed out) to F since 01:02:03 UTC, 3 more; "
              "answers RPRT -9 (command rejected) to I since 23:59:59 UTC, 3 more");
    log.fine("M");  // nothing open about M: nothing said
    // Closing "I" writes its count alone, and closing "F" then writes one line for each of its two
    // kinds. The second call for "F" finds nothing open and adds no line.
    log.fine("I");
    log.fine("F");
    log.fine("F");
    EXPECT_TRUE(log.trouble("F", minus1, "F refused"));  // a new run of it
    // The new run has been told but not repeated, so finish() adds no count for it and "F refused"
    // stays the last line.
    log.finish();
    EXPECT_EQ(log.take_lines(),
              (std::vector<std::string>{
                  "F refused", "I refused", "F timed out",
                  "radio: 3 more answers RPRT -9 (command rejected) to I since 23:59:59 UTC",
                  "radio: 3 more answers RPRT -5 (communication timed out) to F since 01:02:03 UTC",
                  "radio: 3 more answers RPRT -1 (invalid parameter) to F since 23:59:59 UTC",
                  "F refused"}));
    EXPECT_EQ(log.status_text(), "");
    // A time before the epoch counts back from midnight: -1 s is the last second of the day
    // before, not a negative time.
    EXPECT_EQ(vistrak::hamlib::utc_time_of_day(-1.0), "23:59:59 UTC");
}

// A hostile daemon that answers each command with another error number
// makes no more lines than the log keeps troubles.
TEST(HamlibTroubles, ADaemonCannotMakeANewTroubleOfEachAnswer) {
    using vistrak::hamlib::TroubleLog;
    TroubleLog log("rotator");
    log.set_clock(0.0);
    // 4999 refusals with as many different numbers. Those without a name share one text, so they
    // fall into a single trouble however many there are.
    for (int status = -1; status > -5000; --status)
        log.trouble("P", vistrak::hamlib::answer_trouble(status, "P"), "P refused");
    // The remainder gives the names X0, X1 and X2 in turn, so a thousand calls open three troubles
    // and the rest are repeats, which add no line while nothing closes them.
    for (int k = 0; k < 1000; ++k)
        log.trouble("X" + std::to_string(k % 3), "answers of one kind", "refused");
    // The 17 numbers hamlib names and one for all the others; three things.
    EXPECT_EQ(log.take_lines().size(), 17u + 1u + 3u);
}

}  // namespace
