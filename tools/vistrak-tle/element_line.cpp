// The element line of vistrak.dat.
#include "element_line.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "clock/calendar.h"

namespace vistrak::tle {

namespace {

// Copies a field of the few characters fields have without a call to
// memcpy: two copies of fixed size that overlap in the middle cover every
// length from one to twice that size, reading and writing no byte outside.
void copy_field(char* to, std::string_view from) {
    const std::size_t n = from.size();
    const char* f = from.data();
    if (n >= 8 && n <= 16) {
        std::memcpy(to, f, 8);
        std::memcpy(to + n - 8, f + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, f, 4);
        std::memcpy(to + n - 4, f + n - 4, 4);
    } else if (n > 16) {
        std::memcpy(to, f, n);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = f[i];
    }
}

}  // namespace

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
        copy_field(at, fields[i]);
        at += fields[i].size();
    }
}

std::string element_line(const SetView& set, std::string_view name, std::string_view beacon) {
    std::string line;
    append_element_line(line, set, name, beacon);
    return line;
}

}  // namespace vistrak::tle
