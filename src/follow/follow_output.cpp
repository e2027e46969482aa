#include "follow/follow_output.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "records/records.h"

namespace vistrak::follow {

FollowOutput::FollowOutput(std::FILE* out) : out_(out) {
    flush_out();
    failed_ = streams.out_errno != 0 || std::ferror(out_);
    fd_ = fileno(out_);
}

bool FollowOutput::offer(const std::string& text) {
    if (failed_) return false;
    if (waiting()) {
        ++dropped_;
        return false;
    }
    if (fd_ < 0) {
        failed_ = !write_out(text.data(), text.size());
        if (!failed_) flush_out();
        failed_ = failed_ || streams.out_errno != 0;
        return !failed_;
    }
    pending_ = text;
    sent_ = 0;
    write_some();
    return true;
}

void FollowOutput::add_poll(std::vector<pollfd>& fds) const {
    if (fd_ >= 0 && waiting() && !failed_) fds.push_back({fd_, POLLOUT, 0});
}

void FollowOutput::write_some() {
    while (waiting() && !failed_) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0) return;
        if (!(p.revents & (POLLOUT | POLLERR | POLLHUP))) return;
        const std::size_t piece = std::min<std::size_t>(PIPE_BUF, pending_.size() - sent_);
        const ssize_t wrote = write(fd_, pending_.data() + sent_, piece);
        if (wrote > 0) {
            sent_ += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (streams.out_errno == 0) streams.out_errno = wrote < 0 ? errno : EIO;
        failed_ = true;
    }
}

void FollowOutput::drain(double wait_s) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::duration<double>(wait_s);
    while (waiting() && !failed_) {
        const double left = std::chrono::duration<double>(until - clock::now()).count();
        if (left <= 0.0) return;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(std::ceil(left * 1000.0)));
        write_some();
    }
}

}  // namespace vistrak::follow
