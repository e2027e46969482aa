// Round trip: a vistrak.dat written by vistrak-tle from published sets is
// loaded by vistrak itself, with its clock fixed in the elements' epoch year
// and a pass count of 0, in a temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "published_sets.h"

namespace vistrak::tle {
namespace {

using vistrak_test::Outcome;
using vistrak_test::TempFolder;

class RoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.write("iss.txt", iss_3le);
        dir_.write("goes.kvn", goes_kvn);
        Outcome made = vistrak_test::run_child(
            VISTRAK_TLE_BINARY,
            {"--now", "2008-09-25", "--station", "52.2 -0.1 40 CAMBRIDGE 0", "--beacon",
             "25544=145.800", "-o", "vistrak.dat", "iss.txt", "goes.kvn"},
            vistrak_test::in_folder(dir_));
        ASSERT_EQ(made.status, 0) << made.err;
    }
    Outcome vistrak(const char* clock, std::vector<std::string> args = {"0"}) {
        vistrak_test::Child child = vistrak_test::in_folder(dir_);
        child.clock = clock;
        return vistrak_test::run_child(VISTRAK_BINARY, args, child);
    }
    TempFolder dir_;
};

TEST_F(RoundTrip, VistrakLoadsTheConvertedFile) {
    Outcome run = vistrak("2008-09-25 12:00:00");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Earth location data entered for 'CAMBRIDGE'."), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Data for  2 satellites read.\r"), std::string::npos) << run.err;
    // The shown comment reaches standard output without its "|".
    EXPECT_NE(run.out.find(" Elements converted 2008-09-25 by vistrak-tle from iss.txt, "
                           "goes.kvn\n"),
              std::string::npos)
        << run.out;
}

TEST(RoundTripAuto, VistrakTakesUtcFromTheTimeZoneOfAConvertedAutoStation) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    Outcome made =
        vistrak_test::run_child(VISTRAK_TLE_BINARY,
                                {"--now", "2008-09-25", "--station", "28.61 -77.21 216 DELHI auto",
                                 "-o", "vistrak.dat", "iss.txt"},
                                vistrak_test::in_folder(dir));
    ASSERT_EQ(made.status, 0) << made.err;
    vistrak_test::Child child = vistrak_test::in_folder(dir);
    child.clock = "2008-09-25 12:00:00";
    child.env = {"TZ=Asia/Kolkata"};
    Outcome run = vistrak_test::run_child(VISTRAK_BINARY, {"0"}, child);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Earth location data entered for 'DELHI'."), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("UTC comes from the computer's time zone"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Data for  1 satellite  read.\r"), std::string::npos) << run.err;
}

TEST_F(RoundTrip, VistrakRefusesTheSameFileTwoYearsLater) {
    // With the clock in 2010, the first set (epoch 2008) is neither of the
    // clock's year nor of the year before: the check above is a real one.
    Outcome run = vistrak("2010-01-01 00:00:00");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("The elements for satellite #1 (ISS) is not from the"),
              std::string::npos)
        << run.err;
}

// The two-line set brings its drag term; the OMM set of the fixture has no
// BSTAR, so its line has none and the SGP4 model names it and leaves it
// out, while the ISS goes on.
TEST_F(RoundTrip, Sgp4TakesTheDragTermAndLeavesOutTheSetWithout) {
    Outcome run = vistrak("2008-09-25 12:00:00", {"--model", "sgp4", "0"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("Data for  2 satellites read.\r\nThe elements for satellite #2 "
                           "(GOES-9) on line 7 of vistrak.dat have no drag term;"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the satellite is left out and the others go on."), std::string::npos)
        << run.err;
    const std::string dat = dir_.read("vistrak.dat");
    EXPECT_NE(dat.find(" 56353 145.800 -0.11606e-4\n"), std::string::npos) << dat;
}

}  // namespace
}  // namespace vistrak::tle
