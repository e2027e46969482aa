#!/usr/bin/python3
"""When satellites enter and leave the earth's umbra and penumbra, made
without vistrak's code.

The orbit comes from python3-sgp4 (as a black box, from the TLE lines
written here), the Sun from python3-ephem (its full planetary theory: the
apparent geocentric place of date, and the distance). The shadow is the
cones' own geometry, a formulation apart from vistrak's disks seen from the
satellite: with the Sun's direction u from the earth's centre at distance
D, a satellite at axial distance x = -r.u behind the earth and distance
rho from the axis is in the umbra while rho < (L - x) tan(a), with
L = R_e D / (R_s - R_e) and sin(a) = (R_s - R_e) / D, and in the penumbra
while rho < (L' + x) tan(b), L' = R_e D / (R_s + R_e), sin(b) = (R_s + R_e) / D
(and x > 0, behind the earth). A scan every 20 s and a bisection to 0.001 s
find each crossing over two days from the set's epoch.

Prints, for each set, its elements, the period and the number of
crossings of each cone, then one line per crossing:
  set name yy epoch_day incl raan ecc argp ma n bstar from_s to_s umbra penumbra
  umbra|penumbra utc_s entering
"""
import math

import ephem
from sgp4.api import Satrec

R_EARTH = 6378.137
R_SUN = 695700.0
AU = 149597870.7

SETS = [
    ("ISS", 351.51782528, 51.6416, 247.4627, 0.0006703, 130.5360, 325.0288, 15.50103472, 0.00015),
    ("NOAA-19", 350.90001234, 99.1900, 5.8000, 0.0014000, 95.1000, 265.2000, 14.12900000, 0.00011),
    ("SSO-600", 352.25, 97.7900, 300.0000, 0.0001500, 80.0000, 280.0000, 14.87500000, 0.00004),
    ("GPS-BIIF", 350.5, 55.1000, 120.0000, 0.0090000, 40.0000, 320.0000, 2.00563000, 0.0),
    # Solstice and equinox epochs: the shadow's seasons.
    ("ISS-MAR", 79.5, 51.6416, 10.0, 0.0006703, 130.5360, 325.0288, 15.50103472, 0.00015),
    ("SSO-JUN", 172.0, 97.7900, 60.0000, 0.0001500, 80.0000, 280.0000, 14.87500000, 0.00004),
    ("GEO-SEP", 265.6, 0.0500, 90.0000, 0.0002000, 200.0000, 150.0000, 1.00271000, 0.0),
]
YEAR = 2026
UNIX_EPOCH = ephem.Date("1970/1/1 00:00:00")


def checksum(line):
    total = 0
    for c in line[:68]:
        if c.isdigit():
            total += int(c)
        elif c == "-":
            total += 1
    return str(total % 10)


def exponent_field(value):
    """A TLE's assumed-point exponent form, such as ' 15000-3'."""
    if value == 0.0:
        return " 00000-0"
    sign = "-" if value < 0 else " "
    exponent = int(math.floor(math.log10(abs(value)))) + 1
    mantissa = abs(value) / 10.0 ** exponent
    digits = int(round(mantissa * 100000))
    if digits >= 100000:
        digits //= 10
        exponent += 1
    return "%s%05d%+d" % (sign, digits, exponent)


def lines(day, incl, raan, ecc, argp, ma, n, bstar):
    l1 = "1 99999U 26001A   %02d%012.8f  .00000000  00000-0 %s 0  999" % (
        YEAR % 100, day, exponent_field(bstar))
    l1 = l1[:68] + checksum(l1)
    l2 = "2 99999 %8.4f %8.4f %07d %8.4f %8.4f %11.8f    1" % (
        incl, raan, int(round(ecc * 1e7)), argp, ma, n)
    l2 = l2.ljust(68)[:68]
    l2 = l2 + checksum(l2)
    return l1, l2


def year_start_s():
    return (ephem.Date("%d/1/1" % YEAR) - UNIX_EPOCH) * 86400.0 - 86400.0


def margins(sat, sun, t):
    """(umbra, penumbra) margins in km: positive outside the cone."""
    jd = 2440587.5 + t / 86400.0
    whole = math.floor(jd)
    error, p, v = sat.sgp4(whole, jd - whole)
    if error != 0:
        raise RuntimeError("sgp4 error %d" % error)
    sun.compute(ephem.Date(UNIX_EPOCH + t / 86400.0))
    d = sun.earth_distance * AU
    u = (math.cos(sun.g_dec) * math.cos(sun.g_ra), math.cos(sun.g_dec) * math.sin(sun.g_ra),
         math.sin(sun.g_dec))
    x = -(p[0] * u[0] + p[1] * u[1] + p[2] * u[2])
    rho = math.sqrt(max(0.0, p[0] ** 2 + p[1] ** 2 + p[2] ** 2 - x * x))
    if x <= 0.0:
        return 1e9, 1e9
    sin_a = (R_SUN - R_EARTH) / d
    sin_b = (R_SUN + R_EARTH) / d
    umbra = (R_EARTH * d / (R_SUN - R_EARTH) - x) * sin_a / math.sqrt(1 - sin_a * sin_a)
    penumbra = (R_EARTH * d / (R_SUN + R_EARTH) + x) * sin_b / math.sqrt(1 - sin_b * sin_b)
    return rho - umbra, rho - penumbra


def crossings(g, start, end):
    found = []
    t = start
    before = g(t) > 0.0
    while t < end:
        u = min(t + 20.0, end)
        now = g(u) > 0.0
        if now != before:
            a, b = t, u
            while b - a > 0.001:
                m = 0.5 * (a + b)
                if (g(m) > 0.0) == before:
                    a = m
                else:
                    b = m
            found.append((0.5 * (a + b), 0 if now else 1))
            before = now
        t = u
    return found


def main():
    sun = ephem.Sun()
    for s in SETS:
        name, day = s[0], s[1]
        l1, l2 = lines(*s[1:])
        sat = Satrec.twoline2rv(l1, l2)
        start = year_start_s() + day * 86400.0
        end = start + 2 * 86400.0
        umbra = crossings(lambda t: margins(sat, sun, t)[0], start, end)
        penumbra = crossings(lambda t: margins(sat, sun, t)[1], start, end)
        print("set %s %d %.8f %.4f %.4f %.7f %.4f %.4f %.8f %.6g %.3f %.3f %d %d" % (
            name, YEAR - 1900, day, s[2], s[3], s[4], s[5], s[6], s[7], s[8], start, end,
            len(umbra), len(penumbra)))
        for kind, found in (("umbra", umbra), ("penumbra", penumbra)):
            for when, entering in found:
                print("%s %.3f %d" % (kind, when, entering))


main()
