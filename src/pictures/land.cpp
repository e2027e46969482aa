/*
 * Turns the built-in coastline text into rings of points, one ring to a line, and keeps the result
 * for the whole run. Lines are split into whole numbers, which are then summed into positions. A
 * line that cannot be read is passed over and the rest still count.
 */
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pictures/pictures.h"

namespace vistrak {

// The bytes of data/land-110m.txt, built in by cmake/embed-text.cmake.
extern const char land_110m_text[];
extern const std::size_t land_110m_text_size;

namespace {

// Reads whole numbers separated by blanks; false at anything else.
bool read_integers(std::string_view line, std::vector<long>& values) {
    values.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        bool negative = false;
        if (line[i] == '-') negative = true, ++i;
        if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
        long value = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            // Checked before multiplying, so the value stays below 2^31 and fits even a 32-bit
            // long.
            if (value > 100000000) return false;  // far beyond any hundredth of a degree
            value = value * 10 + (line[i] - '0');
            ++i;
        }
        values.push_back(negative ? -value : value);
    }
    return true;
}

}  // namespace

std::vector<LandRing> parse_land_rings(std::string_view text) {
    std::vector<LandRing> rings;
    std::vector<long> values;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line[0] == '#') continue;
        // A ring needs at least three pairs, and an odd count would leave a longitude without its
        // latitude.
        if (!read_integers(line, values) || values.size() < 6 || values.size() % 2 != 0) continue;
        LandRing ring;
        // Running sums in hundredths of a degree: "1000 2000 50 -25" starts at 10 east, 20 north
        // and goes on to 10.5 east, 19.75 north.
        long lon = 0, lat = 0;
        for (std::size_t k = 0; k < values.size(); k += 2) {
            lon += values[k];
            lat += values[k + 1];
            ring.points.push_back({lat / 100.0, lon / 100.0});
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

const std::vector<LandRing>& built_in_land() {
    // Parsed at the first call only; C++ makes this initialisation safe between threads.
    static const std::vector<LandRing> rings =
        parse_land_rings(std::string_view(land_110m_text, land_110m_text_size));
    return rings;
}

}  // namespace vistrak
