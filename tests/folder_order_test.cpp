// The order of the folders under src/. CMake builds them into one library
// with one include root, so the compiler would take an include in any
// direction: this test holds the order. Every quoted include of src/ and
// tools/ must point at its own folder or one below it in the drawing below
// (the converter takes only what it shares with the program), and the
// README draws the same folders in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The folders of src/, from the top down: a file includes the headers of
// its own folder and of the folders below it, never of one above.
const std::vector<std::string> folder_order = {
    "driver", "follow", "schedule", "console",  "terminal", "pictures",   "passes", "radio",
    "hamlib", "sun",    "horizon",  "elements", "orbit",    "orbit/sgp4", "clock",  "records",
};

// What tools/vistrak-tle takes from src/: the limits, the calendar, the
// station's zone check and the transmitters file.
const std::vector<std::string> converter_takes = {"records", "clock", "radio"};

struct Rules {
    std::vector<std::string> order;
    std::vector<std::string> converter;
};

// One include that the rules do not allow, as "file:line: header (why)".
using Finding = std::string;

int rank_of(const std::vector<std::string>& order, const std::string& folder) {
    const auto at = std::find(order.begin(), order.end(), folder);
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// The folder of a path under src/: the longest folder of the drawing that
// holds it ("orbit/sgp4/sgp4.h" is in orbit/sgp4), else its first part.
std::string folder_of(const std::vector<std::string>& order, const std::string& path) {
    std::string best = path.substr(0, path.find('/'));
    for (const std::string& f : order)
        if (path.compare(0, f.size() + 1, f + "/") == 0 && f.size() > best.size()) best = f;
    return best;
}

// The header of a line `#include "header"`; empty for any other line.
std::string quoted_include(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') return "";
    const std::size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

// Every include under root/src and root/tools that the rules do not allow.
// A header is looked for under root/src; one that is not there (a header
// of the file's own folder, named without its folder) is not a folder's.
std::vector<Finding> wrong_includes(const fs::path& root, const Rules& rules) {
    std::vector<Finding> found;
    for (const char* top : {"src", "tools"}) {
        std::error_code ignored;
        if (!fs::is_directory(root / top, ignored)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() ||
                (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            const bool converter = std::string(top) == "tools";
            const std::string own =
                converter ? "" : folder_of(rules.order, fs::relative(path, root / "src").string());
            const std::string name = fs::relative(path, root).string();
            if (!converter && rank_of(rules.order, own) < 0)
                found.push_back(name + ": folder " + own + " is not in the drawing");
            std::istringstream lines(test_support::whole_file(path.string()));
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number) {
                const std::string header = quoted_include(line);
                if (header.find('/') == std::string::npos ||
                    !fs::is_regular_file(root / "src" / header, ignored))
                    continue;
                const std::string to = folder_of(rules.order, header);
                const std::string at = name + ":" + std::to_string(number) + ": " + header;
                if (converter) {
                    if (std::find(rules.converter.begin(), rules.converter.end(), to) ==
                        rules.converter.end())
                        found.push_back(at + " (the converter does not take " + to + ")");
                } else if (rank_of(rules.order, to) < 0) {
                    found.push_back(at + " (folder " + to + " is not in the drawing)");
                } else if (rank_of(rules.order, to) < rank_of(rules.order, own)) {
                    found.push_back(at + " (points up from " + own + " to " + to + ")");
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The folders the README draws under "The source", in its order: the
// lines that start "    src/NAME".
std::vector<std::string> drawn_folders(const std::string& readme) {
    std::vector<std::string> drawn;
    const std::size_t section = readme.find("\n## The source\n");
    if (section == std::string::npos) return drawn;
    const std::size_t end = readme.find("\n## ", section + 1);
    std::istringstream lines(readme.substr(section, end - section));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 8, "    src/") != 0) continue;
        drawn.push_back(line.substr(8, line.find_first_of(" \t", 8) - 8));
    }
    return drawn;
}

void put(const fs::path& root, const std::string& name, const std::string& text) {
    fs::create_directories((root / name).parent_path());
    std::ofstream((root / name).string(), std::ios::binary) << text;
}

TEST(FolderOrder, EveryIncludeOfTheSourcePointsDownTheDrawing) {
    const std::vector<Finding> found =
        wrong_includes(test_support::source_root(), {folder_order, converter_takes});
    std::string all;
    for (const Finding& f : found) all += f + "\n";
    EXPECT_TRUE(found.empty()) << all;
}

TEST(FolderOrder, TheReadmeDrawsTheSameFoldersInTheSameOrder) {
    const std::string readme = test_support::whole_file(test_support::source_root() + "/README.md");
    ASSERT_FALSE(readme.empty());
    EXPECT_EQ(drawn_folders(readme), folder_order);
}

// A small tree of three folders (top, middle, bottom) and a converter:
// every kind of wrong include is found, with its file and line, and the
// includes that point down, sideways into the own folder, at a header
// without a folder and at a system header are not.
TEST(FolderOrder, AnIncludePointingUpOrOutsideTheRulesIsFound) {
    vistrak_test::TempFolder folder;
    const fs::path root = folder.path();
    put(root, "src/top/top.h", "#pragma once\n");
    put(root, "src/middle/middle.h", "#pragma once\n#include \"bottom/bottom.h\"\n");
    put(root, "src/middle/deep/deep.h", "#pragma once\n");
    put(root, "src/bottom/bottom.h", "#pragma once\n");
    put(root, "src/bottom/bottom.cpp",
        "#include \"bottom/bottom.h\"\n"
        "\n"
        "#include <vector>\n"
        "  #  include \"middle/middle.h\"  // up by one\n"
        "#include \"local.h\"\n");
    put(root, "src/middle/middle.cpp",
        "#include \"middle/middle.h\"\n#include \"top/top.h\"\n#include \"middle/deep/deep.h\"\n");
    put(root, "src/top/top.cpp", "#include \"middle/middle.h\"\n#include \"bottom/bottom.h\"\n");
    put(root, "src/stray/stray.h", "#pragma once\n");
    put(root, "tools/converter/main.cpp",
        "#include \"bottom/bottom.h\"\n#include \"middle/middle.h\"\n#include \"options.h\"\n");
    // Not source files: never read.
    put(root, "src/bottom/notes.txt", "#include \"top/top.h\"\n");

    const Rules rules{{"top", "middle", "bottom"}, {"bottom"}};
    const std::vector<Finding> expected = {
        "src/bottom/bottom.cpp:4: middle/middle.h (points up from bottom to middle)",
        "src/middle/middle.cpp:2: top/top.h (points up from middle to top)",
        "src/stray/stray.h: folder stray is not in the drawing",
        "tools/converter/main.cpp:2: middle/middle.h (the converter does not take middle)",
    };
    EXPECT_EQ(wrong_includes(root, rules), expected);

    // With the drawing the other way up, the includes that pointed down
    // point up.
    const Rules upside_down{{"bottom", "middle", "top"}, {"bottom"}};
    const std::vector<Finding> turned = wrong_includes(root, upside_down);
    for (const char* f :
         {"src/middle/middle.h:2: bottom/bottom.h (points up from middle to bottom)",
          "src/top/top.cpp:1: middle/middle.h (points up from top to middle)",
          "src/top/top.cpp:2: bottom/bottom.h (points up from top to bottom)"})
        EXPECT_NE(std::find(turned.begin(), turned.end(), f), turned.end()) << f;
}

TEST(FolderOrder, TheDrawingIsReadFromTheSourceSectionOnly) {
    const std::string readme =
        "# Title\n\n    src/nowhere  an indented line of another section\n\n"
        "## The source\n\nSome words.\n\n"
        "    src/driver     entry\n"
        "                   more words about it\n"
        "    src/orbit/sgp4 the theory\n"
        "    src/records    the records\n\n"
        "## Next\n\n    src/later  not drawn\n";
    EXPECT_EQ(drawn_folders(readme), (std::vector<std::string>{"driver", "orbit/sgp4", "records"}));
    EXPECT_TRUE(drawn_folders("# No such section\n    src/driver\n").empty());
}

}  // namespace
