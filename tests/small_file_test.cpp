// The station's small files read whole up to their bound: a file of the
// bound's size is read, one byte more is too large, and a file that is not
// there or a folder says why.
#include "records/small_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "temp_folder.h"

namespace {

using vistrak::read_small_file;
using vistrak::SmallFile;

TEST(SmallFile, ReadWholeUpToItsBoundAndNoFurther) {
    vistrak_test::TempFolder folder;
    // Past the reader's own piece of 64 KiB, so that the bound falls
    // inside a second piece.
    const std::size_t bound = 70000;
    const struct {
        std::size_t size;
        SmallFile::Outcome outcome;
    } cases[] = {
        {0, SmallFile::read},
        {1, SmallFile::read},
        {65536, SmallFile::read},
        {bound, SmallFile::read},
        {bound + 1, SmallFile::too_large},
        {3 * bound, SmallFile::too_large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text(c.size, 'x');
        if (!text.empty()) text.back() = '\n';
        folder.write("f", text);
        const SmallFile file = read_small_file(folder.file("f"), bound);
        EXPECT_EQ(file.outcome, c.outcome);
        EXPECT_EQ(file.text, c.outcome == SmallFile::read ? text : std::string());
    }
}

TEST(SmallFile, WhatCannotBeReadSaysItsCause) {
    vistrak_test::TempFolder folder;
    const SmallFile missing = read_small_file(folder.file("none"), 100);
    EXPECT_EQ(missing.outcome, SmallFile::cannot_open);
    EXPECT_EQ(missing.error, ENOENT);
    // A folder opens for reading and then fails to read with EISDIR.
    const SmallFile a_folder = read_small_file(folder.path(), 100);
    EXPECT_EQ(a_folder.outcome, SmallFile::cannot_read);
    EXPECT_EQ(a_folder.error, EISDIR);
    EXPECT_TRUE(a_folder.text.empty());
}

}  // namespace
