/*
 * Defines the program-wide records and the console output calls that share streams. The first
 * failure on streams.out is kept in out_errno, and write_out() then refuses further data.
 */
#include "records/records.h"

#include <cerrno>
#include <cstdarg>

namespace vistrak {

double two_pi = 0.0;
double deg_to_rad = 0.0;
double flattening = inverse_flattening;

Settings settings;
Station station;
ElementTable element_table;
Clock sim_clock;
SiderealTable sidereal_table;
PassResult pass_result;
Streams streams;

void flush_out() {
    errno = 0;
    // errno was cleared beforehand, so a leftover value cannot pass for the cause; EIO stands in
    // when the library sets none.
    if (std::fflush(streams.out) != 0 && streams.out_errno == 0)
        streams.out_errno = errno != 0 ? errno : EIO;
}

bool write_out(const char* data, std::size_t size) {
    if (streams.out_errno != 0 || std::ferror(streams.out)) return false;
    errno = 0;
    if (std::fwrite(data, 1, size, streams.out) == size && !std::ferror(streams.out)) return true;
    if (streams.out_errno == 0) streams.out_errno = errno != 0 ? errno : EIO;
    return false;
}

void say(const char* format, ...) {
    flush_out();
    std::va_list args;
    va_start(args, format);
    std::vfprintf(streams.err, format, args);
    va_end(args);
}

void reset_records() {
    two_pi = 0.0;
    deg_to_rad = 0.0;
    flattening = inverse_flattening;
    settings = Settings{};
    station = Station{};
    element_table = ElementTable{};
    sim_clock = Clock{};
    sidereal_table = SiderealTable{};
    pass_result = PassResult{};
    // Only the pointers and out_errno are replaced; files that the old streams pointed to are
    // neither flushed nor closed.
    streams = Streams{};
}

}  // namespace vistrak
