#include "radio/doppler_pacing.h"

#include <cmath>

namespace vistrak::radio {

double next_command_s(const std::function<double(double)>& value_at, double from_s, double sent_hz,
                      double tolerance_hz, double shortest_s, double longest_s) {
    auto beyond = [&](double gap) {
        return std::fabs(value_at(from_s + gap) - sent_hz) >= tolerance_hz;
    };
    // Widen the gap until the value has moved past the tolerance, then
    // close in on the crossing, keeping the side still inside it.
    double inside = 0.0, outside = shortest_s;
    while (!beyond(outside)) {
        inside = outside;
        if (outside >= longest_s) return from_s + longest_s;
        outside = std::fmin(outside * 2.0, longest_s);
    }
    if (inside < shortest_s) return from_s + shortest_s;
    while (outside - inside > 0.001) {
        const double middle = (inside + outside) / 2.0;
        (beyond(middle) ? outside : inside) = middle;
    }
    return from_s + inside;
}

}  // namespace vistrak::radio
