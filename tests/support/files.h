// Files and the source tree as the tests read them: the whole of a file,
// the rest of an open stream, and the root of the source tree.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// The source tree's root, as the build gives it (VISTRAK_SOURCE_DIR): the
// README, the examples and the test data are read in place from there.
inline std::string source_root() {
#ifdef VISTRAK_SOURCE_DIR
    return VISTRAK_SOURCE_DIR;
#else
#error "the test target needs VISTRAK_SOURCE_DIR"
#endif
}

// The bytes of a whole file; empty when it cannot be read.
inline std::string whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes of an open stream from where it stands to its end.
inline std::string rest_of(std::FILE* file) {
    std::string text;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    return text;
}

}  // namespace test_support
