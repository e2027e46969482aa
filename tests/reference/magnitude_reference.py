#!/usr/bin/python3
"""Visual magnitudes of a satellite over one station, from python3-ephem
alone: its SGP4 for the satellite's place, its Sun, and the phase angle at
the satellite from their topocentric places; the diffuse sphere's law and
the range as the standard magnitude's convention gives them (at 1,000 km
and half phase):

    m = standard + 5 log10(range / 1000 km) - 2.5 log10(sin p + (pi - p) cos p)

Arguments: the TLE's two lines, the station (latitude north, longitude
east, height in metres), the standard magnitude, then UNIX times. Prints
one line per time: the time and the magnitude, or "shadow" when ephem finds
the satellite eclipsed. Exit status 77 without ephem.
"""
import math
import sys

try:
    import ephem
except ImportError:
    sys.exit(77)


def enu(az, alt, distance):
    return (distance * math.cos(alt) * math.sin(az),
            distance * math.cos(alt) * math.cos(az),
            distance * math.sin(alt))


def main():
    line1, line2, lat, lon, height, standard = sys.argv[1:7]
    times = [float(t) for t in sys.argv[7:]]
    sat = ephem.readtle("SAT", line1, line2)
    site = ephem.Observer()
    site.lat = str(lat)
    site.lon = str(lon)
    site.elevation = float(height)
    site.pressure = 0  # no refraction: geometric places
    sun = ephem.Sun()
    for t in times:
        site.date = ephem.Date(25567.5 + t / 86400.0)  # ephem's dates count from 1899-12-31 12h
        sat.compute(site)
        sun.compute(site)
        if sat.eclipsed:
            print("%.0f shadow" % t)
            continue
        s = enu(float(sat.az), float(sat.alt), sat.range / 1000.0)
        d = enu(float(sun.az), float(sun.alt), sun.earth_distance * ephem.meters_per_au / 1000.0)
        to_sun = [d[i] - s[i] for i in range(3)]
        to_site = [-s[i] for i in range(3)]
        cross = (to_sun[1] * to_site[2] - to_sun[2] * to_site[1],
                 to_sun[2] * to_site[0] - to_sun[0] * to_site[2],
                 to_sun[0] * to_site[1] - to_sun[1] * to_site[0])
        p = math.atan2(math.sqrt(sum(c * c for c in cross)),
                       sum(to_sun[i] * to_site[i] for i in range(3)))
        light = math.sin(p) + (math.pi - p) * math.cos(p)
        m = float(standard) + 5 * math.log10(sat.range / 1000.0 / 1000.0) - 2.5 * math.log10(light)
        print("%.0f %.4f %.4f" % (t, m, math.degrees(p)))


main()
