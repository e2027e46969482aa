// The element line of vistrak.dat.
#include "element_line.h"

#include "clock/calendar.h"

namespace vistrak::tle {

void append_element_line(std::string& out, const SourceSet& set, const std::string& name,
                         const std::string& beacon) {
    const std::string year = std::to_string(set.epoch_year - century_base);
    // The fields in the order vistrak reads them; a new field goes in its place here.
    const std::string* const fields[] = {&name,
                                         &year,
                                         &set.epoch_day,
                                         &set.inclination,
                                         &set.raan,
                                         &set.eccentricity,
                                         &set.arg_perigee,
                                         &set.mean_anomaly,
                                         &set.mean_motion,
                                         &set.decay,
                                         &set.epoch_orbit,
                                         &beacon,
                                         &set.bstar};
    for (const std::string* field : fields) {
        if (field == &set.bstar && field->empty()) break;  // a source without B*
        if (field != fields[0]) out += ' ';
        out += *field;
    }
}

std::string element_line(const SourceSet& set, const std::string& name, const std::string& beacon) {
    std::string line;
    append_element_line(line, set, name, beacon);
    return line;
}

}  // namespace vistrak::tle
