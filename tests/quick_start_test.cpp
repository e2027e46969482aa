// The README's quick start, run as it is written: the commands shown with
// "$" in that section run one after the other in one shell, in a folder
// where build/ holds the built programs and examples/ the shipped
// examples, and the standard output of each must be the lines shown under
// it, so that the section stays true.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

struct Step {
    std::string command;
    std::string output;  // the lines shown under the command, each with its line end
};

// The "$" commands of the section and the indented lines under each; a
// blank line inside the indented block belongs to the output when the
// block goes on after it.
std::vector<Step> steps_of_section(const std::string& text, const std::string& heading) {
    std::vector<Step> steps;
    const auto start = text.find("\n" + heading);
    if (start == std::string::npos) return steps;
    const auto end = text.find("\n## ", start + 1);
    std::istringstream lines(text.substr(start, end - start));
    bool in_output = false;
    int blanks = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    $ ", 0) == 0) {
            steps.push_back({line.substr(6), ""});
            in_output = true;
            blanks = 0;
        } else if (in_output && line.empty()) {
            ++blanks;
        } else if (in_output && line.rfind("    ", 0) == 0) {
            steps.back().output += std::string(blanks, '\n') + line.substr(4) + "\n";
            blanks = 0;
        } else {
            in_output = false;
        }
    }
    return steps;
}

TEST(QuickStart, CommandsGiveTheOutputShown) {
    if (vistrak_test::vistrak_tle_binary.empty()) GTEST_SKIP() << "vistrak-tle is not built";
    std::ifstream file(std::string(VISTRAK_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(file) << "README.md not found";
    std::stringstream readme;
    readme << file.rdbuf();
    const std::vector<Step> steps = steps_of_section(readme.str(), "## Quick start");
    ASSERT_GE(steps.size(), 4u) << "the quick start lost its commands";

    vistrak_test::TempFolder folder;
    fs::create_directory_symlink(fs::path(vistrak_test::vistrak_binary).parent_path(),
                                 folder.file("build"));
    fs::create_directory_symlink(fs::path(VISTRAK_SOURCE_DIR) / "examples",
                                 folder.file("examples"));
    // One shell for all, so that "cd" carries over; a line of its own marks
    // where the output of each command starts.
    const std::string mark = "=== next command ===\n";
    std::string script = "set -e\n";
    for (const Step& step : steps)
        script += "printf '" + mark.substr(0, mark.size() - 1) + "\\n'\n" + step.command + "\n";
    vistrak_test::Child child = vistrak_test::in_folder(folder);
    vistrak_test::Outcome run = vistrak_test::run_child("/bin/sh", {"-c", script}, child);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> outputs;
    for (std::size_t at = run.out.find(mark); at != std::string::npos;) {
        const std::size_t from = at + mark.size();
        at = run.out.find(mark, from);
        outputs.push_back(run.out.substr(from, at == std::string::npos ? at : at - from));
    }
    ASSERT_EQ(outputs.size(), steps.size()) << run.out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(outputs[i], steps[i].output) << "$ " << steps[i].command;
    }
}

}  // namespace
