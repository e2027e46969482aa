// End-to-end runs under the two orbit models: the drag term as the
// thirteenth field of an element line, the set left out under --model sgp4
// when it is missing or unusable while the others go on, and a satellite whose SGP4 orbit fails
// among good ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"

namespace {

using vistrak_test::Child;
using vistrak_test::count_of;
using vistrak_test::Outcome;
using vistrak_test::run_vistrak;
using vistrak_test::TempFolder;

const std::string station = "-33.9 -18.4 10.0 ZS1TST 0\n";
const std::string iss = "ISS 126 60.25 51.64 120.0 0.0005 60.0 300.0 15.5 5.0e-05 55000 145.8";
const std::string noaa =
    "NOAA-19 125 350.75 99.1 30.0 0.0014 150.0 210.0 14.13 2.0e-06 98000 137.1";
// A low orbit with an enormous drag term: SGP4 drives its eccentricity
// out of range within hours of the epoch.
const std::string doomed = "DOOMED 126 60.0 51.6 10.0 0.0005 60.0 300.0 16.2 0.0 100 0";

Child at(const char* clock) {
    Child c = vistrak_test::fixed_clock_child();
    c.clock = clock;
    return c;
}

// The first page prompt opens the menu, which turns to prediction mode from
// 2026-03-05 06:00 in steps of 60 minutes; the first satellite's row of
// that first pass is not printed (the prompt stood in its place).
const std::string predicted_passes = "m\n1\n5/3/126\n06:00\n60\n5\n\n";

TEST(DragTerm, TheThirteenthFieldChangesNothingUnderTheSecularModel) {
    TempFolder plain, with_drag;
    plain.write("vistrak.dat", station + iss + "\n" + noaa + "\n");
    with_drag.write("vistrak.dat", station + iss + " 0.00015\n" + noaa + " 1.2e-4 and a remark\n");
    const Outcome a = run_vistrak(plain, {"4"}, predicted_passes, at("2026-03-05 06:00:00"));
    const Outcome b = run_vistrak(with_drag, {"4"}, predicted_passes, at("2026-03-05 06:00:00"));
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_GT(count_of(a.out, "ISS "), 2);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
}

TEST(DragTerm, Sgp4LeavesOutASetWithoutOneNamingSlotNameAndLine) {
    struct Case {
        const char* what;
        std::string second_set;
        std::string message;
    };
    const std::string left_out = " the satellite is left out and the others go on.\n\n";
    const Case cases[] = {
        {"no thirteenth field", noaa,
         "\nThe elements for satellite #2 (NOAA-19) on line 3 of vistrak.dat have no drag term;\n"
         " the SGP4 model needs the drag term B* (1/earth radii) as the thirteenth field:" +
             left_out},
        {"a word, not a number", noaa + " remark",
         "\nThe elements for satellite #2 (NOAA-19) on line 3 of vistrak.dat have no drag term;\n"},
        {"not finite", noaa + " nan",
         "\nThe elements for satellite #2 (NOAA-19) on line 3 of vistrak.dat have a drag term of "
         "nan;\n it must be a finite number.\n" +
             left_out},
        {"beyond its bound", noaa + " -2.5e16",
         "\nThe elements for satellite #2 (NOAA-19) on line 3 of vistrak.dat have a drag term of "
         "-2.5e16;\n it must be from -1e16 to 1e16 per earth radius.\n" +
             left_out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.write("vistrak.dat", station + iss + " 1e-4\n" + c.second_set + "\n");
        const Outcome run = run_vistrak(folder, {"--model", "sgp4", "4"}, predicted_passes,
                                        at("2026-03-05 06:00:00"));
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.err.find("Data for  2 satellites read.\r" + c.message), std::string::npos)
            << run.err;
        // The other satellite goes on; the one left out has no row.
        EXPECT_EQ(count_of(run.out, "ISS "), 3);
        EXPECT_EQ(count_of(run.out, "NOAA-19 "), 0);
        // The same file is good for the secular model.
        const Outcome secular = run_vistrak(folder, {"1"}, "\n\n", at("2026-03-05 06:00:00"));
        EXPECT_EQ(secular.status, 0);
    }
}

// Published drag terms reach past 1 in magnitude: such a set is taken and
// gives its rows (its look angles agree with python3-sgp4's, in
// Sgp4LookAngles), as does the largest drag term taken.
TEST(DragTerm, Sgp4TakesPublishedDragTermsPastOne) {
    for (const char* drag : {"-3.277", "4.2", "1e16"}) {
        SCOPED_TRACE(drag);
        TempFolder folder;
        folder.write("vistrak.dat", station + iss + " 1e-4\n" + noaa + " " + drag + "\n");
        const Outcome run = run_vistrak(folder, {"--model", "sgp4", "4"}, predicted_passes,
                                        at("2026-03-05 06:00:00"));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(count_of(run.out, "ISS "), 3);
        EXPECT_EQ(run.err.find("drag term of"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("nan"), std::string::npos);
    }
}

TEST(Sgp4Table, AFailingSatelliteIsToldOnceAndTheOthersGoOn) {
    TempFolder folder;
    folder.write("vistrak.dat", station + iss + " 1e-4\n" + doomed + " 0.9\n" + noaa + " 1e-4\n");
    const Outcome run =
        run_vistrak(folder, {"--model", "sgp4", "4"}, predicted_passes, at("2026-03-05 06:00:00"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(count_of(run.out, "ISS "), 3);
    EXPECT_EQ(count_of(run.out, "NOAA-19 "), 4);
    EXPECT_EQ(count_of(run.out, "DOOMED"), 0);
    EXPECT_EQ(count_of(run.err,
                       "Satellite #2 (DOOMED): no position at 05-Mar-126 06:00:00 UTC: "
                       "eccentricity out of range (0 to below 1); its rows are left "
                       "out.\n"),
              1)
        << run.err;
    EXPECT_EQ(run.out.find("nan"), std::string::npos);
    EXPECT_EQ(run.out.find("inf"), std::string::npos);
}

// Under SGP4 the rows differ from the secular ones by the models'
// difference (a few km for a fresh set), and the orbit number and phase
// count the same revolutions.
TEST(Sgp4Table, RowsStayCloseToTheSecularOnesNearTheEpoch) {
    TempFolder folder;
    folder.write("vistrak.dat", station + iss + " 1e-4\n" + noaa + " 1e-4\n");
    const std::string answers = "m\n1\n5/3/126\n06:00\n10\n5\n\n";
    const Outcome secular = run_vistrak(folder, {"2"}, answers, at("2026-03-05 06:00:00"));
    const Outcome sgp4 =
        run_vistrak(folder, {"--model", "sgp4", "2"}, answers, at("2026-03-05 06:00:00"));
    ASSERT_EQ(secular.status, 0);
    ASSERT_EQ(sgp4.status, 0);
    // The words of the last row of a satellite: name az el range altitude
    // lat long orbit phase beacon time.
    auto row_of = [](const std::string& out, const std::string& name) {
        std::vector<std::string> words;
        const auto at = out.rfind("\n" + name + " ");
        if (at == std::string::npos) return words;
        std::istringstream row(out.substr(at + 1, out.find('\n', at + 1) - at - 1));
        for (std::string w; row >> w;) words.push_back(w);
        return words;
    };
    for (const char* name : {"ISS", "NOAA-19"}) {
        SCOPED_TRACE(name);
        const auto a = row_of(secular.out, name), b = row_of(sgp4.out, name);
        ASSERT_EQ(a.size(), 11u);
        ASSERT_EQ(b.size(), 11u);
        EXPECT_EQ(a[7], b[7]);                                // the same revolution
        EXPECT_NEAR(std::stod(a[8]), std::stod(b[8]), 3.0);   // phase, 1/256 orbit
        EXPECT_NEAR(std::stod(a[4]), std::stod(b[4]), 30.0);  // altitude, km
    }
}

// The pass list under SGP4: the failing satellite is named
// once with its reason, the others get their passes, and nothing shows nan.
TEST(Sgp4Passes, AFailingSatelliteIsToldOnceAndTheOthersAreListed) {
    TempFolder folder;
    folder.write("vistrak.dat", station + iss + " 1e-4\n" + doomed + " 0.9\n" + noaa + " 1e-4\n");
    const Outcome run = run_vistrak(
        folder,
        {"--passes", "--model", "sgp4", "--from", "2026-03-05 00:00", "--hours", "24", "--wide"},
        "", at("2026-03-05 06:00:00"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count_of(run.err, "satellite #2 (DOOMED)"), 1) << run.err;
    EXPECT_EQ(count_of(run.out, "DOOMED    no passes: eccentricity out of range (0 to below 1)"), 1)
        << run.out;
    EXPECT_GT(count_of(run.out, "\nISS       2026-03-05"), 2) << run.out;
    EXPECT_GT(count_of(run.out, "\nNOAA-19   2026-03-05"), 2) << run.out;
    EXPECT_EQ(run.out.find("nan"), std::string::npos);
}

// The pictures under SGP4 come from the same passes: one sky chart per
// pass and the ground-track map, with no coordinate that is not a number.
TEST(Sgp4Passes, PicturesOfThePassesHaveOnlyFiniteCoordinates) {
    TempFolder folder;
    folder.write("vistrak.dat", station + iss + " 1e-4\n" + doomed + " 0.9\n");
    const std::string charts = folder.file("charts");
    const Outcome run = run_vistrak(folder,
                                    {"--passes", "--model", "sgp4", "--from", "2026-03-05 00:00",
                                     "--hours", "12", "--wide", "--svg", charts},
                                    "", at("2026-03-05 06:00:00"));
    EXPECT_EQ(run.status, 0) << run.err;
    const int listed = count_of(run.out, "\nISS       2026-03-05");
    ASSERT_GT(listed, 1) << run.out;
    int files = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(charts, ignored)) {
        const std::string text = test_support::whole_file(entry.path().string());
        EXPECT_NE(text.find("<svg"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("nan"), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("inf"), std::string::npos) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, listed + 1);  // a chart per pass and the map
}

}  // namespace
