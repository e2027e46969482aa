// A console stream of the live view written without blocking: the loop's
// daemons must never wait for a reader that stopped reading (a paused
// pager, a slow log). The bytes go out in pieces of at most PIPE_BUF, each
// only when poll() says the descriptor takes one, so a piece never blocks.
// What happens to a text offered while bytes still wait depends on the
// stream:
//
//   - the view (standard output) takes a frame only when nothing of the
//     one before is waiting; otherwise the new frame is dropped, never a
//     command to a daemon. A failed write keeps its errno in
//     streams.out_errno, as the pass list's writer does, for the one
//     closing message (none for a reader that closed the pipe).
//   - the messages (standard error) queue whole lines, up to most_bytes
//     and most_lines waiting; a line beyond that is dropped and counted.
//     Pieces end at a line's end where one fits, so that a message and a
//     frame that share one pipe (2>&1) do not cut into each other. A
//     failed write ends the writing silently: there is no other place to
//     say it.
//
// A stream without a descriptor (a stream in memory) is written at once.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace vistrak::follow {

enum class WhenFull {
    drop_frame,   // the view: the new frame is dropped
    queue_lines,  // the messages: lines wait up to the bound
};

class FollowOutput {
  public:
    // The most a queue of lines holds waiting: some minutes of a daemon's
    // worst troubles, little memory.
    static constexpr std::size_t most_bytes = 64 * 1024;
    static constexpr std::size_t most_lines = 200;

    // Flushes what the stream holds already (the start-up texts).
    explicit FollowOutput(std::FILE* stream, WhenFull when_full = WhenFull::drop_frame);

    // Takes the frame (drop_frame) or the line, its '\n' included
    // (queue_lines), and writes what goes now; false when it was dropped.
    bool offer(const std::string& text);

    // POLLOUT on the descriptor while bytes wait.
    void add_poll(std::vector<pollfd>& fds) const;

    // Writes what the descriptor takes now.
    void write_some();

    // Waits at most wait_s of real time for the waiting bytes to go (the
    // run's end, after the daemons' last words).
    void drain(double wait_s);

    // After the drain: the lines still waiting are given up and counted
    // with the dropped ones. A line already begun is ended first (a
    // blocking write of its rest), so that what is said next begins on a
    // line of its own.
    void give_up();

    // A write failed (for the view, the reason in streams.out_errno).
    bool failed() const { return failed_; }
    // Frames, or lines, dropped.
    long dropped() const { return dropped_; }
    bool waiting() const { return sent_ < pending_.size(); }

  private:
    bool write_now(const std::string& text);
    std::size_t next_piece() const;

    std::FILE* stream_;
    WhenFull when_full_;
    bool view_;  // the stream is streams.out: its failures are kept there
    int fd_ = -1;
    std::string pending_;
    std::size_t sent_ = 0;
    std::size_t lines_waiting_ = 0;
    bool failed_ = false;
    long dropped_ = 0;
};

// Waits at most wait_s of real time for what the outputs hold to go, each
// written as its descriptor takes it (the last frame and the messages at
// a run's end share the wait).
void drain_together(std::initializer_list<FollowOutput*> outputs, double wait_s);

}  // namespace vistrak::follow
