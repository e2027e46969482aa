// Shared set-up of the libFuzzer targets: a private working folder, a fixed
// clock reading and console streams that lead nowhere, so that one input
// runs like a whole program run against files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "clock/clock.h"
#include "records/records.h"

namespace vistrak::fuzz {

// The clock reading every fuzz run sees: 22 Dec 2026 12:00:00 local time,
// so element sets of epoch years 126 and 125 are current.
inline DateTime fixed_local_clock() {
    DateTime reading;
    reading.year = 2026;
    reading.month = 12;
    reading.day = 22;
    reading.hour = 12;
    reading.minute = 0;
    reading.second = 0;
    return reading;
}

// The private folder of this process, removed with its files at exit.
inline std::string& private_folder() {
    static std::string path;
    return path;
}

// Makes a fresh folder under TMPDIR (or /tmp), changes into it and returns
// its path; it is removed at exit. Ends the process when that fails:
// nothing can be fuzzed then.
inline std::string enter_private_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vistrak-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("vistrak fuzz: private folder");
        std::exit(1);
    }
    private_folder() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(private_folder(), ignored);
    });
    return pattern;
}

// Writes size bytes to the named file in the current folder, replacing it.
inline void write_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) {
        std::perror(name);
        std::exit(1);
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror(name);
        std::exit(1);
    }
    std::fclose(file);
}

// One stream open on /dev/null for writing, kept for the whole process.
inline std::FILE* null_output() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) {
        std::perror("/dev/null");
        std::exit(1);
    }
    return sink;
}

}  // namespace vistrak::fuzz
