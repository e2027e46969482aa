// Program-wide records of vistrak: the settings, the station, the element
// table, the simulation clock, the sidereal table, the latest pass result,
// the constants of the orbit model and the three console streams.
//
// Every subsystem includes this one header. The records are created with
// their initial values before the entry runs and live until the program ends;
// operations read and write them in place. A process starts with them at
// those values; reset_records() puts them back, and reset_program() (the
// driver's) puts back these and every subsystem's own state, for a fresh
// test case or fuzz run in the same process.
#pragma once

#include <cstdint>
#include <cstdio>

#include "records/angles.h"  // pi
#include "records/limits.h"

namespace vistrak {

// ---------------------------------------------------------------------------
// Constants of the orbit model.

inline constexpr double one_third = 1.0 / 3.0;          // semi-major axis exponent
inline constexpr double earth_radius_km = 6378.16;      // equatorial radius, km
inline constexpr double gm_over_4pi2 = 7.5369793e13;    // km^3/day^2 (n in rev/day)
inline constexpr double sidereal_ratio = 1.0027379093;  // sidereal rev per solar day
inline constexpr double inverse_flattening = 298.16;    // stored form of flattening

// The speed of light in vacuum, km/s (exact, by the definition of the
// metre): the Doppler shift of every downlink and uplink.
inline constexpr double light_speed_km_s = 299792.458;

// Computed once at start-up by setup_station().
extern double two_pi;      // radians: pi * 2.0
extern double deg_to_rad;  // radians per degree: pi / 180.0
extern double flattening;  // 298.16 until setup_station(), then 1.0 / 298.16

// ---------------------------------------------------------------------------
// Records.

using limits::max_sets;    // element sets loaded at most (20)
using limits::name_chars;  // longest satellite name or station ID (9)

struct Settings {
    std::int16_t realtime = 1;       // 1 realtime mode, 0 prediction mode
    std::int16_t step_minutes = 10;  // minutes per pass in prediction mode
    std::int16_t only_in_view = 0;   // 1: print a row only at elevation >= 0
    std::int16_t selected = 0;       // slot of interest, 0 = all satellites
    std::int16_t paged = 1;          // 1 paged output, 0 continuous
};

struct Station {
    double latitude = 0.0;                      // geodetic, degrees, north positive
    double longitude = 0.0;                     // degrees, WEST positive
    double height_m = 0.0;                      // metres
    char id[name_chars + 1] = {};               // station name, at most 9 characters
    std::int16_t utc_offset = 0;                // hours added to the local clock hour for UTC
    bool utc_from_zone = false;                 // correction "auto": UTC through the time zone
    double sin_lat = 0.0, cos_lat = 0.0;        // of the geodetic latitude
    double sin_lon = 0.0;                       // sine of the east-positive longitude
    double cos_lon = 0.0;                       // cosine of the longitude
    double radius_km = 0.0;                     // distance from the earth's centre, km
    double x_km = 0.0, y_km = 0.0, z_km = 0.0;  // earth-fixed position, km
};

struct ElementSet {
    char name[name_chars + 1] = {};  // satellite name, at most 9 characters
    std::int16_t epoch_year = 0;     // year - 1900 (85 for 1985, 126 for 2026)
    double epoch_day = 0.0;          // day of year with fraction, 1.0 = Jan 1 0h UT
    double inclination = 0.0;        // degrees
    double raan = 0.0;               // right ascension of ascending node, degrees
    double eccentricity = 0.0;       // 0 to below 1
    double arg_perigee = 0.0;        // degrees
    double mean_anomaly = 0.0;       // degrees
    double mean_motion = 0.0;        // revolutions per day
    double decay = 0.0;              // revolutions per day squared
    double epoch_orbit = 0.0;        // orbit number at epoch
    double beacon = 0.0;             // beacon frequency, in the file's unit
    // Optional thirteenth field: the drag term B* of the SGP4 model, in
    // 1 / earth radii. Only --model sgp4 needs it.
    bool has_drag_term = false;
    double drag_term = 0.0;
    // The catalogue number, where a comment of the file gives it
    // ("; NAME: ..., catalogue 25544, ..."); -1 where none does.
    std::int64_t catalogue = -1;
};

struct ElementTable {
    ElementSet sets[max_sets + 1];  // slots 1..20; slot 0 is never used
    std::int16_t next_slot = 1;     // first empty slot: sets loaded + 1
};

struct Clock {                // UTC as calendar fields
    std::int16_t year = 0;    // four digits
    std::int16_t month = 0;   // 1..12
    std::int16_t day = 0;     // day of month
    std::int16_t hour = 0;    // 0..23
    std::int16_t minute = 0;  // 0..59
    std::int16_t second = 0;  // 0..59
};

inline constexpr int sidereal_years = 19;  // 1981..1999

struct SiderealEntry {
    std::int16_t year_yy = 0;  // year - 1900, 81..99
    double gmst_rev = 0.0;     // GMST at Jan 0.0 UT, fraction of a revolution
};

struct SiderealTable {
    SiderealEntry slots[sidereal_years + 1];  // slots 1..19; slot 0 unused
    std::int16_t next_slot = 0;               // 20 once built
};

struct PassResult {                 // latest compute_pass(), overwritten each call
    double days = 0.0;              // days from Jan 0.0 UT of the epoch year
    double orbit_real = 0.0;        // orbits, with fraction
    double orbit_number = 0.0;      // orbit_real rounded down
    double phase = 0.0;             // 1/256 orbit, 0..255
    double mean_anomaly_rad = 0.0;  // radians, 0 to below two_pi
    double ecc_anomaly = 0.0;       // radians
    double sin_ecc_anomaly = 0.0;
    double cos_ecc_anomaly = 0.0;
    double radius_km = 0.0;  // satellite distance from earth's centre, km
    double azimuth = 0.0;    // degrees, 0..360 from north through east
    double elevation = 0.0;  // degrees, -90..90
    double range_km = 0.0;   // slant range from the station, km
    double sub_lat = 0.0;    // geocentric latitude, degrees north
    double sub_lon = 0.0;    // degrees WEST, 0..360 (360 on Greenwich)
};

// The console: every read and write of the program goes through these, so a
// whole session can run against files.
struct Streams {
    std::FILE* in = stdin;    // answers, one line each; keys when a terminal
    std::FILE* out = stdout;  // banner, shown comments, table, listing
    std::FILE* err = stderr;  // prompts, menu, messages
    int out_errno = 0;        // errno of the first failed flush of out, 0 while none
};

// flush_out
//   Returned: streams.out flushed; the errno of its first failure kept in
//             streams.out_errno, the true reason that the closing message
//             names
void flush_out();

// write_out
//   Given:    data, size  bytes for streams.out
//   Returned: (value)     false once streams.out has failed (now or
//                         before): nothing more is written, and the errno of
//                         the first failure is kept in streams.out_errno
//                         (ENOSPC for a full disk, EPIPE for a reader that
//                         closed the pipe), taken as the write fails, before
//                         any later call can change it
bool write_out(const char* data, std::size_t size);

// say
//   Given:    a printf format and its arguments
//   Returned: the text on streams.err, after streams.out has been flushed,
//             so that the table and the messages keep their order when
//             both land on one console or file
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

extern Settings settings;
extern Station station;
extern ElementTable element_table;
extern Clock sim_clock;  // the simulation clock (not ::clock)
extern SiderealTable sidereal_table;
extern PassResult pass_result;
extern Streams streams;

// Puts every record above, and the computed constants, back to their
// initial values. Streams go back to stdin, stdout and stderr. The state
// the subsystems keep apart (paging, the clock source, the open file) is
// reset_program()'s.
void reset_records();

}  // namespace vistrak
