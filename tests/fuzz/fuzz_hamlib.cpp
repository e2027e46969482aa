// The clients of hamlib's daemons against any bytes a daemon may send: the
// line client, the rotctld client (its position and range readers) and the
// radio's driver over rigctld, each on one end of a socketpair whose other
// end plays the daemon. The first byte picks the client and the pieces the
// rest is cut into (partial lines, floods, binary), each piece followed by
// one more command of the client's. Nothing may crash, hang or grow: every
// answer holds at most most_lines lines of at most longest_line bytes, a
// position and a range are finite numbers, and the commands waiting never
// pass max_in_flight.
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hamlib/line_client.h"
#include "hamlib/rotctld.h"
#include "radio/radio_driver.h"

using namespace vistrak;

namespace {

// Nothing listens on port 9 of the loopback: a try after a failure fails.
const hamlib::Endpoint nowhere{"127.0.0.1", 9};

void check_answer(const hamlib::Answer& a) {
    if (a.lines.size() > hamlib::LineClient::most_lines) std::abort();
    for (const std::string& line : a.lines)
        if (line.size() > hamlib::LineClient::longest_line || line.find('\n') != std::string::npos)
            std::abort();
}

void check_line(const hamlib::LineClient& line) {
    if (line.in_flight() > hamlib::LineClient::max_in_flight) std::abort();
}

// Writes what it can of the piece into the daemon's end, reading away what
// the client wrote; the client takes a bounded part of it each update.
template <typename Update>
void feed(int daemon, std::string_view piece, const Update& update) {
    char sink[4096];
    for (int round = 0; round < 64 && !piece.empty(); ++round) {
        while (::recv(daemon, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
        const ssize_t put = ::send(daemon, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0) piece.remove_prefix(static_cast<std::size_t>(put));
        if (!update()) return;
    }
    while (::recv(daemon, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    update();
}

// The pieces: each byte of the first eight picks the length of the next.
std::vector<std::string_view> pieces(std::string_view rest, unsigned seed) {
    std::vector<std::string_view> out;
    unsigned k = seed;
    while (!rest.empty()) {
        k = k * 1103515245u + 12345u;
        std::size_t n = 1 + (k >> 16) % 700;
        if (n > rest.size()) n = rest.size();
        out.push_back(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    return out;
}

void run_rotator(int client, int daemon, const std::vector<std::string_view>& parts) {
    hamlib::RotctldClient rotator(nowhere);
    double now = 0.0;
    rotator.line().attach(now, client);
    auto update = [&] {
        rotator.update(now);
        check_line(rotator.line());
        for (const hamlib::Answer& a : rotator.take_answers()) check_answer(a);
        if (rotator.take_messages().size() > 16) std::abort();
        if (auto p = rotator.position())
            if (!std::isfinite(p->azimuth_deg) || !std::isfinite(p->elevation_deg)) std::abort();
        if (auto r = rotator.range())
            if (!(r->az_min_deg < r->az_max_deg) || !(r->el_min_deg < r->el_max_deg)) std::abort();
        return rotator.connected();
    };
    int turn = 0;
    for (std::string_view piece : parts) {
        if (!rotator.connected()) break;
        switch (turn++ % 4) {
            case 0:
                rotator.point(now, 10.0 * turn, 45.0);
                break;
            case 1:
            case 2:
                rotator.read_back(now);
                break;
            default:
                rotator.stop(now);
        }
        feed(daemon, piece, update);
        now += 0.25;  // the answer time passes for a daemon that is slow
    }
    (void)rotator.line().troubles().status_text();
}

void run_radio(int client, int daemon, const std::vector<std::string_view>& parts, bool linear) {
    radio::Transmitter t;
    t.satellite = "SAT";
    t.mode = linear ? "USB" : "FM";
    t.uplink_mode = linear ? "LSB" : "FM";
    t.downlink_low_hz = 435610000;
    t.downlink_high_hz = linear ? 435670000 : 435610000;
    t.uplink_low_hz = 145935000;
    t.uplink_high_hz = linear ? 145995000 : 145935000;
    t.inverting = linear;
    radio::RadioSettings settings;
    settings.endpoint = nowhere;
    radio::RadioDriver rig(settings, t, 435640000.0, 145965000.0);
    double now = 0.0, utc = 1.8e9;
    rig.line().attach(now, client);
    auto update = [&] {
        rig.service(now);
        check_line(rig.line());
        if (rig.take_messages().size() > 16) std::abort();
        return rig.line().connected();
    };
    for (std::string_view piece : parts) {
        if (!rig.line().connected()) break;
        rig.tick(utc, now, true, -6.0 + 0.01 * (utc - 1.8e9));
        feed(daemon, piece, update);
        now += 0.25;
        utc += 1.0;
    }
    (void)rig.status_line(now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned pick = data[0];

    // The readers alone, on the bytes cut into lines.
    {
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (from <= bytes.size() && lines.size() < 16) {
            const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
            lines.emplace_back(bytes.substr(from, end - from));
            from = end + 1;
        }
        hamlib::RotatorRange range;
        if (hamlib::read_dump_state(lines, range) &&
            (!(range.az_min_deg < range.az_max_deg) || !(range.el_min_deg < range.el_max_deg)))
            std::abort();
        hamlib::RotatorPosition position;
        if (lines.size() >= 2 && hamlib::read_position({lines[0], lines[1]}, position) &&
            (!std::isfinite(position.azimuth_deg) || !std::isfinite(position.elevation_deg)))
            std::abort();
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    const std::vector<std::string_view> parts = pieces(bytes, pick);
    switch (pick % 3) {
        case 0:
            run_rotator(pair[0], pair[1], parts);
            break;
        case 1:
            run_radio(pair[0], pair[1], parts, false);
            break;
        default:
            run_radio(pair[0], pair[1], parts, true);
    }
    ::close(pair[1]);  // pair[0] belongs to the client, closed with it
    return 0;
}
