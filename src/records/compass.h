// Directions on the ground in words.
#pragma once

namespace vistrak {

// The 16-point compass word of an azimuth in degrees: "N", "NNE", ... "NNW",
// each point the 22.5 degrees centred on it; an azimuth outside 0 to 360 is
// taken round the circle, and one that is not a number reads as north.
const char* compass_word(double azimuth_deg);

}  // namespace vistrak
