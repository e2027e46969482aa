// vistrak --passes --svg DIR end to end: a chart for every pass the list
// shows and the map of the period, the README's pictures kept true, and
// what a picture folder that cannot take them does to the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "picture_support.h"
#include "temp_folder.h"

namespace {

using vistrak_test::Outcome;
using vistrak_test::TempFolder;

const std::string source_root = std::string(VISTRAK_TEST_DATA) + "/../..";

// The README's example: the shipped file at a fixed clock, ISS alone, on
// the secular model of the table.
constexpr const char* example_clock = "2026-12-22 00:00:00";
const std::vector<std::string> docs_arguments = {
    "--passes", "--from", "2026-12-22 00:00", "--satellite", "ISS", "--model", "secular"};
// The two pictures the README shows, as docs/ holds them.
const std::vector<std::string> docs_pictures = {"ISS-20261222T100219Z.svg",
                                                "ground-track-20261222T000000Z.svg"};

Outcome run_in(const TempFolder& folder, std::vector<std::string> args,
               std::vector<std::string> env = {}) {
    vistrak_test::Child child = vistrak_test::fixed_clock_child(example_clock);
    child.folder = folder.path();
    child.env = std::move(env);
    // Every column of the text list, which listed_rises() reads.
    args.push_back("--wide");
    return vistrak_test::run_child(vistrak_test::vistrak_binary, args, child);
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

// Every file in the folder is well-formed XML under 100 KB and renders.
void expect_pictures_read_and_render(const TempFolder& folder, const std::string& sub) {
    const std::vector<std::string> names = files_in(folder.file(sub));
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(sub + "/" + name);
        const std::string svg = vistrak_test::read_bytes(path);
        EXPECT_LT(svg.size(), 100u * 1024u);
        EXPECT_EQ(vistrak_test::read_xml(svg).error, "");
        EXPECT_EQ(vistrak_test::render_png(path, folder.file("rendered.png")), "");
    }
}

void copy_example(const TempFolder& folder) {
    folder.write("vistrak.dat", vistrak_test::read_bytes(source_root + "/examples/vistrak.dat"));
}

// The passes of a text list: the satellite and the rise as
// "YYYYMMDDTHHMMSS", from the lines "NAME YYYY-MM-DD HH:MM:SS[*] AZ ..."
// (the header's "From YYYY-MM-DD HH:MM:SS to ..." has no azimuth).
std::vector<std::pair<std::string, std::string>> listed_rises(const std::string& table) {
    std::vector<std::pair<std::string, std::string>> rises;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, date, time, azimuth;
        words >> name >> date >> time >> azimuth;
        if (date.size() != 10 || date[4] != '-' || time.size() < 8 || time[2] != ':') continue;
        if (azimuth.empty() || !std::isdigit(static_cast<unsigned char>(azimuth[0]))) continue;
        const std::string compact = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) +
                                    "T" + time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2);
        rises.emplace_back(name, compact);
    }
    return rises;
}

// Two SVG texts that differ at most in the last decimal of their numbers
// (a build with other optimisation may round a coordinate the other way):
// "" when alike, else the first place they part.
std::string compare_pictures(const std::string& want, const std::string& got) {
    std::size_t i = 0, j = 0;
    const auto number_at = [](const std::string& s, std::size_t& k, double& value) {
        const char* start = s.c_str() + k;
        char* end = nullptr;
        if (!(std::isdigit(static_cast<unsigned char>(*start)) || *start == '-')) return false;
        value = std::strtod(start, &end);
        if (end == start) return false;
        k += static_cast<std::size_t>(end - start);
        return true;
    };
    while (i < want.size() && j < got.size()) {
        double a = 0.0, b = 0.0;
        const std::size_t i0 = i, j0 = j;
        if (number_at(want, i, a) && number_at(got, j, b)) {
            if (std::fabs(a - b) > 0.11) return "numbers " + want.substr(i0, 40);
            continue;
        }
        i = i0, j = j0;
        if (want[i] != got[j]) return "text at " + want.substr(i, 60);
        ++i, ++j;
    }
    return i == want.size() && j == got.size() ? "" : "length";
}

TEST(PicturesCommandLine, ReadmePicturesAreWhatTheExampleGives) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    copy_example(folder);
    std::vector<std::string> args = docs_arguments;
    args.insert(args.end(), {"--svg", folder.file("out")});
    const Outcome run = run_in(folder, args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& name : docs_pictures) {
        SCOPED_TRACE(name);
        const std::string made = vistrak_test::read_bytes(folder.file("out/" + name));
        ASSERT_FALSE(made.empty());
        const std::string shipped = vistrak_test::read_bytes(source_root + "/docs/" + name);
        EXPECT_EQ(compare_pictures(shipped, made), "")
            << "docs/ is out of date: scripts/docs-pictures makes it again";
    }
    expect_pictures_read_and_render(folder, "out");
}

TEST(PicturesCommandLine, EveryListedPassOfTheExampleGetsItsChart) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    copy_example(folder);
    const Outcome run =
        run_in(folder, {"--passes", "--from", "2026-12-22 00:00", "--svg", folder.file("out")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rises = listed_rises(run.out);
    ASSERT_GT(rises.size(), 20u);  // eight satellites over a day
    std::vector<std::string> expected;
    for (const auto& [name, rise] : rises) expected.push_back(name + "-" + rise + "Z.svg");
    expected.push_back("ground-track-20261222T000000Z.svg");
    std::vector<std::string> written = files_in(folder.file("out"));
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    EXPECT_NE(run.err.find("Pictures: " + std::to_string(rises.size()) + " sky charts"),
              std::string::npos);
    // The list alone on standard output.
    EXPECT_EQ(run.out.find("Pictures"), std::string::npos);

    expect_pictures_read_and_render(folder, "out");
}

// The culmination time of each listed pass, "HH:MM:SS": the sixth word of
// the lines listed_rises() reads.
std::vector<std::string> listed_culminations(const std::string& table) {
    std::vector<std::string> times;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (listed_rises(line).empty()) continue;
        std::istringstream words(line);
        std::string word;
        for (int k = 0; k < 6; ++k) words >> word;
        times.push_back(word);
    }
    return times;
}

TEST(PicturesCommandLine, PicturesFollowTheChosenOrbitModel) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    // The ISS of the example with a drag term, which SGP4 needs.
    folder.write("vistrak.dat",
                 "41.7147 72.7272 50 W1AW 5\n"
                 "ISS 126 348.6 51.64 75.3 0.0005 30.7 329.4 15.5011 0.00008 158500 145.8 "
                 "0.00031\n");
    std::vector<std::vector<std::string>> names_by_model;
    for (const char* model : {"secular", "sgp4"}) {
        SCOPED_TRACE(model);
        const std::string out = folder.file(model);
        const Outcome run = run_in(
            folder, {"--model", model, "--passes", "--from", "2026-12-22 00:00", "--svg", out});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rises = listed_rises(run.out);
        const auto culminations = listed_culminations(run.out);
        ASSERT_FALSE(rises.empty());
        ASSERT_EQ(culminations.size(), rises.size());
        std::vector<std::string> names;
        for (std::size_t i = 0; i < rises.size(); ++i) {
            const std::string name = rises[i].first + "-" + rises[i].second + "Z.svg";
            names.push_back(name);
            const auto texts =
                vistrak_test::read_xml(vistrak_test::read_bytes(out + "/" + name)).texts;
            EXPECT_NE(std::find(texts.begin(), texts.end(), culminations[i]), texts.end())
                << name << " should show the culmination " << culminations[i];
            // Each picture names the model it was drawn on.
            const std::string said =
                std::string(", ") + (model == std::string("sgp4") ? "SGP4" : "secular") + " model";
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.find(said) != std::string::npos;
            })) << name;
        }
        const auto map_texts =
            vistrak_test::read_xml(
                vistrak_test::read_bytes(out + "/ground-track-20261222T000000Z.svg"))
                .texts;
        EXPECT_TRUE(std::any_of(map_texts.begin(), map_texts.end(), [&](const std::string& t) {
            return t.find(model == std::string("sgp4") ? ", SGP4 model" : ", secular model") !=
                   std::string::npos;
        }));
        names_by_model.push_back(names);
        expect_pictures_read_and_render(folder, model);
    }
    // The two models put the passes at other seconds, so the charts above
    // came from each run's own model.
    EXPECT_NE(names_by_model[0], names_by_model[1]);
    // A set with its drag term: without --model the list and its pictures
    // are SGP4's.
    const Outcome plain =
        run_in(folder, {"--passes", "--from", "2026-12-22 00:00", "--svg", folder.file("plain")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::vector<std::string> names;
    for (const auto& [name, rise] : listed_rises(plain.out))
        names.push_back(name + "-" + rise + "Z.svg");
    EXPECT_EQ(names, names_by_model[1]);
    EXPECT_NE(plain.out.find("Orbit model: SGP4\n"), std::string::npos) << plain.out;
}

TEST(PicturesCommandLine, NamesWithMarkupGiveWellFormedPicturesAndSafeFileNames) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    folder.write("vistrak.dat",
                 "41.7147 72.7272 50 <W&1> 5\n"
                 "I&S<S>\"' 126 348.6 51.64 75.3 0.0005 30.7 329.4 15.5011 0.00008 158500 "
                 "145.8\n");
    const Outcome run =
        run_in(folder, {"--passes", "--from", "2026-12-22 00:00", "--svg", folder.file("out")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> written = files_in(folder.file("out"));
    ASSERT_GT(written.size(), 1u);
    expect_pictures_read_and_render(folder, "out");
    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-._"),
                  std::string::npos);
        const vistrak_test::XmlReading xml =
            vistrak_test::read_xml(vistrak_test::read_bytes(folder.file("out/" + name)));
        EXPECT_EQ(xml.error, "");
        if (name.rfind("I_S_S___-", 0) == 0) {
            EXPECT_NE(std::find(xml.texts.begin(), xml.texts.end(), "I&S<S>\"' over <W&1>"),
                      xml.texts.end());
        }
    }
}

TEST(PicturesCommandLine, FolderThatCannotTakeThemFailsAfterTheList) {
    TempFolder folder;
    copy_example(folder);
    folder.write("taken", "a file, not a folder");
    const Outcome run = run_in(folder, {"--passes", "--from", "2026-12-22 00:00", "--satellite",
                                        "ISS", "--svg", folder.file("taken")});
    EXPECT_EQ(run.status, 3);
    EXPECT_FALSE(listed_rises(run.out).empty());  // the list came first, whole
    EXPECT_NE(run.err.find("vistrak: --svg: cannot write pictures into " + folder.file("taken") +
                           ": it is not a folder"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(vistrak_test::read_bytes(folder.file("taken")), "a file, not a folder");
}

TEST(PicturesCommandLine, LocalListGivesLocalPicturesAndJsonStaysUtc) {
    VISTRAK_SKIP_WITHOUT_RSVG();
    TempFolder folder;
    copy_example(folder);  // W1AW, UTC from the time zone
    // US Eastern time as a POSIX rule (no zone files needed): UTC-5 in December.
    const std::vector<std::string> eastern = {"TZ=EST5EDT,M3.2.0,M11.1.0"};
    const std::vector<std::string> base = {"--passes", "--from",  "2026-12-22 00:00", "--satellite",
                                           "ISS",      "--model", "secular"};
    std::vector<std::string> local = base;
    local.insert(local.end(), {"--local", "--svg", folder.file("local")});
    ASSERT_EQ(run_in(folder, local, eastern).status, 0);
    std::vector<std::string> json = base;
    json.insert(json.end(), {"--local", "--json", "--svg", folder.file("json")});
    ASSERT_EQ(run_in(folder, json, eastern).status, 0);
    // 10:02:19 UTC is 05:02:19 local; the file names stay in UTC.
    const std::string name = "ISS-20261222T100219Z.svg";
    const auto local_texts =
        vistrak_test::read_xml(vistrak_test::read_bytes(folder.file("local/" + name))).texts;
    const auto json_texts =
        vistrak_test::read_xml(vistrak_test::read_bytes(folder.file("json/" + name))).texts;
    const auto has = [](const std::vector<std::string>& texts, const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has(local_texts, "05:02:19"));
    EXPECT_FALSE(has(local_texts, "10:02:19"));
    EXPECT_TRUE(has(json_texts, "10:02:19"));
    expect_pictures_read_and_render(folder, "local");
    expect_pictures_read_and_render(folder, "json");
    // The zone as it stands on the pass's day, in December: EST.
    EXPECT_TRUE(has(local_texts, "Times in local time: EST5EDT,M3.2.0,M11.1.0 (EST, UTC-05:00)"));
    // So also when the computer's clock is in July, on summer time.
    std::vector<std::string> summer_env = eastern;
    summer_env.push_back("VISTRAK_CLOCK=2027-07-01 12:00:00");
    std::vector<std::string> summer = base;
    summer.insert(summer.end(), {"--local", "--svg", folder.file("summer")});
    ASSERT_EQ(run_in(folder, summer, summer_env).status, 0);
    const auto summer_texts =
        vistrak_test::read_xml(vistrak_test::read_bytes(folder.file("summer/" + name))).texts;
    EXPECT_TRUE(has(summer_texts, "Times in local time: EST5EDT,M3.2.0,M11.1.0 (EST, UTC-05:00)"));
    EXPECT_TRUE(has(summer_texts, "05:02:19"));
    for (const std::string& t : summer_texts) EXPECT_EQ(t.find("(EDT"), std::string::npos) << t;
}

}  // namespace
