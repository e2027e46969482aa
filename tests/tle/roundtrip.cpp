// Round trip: a vistrak.dat written by vistrak-tle from published sets is
// loaded by vistrak itself, with its clock fixed in the elements' epoch year
// and a pass count of 0, in a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace vistrak::tle {
namespace {

using testing::Outcome;
using testing::TempDir;

// The ISS example set of the two-line element format's documentation
// (epoch 2008) and the GOES 9 example of the CCSDS OMM standard (epoch 2007).
const char* const iss_3le =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
const char* const goes_kvn =
    "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = GOES 9\nEPOCH = 2007-064T10:34:41.4264\n"
    "MEAN_MOTION = 1.00273272 [rev/day]\nECCENTRICITY = 0.0005013\nINCLINATION = 3.0539 [deg]\n"
    "RA_OF_ASC_NODE = 81.7939 [deg]\nARG_OF_PERICENTER = 249.2363 [deg]\n"
    "MEAN_ANOMALY = 150.1602 [deg]\nNORAD_CAT_ID = 23581\nREV_AT_EPOCH = 4316\n"
    "MEAN_MOTION_DOT = -0.00000113 [rev/day**2]\n";

class RoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.write("iss.txt", iss_3le);
        dir_.write("goes.kvn", goes_kvn);
        Outcome made = testing::run_program(
            VISTRAK_TLE_BINARY,
            {"--now", "2008-09-25", "--station", "52.2 -0.1 40 CAMBRIDGE 0", "--beacon",
             "25544=145.800", "-o", "vistrak.dat", "iss.txt", "goes.kvn"},
            dir_.path());
        ASSERT_EQ(made.status, 0) << made.err;
    }
    Outcome vistrak(const char* clock) {
        return testing::run_program(VISTRAK_BINARY, {"0"}, dir_.path(), "",
                                    {std::string("VISTRAK_CLOCK=") + clock});
    }
    TempDir dir_;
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

TEST_F(RoundTrip, VistrakRefusesTheSameFileTwoYearsLater) {
    // With the clock in 2010, the first set (epoch 2008) is neither of the
    // clock's year nor of the year before: the check above is a real one.
    Outcome run = vistrak("2010-01-01 00:00:00");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("The elements for satellite #1 (ISS) is not from the"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace vistrak::tle
