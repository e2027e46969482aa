// The element line of vistrak.dat.
#include "element_line.h"

#include <iterator>

#include "clock/calendar.h"

namespace vistrak::tle {

void append_element_line(std::string& out, const SetView& set, std::string_view name,
                         std::string_view beacon) {
    const std::string year = std::to_string(set.epoch_year - century_base);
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
    constexpr std::size_t bstar = std::size(fields) - 1;
    out.append(fields[0]);
    for (std::size_t i = 1; i < std::size(fields); ++i) {
        if (i == bstar && fields[i].empty()) break;  // a source without B*
        out += ' ';
        out.append(fields[i]);
    }
}

std::string element_line(const SetView& set, std::string_view name, std::string_view beacon) {
    std::string line;
    append_element_line(line, set, name, beacon);
    return line;
}

}  // namespace vistrak::tle
