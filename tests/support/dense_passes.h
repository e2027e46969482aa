// The reference of the pass tests: a dense sampling of the model's
// elevation, sharing nothing with the pass search but the look angles. The
// elevation every second over the whole window, each crossing of the
// horizon placed by linear interpolation between the two seconds around
// it, each culmination found as the highest second of the pass and then
// refined in hundredths of a second around it (near the zenith the
// elevation changes by about a degree a second).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "orbit/model.h"
#include "passes/pass_search.h"

namespace dense {

using namespace vistrak;

struct ReferencePass {
    double rise = 0.0, set = 0.0, culmination = 0.0, max_elevation = 0.0;
    bool rise_at_start = false, set_at_end = false;
    int local_maxima = 0;  // of the one-second samples inside the pass
};

inline double elevation_at(const SkyTrack& track, double t) {
    SkyPoint p;
    EXPECT_EQ(track.at(t, p), ModelStatus::ok);
    return p.look.elevation;
}

inline std::vector<ReferencePass> dense_passes(const SkyTrack& track, double from, double to,
                                               double horizon) {
    std::vector<double> times;
    for (double t = from; t < to; t += 1.0) times.push_back(t);
    times.push_back(to);
    std::vector<double> f(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) f[i] = elevation_at(track, times[i]) - horizon;

    std::vector<ReferencePass> passes;
    ReferencePass current;
    bool up = false;
    std::size_t best = 0;
    auto finish = [&](double set, bool at_end) {
        current.set = set;
        current.set_at_end = at_end;
        // Refine the highest second in steps of 0.01 s, inside the window.
        const double centre = times[best];
        double top_t = centre, top = f[best];
        for (int k = -100; k <= 100; ++k) {
            const double t = centre + k * 0.01;
            if (t < from || t > to) continue;
            const double value = elevation_at(track, t) - horizon;
            if (value > top) {
                top = value;
                top_t = t;
            }
        }
        current.culmination = top_t;
        current.max_elevation = top + horizon;
        passes.push_back(current);
    };
    for (std::size_t i = 0; i < times.size(); ++i) {
        const bool now_up = f[i] > 0.0;
        if (now_up && !up) {
            current = ReferencePass{};
            if (i == 0) {
                current.rise = times[0];
                current.rise_at_start = true;
            } else {
                current.rise =
                    times[i - 1] + (times[i] - times[i - 1]) * (-f[i - 1]) / (f[i] - f[i - 1]);
            }
            best = i;
        }
        if (now_up) {
            if (f[i] > f[best]) best = i;
            const bool peak = i > 0 && i + 1 < times.size() && f[i] > f[i - 1] && f[i] >= f[i + 1];
            if (peak) ++current.local_maxima;
        }
        if (!now_up && up)
            finish(times[i - 1] + (times[i] - times[i - 1]) * f[i - 1] / (f[i - 1] - f[i]), false);
        up = now_up;
    }
    if (up) finish(to, true);
    return passes;
}

}  // namespace dense
