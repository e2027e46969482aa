// Element sets published in public documents, shared by the tests that run
// the converter and load its output: the ISS example of the two-line element
// format's documentation (epoch 2008) and the GOES 9 example of the CCSDS OMM
// standard (epoch 2007).
#pragma once

#include "source_set.h"

namespace vistrak::tle::published {

// The ISS example set of the two-line element format's common documentation
// (Wikipedia, "Two-line element set"), with its name line.
inline const char* const iss_name = "ISS (ZARYA)";
inline const char* const iss_1 =
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
inline const char* const iss_2 =
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
// Catalogue 00005 and 06251 of the SGP4 verification set (Vallado et al.,
// "Revisiting Spacetrack Report #3", file SGP4-VER.TLE), columns 1-69.
inline const char* const sat5_1 =
    "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
inline const char* const sat5_2 =
    "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";
inline const char* const sat6251_1 =
    "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985";
inline const char* const sat6251_2 =
    "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774";
// GOES 9 from the example of the CCSDS Orbit Data Messages standard (502.0-B),
// in its "0 " name-line form.
inline const char* const goes_name = "0 GOES 9 [P]";
inline const char* const goes_1 =
    "1 23581U 95025A   07064.44075725 -.00000113  00000-0  10000-3 0  9250";
inline const char* const goes_2 =
    "2 23581   3.0539  81.7939 0005013 249.2363 150.1602  1.00273272 43169";

// The fields of the ISS example as its columns give them (see
// tle_text_test.cpp), without its name, catalogue number and B*.
inline SourceSet iss_fields() {
    SourceSet s;
    s.epoch_year = 2008;
    s.epoch_day = "264.51782528";
    s.inclination = "51.6416";
    s.raan = "247.4627";
    s.eccentricity = "0.0006703";
    s.arg_perigee = "130.5360";
    s.mean_anomaly = "325.0288";
    s.mean_motion = "15.72125391";
    s.decay = "-0.00002182";
    s.epoch_orbit = "56353";
    return s;
}

}  // namespace vistrak::tle::published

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
