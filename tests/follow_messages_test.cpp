// Standard error of the follow loop as a queue of whole lines written
// without blocking: against a pipe that nobody reads, lines wait up to the
// bound and the rest are dropped and counted; what waited comes out whole
// and in order once the pipe is read; a line begun is ended before the
// rest is given up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "follow/follow_output.h"

namespace {

using vistrak::follow::FollowOutput;
using vistrak::follow::WhenFull;

// A pipe of one page with a stream on its writing end; the reading end
// the test's.
struct StalledPipe {
    int read_fd = -1;
    std::FILE* stream = nullptr;
    StalledPipe() {
        int ends[2];
        if (pipe(ends) != 0) return;
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
        read_fd = ends[0];
        stream = fdopen(ends[1], "w");
    }
    ~StalledPipe() {
        if (stream != nullptr) std::fclose(stream);
        if (read_fd >= 0) close(read_fd);
    }
    long bytes_in_pipe() const {
        int n = 0;
        return ioctl(read_fd, FIONREAD, &n) == 0 ? n : -1;
    }
    // What the pipe holds now, read without waiting.
    std::string take() const {
        std::string text;
        const int flags = fcntl(read_fd, F_GETFL);
        fcntl(read_fd, F_SETFL, flags | O_NONBLOCK);
        char buffer[4096];
        ssize_t got;
        while ((got = read(read_fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        fcntl(read_fd, F_SETFL, flags);
        return text;
    }
};

// Line k of the given length, its '\n' included: "vistrak: 0007 xxx...\n".
std::string numbered_line(int k, std::size_t length) {
    char head[32];
    std::snprintf(head, sizeof head, "vistrak: %04d ", k);
    std::string line = head;
    line.resize(length - 1, 'x');
    return line + "\n";
}

TEST(FollowMessages, ALineBeyondTheBoundIsDroppedAndCountedAndTheRestComeOutWhole) {
    struct Case {
        const char* what;
        std::size_t length;
    };
    // Short lines meet the bound of lines first, long ones that of bytes.
    const Case cases[] = {{"short lines", 100}, {"long lines", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StalledPipe pipe;
        ASSERT_NE(pipe.stream, nullptr);
        FollowOutput said(pipe.stream, WhenFull::queue_lines);
        const int offered = 1000;
        int taken = 0;
        long in_pipe_at_first_drop = -1;
        for (int k = 0; k < offered; ++k) {
            const bool took = said.offer(numbered_line(k, c.length));
            if (took) {
                EXPECT_EQ(in_pipe_at_first_drop, -1) << "line " << k << " taken after a drop";
                ++taken;
            } else if (in_pipe_at_first_drop < 0) {
                in_pipe_at_first_drop = pipe.bytes_in_pipe();
            }
        }
        EXPECT_EQ(said.dropped(), offered - taken);
        ASSERT_GE(in_pipe_at_first_drop, 0);
        // The pipe holds whole lines only; the rest wait, up to the bound.
        EXPECT_EQ(in_pipe_at_first_drop % static_cast<long>(c.length), 0);
        const long waiting_lines = taken - in_pipe_at_first_drop / static_cast<long>(c.length);
        const long waiting_bytes = waiting_lines * static_cast<long>(c.length);
        EXPECT_LE(waiting_lines, static_cast<long>(FollowOutput::most_lines));
        EXPECT_LE(waiting_bytes, static_cast<long>(FollowOutput::most_bytes));
        EXPECT_TRUE(waiting_lines == static_cast<long>(FollowOutput::most_lines) ||
                    waiting_bytes + static_cast<long>(c.length) >
                        static_cast<long>(FollowOutput::most_bytes))
            << waiting_lines << " lines of " << waiting_bytes << " bytes waited";

        // Read at last: every line taken, in order, and no other.
        std::string text;
        for (int round = 0; round < 1000 && said.waiting(); ++round) {
            text += pipe.take();
            said.write_some();
        }
        text += pipe.take();
        EXPECT_FALSE(said.waiting());
        std::string expected;
        for (int k = 0; k < taken; ++k) expected += numbered_line(k, c.length);
        EXPECT_EQ(text, expected);
        // And the queue takes lines again.
        EXPECT_TRUE(said.offer(numbered_line(offered, c.length)));
        EXPECT_EQ(pipe.take(), numbered_line(offered, c.length));
    }
}

TEST(FollowMessages, GivingUpEndsTheLineBegunAndCountsTheRest) {
    // A line longer than the pipe goes in pieces: the first is in, the
    // rest and two more lines wait when the run gives up.
    StalledPipe pipe;
    ASSERT_NE(pipe.stream, nullptr);
    FollowOutput said(pipe.stream, WhenFull::queue_lines);
    const std::string long_line = numbered_line(0, 10000);
    ASSERT_TRUE(said.offer(long_line));
    ASSERT_TRUE(said.offer(numbered_line(1, 50)));
    ASSERT_TRUE(said.offer(numbered_line(2, 50)));
    ASSERT_TRUE(said.waiting());
    std::string text;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipe.read_fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    });
    said.give_up();
    std::fclose(pipe.stream);
    pipe.stream = nullptr;
    reader.join();
    EXPECT_EQ(text, long_line);
    EXPECT_EQ(said.dropped(), 2);
    EXPECT_FALSE(said.waiting());
}

TEST(FollowMessages, AStreamInMemoryIsWrittenAtOnce) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    ASSERT_NE(memory, nullptr);
    {
        FollowOutput said(memory, WhenFull::queue_lines);
        for (int k = 0; k < 500; ++k) EXPECT_TRUE(said.offer(numbered_line(k, 40)));
        EXPECT_EQ(said.dropped(), 0);
        EXPECT_FALSE(said.waiting());
    }
    std::fclose(memory);
    std::string expected;
    for (int k = 0; k < 500; ++k) expected += numbered_line(k, 40);
    EXPECT_EQ(std::string(data, size), expected);
    std::free(data);
}

}  // namespace
