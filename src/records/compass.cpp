/*
 * Names the compass point nearest to an azimuth.
 */
#include "records/compass.h"

#include <cmath>

namespace vistrak {

const char* compass_word(double azimuth_deg) {
    static const char* const words[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                          "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    double a = std::fmod(azimuth_deg, 360.0);
    if (!(a >= 0.0)) a = a < 0.0 ? a + 360.0 : 0.0;  // a nan azimuth reads as north
    // Adding half a sector centres each point: 350 gives 361.25 / 22.5, floor 16, and % 16 wraps
    // it to "N".
    const int index = static_cast<int>(std::floor((a + 11.25) / 22.5)) % 16;
    return words[index];
}

}  // namespace vistrak
