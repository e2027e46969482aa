// Standard output of the live view, written without blocking: the loop's
// daemons must never wait for a reader that stopped reading (a paused
// pager, a slow log). A frame is taken only when nothing of the one before
// is waiting; otherwise it is dropped, never a command to a daemon. The
// bytes go out in pieces of at most PIPE_BUF, each only when poll() says
// the descriptor takes one, so a piece never blocks. A failed write keeps
// its errno in streams.out_errno, as the pass list's writer does, for the
// one closing message (none for a reader that closed the pipe).
#pragma once

#include <poll.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vistrak::follow {

class FollowOutput {
  public:
    // Flushes what the stream holds already (the start-up texts); a stream
    // without a descriptor is written through write_out().
    explicit FollowOutput(std::FILE* out);

    // Takes the frame when nothing is waiting, and writes what goes now;
    // false when the frame was dropped.
    bool offer(const std::string& text);

    // POLLOUT on the descriptor while bytes wait.
    void add_poll(std::vector<pollfd>& fds) const;

    // Writes what the descriptor takes now.
    void write_some();

    // Waits at most wait_s of real time for the waiting bytes to go (the
    // run's end, after the daemons' last words).
    void drain(double wait_s);

    // A write failed (the reason in streams.out_errno).
    bool failed() const { return failed_; }
    long dropped() const { return dropped_; }
    bool waiting() const { return sent_ < pending_.size(); }

  private:
    std::FILE* out_;
    int fd_ = -1;
    std::string pending_;
    std::size_t sent_ = 0;
    bool failed_ = false;
    long dropped_ = 0;
};

}  // namespace vistrak::follow
