// vistrak-tle --url against a local HTTP server on 127.0.0.1: a good file,
// the failures a download meets, and an output file that is never left
// half-written.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "local_http_server.h"
#include "published_sets.h"

namespace vistrak::tle {
namespace {

using testing::HttpReply;
using testing::LocalHttpServer;
using vistrak_test::Outcome;
using vistrak_test::TempFolder;

// The ISS set's element line, by hand from the columns of iss_3le.
// Ending in the drag term of the set's columns 54-61, "-11606-4".
const std::string iss_line =
    "ISS 108 264.51782528 51.6416 247.4627 0.0006703 130.5360 325.0288 15.72125391 "
    "-0.00002182 56353 0 -0.11606e-4\n";

// No proxy of the machine may stand between the program and 127.0.0.1.
const std::vector<std::string> no_proxy = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                           "ALL_PROXY",  "no_proxy=*",  "NO_PROXY=*"};

// Runs the vistrak-tle binary in dir, so the tests can name files relative to that folder, and
// returns its exit status, output and error text. The fixed `--now` goes in front of the test's
// own arguments, so each run is given the same date, five days after the ISS set's epoch of
// 2008-09-20.
Outcome tle(const TempFolder& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--now", "2008-09-25"});
    vistrak_test::Child child = vistrak_test::in_folder(dir);
    child.env = no_proxy;
    return vistrak_test::run_child(VISTRAK_TLE_BINARY, args, child);
}

#if VISTRAK_TLE_HAVE_CURL

// LocalHttpServer calls this from the thread of each connection, so calls may overlap; it reads
// constants and its own copy of the set and changes nothing shared. The path is compared whole:
// "/iss.3le?x" would get the 404 at the end.
HttpReply route(const std::string& path) {
    std::string body = iss_3le;
    if (path == "/iss.3le") return LocalHttpServer::ok(body);
    // The Location is relative, so the client has to resolve it against the server's address and
    // the free port is not needed here. The zero Content-Length tells it that no body follows.
    if (path == "/moved")
        return {"HTTP/1.1 302 Found\r\nLocation: /iss.3le\r\nContent-Length: 0\r\n\r\n", false};
    // After the 100 bytes the server shuts its sending side, so the client meets the end of the
    // stream with 900 bytes still due.
    if (path == "/cut")  // 1000 bytes announced, 100 sent
        return {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'), false};
    // Larger than --max-size 200 (the ISS set is 152 bytes): the first says so
    // in its header, the second is known to be larger only as it arrives.
    if (path == "/big") return LocalHttpServer::ok(std::string(300, 'x'));
    // Without a Content-Length the body ends where the connection does, so the limit of 200 can be
    // passed only while the 300 bytes are being read.
    if (path == "/big-unannounced")
        return {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(300, 'x'), false};
    // With hang set, the server keeps the connection open until the client closes it or the server
    // stops, so the client's own timeout has to end the wait.
    if (path == "/silent") return {"", true};
    // The body is 27 bytes long, as announced: the reply is complete and its status is 200, which
    // leaves the content type as the reason to refuse it. Keep the number in step with the text.
    if (path == "/page")
        return {
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
            "27\r\n\r\n<html><p>Sign in</p></html>",
            false};
    // Any path not listed above ends here, which "/missing" relies on.
    return {"HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\nnot found\n", false};
}

TEST(Fetch, TheSetsOfAUrlAreConvertedBesideFilesInCommandLineOrder) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    LocalHttpServer server(route);
    ASSERT_NE(server.port(), 0);
    TempFolder dir;
    dir.write("goes.kvn", goes_kvn);
    Outcome o = tle(dir, {"goes.kvn", "--url", server.url("/iss.3le"), "--name", "23581=GOES9"});
    EXPECT_EQ(o.status, 0) << o.err;
    // Drops the first line, the one of GOES 9, and compares all the rest, so the downloaded set
    // must come second and be the last thing written. If there were no line end, npos + 1 wraps to
    // 0 and the whole output is compared instead of substr throwing.
    EXPECT_EQ(o.out.substr(o.out.find('\n') + 1), iss_line);
    EXPECT_EQ(o.out.substr(0, 6), "GOES9 ");

    Outcome moved = tle(dir, {"--url", server.url("/moved")});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, iss_line);
}

// Each case asks for a failing URL first and a good one second. The run must end with status 1,
// yet still write the ISS line and print a single line of error text.
TEST(Fetch, EveryFailureSaysWhatWentWrongAndTheOtherSetsAreStillWritten) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    LocalHttpServer server(route);
    // The second argument makes the server send its reply on connecting, so a client that opens
    // with a TLS handshake gets plain text back.
    LocalHttpServer plain([](const std::string&) { return LocalHttpServer::ok("plain text"); },
                          true);
    // A server that answers without a status line, and one that takes the
    // connection and says nothing (a TLS handshake stalls on it).
    LocalHttpServer no_status([](const std::string&) {
        return HttpReply{"ISS\n1 25544U 98067A\n", false};
    });
    LocalHttpServer mute([](const std::string&) { return HttpReply{"", true}; }, true);
    ASSERT_NE(server.port(), 0);
    ASSERT_NE(plain.port(), 0);
    ASSERT_NE(no_status.port(), 0);
    ASSERT_NE(mute.port(), 0);
    // A port that nothing listens on: one the system just gave and took back.
    int closed_port = 0;
    {
        // This server starts after the other four, which already hold their ports, so none of them
        // can be given the port it frees. Its destructor closes the listener at the end of the
        // block, hence the copy of the number.
        LocalHttpServer gone(route);
        closed_port = gone.port();
    }
    const struct {
        std::string url;
        std::vector<std::string> options;
        std::string reason;  // what follows "URL: error: cannot fetch: "
    } cases[] = {
        {server.url("/missing"), {}, "the server answered HTTP 404 (Not Found)"},
        {server.url("/cut"), {}, "the answer was cut short: 100 of 1000 bytes received"},
        {server.url("/page"), {}, "the answer is a web page (text/html), not element sets"},
        {server.url("/silent"),
         {"--timeout", "0.5"},
         "no complete answer within 0.5 s (--timeout)"},
        {server.url("/big"),
         {"--max-size", "200"},
         "the answer is larger than the limit of 200 bytes (--max-size)"},
        {server.url("/big-unannounced"),
         {"--max-size", "200"},
         "the answer is larger than the limit of 200 bytes (--max-size)"},
        {"https://127.0.0.1:" + std::to_string(plain.port()) + "/",
         {},
         "TLS: no secure connection"},
        {"http://127.0.0.1:" + std::to_string(closed_port) + "/",
         {},
         "no connection to the server"},
        {no_status.url("/"),
         {},
         "the server's answer has no HTTP status line (it does not speak HTTP)"},
        {"https://127.0.0.1:" + std::to_string(mute.port()) + "/",
         {"--timeout", "0.5"},
         "the server took the connection but no TLS handshake came within 0.5 s (is it an "
         "https server on that port?)"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        // The good URL shares the command line with the case's options, so it has to fit their
        // limits too: its 152 bytes stay below the `--max-size` of 200.
        std::vector<std::string> args = {"--url", c.url, "--url", server.url("/iss.3le")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome o = tle(dir, args);
        EXPECT_EQ(o.status, 1) << c.url;
        EXPECT_EQ(o.out, iss_line) << c.url;
        std::string head = c.url + ": error: cannot fetch: " + c.reason;
        // Only the beginning of the message is compared; text after the listed reason is left
        // open.
        EXPECT_EQ(o.err.substr(0, head.size()), head) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

#ifdef VISTRAK_PYTHON3
// An HTTPS server in a child process (tls_server.py), with a self-signed
// certificate that no client trusts; ended when the object goes.
class UntrustedTlsServer {
  public:
    // std::atoi gives 0 for an empty or non-numeric first line, which the test takes as a server
    // that did not start.
    UntrustedTlsServer()
        : server_(VISTRAK_PYTHON3, {VISTRAK_TLS_SERVER, VISTRAK_TLS_CERTIFICATE}),
          // The port, on the first line; nothing within 30 s means no server.
          port_(std::atoi(server_.first_line(std::chrono::seconds(30)).c_str())) {}
    int port() const { return port_; }

  private:
    // Has to stay declared before port_: members are initialised in the order of their
    // declaration, and port_ is read from this child's first line.
    vistrak_test::RunningChild server_;
    int port_ = 0;
};

TEST(Fetch, AServerCertificateThatIsNotTrustedIsATlsFailure) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    UntrustedTlsServer server;
    ASSERT_NE(server.port(), 0);
    TempFolder dir;
    std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/iss.3le";
    Outcome o = tle(dir, {"--url", url});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    std::string head = url + ": error: cannot fetch: TLS: the server's certificate is not trusted";
    EXPECT_EQ(o.err.substr(0, head.size()), head) << o.err;
}
#endif

TEST(Fetch, AFailedDownloadLeavesNoOutputFile) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    LocalHttpServer server(route);
    ASSERT_NE(server.port(), 0);
    TempFolder dir;
    Outcome o = tle(dir, {"-o", "vistrak.dat", "--url", server.url("/cut")});
    EXPECT_EQ(o.status, 1);
    // The whole error text is compared here: the failure of the URL, then a second line because no
    // set is left to write.
    EXPECT_EQ(o.err, server.url("/cut") +
                         ": error: cannot fetch: the answer was cut short: 100 of 1000 bytes "
                         "received\nvistrak-tle: error: no element set to write\n");
    // The folder must be quite empty, so a temporary file left under another name would fail the
    // test as well as vistrak.dat itself.
    EXPECT_TRUE(dir.names().empty());
}

#else

// Expects status 2, as for the bad option values in the next test, and not the 1 of a failed
// download.
TEST(Fetch, TheOptionSaysItIsNotBuiltIn) {
    TempFolder dir;
    Outcome o = tle(dir, {"--url", "http://127.0.0.1:9/"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err,
              "vistrak-tle: --url is not built in: this vistrak-tle was built without libcurl "
              "(install libcurl4-openssl-dev and build it again)\nTry 'vistrak-tle --help'.\n");
}

#endif

TEST(Fetch, OnlyHttpAndHttpsAddressesAndSaneLimitsAreTaken) {
    TempFolder dir;
    const struct {
        std::vector<std::string> args;
        std::string first_line;
    } cases[] = {
        {{"--timeout", "0"}, "--timeout needs SECONDS above 0 and at most 86400, got '0'"},
        {{"--timeout", "soon"}, "--timeout needs SECONDS above 0 and at most 86400, got 'soon'"},
        {{"--max-size", "1e6"},
         "--max-size needs a whole number of BYTES from 1 to 268435456, got '1e6'"},
        {{"--max-size", "268435457"},
         "--max-size needs a whole number of BYTES from 1 to 268435456, got '268435457'"},
        {{"--max-size", "0"},
         "--max-size needs a whole number of BYTES from 1 to 268435456, got '0'"},
#if VISTRAK_TLE_HAVE_CURL
        {{"--url", "ftp://127.0.0.1/x"},
         "--url needs an http:// or https:// address, got 'ftp://127.0.0.1/x'"},
        {{"--url", "file:///etc/passwd"},
         "--url needs an http:// or https:// address, got 'file:///etc/passwd'"},
        {{"--url", "http://"}, "--url needs an http:// or https:// address, got 'http://'"},
#endif
    };
    for (const auto& c : cases) {
        Outcome o = tle(dir, c.args);
        EXPECT_EQ(o.status, 2) << c.first_line;
        EXPECT_EQ(o.err, "vistrak-tle: " + c.first_line + "\nTry 'vistrak-tle --help'.\n");
    }
}

}  // namespace
}  // namespace vistrak::tle
