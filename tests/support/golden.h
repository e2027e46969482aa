// Golden files: expected texts kept under tests/golden/, written by the
// reference model (tests/reference/core_reference.py --write-goldens) and
// checked against it by the test Golden.RowsMatchTheReferenceModel; and a
// comparison of whole texts that names the first line that differs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"

namespace vistrak_test {

#ifdef VISTRAK_GOLDEN_DIR
inline const std::string golden_dir = VISTRAK_GOLDEN_DIR;
#else
inline const std::string golden_dir = "tests/golden";
#endif

// The whole of a golden file, empty when it cannot be read (the comparison
// then fails on its first line).
inline std::string golden(const std::string& name) {
    return test_support::whole_file(golden_dir + "/" + name);
}

// The lines of a text, each with its line end (a last line may lack one).
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Success when the texts are equal; otherwise names the first line that
// differs, with both versions of it.
inline ::testing::AssertionResult same_lines(const std::string& actual,
                                             const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const std::vector<std::string> a = lines_of(actual), e = lines_of(expected);
    std::size_t i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
    auto shown = [](const std::vector<std::string>& lines, std::size_t k) {
        return k < lines.size() ? ::testing::PrintToString(lines[k]) : std::string("(no line)");
    };
    return ::testing::AssertionFailure()
           << "line " << i + 1 << " differs (of " << a.size() << " lines, " << e.size()
           << " expected)\n  actual:   " << shown(a, i) << "\n  expected: " << shown(e, i);
}

}  // namespace vistrak_test
