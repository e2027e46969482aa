// How bright a sunlit satellite looks (passes/magnitude.h).
#include "passes/magnitude.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "records/angles.h"
#include "sun/shadow.h"
#include "sun/sun.h"

namespace vistrak {

namespace {

// Stands for "no magnitude" throughout. It compares false with every number, which the filter in
// light_magnitudes relies on.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The scan over a visible span, seconds: the magnitude of a pass changes
// slowly (some 0.05 magnitude a second at the fastest, overhead), so a
// minimum between points is found by a golden-section search bracketed by
// its neighbours.
constexpr double magnitude_scan_s = 5.0;

double dot(const Vector3& a, const Vector3& b) {
    return a.x_km * b.x_km + a.y_km * b.y_km + a.z_km * b.z_km;
}

Vector3 minus(const Vector3& a, const Vector3& b) {
    return {a.x_km - b.x_km, a.y_km - b.y_km, a.z_km - b.z_km};
}

// The carriage return counts as a blank, so lines ending in CR LF read the same as lines ending in
// LF.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// A negative catalogue number marks a set without one and is answered before the lookup.
double StandardMagnitudes::of(const ElementSet& set) const {
    if (set.catalogue < 0) return nan;
    const auto found = by_catalogue.find(set.catalogue);
    return found == by_catalogue.end() ? nan : found->second;
}

// Entries are added to what magnitudes and problems already hold, as neither is cleared here. A
// bad line adds a message and reading goes on with the next.
void read_standard_magnitudes(const std::string& text, const std::string& file,
                              StandardMagnitudes& magnitudes, std::vector<std::string>& problems) {
    std::size_t line_number = 0;
    // The bound is <= so that a last line without a newline is read. After a final newline this
    // gives one more, empty line, which is skipped as blank; b then passes text.size() and the
    // loop ends.
    for (std::size_t b = 0; b <= text.size();) {
        std::size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(b, e - b);
        b = e + 1;
        ++line_number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        // The two fields: split at a comma, else at the first blanks.
        std::string first, second;
        std::size_t i = 0;
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i]) && line[i] != ',') ++i;
        first = line.substr(start, i - start);
        while (i < line.size() && blank(line[i])) ++i;
        // At most one comma is taken, with blanks allowed on both sides: "25544 , 4.5" and "25544
        // 4.5" both give the fields 25544 and 4.5.
        if (i < line.size() && line[i] == ',') ++i;
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t second_start = i;
        while (i < line.size() && !blank(line[i]) && line[i] != ',') ++i;
        second = line.substr(second_start, i - second_start);
        while (i < line.size() && blank(line[i])) ++i;
        const std::string where = file + ":" + std::to_string(line_number) + ": ";
        if (first.empty() && second.empty() && i >= line.size()) continue;  // blank or comment
        // Text left at i means a third field or a second comma, so "25544 4.5 x" is reported
        // rather than cut short.
        if (second.empty() || i < line.size()) {
            problems.push_back(where +
                               "not a catalogue number and a standard magnitude (two fields, "
                               "separated by a comma or blanks)");
            continue;
        }
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so it must be zeroed
        // first.
        errno = 0;
        const long long catalogue = std::strtoll(first.c_str(), &end, 10);
        // The sign is tested on the text because "-0" would otherwise pass as 0, and "+5" as 5.
        if (*end != '\0' || errno != 0 || catalogue < 0 || first[0] == '-' || first[0] == '+') {
            problems.push_back(where + "catalogue number '" + first +
                               "' is not a whole number from 0 up");
            continue;
        }
        errno = 0;
        const double magnitude = std::strtod(second.c_str(), &end);
        // strtod also accepts "nan" and "inf"; isfinite turns these away.
        if (*end != '\0' || errno != 0 || !std::isfinite(magnitude) ||
            magnitude < brightest_standard_magnitude || magnitude > faintest_standard_magnitude) {
            problems.push_back(where + "standard magnitude '" + second +
                               "' is not a number from -30 to 30");
            continue;
        }
        magnitudes.by_catalogue[catalogue] = magnitude;
    }
}

double phase_angle_rad(const Vector3& satellite_km, const Vector3& observer_km,
                       const Vector3& sun_km) {
    const Vector3 to_sun = minus(sun_km, satellite_km);
    const Vector3 to_observer = minus(observer_km, satellite_km);
    // One square root of the product of the squared lengths gives the product of both lengths.
    const double lengths = std::sqrt(dot(to_sun, to_sun) * dot(to_observer, to_observer));
    // Written as a negation so that NaN positions end here too, along with a satellite that
    // coincides with the Sun or observer and so has no direction to it.
    if (!(lengths > 0.0)) return nan;
    // atan2 of the cross and dot products: exact near 0 and pi as well.
    const Vector3 cross{to_sun.y_km * to_observer.z_km - to_sun.z_km * to_observer.y_km,
                        to_sun.z_km * to_observer.x_km - to_sun.x_km * to_observer.z_km,
                        to_sun.x_km * to_observer.y_km - to_sun.y_km * to_observer.x_km};
    // The first argument is a length, hence not negative, which keeps the angle within 0 to pi.
    // Both arguments carry the same factor of the two lengths, so nothing needs normalising.
    return std::atan2(std::sqrt(dot(cross, cross)), dot(to_sun, to_observer));
}

double diffuse_sphere_phase(double phase_rad) {
    return std::sin(phase_rad) + (full_pi - phase_rad) * std::cos(phase_rad);
}

double apparent_magnitude(double standard_magnitude, double range_km, double phase_rad) {
    const double light = diffuse_sphere_phase(phase_rad);
    // The negated tests also catch NaN. The phase is tested apart from the light because rounding
    // can leave sin(pi) slightly above zero.
    if (!(phase_rad < full_pi) || !(light > 0.0) || !(range_km > 0.0))
        return std::numeric_limits<double>::infinity();
    // For example, standard 4.0 at 500 km and half phase: 5 log10(0.5) is about -1.5 and F is 1,
    // giving about 2.5.
    return standard_magnitude + 5.0 * std::log10(range_km / 1000.0) - 2.5 * std::log10(light);
}

double magnitude_at(const Station& site, const SkyPoint& point, double standard_magnitude) {
    // The Sun is taken in the earth-fixed frame, where the satellite's look and the station's
    // coordinates already are, so the three can be subtracted directly.
    const Vector3 sun = sun_earth_fixed_km(point.utc_s);
    if (!sunlit(shadow_look(point.look.earth_fixed, sun))) return nan;
    const Vector3 observer{site.x_km, site.y_km, site.z_km};
    const double phase = phase_angle_rad(point.look.earth_fixed, observer, sun);
    return apparent_magnitude(standard_magnitude, point.look.range_km, phase);
}

void pass_magnitudes(const SkyTrack& track, const Pass& pass, double standard, double& brightest,
                     double& at_top) {
    // Both results are set before any return. The caller may pass fields of the pass's own light
    // here, as light_magnitudes does; only the visible spans and the culmination are read from the
    // pass.
    brightest = nan;
    at_top = nan;
    if (!std::isfinite(standard)) return;
    at_top = magnitude_at(track.site(), pass.culmination, standard);
    // The magnitude at a time; +infinity where it cannot be had, so that
    // such a point is never the least.
    const auto magnitude = [&](double t) {
        SkyPoint p;
        if (track.at(t, p) != ModelStatus::ok) return std::numeric_limits<double>::infinity();
        const double m = magnitude_at(track.site(), p, standard);
        return std::isnan(m) ? std::numeric_limits<double>::infinity() : m;
    };
    double least = std::numeric_limits<double>::infinity();
    for (const TimeSpan& span : pass.light.visible) {
        const double from = span.from_utc_s, to = span.to_utc_s;
        // A span of 12 s gets 3 steps of 4 s. At least one step is kept, so a span of no length
        // does not divide by zero.
        const int steps = std::max(1, static_cast<int>(std::ceil((to - from) / magnitude_scan_s)));
        const double step = (to - from) / steps;
        std::vector<double> values(static_cast<std::size_t>(steps) + 1);
        for (int k = 0; k <= steps; ++k)
            values[static_cast<std::size_t>(k)] = magnitude(k == steps ? to : from + k * step);
        const auto lowest = std::min_element(values.begin(), values.end());
        const int k = static_cast<int>(lowest - values.begin());
        // The scanned value is kept because the search below evaluates only points inside its
        // bracket, and the least may lie at an end of the span.
        least = std::min(least, *lowest);
        // A golden-section search between the neighbours of the least point.
        double a = from + std::max(0, k - 1) * step;
        double c = k + 1 >= steps ? to : from + (k + 1) * step;
        // This is (3 - sqrt(5)) / 2. With it, one inner point of the old bracket falls where the
        // shrunken one needs it, so each turn computes one new magnitude. A 10 s bracket shrinks
        // below 0.05 s in about 12 turns.
        constexpr double golden = 0.3819660112501051;
        double x1 = a + golden * (c - a), x2 = c - golden * (c - a);
        double f1 = magnitude(x1), f2 = magnitude(x2);
        while (c - a > 0.05) {
            if (f1 <= f2) {
                c = x2;
                x2 = x1;
                f2 = f1;
                x1 = a + golden * (c - a);
                f1 = magnitude(x1);
            } else {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = c - golden * (c - a);
                f2 = magnitude(x2);
            }
        }
        least = std::min({least, f1, f2});
    }
    // With no visible span, or no point that gave a magnitude, least is still infinite and
    // brightest stays NaN.
    if (std::isfinite(least)) brightest = least;
}

void light_magnitudes(PassPlan& plan, const StandardMagnitudes& magnitudes, double brighter) {
    for (const auto& sat : plan.satellites) {
        // Without a track nothing can be computed, and the passes keep the magnitudes they had.
        if (sat->track == nullptr) continue;
        const double standard = magnitudes.of(sat->set);
        for (Pass& p : sat->passes)
            pass_magnitudes(*sat->track, p, standard, p.light.magnitude,
                            p.light.magnitude_culmination);
    }
    if (std::isnan(brighter)) return;
    // The list keeps its order: each entry's place in its satellite's
    // passes, before and after the fainter ones go.
    std::unordered_map<const SatellitePasses*, std::size_t> satellite_index;
    for (std::size_t s = 0; s < plan.satellites.size(); ++s)
        satellite_index[plan.satellites[s].get()] = s;
    struct Place {
        std::size_t satellite, index;
    };
    // Places are taken as indices before any pass moves, since the list's pointers into the passes
    // vectors are no longer good once those vectors are replaced.
    std::vector<Place> places;
    places.reserve(plan.listed.size());
    for (const ListEntry& l : plan.listed) {
        const std::size_t s = satellite_index.at(l.satellite);
        // Pointer subtraction gives the index, which requires l.pass to point into this
        // satellite's own passes vector.
        places.push_back({s, static_cast<std::size_t>(l.pass - plan.satellites[s]->passes.data())});
    }
    // A NaN magnitude compares false, so passes of unknown magnitude are dropped.
    const auto reaches = [brighter](const Pass& p) { return p.light.magnitude <= brighter; };
    std::vector<std::vector<std::size_t>> new_index(plan.satellites.size());
    for (std::size_t s = 0; s < plan.satellites.size(); ++s) {
        SatellitePasses& sat = *plan.satellites[s];
        std::vector<Pass> kept;
        // The largest size_t marks a dropped pass. If the middle one of three passes goes, the row
        // becomes 0, marker, 1.
        new_index[s].assign(sat.passes.size(), static_cast<std::size_t>(-1));
        for (std::size_t i = 0; i < sat.passes.size(); ++i) {
            if (!reaches(sat.passes[i])) {
                ++sat.fainter_passes;
                continue;
            }
            new_index[s][i] = kept.size();
            kept.push_back(std::move(sat.passes[i]));
        }
        sat.passes = std::move(kept);
    }
    // Built only after all the passes vectors have their final contents, so the new pointers hold.
    // Pointers to passes kept elsewhere from before the call do not.
    std::vector<ListEntry> listed;
    for (const Place& place : places) {
        const std::size_t i = new_index[place.satellite][place.index];
        if (i == static_cast<std::size_t>(-1)) continue;
        const SatellitePasses* sat = plan.satellites[place.satellite].get();
        listed.push_back({sat, &sat->passes[i]});
    }
    plan.listed = std::move(listed);
}

}  // namespace vistrak
