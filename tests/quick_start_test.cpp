// The commands of the README and of its pages under docs/, run as they are
// written: the commands shown with "$" in each section run one after the other in one shell, in a
// folder where build/ holds the built programs (also first on PATH, as after an install) and
// examples/ a copy of the shipped examples, and the standard output of each must be the lines shown
// under it, so that the README stays true.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// The README and the pages of docs/ it links to, each read whole.
std::vector<std::string> documents() {
    std::vector<std::string> texts;
    const fs::path root = test_support::source_root();
    std::vector<fs::path> files{root / "README.md"};
    std::vector<fs::path> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    files.insert(files.end(), pages.begin(), pages.end());
    for (const fs::path& file : files) {
        texts.push_back(test_support::whole_file(file.string()));
        EXPECT_FALSE(texts.back().empty()) << file << " not found or empty";
    }
    return texts;
}

std::vector<Section> readme_sections() {
    std::vector<Section> sections;
    for (const std::string& text : documents()) {
        std::vector<Section> more = sections_of(text);
        sections.insert(sections.end(), more.begin(), more.end());
    }
    return sections;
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

// The quick start's passes are SGP4's, as python3-sgp4 with the look
// angles and the pass search of tests/reference/sgp4_passes.py finds them:
// each time within half a second of its rounding (and 0.05 s besides),
// each angle within half its last digit, each Doppler shift within 5 Hz.
TEST(QuickStart, ThePassesShownAreThoseOfAnIndependentSgp4) {
    constexpr const char* python = "/usr/bin/python3";
    if (access(python, X_OK) != 0) GTEST_SKIP() << python << " is missing (python3)";
    const std::vector<Section> sections = readme_sections();
    const Section* quick_start = nullptr;
    for (const Section& s : sections)
        if (s.heading.rfind("Quick start", 0) == 0) quick_start = &s;
    ASSERT_NE(quick_start, nullptr);
    std::string element_line, table;
    for (const Step& step : quick_start->steps) {
        if (step.command.find("cat mysky/vistrak.dat") != std::string::npos)
            element_line = step.output.substr(step.output.rfind("\nISS ") + 1);
        if (step.command.find("--passes") != std::string::npos) {
            // The period and the least elevation that the numbers below take.
            ASSERT_NE(step.command.find("VISTRAK_CLOCK=\"2008-09-25 12:00:00\""),
                      std::string::npos);
            ASSERT_NE(step.command.find("--hours 12 --min-elevation 10"), std::string::npos);
            table = step.output;
        }
    }
    ASSERT_FALSE(element_line.empty());
    ASSERT_FALSE(table.empty());
    // name yy day incl raan ecc argp ma n decay orbit beacon bstar
    std::istringstream fields(element_line);
    std::string name, yy, day, incl, raan, ecc, argp, ma, n, decay, orbit, beacon, bstar;
    fields >> name >> yy >> day >> incl >> raan >> ecc >> argp >> ma >> n >> decay >> orbit >>
        beacon >> bstar;
    ASSERT_FALSE(bstar.empty()) << element_line;
    const std::string from_unix = "1222344000";  // 2008-09-25 12:00:00 UTC
    const std::string year = std::to_string(1900 + std::stoi(yy));
    const vistrak_test::Outcome reference = vistrak_test::run_child(
        python, {std::string(VISTRAK_TEST_REFERENCE) + "/sgp4_passes.py", year, day, incl, raan,
                 ecc, argp, ma, n, bstar, "52.21", "-0.09", "20", from_unix, "12", "10", beacon});
    if (reference.status == 77) GTEST_SKIP() << "python3-sgp4 is not installed for " << python;
    ASSERT_EQ(reference.status, 0) << reference.err;

    struct Row {
        double rise, top, set, el, az_rise, az_set, doppler_rise, doppler_set;
    };
    std::vector<Row> shown;
    std::istringstream lines(table);
    double day_start = 0.0;
    const auto seconds_of = [&day_start](const std::string& hms) {
        return day_start + std::stoi(hms.substr(0, 2)) * 3600.0 +
               std::stoi(hms.substr(3, 2)) * 60.0 + std::stoi(hms.substr(6, 2));
    };
    for (std::string line; std::getline(lines, line);) {
        if (line == "2008-09-25") day_start = 1222300800.0;  // its 00:00:00 UTC
        if (line.rfind("ISS ", 0) != 0) continue;
        std::istringstream w(line);
        std::string sat, rise, az_rise, top, el, set, az_set, dur, dr, ds;
        w >> sat >> rise >> az_rise >> top >> el >> set >> az_set >> dur >> dr >> ds;
        ASSERT_GT(day_start, 0.0) << "no date line before " << line;
        shown.push_back({seconds_of(rise), seconds_of(top), seconds_of(set), std::stod(el),
                         std::stod(az_rise), std::stod(az_set), std::stod(dr) * 1000.0,
                         std::stod(ds) * 1000.0});
    }
    // The script's lines: rise, culmination and set (UNIX seconds), the
    // highest elevation, the three azimuths, the shifts at rise and set.
    std::vector<Row> expected;
    std::istringstream out(reference.out);
    for (Row r{}; out >> r.rise >> r.top >> r.set >> r.el >> r.az_rise;) {
        double az_top = 0.0;
        out >> az_top >> r.az_set >> r.doppler_rise >> r.doppler_set;
        expected.push_back(r);
    }
    ASSERT_EQ(shown.size(), 5u);
    ASSERT_EQ(expected.size(), shown.size()) << reference.out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(shown[i].rise, expected[i].rise, 0.55);
        EXPECT_NEAR(shown[i].top, expected[i].top, 0.55);
        EXPECT_NEAR(shown[i].set, expected[i].set, 0.55);
        EXPECT_NEAR(shown[i].el, expected[i].el, 0.06);
        EXPECT_NEAR(shown[i].az_rise, expected[i].az_rise, 0.55);
        EXPECT_NEAR(shown[i].az_set, expected[i].az_set, 0.55);
        EXPECT_NEAR(shown[i].doppler_rise, expected[i].doppler_rise, 5.0);
        EXPECT_NEAR(shown[i].doppler_set, expected[i].doppler_set, 5.0);
    }
}

TEST(Readme, EveryDollarCommandGivesTheOutputShown) {
    if (vistrak_test::vistrak_tle_binary.empty()) GTEST_SKIP() << "vistrak-tle is not built";
    const std::vector<Section> sections = readme_sections();
    ASSERT_GE(sections.size(), 2u) << "the README lost its commands";
    for (const Section& s : sections)
        if (s.heading.rfind("Quick start", 0) != 0) expect_outputs_shown(s);
}

// The commands the README shows without "$" and without output: each line
// of an indented block that runs vistrak, with what follows a run of two
// blanks taken as its description. Those that need a daemon or the network
// (localhost, --url) or stand for a pattern ("[", "...") are left to the
// tests of their own parts.
std::vector<std::string> readme_plain_commands(const std::string& text) {
    std::vector<std::string> commands;
    std::istringstream lines(text);
    std::string before = "";
    for (std::string line; std::getline(lines, line); before = line) {
        if (line.rfind("    ", 0) != 0 || line.rfind("    $ ", 0) == 0) continue;
        if (!before.empty() && before.rfind("    ", 0) != 0) continue;  // not a code block
        std::string command = line.substr(4);
        if (command.rfind("vistrak ", 0) != 0 && command.rfind("cd examples && vistrak ", 0) != 0)
            continue;
        if (const std::size_t gap = command.find("  "); gap != std::string::npos)
            command.erase(gap);
        bool runs_here = true;
        for (const char* word : {"localhost", "--url", "[", "..."})
            runs_here = runs_here && command.find(word) == std::string::npos;
        if (runs_here) commands.push_back(command);
    }
    return commands;
}

// Each such command runs in a copy of the shipped examples at a fixed clock
// and ends well, with something on standard output.
TEST(Readme, EveryPlainCommandRunsOnTheExample) {
    std::vector<std::string> commands;
    for (const std::string& text : documents()) {
        std::vector<std::string> more = readme_plain_commands(text);
        commands.insert(commands.end(), more.begin(), more.end());
    }
    ASSERT_GE(commands.size(), 4u) << "the README lost its commands";
    const fs::path build = fs::path(vistrak_test::vistrak_binary).parent_path();
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        vistrak_test::TempFolder folder;
        fs::copy(fs::path(test_support::source_root()) / "examples", folder.file("examples"),
                 fs::copy_options::recursive);
        const bool moves = command.rfind("cd examples", 0) == 0;
        vistrak_test::Child child = vistrak_test::in_folder(folder);
        if (!moves) child.folder = folder.file("examples");
        child.clock = "2026-12-22 06:00:00";
        const std::string script = "PATH=\"" + build.string() + ":$PATH\"\n" + command + "\n";
        const vistrak_test::Outcome run = vistrak_test::run_child("/bin/sh", {"-c", script}, child);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(run.timed_out);
        const bool to_a_file = command.find('>') != std::string::npos;
        if (!to_a_file) {
            EXPECT_FALSE(run.out.empty()) << run.err;
        }
    }
}

}  // namespace
