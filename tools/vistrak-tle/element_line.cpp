// The element line of vistrak.dat.
#include "element_line.h"

#include "clock/calendar.h"

namespace vistrak::tle {

std::string element_line(const SourceSet& set, const std::string& name, const std::string& beacon) {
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
    std::string line;
    for (const std::string* field : fields) {
        if (field == &set.bstar && field->empty()) break;  // a source without B*
        if (field != fields[0]) line += ' ';
        line += *field;
    }
    return line;
}

}  // namespace vistrak::tle
