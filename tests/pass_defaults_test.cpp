// What the pass list does without being told: the orbit model it takes
// (SGP4 where every listed set has its drag term, else the secular model
// with one line that says why), and a text list that fits in 80 columns,
// with every column under --wide.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

using json = nlohmann::json;
using vistrak_test::count_of;
using vistrak_test::Outcome;
using vistrak_test::run_vistrak;
using vistrak_test::TempFolder;

const std::string station_line = "52.2053 -0.1218 24 CAMBRIDGE 0\n";
const std::string iss = "ISS 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 48000 145.8";
const std::string sso = "SSO 126 350.25 98.2 45.0 0.0012 300.0 200.0 14.30 0.00001 12000 0";
const std::string leo = "LEO 126 352.0 97.5 200.0 0.0010 100.0 50.0 15.20 0.00002 30000 435.25";

Outcome run_passes(const TempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"--passes", "--from", "2026-12-22 06:00", "--hours", "12"});
    return run_vistrak(folder, args, "", vistrak_test::fixed_clock_child("2026-12-22 06:00:00"));
}

TEST(PassDefaults, Sgp4WhereEveryListedSetHasItsDragTermElseSecularAndWhy) {
    struct Case {
        const char* what;
        std::string sets;
        std::vector<std::string> args;
        const char* model;     // of the JSON document
        std::string err_line;  // the line on standard error, "" for none
    };
    const std::string told =
        "vistrak: the pass list uses the secular model, not SGP4: 1 of its 3 element sets have "
        "no drag term (B*, the thirteenth field of an element line): SSO; vistrak-tle writes it "
        "from published sets.\n";
    const Case cases[] = {
        {"every set with its drag term",
         iss + " 1e-4\n" + sso + " 2e-5\n" + leo + " 3e-5\n",
         {},
         "sgp4",
         ""},
        {"one without", iss + " 1e-4\n" + sso + "\n" + leo + " 3e-5\n", {}, "secular", told},
        {"a drag term SGP4 cannot take counts as none",
         iss + " 1e-4\n" + sso + " nan\n" + leo + " 3e-5\n",
         {},
         "secular",
         told},
        {"only the listed sets count",
         iss + " 1e-4\n" + sso + "\n" + leo + " 3e-5\n",
         {"--satellite", "ISS", "--satellite", "3"},
         "sgp4",
         ""},
        {"--model secular keeps the secular model",
         iss + " 1e-4\n" + sso + " 2e-5\n" + leo + " 3e-5\n",
         {"--model", "secular"},
         "secular",
         ""},
        {"--model sgp4 leaves the set without out",
         iss + " 1e-4\n" + sso + "\n" + leo + " 3e-5\n",
         {"--model", "sgp4"},
         "sgp4",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.write("vistrak.dat", station_line + c.sets);
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const Outcome doc_run = run_passes(folder, args);
        ASSERT_EQ(doc_run.status, 0) << doc_run.err;
        EXPECT_EQ(json::parse(doc_run.out)["model"], c.model);
        if (c.err_line.empty()) {
            EXPECT_EQ(doc_run.err.find("uses the secular model"), std::string::npos) << doc_run.err;
        } else {
            EXPECT_EQ(count_of(doc_run.err, c.err_line), 1) << doc_run.err;
        }
        // The text list's header says the same.
        args.pop_back();
        const Outcome text = run_passes(folder, args);
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find(std::string("\nOrbit model: ") +
                                (std::string(c.model) == "sgp4" ? "SGP4" : "secular") + "\n"),
                  std::string::npos)
            << text.out;
    }
}

// Each pass gives the age of its elements at its rise, in the document and
// in the spreadsheet's table alike.
TEST(PassDefaults, EachPassGivesTheAgeOfItsElements) {
    TempFolder folder;
    // Epochs 2026 day 355.5 (21 December 12:00 UTC) and day 340.25 (6
    // December 06:00 UTC).
    folder.write("vistrak.dat", station_line + iss + " 1e-4\n" +
                                    "OLDER 126 340.25 97.5 200.0 0.0010 100.0 50.0 15.20 0.00002 "
                                    "30000 435.25 3e-5\n");
    const Outcome r = run_passes(folder, {"--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    const auto utc_of = [](const std::string& iso) {
        std::tm t{};
        EXPECT_EQ(std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%dZ", &t.tm_year, &t.tm_mon, &t.tm_mday,
                              &t.tm_hour, &t.tm_min, &t.tm_sec),
                  6);
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        return static_cast<double>(timegm(&t));
    };
    const double iss_epoch = utc_of("2026-12-21T12:00:00Z");
    const double older_epoch = utc_of("2026-12-06T06:00:00Z");
    int seen = 0;
    for (const json& p : doc["passes"]) {
        const double epoch = p["satellite"] == "ISS" ? iss_epoch : older_epoch;
        // The rise is shown to the second: half a second of a day's 86,400
        // besides the two decimals.
        EXPECT_NEAR(p["element_age_days"].get<double>(), (utc_of(p["aos"]) - epoch) / 86400.0,
                    0.005 + 0.5 / 86400.0)
            << p["satellite"] << " " << p["aos"];
        ++seen;
    }
    EXPECT_GE(seen, 6);
}

// A satellite without passes that climb to --min-elevation says how many
// lower ones it had and the highest of them, as the list of every pass
// gives them.
TEST(PassDefaults, NoPassesSaysHowManyLowerOnesAndTheHighest) {
    TempFolder folder;
    folder.write("vistrak.dat", station_line + iss + " 1e-4\n" + sso + " 2e-5\n" + leo + " 3e-5\n");
    const Outcome all = run_passes(folder, {"--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    const json doc = json::parse(all.out);
    for (const double least : {20.0, 45.0, 85.0}) {
        SCOPED_TRACE(least);
        char least_text[16];
        std::snprintf(least_text, sizeof least_text, "%.0f", least);
        const Outcome r = run_passes(folder, {"--min-elevation", least_text});
        ASSERT_EQ(r.status, 0) << r.err;
        int checked = 0;
        for (const char* name : {"ISS", "SSO", "LEO"}) {
            int lower = 0, higher = 0;
            double highest = -90.0;
            for (const json& p : doc["passes"]) {
                if (p["satellite"] != name) continue;
                const double el = p["max_elevation"];
                if (el >= least) {
                    ++higher;
                } else {
                    ++lower;
                    highest = std::max(highest, el);
                }
            }
            const std::string line =
                std::string(name) + std::string(11 - std::strlen(name), ' ') + "no passes";
            if (higher > 0 || lower == 0) continue;
            char expected[160];
            std::snprintf(expected, sizeof expected,
                          "%s that climb to %.1f degrees: %d lower, the highest %.1f degrees\n",
                          line.c_str(), least, lower, highest);
            EXPECT_NE(r.out.find(expected), std::string::npos) << expected << r.out;
            ++checked;
        }
        if (least == 85.0) {
            EXPECT_EQ(checked, 3);  // none of the three climbs so high in 12 hours
        }
    }
}

TEST(PassDefaults, TheTextListFitsIn80ColumnsAndWideShowsEveryColumn) {
    TempFolder folder;
    // Names of the full nine characters, beacons of six-character shifts,
    // a long pass and a day's change within the list.
    folder.write("vistrak.dat",
                 station_line +
                     "ISSZARYA1 126 355.5 51.64 120.3 0.0005 80.0 10.0 15.50 0.0002 48000 2401.5\n"
                     "SUNSYNC98 126 350.25 98.2 45.0 0.0012 300.0 200.0 14.30 0.00001 12000 0\n"
                     "HIGHORBIT 126 352.0 63.4 200.0 0.7 270.0 350.0 2.0058 0.0 900.0 1269.5\n");
    const std::vector<std::string> period = {"--passes", "--from", "2026-12-22 12:00", "--hours",
                                             "24"};
    const auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> args = period;
        args.insert(args.end(), more.begin(), more.end());
        return run_vistrak(folder, args, "",
                           vistrak_test::fixed_clock_child("2026-12-22 06:00:00"));
    };
    // With track lines, which fit too.
    const Outcome narrow = run({"--track", "60"});
    const Outcome wide = run({"--wide", "--track", "60"});
    const Outcome doc_run = run({"--json"});
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    ASSERT_EQ(wide.status, 0) << wide.err;
    const json doc = json::parse(doc_run.out);
    ASSERT_GE(doc["passes"].size(), 8u);

    std::size_t widest_narrow = 0, widest_wide = 0;
    std::vector<std::string> dates;  // the date lines, in order
    std::size_t rows = 0;
    std::istringstream lines(narrow.out);
    for (std::string line; std::getline(lines, line);) {
        widest_narrow = std::max(widest_narrow, line.size());
        if (line.size() == 10 && line[4] == '-' && line[7] == '-') {
            dates.push_back(line);
            continue;
        }
        std::istringstream w(line);
        std::string name, rise;
        w >> name >> rise;
        if (rise.size() < 8 || rise[2] != ':') continue;
        ASSERT_LT(rows, doc["passes"].size());
        const json& p = doc["passes"][rows];
        EXPECT_EQ(p["satellite"], name);
        const std::string aos = p["aos"];
        EXPECT_EQ(aos.substr(11, 8), rise.substr(0, 8));
        ASSERT_FALSE(dates.empty()) << "a pass before any date line";
        EXPECT_EQ(aos.substr(0, 10), dates.back()) << line;
        ++rows;
    }
    EXPECT_EQ(rows, doc["passes"].size());
    EXPECT_LE(widest_narrow, 80u) << narrow.out;
    EXPECT_EQ(dates, (std::vector<std::string>{"2026-12-22", "2026-12-23"}));
    // Under --wide: each row has its date and its orbit number again.
    std::istringstream wide_lines(wide.out);
    std::size_t wide_rows = 0;
    for (std::string line; std::getline(wide_lines, line);) {
        widest_wide = std::max(widest_wide, line.size());
        std::istringstream w(line);
        std::string name, date;
        w >> name >> date;
        if (name == "From" || date.size() != 10 || date[4] != '-') continue;
        const json& p = doc["passes"][wide_rows];
        EXPECT_EQ(p["aos"].get<std::string>().substr(0, 10), date);
        EXPECT_NE(line.find(" " + std::to_string(p["orbit"].get<long>()) + " "), std::string::npos)
            << line;
        ++wide_rows;
    }
    EXPECT_EQ(wide_rows, doc["passes"].size());
    EXPECT_GT(widest_wide, 80u);
    // The track lines: the same points, the words range and rate under --wide.
    EXPECT_EQ(count_of(narrow.out, " km/s"), count_of(wide.out, " km/s"));
    EXPECT_GT(count_of(narrow.out, " km/s"), 50);
    EXPECT_EQ(count_of(narrow.out, "range "), 0);
    EXPECT_EQ(count_of(wide.out, "  range "), count_of(wide.out, " km/s"));
}

}  // namespace
