/*
 * Feeds the loop's poll() with the input descriptor, then sorts what arrives into a request to
 * quit or a queue of other keys, until input ends and the descriptor is no longer offered.
 */
#include "follow/follow_keys.h"

#include <unistd.h>

#include <cstdio>

#include "records/records.h"
#include "terminal/terminal.h"

namespace vistrak::follow {

FollowKeys::FollowKeys(bool once) : once_(once) {
    keys_ = terminal_start();
    fd_ = fileno(streams.in);
    open_ = fd_ >= 0;
}

FollowKeys::~FollowKeys() { terminal_restore(); }

void FollowKeys::add_poll(std::vector<pollfd>& fds) const {
    if (open_) fds.push_back({fd_, POLLIN, 0});
}

bool FollowKeys::quits(const pollfd& p) {
    if (!open_ || p.fd != fd_ || p.revents == 0) return false;
    if (keys_) {
        if (p.revents & POLLIN) {
            const int key = terminal_read_key();
            if (key == 'q' || key == 'Q') return true;
            // A key of 0 falls through, so that a hangup reported along with POLLIN still ends the
            // input.
            if (key != 0) {
                keys_pressed_.push_back(key);
                return false;
            }
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return ended();
        return false;
    }
    char bytes[256];
    const ssize_t got = read(fd_, bytes, sizeof bytes);
    if (got <= 0) return ended();
    for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] == 'q' || bytes[i] == 'Q') return true;
        // Unsigned first: byte 0xE9 is queued as 233, not as a negative number where char is
        // signed.
        keys_pressed_.push_back(static_cast<unsigned char>(bytes[i]));
    }
    return false;
}

std::vector<int> FollowKeys::take_keys() {
    std::vector<int> keys;
    keys.swap(keys_pressed_);
    return keys;
}

bool FollowKeys::ended() {
    // Left in the set, an ended input would wake every poll() at once.
    open_ = false;
    return !once_;
}

}  // namespace vistrak::follow
