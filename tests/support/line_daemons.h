// Local stand-ins and helpers for tests that talk to hamlib's daemons over
// TCP on 127.0.0.1: a free port, a scripted fake daemon, a line-recording
// relay to put between a client and a real daemon, and a real daemon run as
// a child process (rotctld, rigctld of libhamlib-utils).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace vistrak_test {

// A listening socket on 127.0.0.1 at a port the system picks; -1 on failure.
inline int listen_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
inline int free_loopback_port() {
    int port = 0;
    int fd = listen_loopback(port);
    if (fd >= 0) ::close(fd);
    return fd >= 0 ? port : 0;
}

// True when a connection to 127.0.0.1:port is taken within the time.
inline bool wait_for_listener(int port, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One line as it passed, with the seconds of the steady clock it passed at.
struct RecordedLine {
    double at_s = 0.0;
    std::string text;
};

inline double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A daemon on 127.0.0.1 whose every answer comes from a script: given a
// command line (no line end), the bytes to send back; nullopt sends nothing
// (a daemon that never answers). Lines it got are recorded. close_all()
// drops the connections it holds, as a daemon that goes away does.
class FakeDaemon {
  public:
    using Script = std::function<std::optional<std::string>(const std::string&)>;

    explicit FakeDaemon(Script script) : script_(std::move(script)) {
        listener_ = listen_loopback(port_);
        if (listener_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~FakeDaemon() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : clients_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    FakeDaemon(const FakeDaemon&) = delete;
    FakeDaemon& operator=(const FakeDaemon&) = delete;

    int port() const { return port_; }
    bool ok() const { return listener_ >= 0; }
    std::vector<RecordedLine> lines() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }
    int connections() const { return accepted_; }
    void close_all() { close_requested_ = true; }

  private:
    void run() {
        std::vector<std::string> partial;
        while (!stop_) {
            if (close_requested_.exchange(false)) {
                for (int fd : clients_) ::close(fd);
                clients_.clear();
                partial.clear();
            }
            std::vector<pollfd> watch{{listener_, POLLIN, 0}};
            for (int fd : clients_) watch.push_back({fd, POLLIN, 0});
            if (::poll(watch.data(), watch.size(), 10) <= 0) continue;
            if (watch[0].revents & POLLIN) {
                int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    clients_.push_back(fd);
                    partial.emplace_back();
                    ++accepted_;
                }
            }
            for (std::size_t i = 1; i < watch.size(); ++i) {
                if (!(watch[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                std::size_t k = i - 1;
                char buffer[1024];
                ssize_t got = ::recv(clients_[k], buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ::close(clients_[k]);
                    clients_[k] = -1;
                    continue;
                }
                partial[k].append(buffer, static_cast<std::size_t>(got));
                std::size_t end;
                while ((end = partial[k].find('\n')) != std::string::npos) {
                    std::string line = partial[k].substr(0, end);
                    partial[k].erase(0, end + 1);
                    {
                        std::lock_guard<std::mutex> hold(mutex_);
                        lines_.push_back({steady_seconds(), line});
                    }
                    if (auto answer = script_(line))
                        (void)!::send(clients_[k], answer->data(), answer->size(), MSG_NOSIGNAL);
                }
            }
            for (std::size_t k = clients_.size(); k-- > 0;) {
                if (clients_[k] < 0) {
                    clients_.erase(clients_.begin() + static_cast<long>(k));
                    partial.erase(partial.begin() + static_cast<long>(k));
                }
            }
        }
    }

    Script script_;
    int port_ = 0;
    int listener_ = -1;
    std::vector<int> clients_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> close_requested_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::vector<RecordedLine> lines_;
};

// A relay on 127.0.0.1 between a client and a daemon at upstream_port: each
// connection it takes is joined to a new connection to the daemon, bytes go
// both ways unchanged, and every line the client sent is recorded with its
// time. When the daemon is not there the client's connection is closed.
class LineRelay {
  public:
    explicit LineRelay(int upstream_port) : upstream_(upstream_port) {
        listener_ = listen_loopback(port_);
        if (listener_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~LineRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (Pair& pair : pairs_) {
            ::close(pair.client);
            ::close(pair.daemon);
        }
        if (listener_ >= 0) ::close(listener_);
    }
    LineRelay(const LineRelay&) = delete;
    LineRelay& operator=(const LineRelay&) = delete;

    int port() const { return port_; }
    bool ok() const { return listener_ >= 0; }
    std::vector<RecordedLine> lines() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }

  private:
    struct Pair {
        int client = -1;
        int daemon = -1;
        std::string partial;
    };

    int connect_upstream() const {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(upstream_));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void run() {
        while (!stop_) {
            std::vector<pollfd> watch{{listener_, POLLIN, 0}};
            for (Pair& pair : pairs_) {
                watch.push_back({pair.client, POLLIN, 0});
                watch.push_back({pair.daemon, POLLIN, 0});
            }
            if (::poll(watch.data(), watch.size(), 10) <= 0) continue;
            if (watch[0].revents & POLLIN) {
                int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    int daemon = connect_upstream();
                    if (daemon < 0)
                        ::close(client);
                    else
                        pairs_.push_back({client, daemon, {}});
                }
            }
            std::vector<bool> gone(pairs_.size(), false);
            for (std::size_t i = 1; i < watch.size(); ++i) {
                if (!(watch[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Pair& pair = pairs_[(i - 1) / 2];
                bool from_client = (i - 1) % 2 == 0;
                int from = from_client ? pair.client : pair.daemon;
                int to = from_client ? pair.daemon : pair.client;
                char buffer[4096];
                ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    gone[(i - 1) / 2] = true;
                    continue;
                }
                if (from_client) record(pair, buffer, static_cast<std::size_t>(got));
                (void)!::send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
            }
            for (std::size_t k = pairs_.size(); k-- > 0;) {
                if (!gone[k]) continue;
                ::close(pairs_[k].client);
                ::close(pairs_[k].daemon);
                pairs_.erase(pairs_.begin() + static_cast<long>(k));
            }
        }
    }

    void record(Pair& pair, const char* bytes, std::size_t count) {
        pair.partial.append(bytes, count);
        std::size_t end;
        while ((end = pair.partial.find('\n')) != std::string::npos) {
            std::lock_guard<std::mutex> hold(mutex_);
            lines_.push_back({steady_seconds(), pair.partial.substr(0, end)});
            pair.partial.erase(0, end + 1);
        }
    }

    int upstream_ = 0;
    int port_ = 0;
    int listener_ = -1;
    std::vector<Pair> pairs_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<RecordedLine> lines_;
};

// A daemon on 127.0.0.1 that takes one connection and, once it has read
// its first line, sends the same bytes again and again until total bytes
// have gone or the client hangs up: a daemon gone mad.
class FloodDaemon {
  public:
    FloodDaemon(std::string bytes, std::size_t total) : bytes_(std::move(bytes)), total_(total) {
        listener_ = listen_loopback(port_);
        if (listener_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~FloodDaemon() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    FloodDaemon(const FloodDaemon&) = delete;
    FloodDaemon& operator=(const FloodDaemon&) = delete;

    int port() const { return port_; }
    bool ok() const { return listener_ >= 0; }
    std::size_t sent() const { return sent_; }

  private:
    void run() {
        int fd = -1;
        while (!stop_ && fd < 0) {
            pollfd watch{listener_, POLLIN, 0};
            if (::poll(&watch, 1, 10) > 0)
                fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (fd < 0) return;
        char first[256];
        pollfd readable{fd, POLLIN, 0};
        while (!stop_ && ::poll(&readable, 1, 10) == 0) {
        }
        (void)!::recv(fd, first, sizeof first, 0);
        std::string block;
        while (block.size() < 65536) block += bytes_;
        while (!stop_ && sent_ < total_) {
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, 10) <= 0) continue;
            if (writable.revents & (POLLERR | POLLHUP)) break;
            const std::size_t left = std::min(block.size(), total_ - sent_);
            const ssize_t put = ::send(fd, block.data(), left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
            if (put > 0) sent_ += static_cast<std::size_t>(put);
        }
        ::close(fd);
    }

    std::string bytes_;
    std::size_t total_ = 0;
    int port_ = 0;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
};

// The path of a program on PATH, empty when there is none.
inline std::string program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A hamlib daemon with its dummy backend ("rotctld -m 1", "rigctld -m 1")
// run as a child on 127.0.0.1:port; start() again after stop() brings it
// back on the same port.
class DaemonProcess {
  public:
    // extra: more arguments, such as {"-C", "min_az=0,max_az=360"}.
    DaemonProcess(std::string program, int port, std::vector<std::string> extra = {})
        : program_(std::move(program)), port_(port), extra_(std::move(extra)) {}
    ~DaemonProcess() { stop(); }
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    // True once the daemon takes connections.
    bool start() {
        stop();
        std::vector<std::string> arguments{"-m",        "1",  "-T",
                                           "127.0.0.1", "-t", std::to_string(port_)};
        arguments.insert(arguments.end(), extra_.begin(), extra_.end());
        daemon_ = std::make_unique<RunningChild>(program_, arguments);
        return wait_for_listener(port_, std::chrono::milliseconds(5000));
    }
    // Ends the daemon (SIGTERM) and waits for it.
    void stop() { daemon_.reset(); }
    int port() const { return port_; }

  private:
    std::string program_;
    int port_ = 0;
    std::vector<std::string> extra_;
    std::unique_ptr<RunningChild> daemon_;
};

}  // namespace vistrak_test
