#!/usr/bin/python3
"""The Sun from python3-ephem (libastro's full planetary theory), as a
measuring reference for vistrak's low-precision Sun.

Prints one line per case:
  place UTC_S RA_DEG DEC_DEG DISTANCE_AU
  sky LAT LON_WEST HEIGHT_M UTC_S ELEVATION_DEG
RA and Dec are apparent geocentric against the equator and equinox of the
date; the elevation is topocentric and without refraction (pressure 0).
"""
import math
import ephem

UNIX_EPOCH = ephem.Date("1970/1/1 00:00:00")


def at(utc_s):
    return ephem.Date(UNIX_EPOCH + utc_s / 86400.0)


def main():
    sun = ephem.Sun()
    # Every 37 days and 5 hours from 1950 to 2050: all seasons and hours.
    start = (ephem.Date("1950/1/1") - UNIX_EPOCH) * 86400.0
    end = (ephem.Date("2050/12/31") - UNIX_EPOCH) * 86400.0
    t = start
    while t < end:
        sun.compute(at(t))
        print("place %.3f %.9f %.9f %.9f" % (t, math.degrees(sun.g_ra), math.degrees(sun.g_dec),
                                             sun.earth_distance))
        t += 37 * 86400.0 + 5 * 3600.0 + 17 * 60.0
    stations = [(41.7147, 72.7272, 50.0), (-33.9, -18.4, 10.0), (69.65, -18.96, 100.0),
                (0.0, 0.0, 0.0), (78.22, -15.65, 20.0)]
    t = (ephem.Date("2026/1/3 00:00") - UNIX_EPOCH) * 86400.0
    for k in range(400):
        lat, west, height = stations[k % len(stations)]
        obs = ephem.Observer()
        obs.lat = str(lat)
        obs.lon = str(-west)
        obs.elevation = height
        obs.pressure = 0.0
        obs.date = at(t)
        sun.compute(obs)
        print("sky %.4f %.4f %.1f %.3f %.9f" % (lat, west, height, t, math.degrees(sun.alt)))
        t += 86400.0 * 0.913 + 3917.0


main()
