// The pass list over a whole catalogue: every set of a file longer than the
// table's twenty is listed, chosen by its number or its name, and the
// search on several threads gives the very list of one thread.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace {

using json = nlohmann::json;
using vistrak_test::Outcome;
using vistrak_test::run_vistrak;
using vistrak_test::TempFolder;

const std::string station_line = "52.2053 -0.1218 24 CAMBRIDGE 0\n";

// count low orbits, spread over the nodes and the phases, named S1, S2, ...
std::string catalogue(int count) {
    std::string text = station_line;
    for (int i = 1; i <= count; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "S%d 126 355.5 %.2f %.1f 0.0010 80.0 %.1f %.3f 0.0001 %d %s\n", i,
                      45.0 + (i * 7) % 55, (i * 37.0) - 360.0 * ((i * 37) / 360),
                      (i * 101.0) - 360.0 * ((i * 101) / 360), 14.2 + (i % 13) * 0.1, 1000 + i,
                      i % 3 == 0 ? "0" : "145.9");
        text += line;
    }
    return text;
}

Outcome run_passes(const TempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "--passes");
    return run_vistrak(folder, args, "", vistrak_test::fixed_clock_child("2026-12-22 06:00:00"));
}

TEST(PassCatalogue, EverySetOfTheFileIsListedPastTheTwentieth) {
    TempFolder folder;
    folder.write("vistrak.dat", catalogue(45));
    const Outcome r = run_passes(folder, {"--from", "2026-12-22 06:00", "--hours", "12", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // No word of a table of twenty in this mode.
    EXPECT_EQ(r.err.find("leaves out"), std::string::npos) << r.err;
    const json doc = json::parse(r.out);
    std::set<int> slots;
    for (const json& p : doc["passes"]) {
        const int slot = p["slot"];
        slots.insert(slot);
        EXPECT_EQ(p["satellite"], "S" + std::to_string(slot));
    }
    // Low orbits over twelve hours: nearly every one rises, the last ones too.
    EXPECT_GE(slots.size(), 40u);
    EXPECT_EQ(*slots.rbegin(), 45);
    EXPECT_EQ(slots.count(43), 1u);

    // Chosen by a number past twenty and by a name, each once.
    const Outcome chosen =
        run_passes(folder, {"--from", "2026-12-22 06:00", "--hours", "12", "--json", "--satellite",
                            "43", "--satellite", "s44", "--satellite", "S43"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    std::set<std::string> names;
    const json chosen_doc = json::parse(chosen.out);
    for (const json& p : chosen_doc["passes"]) names.insert(p["satellite"]);
    EXPECT_EQ(names, (std::set<std::string>{"S43", "S44"}));

    // A number past the file's sets is refused with the first twenty named.
    const Outcome past = run_passes(folder, {"--satellite", "46"});
    EXPECT_EQ(past.status, 2);
    EXPECT_NE(past.err.find("no satellite of that number; its satellites are: 1 S1 2 S2"),
              std::string::npos)
        << past.err;
    EXPECT_NE(past.err.find(" 20 S20 and 25 more\n"), std::string::npos) << past.err;
}

// Threads share out the satellites; the list, the document and the
// satellites without passes come out as one thread gives them, byte for byte.
TEST(PassCatalogue, AnyNumberOfThreadsGivesTheListOfOne) {
    TempFolder folder;
    folder.write("vistrak.dat", catalogue(60));
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{}, std::vector<std::string>{"--json"},
          std::vector<std::string>{"--csv", "--min-elevation", "30"}}) {
        // Two hours: about half the satellites rise, the others have their
        // "no passes" lines in the order of the file.
        std::vector<std::string> base = {"--from", "2026-12-22 06:00", "--hours", "2"};
        base.insert(base.end(), form.begin(), form.end());
        std::vector<std::string> one = base;
        one.insert(one.end(), {"--jobs", "1"});
        const Outcome reference = run_passes(folder, one);
        ASSERT_EQ(reference.status, 0) << reference.err;
        ASSERT_GT(reference.out.size(), 500u);
        if (form.empty()) {
            EXPECT_GE(vistrak_test::count_of(reference.out, " no passes\n"), 10);
        }
        for (const char* jobs : {"2", "3", "7"}) {
            std::vector<std::string> many = base;
            many.insert(many.end(), {"--jobs", jobs});
            const Outcome r = run_passes(folder, many);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, reference.out)
                << jobs << " jobs, form " << (form.empty() ? "table" : form[0]);
        }
    }
}

// With no thread to be had beside its own (a user at the limit of its
// processes, "ulimit -u 1"; as nobody when root, whom the limit does not
// bind) the search goes on in the one thread, says so once, and lists what
// one thread lists.
TEST(PassCatalogue, ThreadsTheSystemWillNotMakeAreDoneWithout) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: the pass list asks for no second thread";
    TempFolder folder;
    folder.write("vistrak.dat", catalogue(40));
    // Open to nobody.
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(folder.file("vistrak.dat").c_str(), 0644);
    const std::vector<std::string> base = {"--passes", "--from", "2026-12-22 06:00",
                                           "--hours",  "1",      "--csv"};
    vistrak_test::Child child = vistrak_test::fixed_clock_child("2026-12-22 06:00:00");
    child.folder = folder.path();
    child.as_nobody = true;
    std::vector<std::string> one = base;
    one.insert(one.end(), {"--jobs", "1"});
    const Outcome reference = vistrak_test::run_child(vistrak_test::vistrak_binary, one, child);
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::vector<std::string> limited = {"-c", "ulimit -u 1 && exec \"$@\"", "bash",
                                        vistrak_test::vistrak_binary};
    limited.insert(limited.end(), base.begin(), base.end());
    limited.insert(limited.end(), {"--jobs", "8"});
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash not found (install bash)";
    // The leak check at the end of a sanitized run needs a thread of its own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    child.env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    const Outcome r = vistrak_test::run_child("/bin/bash", limited, child);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, reference.out);
    EXPECT_EQ(vistrak_test::count_of(r.err,
                                     "threads were to search the sets, and the system "
                                     "made only 1; the passes are the same\n"),
              1)
        << r.err;
}

}  // namespace
