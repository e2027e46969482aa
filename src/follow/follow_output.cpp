/*
 * Moves text from memory to a descriptor in small steps. offer() puts text in pending_ and
 * write_some() sends it from sent_ onwards, so the bytes between sent_ and the end are the ones
 * still waiting. add_poll() asks for a wake-up while any wait, after which write_some() must be
 * called again. At the end drain() comes before give_up(), whose closing write may block. Once
 * failed_ is set, offer() refuses text and write_some() sends nothing.
 */
#include "follow/follow_output.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "records/records.h"

namespace vistrak::follow {

// The stdio buffer is emptied first because later writes go straight to the descriptor and would
// otherwise overtake text still buffered.
FollowOutput::FollowOutput(std::FILE* stream, WhenFull when_full)
    : stream_(stream), when_full_(when_full), view_(stream == streams.out) {
    if (view_) {
        flush_out();
        failed_ = streams.out_errno != 0 || std::ferror(stream_);
    } else {
        failed_ = std::fflush(stream_) != 0 || std::ferror(stream_);
    }
    fd_ = fileno(stream_);
}

bool FollowOutput::write_now(const std::string& text) {
    if (view_) {
        failed_ = !write_out(text.data(), text.size());
        if (!failed_) flush_out();
        failed_ = failed_ || streams.out_errno != 0;
    } else {
        failed_ = std::fwrite(text.data(), 1, text.size(), stream_) != text.size() ||
                  std::fflush(stream_) != 0;
    }
    return !failed_;
}

bool FollowOutput::offer(const std::string& text) {
    // A refusal after a failure is not counted in dropped_.
    if (failed_) return false;
    if (fd_ < 0) return write_now(text);
    if (when_full_ == WhenFull::drop_frame) {
        if (waiting()) {
            ++dropped_;
            return false;
        }
        pending_ = text;
        sent_ = 0;
    } else {
        // Only unsent bytes count towards the bound: with 65000 waiting, a text of 600 would make
        // 65600, over 65536, and is dropped whole.
        if (pending_.size() - sent_ + text.size() > most_bytes || lines_waiting_ >= most_lines) {
            ++dropped_;
            return false;
        }
        // Erasing moves the remaining bytes, so it waits until half the buffer is sent: of 1000
        // bytes, 400 sent stay, 500 sent are erased.
        if (sent_ > 0 && sent_ >= pending_.size() / 2) {
            pending_.erase(0, sent_);
            sent_ = 0;
        }
        pending_ += text;
        lines_waiting_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // True means the text was taken, not written; a failure here shows only in failed().
    write_some();
    return true;
}

void FollowOutput::add_poll(std::vector<pollfd>& fds) const {
    if (fd_ >= 0 && waiting() && !failed_) fds.push_back({fd_, POLLOUT, 0});
}

// At most PIPE_BUF, and for lines the whole lines that fit (a line longer
// than PIPE_BUF goes in pieces of it).
std::size_t FollowOutput::next_piece() const {
    const std::size_t left = pending_.size() - sent_;
    const std::size_t piece = std::min<std::size_t>(PIPE_BUF, left);
    if (when_full_ != WhenFull::queue_lines || piece == left) return piece;
    // With sent_ 0, a piece of 4096 and line ends at 3999 and 4999, the search finds 3999 and the
    // piece is 4000 bytes. A line end before sent_ belongs to text already sent.
    const std::size_t end = pending_.rfind('\n', sent_ + piece - 1);
    if (end == std::string::npos || end < sent_) return piece;
    return end + 1 - sent_;
}

void FollowOutput::write_some() {
    while (waiting() && !failed_) {
        pollfd p{fd_, POLLOUT, 0};
        // Asked again before each piece, with no wait, since the piece just written may have
        // filled the pipe.
        if (poll(&p, 1, 0) <= 0) return;
        // An error or hang-up goes on to write(), which yields the errno to keep.
        if (!(p.revents & (POLLOUT | POLLERR | POLLHUP))) return;
        const std::size_t piece = next_piece();
        const ssize_t wrote = write(fd_, pending_.data() + sent_, piece);
        if (wrote > 0) {
            const auto from = pending_.begin() + static_cast<long>(sent_);
            lines_waiting_ -= static_cast<std::size_t>(std::count(from, from + wrote, '\n'));
            sent_ += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (view_ && streams.out_errno == 0) streams.out_errno = wrote < 0 ? errno : EIO;
        failed_ = true;
    }
}

void FollowOutput::drain(double wait_s) { drain_together({this}, wait_s); }

void drain_together(std::initializer_list<FollowOutput*> outputs, double wait_s) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::duration<double>(wait_s);
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        for (FollowOutput* o : outputs) {
            o->write_some();
            o->add_poll(fds);
        }
        const double left = std::chrono::duration<double>(until - clock::now()).count();
        if (fds.empty() || left <= 0.0) return;
        // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the deadline.
        poll(fds.data(), fds.size(), static_cast<int>(std::ceil(left * 1000.0)));
    }
}

void FollowOutput::give_up() {
    if (!waiting()) return;
    if (!failed_ && sent_ > 0 && pending_[sent_ - 1] != '\n') {
        // The rest of the line begun, as blocking stdio would write it.
        const std::size_t end = pending_.find('\n', sent_);
        const std::size_t stop = end == std::string::npos ? pending_.size() : end + 1;
        while (sent_ < stop) {
            const ssize_t wrote = write(fd_, pending_.data() + sent_, stop - sent_);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) break;
            sent_ += static_cast<std::size_t>(wrote);
        }
    }
    if (when_full_ == WhenFull::queue_lines) {
        // Counting starts at sent_, so a line completed above is not counted as dropped.
        const auto from = pending_.begin() + static_cast<long>(std::min(sent_, pending_.size()));
        dropped_ += static_cast<long>(std::count(from, pending_.end(), '\n'));
    }
    pending_.clear();
    sent_ = 0;
    lines_waiting_ = 0;
}

}  // namespace vistrak::follow
