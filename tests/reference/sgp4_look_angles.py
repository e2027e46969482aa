#!/usr/bin/python3
"""Look angles of satellites under SGP4, made without vistrak's code.

The orbit comes from python3-sgp4 (Debian's package of python-sgp4,
WGS-72, improved mode), called as a black box. Everything after it is
written here: Greenwich mean sidereal time of IAU 1982 at the UT1 = UTC
instant as the time of day at the 0h value plus the sidereal rate, the
turn from TEME to earth-fixed about the pole (polar motion neglected), the
station on vistrak's ellipsoid (equatorial radius 6378.16 km, flattening
1/298.16, the first-order radius at the geodetic latitude and the
geocentric latitude of tan psi = (1 - f)^2 tan phi), and azimuth and
elevation from the geodetic up, north and east by atan2 and asin.

Prints one line per case:
  name yy epoch_day incl raan ecc argp ma n bstar  lat lon_west height_m  days  az el range_km
"""
import math
import sys

from sgp4.api import Satrec, WGS72

# Element sets of late December 2026, made on published orbits of each
# kind: name, epoch day of 2026, inclination, RAAN, eccentricity, argument
# of perigee, mean anomaly (degrees), mean motion (rev/day), B*.
SETS = [
    ("ISS", 351.51782528, 51.6416, 247.4627, 0.0006703, 130.5360, 325.0288, 15.50103472, 0.00015),
    ("NOAA-19", 350.90001234, 99.1900, 5.8000, 0.0014000, 95.1000, 265.2000, 14.12900000, 0.00011),
    ("SSO-600", 352.25, 97.7900, 300.0000, 0.0001500, 80.0000, 280.0000, 14.87500000, 0.00004),
    ("CUBE-DRAG", 351.75, 97.4000, 150.0000, 0.0010000, 200.0000, 160.0000, 15.95000000, 0.0012),
    ("GPS-BIIF", 350.5, 55.1000, 120.0000, 0.0090000, 40.0000, 320.0000, 2.00563000, 0.0),
    ("MOLNIYA", 351.0, 63.4000, 50.0000, 0.7200000, 270.0000, 10.0000, 2.00640000, 0.00009),
    ("GEO-75W", 351.6, 0.0500, 90.0000, 0.0002000, 200.0000, 150.0000, 1.00271000, 0.0),
    # A drag term past 1 in magnitude, as a published set of 2026 carries.
    ("QIANFAN", 352.4, 88.9900, 210.0000, 0.0001800, 91.0000, 269.1000, 14.36000000, -3.277),
]

# Stations: name, latitude (north), longitude (west), height (m).
STATIONS = [
    ("W1AW", 41.7147, 72.7272, 50.0),
    ("ZS1TST", -33.9, -18.4, 10.0),
    ("SVALBARD", 78.23, -15.39, 500.0),
    ("QUITO", -0.18, 78.47, 2850.0),
]

YEAR = 2026
A_KM = 6378.16
F = 1.0 / 298.16


def jd_year_start(year):
    """Julian Date of Jan 0.0 UT of a Gregorian year."""
    p = year - 1
    return 1721424.5 + 365 * p + p // 4 - p // 100 + p // 400


def gmst_rad(jd):
    """IAU 1982 GMST: the 0h UT1 value, then the time of day at the rate of
    1.002737909350795 + 5.9006e-11 T - 5.9e-15 T^2 sidereal per solar second."""
    jd0 = math.floor(jd - 0.5) + 0.5
    seconds = (jd - jd0) * 86400.0
    t0 = (jd0 - 2451545.0) / 36525.0
    at0 = 24110.54841 + t0 * (8640184.812866 + t0 * (0.093104 - 6.2e-6 * t0))
    t = (jd - 2451545.0) / 36525.0
    rate = 1.002737909350795 + 5.9006e-11 * t - 5.9e-15 * t * t
    g = (at0 + rate * seconds) % 86400.0
    return g / 86400.0 * 2.0 * math.pi


def station_ecef(lat_deg, lon_west_deg, height_m):
    phi = math.radians(lat_deg)
    lam = math.radians(-lon_west_deg)
    r = A_KM * (1.0 - F * math.sin(phi) ** 2) + height_m / 1000.0
    psi = math.atan((1.0 - F) ** 2 * math.tan(phi))
    return (r * math.cos(psi) * math.cos(lam), r * math.cos(psi) * math.sin(lam),
            r * math.sin(psi)), phi, lam


def look(r_teme, jd, station):
    theta = gmst_rad(jd)
    c, s = math.cos(theta), math.sin(theta)
    x, y, z = r_teme
    sat = (c * x + s * y, -s * x + c * y, z)
    site, phi, lam = station_ecef(*station)
    rho = [sat[k] - site[k] for k in range(3)]
    rng = math.sqrt(sum(v * v for v in rho))
    up = (math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi))
    north = (-math.sin(phi) * math.cos(lam), -math.sin(phi) * math.sin(lam), math.cos(phi))
    east = (-math.sin(lam), math.cos(lam), 0.0)
    u = sum(rho[k] * up[k] for k in range(3))
    n = sum(rho[k] * north[k] for k in range(3))
    e = sum(rho[k] * east[k] for k in range(3))
    el = math.degrees(math.asin(u / rng))
    az = math.degrees(math.atan2(e, n)) % 360.0
    return az, el, rng


def main():
    year_start = jd_year_start(YEAR)
    for name, day, incl, raan, ecc, argp, ma, n, bstar in SETS:
        sat = Satrec()
        sat.sgp4init(WGS72, 'i', 1, year_start + day - 2433281.5, bstar, 0.0, 0.0, ecc,
                     math.radians(argp), math.radians(incl), math.radians(ma),
                     n * 2.0 * math.pi / 1440.0, math.radians(raan))
        for st in STATIONS:
            for days in sample_days(sat, year_start, day, st[1:]):
                jd = year_start + days
                whole = math.floor(jd)
                err, r, _ = sat.sgp4(whole, jd - whole)
                if err != 0:
                    sys.exit("%s: SGP4 error %d at day %.6f" % (name, err, days))
                az, el, rng = look(r, jd, st[1:])
                print("%s %d %.8f %.4f %.4f %.7f %.4f %.4f %.8f %.6g  %.4f %.4f %.1f  %.12f  "
                      "%.6f %.6f %.6f" % (name, YEAR - 1900, day, incl, raan, ecc, argp, ma, n,
                                          bstar, st[1], st[2], st[3], days, az, el, rng))


def sample_days(sat, year_start, epoch_day, station):
    """The highest minute of each of the first four passes in the three days
    after the epoch, a time halfway up the first pass, and one time below
    the horizon; each rounded to the 12 decimals printed."""
    step = 1.0 / 1440.0
    passes, current, below = [], [], None
    for i in range(int(3.0 / step)):
        days = float("%.12f" % (epoch_day + 0.0123 + i * step))
        jd = year_start + days
        whole = math.floor(jd)
        err, r, _ = sat.sgp4(whole, jd - whole)
        if err != 0:
            break
        _, el, _ = look(r, jd, station)
        if el > 0.0:
            current.append((el, days))
        elif current:
            passes.append(current)
            current = []
        if el < -5.0 and below is None:
            below = days
    if current:
        passes.append(current)
    chosen = [max(p)[1] for p in passes[:4]]
    if passes and len(passes[0]) > 4:
        chosen.append(passes[0][len(passes[0]) // 4][1])
    return chosen + ([below] if below is not None else [])


if __name__ == "__main__":
    main()
