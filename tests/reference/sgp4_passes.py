#!/usr/bin/python3
"""Passes of one satellite over one station under SGP4, found without
vistrak's code: the orbit from python3-sgp4 (WGS-72, improved mode) as a
black box, the look angles as tests/reference/sgp4_look_angles.py makes
them (IAU 1982 sidereal time, vistrak's ellipsoid), and the passes by a
scan every 10 seconds, each rise and set bisected to a millisecond and each
culmination found by golden-section search between them.

Usage: sgp4_passes.py EPOCH_YEAR EPOCH_DAY INCL RAAN ECC ARGP MA N BSTAR
                      LAT LON_WEST HEIGHT_M FROM_UNIX HOURS [MIN_EL [BEACON_MHZ]]
Prints one line per pass that climbs to MIN_EL (default 0):
  rise_unix culmination_unix set_unix max_el rise_az culmination_az set_az
  rise_doppler_hz set_doppler_hz
the Doppler shift from the range rate by a central difference of 0.05 s.
Exit status 77 when python3-sgp4 is missing."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    from sgp4.api import Satrec, WGS72
except ImportError:
    sys.exit(77)
from sgp4_look_angles import jd_year_start, look  # noqa: E402

UNIX_JD = 2440587.5
LIGHT_KM_S = 299792.458


def main(argv):
    (year, day, incl, raan, ecc, argp, ma, n, bstar, lat, lon_west, height, start,
     hours) = [float(v) for v in argv[:14]]
    min_el = float(argv[14]) if len(argv) > 14 else 0.0
    beacon = float(argv[15]) if len(argv) > 15 else 0.0
    station = (lat, lon_west, height)
    epoch_jd = jd_year_start(int(year)) + day
    sat = Satrec()
    sat.sgp4init(WGS72, 'i', 1, epoch_jd - 2433281.5, bstar, 0.0, 0.0, ecc, math.radians(argp),
                 math.radians(incl), math.radians(ma), n * 2.0 * math.pi / 1440.0,
                 math.radians(raan))

    def at(t):
        # The Julian Date in two parts, whole days and the fraction, so
        # that a central difference over 0.1 s keeps its microseconds.
        days = math.floor(t / 86400.0)
        whole, fraction = UNIX_JD + days, (t - days * 86400.0) / 86400.0
        jd = whole + fraction
        err, r, _ = sat.sgp4(whole, fraction)
        if err != 0:
            sys.exit("SGP4 error %d at %.3f" % (err, t))
        return look(r, jd, station)

    def el(t):
        return at(t)[1]

    def crossing(a, b):
        up = el(a) < 0.0
        while b - a > 1e-3:
            m = 0.5 * (a + b)
            if (el(m) < 0.0) == up:
                a = m
            else:
                b = m
        return 0.5 * (a + b)

    def highest(a, b):
        g = (math.sqrt(5.0) - 1.0) / 2.0
        c, d = b - g * (b - a), a + g * (b - a)
        while b - a > 1e-3:
            if el(c) > el(d):
                b, d = d, c
                c = b - g * (b - a)
            else:
                a, c = c, d
                d = a + g * (b - a)
        return 0.5 * (a + b)

    def doppler(t):
        rate = (at(t + 0.05)[2] - at(t - 0.05)[2]) / 0.1
        return -beacon * rate / LIGHT_KM_S * 1e6

    end = start + hours * 3600.0
    step = 10.0
    t, previous = start, el(start)
    rise = start if previous >= 0.0 else None
    while t < end:
        u = min(t + step, end)
        e = el(u)
        if previous < 0.0 <= e:
            rise = crossing(t, u)
        elif previous >= 0.0 > e and rise is not None:
            report(rise, crossing(t, u), at, highest, min_el, doppler)
            rise = None
        t, previous = u, e


def report(rise, set_, at, highest, min_el, doppler):
    top = highest(rise, set_)
    az_top, el_top, _ = at(top)
    if el_top < min_el:
        return
    print("%.3f %.3f %.3f %.4f %.3f %.3f %.3f %.1f %.1f" % (
        rise, top, set_, el_top, at(rise)[0], az_top, at(set_)[0], doppler(rise), doppler(set_)))


if __name__ == "__main__":
    main(sys.argv[1:])
