#!/usr/bin/python3
"""Look angles of one element set second by second, for the live view's test.

    follow_look_angles.py MODEL LAT LON_WEST HEIGHT_M YY DAY INCL RAAN ECC ARGP MA N DECAY ORBIT BSTAR START_UTC_S COUNT

MODEL is "secular" (core_reference.py's propagation and look angles, written
from the formulas) or "sgp4" (python3-sgp4 as a black box, then
sgp4_look_angles.py's own sidereal time, earth-fixed turn and station).
Prints, for each of COUNT whole seconds from START_UTC_S (seconds since
1970), one line: the second, azimuth, elevation and range (km), and the
range rate (km/s) as the difference of the ranges half a second either side.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def main():
    a = sys.argv[1:]
    model = a[0]
    lat, lon_west, height = float(a[1]), float(a[2]), float(a[3])
    yy, day, incl, raan, ecc, argp, ma, n, decay, orbit, bstar = (
        int(a[4]), float(a[5]), float(a[6]), float(a[7]), float(a[8]), float(a[9]),
        float(a[10]), float(a[11]), float(a[12]), float(a[13]), float(a[14]))
    start, count = int(a[15]), int(a[16])
    year = 1900 + yy
    # Jan 0.0 UT of the epoch year in seconds since 1970.
    year_start_s = (sum(366 if y % 4 == 0 else 365 for y in range(1970, year)) - 1) * 86400.0

    if model == "secular":
        import core_reference as cr
        st = cr.station(lat, lon_west, height)
        el = cr.element_set("X", yy, day, incl, raan, ecc, argp, ma, n, decay, orbit, 0.0)
        g0 = cr.gmst_rev(float(year))

        def at(t):
            r = cr.compute_pass(el, (t - year_start_s) / 86400.0, st, g0)
            return r["azimuth"], r["elevation"], r["range_km"]
    else:
        import sgp4_look_angles as sl
        from sgp4.api import Satrec, WGS72
        jd0 = sl.jd_year_start(year)
        sat = Satrec()
        sat.sgp4init(WGS72, 'i', 1, jd0 + day - 2433281.5, bstar, 0.0, 0.0, ecc,
                     math.radians(argp), math.radians(incl), math.radians(ma),
                     n * 2.0 * math.pi / 1440.0, math.radians(raan))

        def at(t):
            jd = jd0 + (t - year_start_s) / 86400.0
            whole = math.floor(jd)
            err, r, _ = sat.sgp4(whole, jd - whole)
            if err != 0:
                sys.exit("SGP4 error %d" % err)
            return sl.look(r, jd, (lat, lon_west, height))

    for k in range(count):
        t = start + k
        az, elev, rng = at(t)
        rate = at(t + 0.5)[2] - at(t - 0.5)[2]
        print("%d %.6f %.6f %.6f %.7f" % (t, az, elev, rng, rate))


main()
