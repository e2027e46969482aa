// The keys of the live view: q from the terminal in key mode, or the bytes
// of a pipe or file on standard input, and the end of input.
#pragma once

#include <poll.h>

#include <vector>

namespace vistrak::follow {

class FollowKeys {
  public:
    // once: the end of input does not end the run (a script's run has no
    // input to give). Puts a terminal on streams.in into key mode.
    explicit FollowKeys(bool once);
    ~FollowKeys();
    FollowKeys(const FollowKeys&) = delete;
    FollowKeys& operator=(const FollowKeys&) = delete;

    // Adds standard input while it is open.
    void add_poll(std::vector<pollfd>& fds) const;

    // After poll(), with the entry add_poll() made: true when q was pressed
    // or input ended (not with once).
    bool quits(const pollfd& p);
    // The other keys since the last call, in order.
    std::vector<int> take_keys();

  private:
    bool ended();
    bool once_;
    bool keys_ = false;
    int fd_ = -1;
    bool open_ = false;
    std::vector<int> keys_pressed_;
};

}  // namespace vistrak::follow
