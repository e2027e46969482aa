// The README's commands, run as they are written: the commands shown with
// "$" in each section run one after the other in one shell, in a folder
// where build/ holds the built programs (also first on PATH, as after an
// install) and examples/ a copy of the shipped examples, and the standard
// output of each must be the lines shown under it, so that the README
// stays true.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

struct Step {
    std::string command;
    std::string output;  // the lines shown under the command, each with its line end
};

struct Section {
    std::string heading;
    std::vector<Step> steps;
};

// The "$" commands of every section and the indented lines under each; a
// blank line inside the indented block belongs to the output when the
// block goes on after it. Sections without a "$" command are left out.
std::vector<Section> sections_of(const std::string& text) {
    std::vector<Section> sections;
    std::istringstream lines(text);
    std::string heading;
    bool in_output = false;
    int blanks = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("## ", 0) == 0) {
            heading = line.substr(3);
            in_output = false;
        } else if (line.rfind("    $ ", 0) == 0) {
            if (sections.empty() || sections.back().heading != heading)
                sections.push_back({heading, {}});
            sections.back().steps.push_back({line.substr(6), ""});
            in_output = true;
            blanks = 0;
        } else if (in_output && line.empty()) {
            ++blanks;
        } else if (in_output && line.rfind("    ", 0) == 0) {
            sections.back().steps.back().output +=
                std::string(blanks, '\n') + line.substr(4) + "\n";
            blanks = 0;
        } else {
            in_output = false;
        }
    }
    return sections;
}

std::vector<Section> readme_sections() {
    const std::string readme = test_support::whole_file(test_support::source_root() + "/README.md");
    EXPECT_FALSE(readme.empty()) << "README.md not found";
    return sections_of(readme);
}

// Runs the steps of one section in one shell, so that "cd" carries over;
// a line of its own marks where the output of each command starts.
void expect_outputs_shown(const Section& section) {
    SCOPED_TRACE("README section " + section.heading);
    vistrak_test::TempFolder folder;
    const fs::path build = fs::path(vistrak_test::vistrak_binary).parent_path();
    fs::create_directory_symlink(build, folder.file("build"));
    fs::copy(fs::path(test_support::source_root()) / "examples", folder.file("examples"),
             fs::copy_options::recursive);
    const std::string mark = "=== next command ===\n";
    std::string script = "set -e\nPATH=\"" + build.string() + ":$PATH\"\n";
    for (const Step& step : section.steps)
        script += "printf '" + mark.substr(0, mark.size() - 1) + "\\n'\n" + step.command + "\n";
    vistrak_test::Child child = vistrak_test::in_folder(folder);
    // The commands fix their own clocks and zones where they need them.
    child.env = {"TZ", "VISTRAK_CLOCK"};
    vistrak_test::Outcome run = vistrak_test::run_child("/bin/sh", {"-c", script}, child);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> outputs;
    for (std::size_t at = run.out.find(mark); at != std::string::npos;) {
        const std::size_t from = at + mark.size();
        at = run.out.find(mark, from);
        outputs.push_back(run.out.substr(from, at == std::string::npos ? at : at - from));
    }
    ASSERT_EQ(outputs.size(), section.steps.size()) << run.out;
    for (std::size_t i = 0; i < section.steps.size(); ++i) {
        EXPECT_EQ(outputs[i], section.steps[i].output) << "$ " << section.steps[i].command;
    }
}

TEST(QuickStart, CommandsGiveTheOutputShown) {
    if (vistrak_test::vistrak_tle_binary.empty()) GTEST_SKIP() << "vistrak-tle is not built";
    const std::vector<Section> sections = readme_sections();
    const Section* quick_start = nullptr;
    for (const Section& s : sections)
        if (s.heading.rfind("Quick start", 0) == 0) quick_start = &s;
    ASSERT_NE(quick_start, nullptr) << "the quick start lost its commands";
    ASSERT_GE(quick_start->steps.size(), 5u) << "the quick start lost its commands";
    expect_outputs_shown(*quick_start);
}

TEST(Readme, EveryDollarCommandGivesTheOutputShown) {
    if (vistrak_test::vistrak_tle_binary.empty()) GTEST_SKIP() << "vistrak-tle is not built";
    const std::vector<Section> sections = readme_sections();
    ASSERT_GE(sections.size(), 2u) << "the README lost its commands";
    for (const Section& s : sections)
        if (s.heading.rfind("Quick start", 0) != 0) expect_outputs_shown(s);
}

}  // namespace
