/*
 * Reads a whole file into memory in pieces of 64 KiB, giving up as soon as the text passes the
 * caller's bound.
 */
#include "records/small_file.h"

#include <cerrno>
#include <cstdio>

namespace vistrak {

SmallFile read_small_file(const std::string& path, std::size_t max_bytes) {
    SmallFile file;
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        file.outcome = SmallFile::cannot_open;
        file.error = errno;
        return file;
    }
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        file.text.append(buffer, got);
        // Tested after each append, so the text may pass max_bytes by up to one piece; a file of
        // exactly max_bytes is accepted.
        if (file.text.size() > max_bytes) {
            file.outcome = SmallFile::too_large;
            break;
        }
        if (got < sizeof buffer) break;
    }
    if (file.outcome == SmallFile::read && std::ferror(stream) != 0) {
        file.outcome = SmallFile::cannot_read;
        file.error = errno;
    }
    std::fclose(stream);
    if (file.outcome != SmallFile::read) file.text.clear();
    return file;
}

}  // namespace vistrak
