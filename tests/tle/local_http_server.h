// A small HTTP server on 127.0.0.1 for the download tests: it listens on a
// free port and answers each request with what the test's route gives for
// its path; an answer may also be cut short or never come at all.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vistrak::tle::testing {

// Why no connection can be made to 127.0.0.1 on this machine ("" when one
// can): a listener on a free port of the loopback address and a client
// that connects to it. Where the loopback interface is down (a network
// namespace of its own, some containers), bind or connect fails.
inline std::string loopback_problem() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return std::string("socket: ") + std::strerror(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::string problem;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0)
        problem = std::string("bind to 127.0.0.1: ") + std::strerror(errno);
    else if (listen(listener, 1) != 0 ||
             getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        problem = std::string("listen on 127.0.0.1: ") + std::strerror(errno);
    if (problem.empty()) {
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0)
            problem = std::string("connect to 127.0.0.1: ") + std::strerror(errno);
        if (client >= 0) close(client);
    }
    close(listener);
    return problem;
}

// Skips a download test where the loopback interface is down, saying so.
#define VISTRAK_SKIP_WITHOUT_LOOPBACK()                                             \
    do {                                                                            \
        const std::string loopback = ::vistrak::tle::testing::loopback_problem();   \
        if (!loopback.empty())                                                      \
            GTEST_SKIP() << "no local server can run (" << loopback                 \
                         << "): the download tests need the loopback interface up " \
                            "(ip link set lo up)";                                  \
    } while (0)

struct HttpReply {
    std::string bytes;  // sent as they are: status line, headers, body
    bool hang = false;  // send nothing and keep the connection open
};

class LocalHttpServer {
  public:
    using Route = std::function<HttpReply(const std::string& path)>;
    // A route that reads the whole request too: its request line and headers.
    using RequestRoute =
        std::function<HttpReply(const std::string& path, const std::string& request)>;

    // With `at_once`, the route's reply for "" is sent as soon as a client
    // connects, before it has said anything (a client that expects TLS then
    // reads plain text).
    explicit LocalHttpServer(Route route, bool at_once = false)
        : LocalHttpServer(
              RequestRoute([route = std::move(route)](const std::string& path, const std::string&) {
                  return route(path);
              }),
              at_once) {}
    explicit LocalHttpServer(RequestRoute route, bool at_once = false)
        : route_(std::move(route)), at_once_(at_once) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& t : connections_) t.join();
        if (listener_ >= 0) close(listener_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }  // 0: the server could not start
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // An answer with a Content-Length that matches its body.
    static HttpReply ok(const std::string& body) {
        return {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                false};
    }

  private:
    static constexpr int poll_ms = 20;

    // Waits for the fd to become readable; false once the server stops.
    bool wait_readable(int fd) const {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, poll_ms) > 0) return true;
        }
        return false;
    }

    void accept_loop() {
        while (wait_readable(listener_)) {
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client) {
        std::string request;
        if (!at_once_) {
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos && wait_readable(client)) {
                ssize_t n = read(client, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
        }
        // "GET /path HTTP/1.1": the path is the second word.
        std::size_t b = request.find(' ');
        std::size_t e = b == std::string::npos ? b : request.find(' ', b + 1);
        std::string path = e == std::string::npos ? "" : request.substr(b + 1, e - b - 1);
        HttpReply reply = route_(path, request);
        if (reply.hang) {
            while (!stop_) {
                pollfd p{client, POLLIN, 0};
                if (poll(&p, 1, poll_ms) > 0) {
                    char buf[256];
                    if (read(client, buf, sizeof buf) <= 0) break;  // the client gave up
                }
            }
        } else {
            std::size_t sent = 0;
            while (sent < reply.bytes.size()) {
                ssize_t n = send(client, reply.bytes.data() + sent, reply.bytes.size() - sent,
                                 MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            shutdown(client, SHUT_WR);
            // Let the client read to the end before the socket goes.
            while (wait_readable(client)) {
                char buf[256];
                if (read(client, buf, sizeof buf) <= 0) break;
            }
        }
        close(client);
    }

    RequestRoute route_;
    bool at_once_ = false;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};

}  // namespace vistrak::tle::testing
