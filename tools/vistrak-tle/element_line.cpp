// The element line of vistrak.dat.
#include "element_line.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "clock/calendar.h"

namespace vistrak::tle {

void append_element_line(std::string& out, const SetView& set, std::string_view name,
                         std::string_view beacon) {
    char year_digits[16];
    const auto [year_end, error] =
        std::to_chars(year_digits, year_digits + sizeof year_digits, set.epoch_year - century_base);
    (void)error;  // an int always fits
    const std::string_view year(year_digits, static_cast<std::size_t>(year_end - year_digits));
    // The fields in the order vistrak reads them; a new field goes in its place here.
    const std::string_view fields[] = {name,
                                       year,
                                       set.epoch_day,
                                       set.inclination,
                                       set.raan,
                                       set.eccentricity,
                                       set.arg_perigee,
                                       set.mean_anomaly,
                                       set.mean_motion,
                                       set.decay,
                                       set.epoch_orbit,
                                       beacon,
                                       set.bstar};
    // A source without B* ends the line at the beacon.
    const std::size_t count = set.bstar.empty() ? std::size(fields) - 1 : std::size(fields);
    // Made in place, once the length is known: the line is built for every set.
    std::size_t length = count - 1;
    for (std::size_t i = 0; i < count; ++i) length += fields[i].size();
    const std::size_t start = out.size();
    out.resize(start + length);
    char* at = out.data() + start;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) *at++ = ' ';
        if (!fields[i].empty()) std::memcpy(at, fields[i].data(), fields[i].size());
        at += fields[i].size();
    }
}

std::string element_line(const SetView& set, std::string_view name, std::string_view beacon) {
    std::string line;
    append_element_line(line, set, name, beacon);
    return line;
}

}  // namespace vistrak::tle
