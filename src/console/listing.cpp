/*
 * Prints one stored element set as a block of labelled lines between two blank ones, reading the
 * shared element table and changing nothing in it.
 */
#include <cstdio>

#include "clock/calendar.h"
#include "console/console.h"

namespace vistrak {

void print_element_set(std::int16_t slot) {
    // The slot indexes the table unchecked, so the caller must have ranged it first.
    const ElementSet& set = element_table.sets[slot];
    // Epoch years are stored two-digit; the listing shows four digits.
    const int year = set.epoch_year < century_base ? set.epoch_year + century_base : set.epoch_year;
    std::FILE* out = streams.out;
    std::fprintf(out, "\n");
    std::fprintf(out, "Name                : %9s\n", set.name);
    // A stored 88 prints as 1988; 1900 and above print unchanged.
    std::fprintf(out, "Epoch year          : %9d\n", year);
    // Ten decimals and the point fill 11 of 20 columns, leaving nine for the whole part, so the
    // values line up under the nine-wide name and year.
    std::fprintf(out, "Epoch day           : %20.10lf\n", set.epoch_day);
    std::fprintf(out, "Epoch orbit         : %20.10lf\n", set.epoch_orbit);
    std::fprintf(out, "Inclination         : %20.10lf\n", set.inclination);
    std::fprintf(out, "RAAN                : %20.10lf\n", set.raan);
    std::fprintf(out, "Eccentricity        : %20.10lf\n", set.eccentricity);
    std::fprintf(out, "Argument of perigee : %20.10lf\n", set.arg_perigee);
    std::fprintf(out, "Mean anomoly        : %20.10lf\n", set.mean_anomaly);
    std::fprintf(out, "Mean motion         : %20.10lf\n", set.mean_motion);
    std::fprintf(out, "Decay rate          : %20.10lf\n", set.decay);
    std::fprintf(out, "Beacon frequency    : %20.10lf\n", set.beacon);
    std::fprintf(out, "\n");
}

}  // namespace vistrak
