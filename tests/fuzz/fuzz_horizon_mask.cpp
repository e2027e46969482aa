// Horizon mask files: any bytes are read or refused without a fault; a
// refusal says why, and a mask read holds distinct azimuths in 0 to 360,
// elevations in -90 to 90, and gives elevations between its lowest and
// highest points at every azimuth.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "horizon/horizon_mask.h"

using namespace vistrak;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MaskReading r = read_horizon_mask(text);
    if (!r.ok) {
        if (r.problem.empty()) std::abort();
        return 0;
    }
    const auto& points = r.mask.points();
    if (points.size() < 2 || points.size() > max_mask_points) std::abort();
    for (std::size_t k = 0; k < points.size(); ++k) {
        const MaskPoint& p = points[k];
        if (!(p.azimuth_deg >= 0.0 && p.azimuth_deg < 360.0)) std::abort();
        if (!(p.elevation_deg >= -90.0 && p.elevation_deg <= 90.0)) std::abort();
        if (k > 0 && !(points[k - 1].azimuth_deg < p.azimuth_deg)) std::abort();
    }
    for (double az = -720.0; az <= 720.0; az += 7.3) {
        const double e = r.mask.elevation_at(az);
        if (!std::isfinite(e) || e < r.mask.lowest_deg() - 1e-9 || e > r.mask.highest_deg() + 1e-9)
            std::abort();
    }
    return 0;
}
