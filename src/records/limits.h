// The bounds of every station and element field, shared by vistrak's reader
// of vistrak.dat and by the converter vistrak-tle, so that the converter
// never writes a set that vistrak would refuse.
//
// Each bound is where the secular model's results stop being finite, or
// stop meaning anything for a satellite of the earth, over every year that
// the simulation clock can reach (1900 to 9999). Inside them every row the
// program prints is a finite number: the orbit model holds the mean motion
// that the decay term gives within mean_motion (below), and the days from
// any epoch to any clock time stay under 3.0e6.
//
// Header only, standard library free: it includes nothing and is included
// from anywhere (records, elements, orbit, the converter, SGP4's drag term).
#pragma once

namespace vistrak::limits {

// A closed range low..high (or low to below high), with the words that
// messages use for it: "it must be " + requirement + ".".
struct Range {
    double low;
    double high;
    bool high_included;       // false: the value must stay below high
    const char* requirement;  // "from -90 to 90 degrees"

    // False for nan, as for every value outside the range.
    constexpr bool holds(double value) const {
        return value >= low && (high_included ? value <= high : value < high);
    }
};

// ---------------------------------------------------------------------------
// The years of the simulation clock. The clock's fields are 16-bit, and
// the dates it shows have a four-digit year: a run that would step past the
// last year (or, stepping backwards, before the first) ends there.

// Two-digit years are the year minus this: 88 for 1988, 100 for 2000, 126
// for 2026 (ElementSet.epoch_year, clock_year_yy(), the dates shown).
inline constexpr int century_base = 1900;

inline constexpr int first_clock_year = century_base;  // the two-digit years count from it
inline constexpr int last_clock_year = 9999;           // the last year with four digits

// Largest |clock time - epoch| in days: from Jan 0.0 of the year before
// 1900 (an epoch year the clock of 1900 accepts) to the end of 9999.
inline constexpr double longest_span_days = (9999 - 1899 + 1) * 366.0;  // 2.96e6 days

// ---------------------------------------------------------------------------
// The element file as a whole.

inline constexpr int max_sets = 20;  // element sets that the table loads at most
// Element sets that the pass list reads from one file at most: far more
// than any published catalogue holds (about 30,000 objects are tracked),
// so that only a file made by mistake (a log, the same catalogue pasted
// over and over) reaches it.
inline constexpr int max_listed_sets = 100000;
inline constexpr int name_chars = 9;  // longest satellite name or station ID

// ---------------------------------------------------------------------------
// The station line.

// Geodetic latitude, degrees north: the poles.
inline constexpr Range latitude_deg{-90.0, 90.0, true, "from -90 to 90 degrees"};

// Longitude, degrees west positive. Any finite value has a sine and a
// cosine, but past one turn either way it names no place.
inline constexpr Range longitude_deg{-360.0, 360.0, true, "from -360 to 360 degrees"};

// Height above sea level, metres: from below the deepest ocean floor
// (Challenger Deep, 10,935 m) to the moon's mean distance (384,400 km),
// beyond which a station watches no earth satellite. A height near the
// double's limit squares to inf in the slant range.
inline constexpr Range height_m{-11000.0, 384400000.0, true, "from -11000 to 384400000 metres"};

// The UTC correction is a 16-bit whole number of hours; the clock carries
// any of them onto the calendar (32767 hours is under four years), so it
// has no bound of its own.

// ---------------------------------------------------------------------------
// The element line.

// Epoch year, year - 1900: the years whose sets some clock year accepts
// (the clock's year or the one before it).
inline constexpr int epoch_year_lowest_yy = first_clock_year - 1 - century_base;  // -1: 1899
inline constexpr int epoch_year_highest_yy = last_clock_year - century_base;      // 8099: 9999

// Epoch day, day of the year with fraction (1.0 = 1 January 0h UT): from
// the first instant of the year to the end of a leap year's 366th day.
inline constexpr Range epoch_day{1.0, 367.0, true, "from 1 to 367 days"};

// Inclination, degrees: 0 (prograde equatorial) to 180 (retrograde).
inline constexpr Range inclination_deg{0.0, 180.0, true, "from 0 to 180 degrees"};

// Right ascension of the node, argument of perigee, mean anomaly, degrees:
// published sets give 0 to 360. Past one turn either way an angle names
// nothing a set would publish, and a large one loses its fraction (1e300
// degrees has no digit left below the point).
inline constexpr Range angle_deg{-360.0, 360.0, true, "from -360 to 360 degrees"};

// Eccentricity: an ellipse. At 1 the orbit is a parabola, q = 1 - e^2 is 0
// and the drift rate divides by zero; every e below 1 (the largest double
// below 1 included) leaves q, its square root and the drift finite.
inline constexpr Range eccentricity{0.0, 1.0, false, "at least 0 and below 1"};

// Mean motion, revolutions per day. The highest, 20, is an orbit whose
// semi-major axis (5733 km) lies 645 km inside the earth, which no real
// satellite reaches: the fastest, just before they burn up, run below 17
// (an orbit at the earth's surface runs 17.04). The lowest, 0.01, is an
// orbit 910,000 km across, the edge of the earth's sphere of influence, well
// beyond the moon (0.0366). Near 0 the semi-major axis overflows to inf
// (below 1e-145), and far above the drift rate pow(R/a, 3.5) does.
inline constexpr Range mean_motion_rev_per_day{0.01, 20.0, true,
                                               "from 0.01 to 20 revolutions per day"};

// Decay rate (half the first derivative of the mean motion), revolutions
// per day squared: the two-line format holds below 1 in magnitude. At 1 the
// mean motion changes by 2 revolutions per day every day, so that a set
// crosses the whole range of mean motions in ten days. Over the clock's
// years even a small decay takes the mean motion out of its range (and
// through 0): the model then holds it at the nearer bound, so that no row
// ever shows nan or inf.
inline constexpr Range decay_rev_per_day2{-1.0, 1.0, true,
                                          "from -1 to 1 revolutions per day squared"};

// Orbit number at the epoch: the count cannot be negative, and ten million
// revolutions (1600 years at 17 a day) is beyond any satellite; above 2^53
// the orbit count would have no fraction left for the phase.
inline constexpr Range epoch_orbit{0.0, 10000000.0, true, "from 0 to 10000000"};

// Beacon frequency, in the file's own unit (the example uses MHz): 0 for
// none, and no radio beacon lies above 1e12 in any unit of Hz.
inline constexpr Range beacon{0.0, 1e12, true, "from 0 to 1e12"};

// SGP4's drag term B*, per earth radius. Published sets reach past 1 in
// magnitude (a set of 2026 gives -3.277); the model computes with any such
// value and fails on its own terms (decayed, eccentricity out of range) once
// the drag has done its work, so the bound is where it can compute nothing
// more. Its drag coefficient is C1 = B* C2, and the semi-major axis goes as
// (1 - C1 t)^2: C2 is smallest for the slowest orbit of mean_motion, 0.01
// revolutions a day (C2 = 2.9e-20 per minute, circular, at any
// inclination), where |B*| = 1e16 gives 1 / C1 = 3450 minutes. Past
// 2.4e16 every orbit of the element bounds has decayed, or has its
// eccentricity driven out of range, within a day of its epoch; 1e16 leaves
// the slowest its two days. Well inside the double's range: C1 is at most
// 1e16 times the C2 of the fastest orbits (about 1e2), whose fourth power,
// the highest in the model's series, stays below 1e75.
inline constexpr Range drag_term_per_earth_radius{-1e16, 1e16, true,
                                                  "from -1e16 to 1e16 per earth radius"};

}  // namespace vistrak::limits
