// Element sets published in public documents, shared by the tests that run
// the converter and load its output: the ISS example of the two-line element
// format's documentation (epoch 2008) and the GOES 9 example of the CCSDS OMM
// standard (epoch 2007).
#pragma once

namespace vistrak::tle {

inline const char* const iss_3le =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";

inline const char* const goes_kvn =
    "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = GOES 9\nEPOCH = 2007-064T10:34:41.4264\n"
    "MEAN_MOTION = 1.00273272 [rev/day]\nECCENTRICITY = 0.0005013\nINCLINATION = 3.0539 [deg]\n"
    "RA_OF_ASC_NODE = 81.7939 [deg]\nARG_OF_PERICENTER = 249.2363 [deg]\n"
    "MEAN_ANOMALY = 150.1602 [deg]\nNORAD_CAT_ID = 23581\nREV_AT_EPOCH = 4316\n"
    "MEAN_MOTION_DOT = -0.00000113 [rev/day**2]\n";

}  // namespace vistrak::tle
