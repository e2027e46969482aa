#!/usr/bin/env python3
"""Reference values for the orbit and clock core tests.

An evaluation of vistrak's station geometry, sidereal time, day count,
secular propagation and look angles written from the formulas alone, in
Python doubles, every expression in the bracket order that the C++ code
is expected to use.  Python's math module calls the same C library (sin,
cos, atan, sqrt, pow, floor) and Python never fuses a multiply and an add,
so with -ffp-contract=off the C++ results should agree to the last bit.

Run:  python3 tests/reference/core_reference.py
The printed values (17 significant digits) are pasted into
tests/station_test.cpp, tests/sidereal_test.cpp and tests/orbit_test.cpp.
"""

import math

PI = 3.1415926535                 # ten decimals, as the program stores it
TWO_PI = PI * 2.0
DEG_TO_RAD = PI / 180.0
ONE_THIRD = 1.0 / 3.0
EARTH_RADIUS_KM = 6378.16
GM_OVER_4PI2 = 7.5369793e13
SIDEREAL_RATIO = 1.0027379093
FLATTENING = 1.0 / 298.16
KEPLER_MAX_ITERATIONS = 200


def fl(x):
    return float(math.floor(x))


def g(x):
    return "%.17g" % x


# --------------------------------------------------------------------------
# Station geometry.

def station(lat, lon_west, height_m):
    f = FLATTENING
    lat_r = lat * DEG_TO_RAD
    s = {}
    s["sin_lat"] = math.sin(lat_r)
    s["cos_lat"] = math.cos(lat_r)
    s["sin_lon"] = math.sin((-lon_west) * DEG_TO_RAD)
    s["cos_lon"] = math.cos(lon_west * DEG_TO_RAD)
    h = f / 2.0
    s["radius_km"] = ((math.cos(lat_r * 2.0) * h - h) + 1.0) * EARTH_RADIUS_KM + height_m / 1000.0
    psi = math.atan(s["sin_lat"] * (1.0 - f) * (1.0 - f) / s["cos_lat"])
    s["psi_deg"] = psi / DEG_TO_RAD
    s["z_km"] = math.sin(psi) * s["radius_km"]
    s["x_km"] = math.cos(psi) * s["radius_km"] * s["cos_lon"]
    s["y_km"] = math.cos(psi) * s["radius_km"] * s["sin_lon"]
    return s


# --------------------------------------------------------------------------
# Sidereal time at Jan 0.0 UT of a full year.

def day_number(y):
    a = fl((y - 1.0) / 100.0)
    b = fl(a / 4.0)
    c = fl((y - 1.0) * 365.25)
    d = fl(428.4014)
    return b + c + d - a + 2.0


def gmst_rev(y):
    n = day_number(y)
    t = (n - 730550.5) / 36525.0
    gg = ((t * -7.1759593e-11 + 1.07759259e-06) * t + 100.002139) * t + 0.279057273
    return gg - fl(gg)


def iau1982_gmst_rev_0h(jd_ut):
    """GMST at 0h UT from the IAU 1982 expression in seconds (independent)."""
    t = (jd_ut - 2451545.0) / 36525.0
    sec = 24110.54841 + 8640184.812866 * t + 0.093104 * t * t - 6.2e-6 * t * t * t
    rev = sec / 86400.0
    return rev - math.floor(rev)


# --------------------------------------------------------------------------
# Days since Jan 0.0 UT of the epoch year.

def days_between_year_starts(epoch_yy, clock_yy):
    total = 0
    if clock_yy >= epoch_yy:
        for yy in range(epoch_yy, clock_yy):
            total += 366 if yy % 4 == 0 else 365
    else:
        for yy in range(clock_yy, epoch_yy):
            total -= 366 if yy % 4 == 0 else 365
    return float(total)


def days_since(clock, epoch_yy):
    year, month, day, hour, minute, second = clock
    yy = year - 1900
    m = float(month)
    D = fl((m + 2.0) * 30.55) - fl((m + 7.0) * 0.1) * 2.0 - 91.0
    if m > 2 and yy / 4.0 == fl(yy / 4.0):
        D = D + 1.0
    D = D + days_between_year_starts(epoch_yy, yy)
    return ((hour / 24.0 + minute / 1440.0) + second / 86400.0) + day + D


# --------------------------------------------------------------------------
# Propagation and look angles.

def arcsine_deg(s):
    q = 1.0 - (s * s)
    if q <= 0.0:
        return 90.0 if s > 0 else -90.0
    return math.atan(s / math.sqrt(q)) / DEG_TO_RAD


def quadrant(u, v):
    if u < 0.0:
        return math.atan(v / u) + PI
    if u > 0.0:
        if v < 0.0:
            return math.atan(v / u) + TWO_PI
        return math.atan(v / u)
    if v >= 0.0:
        return PI / 2.0
    return (PI * 3.0) / 2.0


def newton_kepler(e, M, limit=1000000):
    """The propagation's Newton iteration without a bound: (steps, E)."""
    E = ((e * math.sin(M)) + (((math.sin(M * 2.0) * e) * e) * 0.5)) + M
    for steps in range(1, limit + 1):
        res = (E - (math.sin(E) * e)) - M
        if not (math.fabs(res) >= 1e-06):
            return steps, E
        E = E - (res / (1.0 - (math.cos(E) * e)))
    return None, E


def propagate(el, days, max_iterations=KEPLER_MAX_ITERATIONS):
    r = {"days": days}
    e = el["ecc"]
    dt = days - el["epoch_day"]
    n = ((dt * el["decay"]) * 2.0) + el["mean_motion"]
    a = math.pow(GM_OVER_4PI2 / (n * n), ONE_THIRD)
    q = 1.0 - (e * e)
    sq = math.sqrt(q)
    K = (math.pow(EARTH_RADIUS_KM / a, 3.5) * 9.95) / (q * q)
    sin_i = math.sin(el["incl"] * DEG_TO_RAD)
    cos_i = math.cos(el["incl"] * DEG_TO_RAD)
    node = el["raan"] - ((dt * K) * cos_i)
    peri = (((((cos_i * cos_i) * 2.5) - 0.5) * dt) * K) + el["argp"]
    orbit_real = (((el["decay"] * dt) + el["mean_motion"]) * dt) + \
        ((el["mean_anomaly"] / 360.0) + el["epoch_orbit"])
    orbit_number = fl(orbit_real)
    frac = orbit_real - orbit_number
    phase = fl(frac * 256.0)
    M = frac * TWO_PI
    E = ((e * math.sin(M)) + (((math.sin(M * 2.0) * e) * e) * 0.5)) + M
    iterations = 0
    while True:
        sE = math.sin(E)
        cE = math.cos(E)
        d = 1.0 - (cE * e)
        res = (E - (sE * e)) - M
        iterations += 1
        if not (math.fabs(res) >= 1e-06):
            break
        if iterations >= max_iterations:
            raise RuntimeError("no convergence")
        E = E - (res / d)
    xw = (cE - e) * a
    yw = (a * sq) * sE
    so = math.sin(node * DEG_TO_RAD)
    co = math.cos(node * DEG_TO_RAD)
    sw = math.sin(peri * DEG_TO_RAD)
    cw = math.cos(peri * DEG_TO_RAD)
    x = ((cw * co - cos_i * sw * so) * xw) + ((-sw * co - cos_i * cw * so) * yw)
    y = ((cos_i * sw * co + cw * so) * xw) + ((cos_i * cw * co - sw * so) * yw)
    z = ((sw * sin_i) * xw) + ((cw * sin_i) * yw)
    r.update(orbit_real=orbit_real, orbit_number=orbit_number, phase=phase,
             mean_anomaly_rad=M, ecc_anomaly=E, sin_ecc_anomaly=sE,
             cos_ecc_anomaly=cE, radius_km=a * d, x_km=x, y_km=y, z_km=z,
             semi_major_axis_km=a, iterations=iterations)
    return r


def compute_pass(el, days, st, g0, max_iterations=KEPLER_MAX_ITERATIONS):
    r = propagate(el, days, max_iterations)
    x, y, z = r["x_km"], r["y_km"], r["z_km"]
    gg = (days * SIDEREAL_RATIO) + g0
    theta = (gg - fl(gg)) * TWO_PI
    c = math.cos(theta)
    m = -math.sin(theta)
    xe = (x * c) - (y * m)
    ye = (x * m) + (y * c)
    ze = z
    rx = xe - st["x_km"]
    ry = ye - st["y_km"]
    rz = ze - st["z_km"]
    rng = math.sqrt(((rx * rx) + (ry * ry)) + (rz * rz))
    p1 = rx * st["cos_lon"]
    p2 = ry * st["sin_lon"]
    up = ((p1 + p2) * st["cos_lat"]) + (rz * st["sin_lat"])
    north = ((rz * st["cos_lat"]) - (st["sin_lat"] * p1)) - (st["sin_lat"] * p2)
    east = (ry * st["cos_lon"]) - (rx * st["sin_lon"])
    r["range_km"] = rng
    r["elevation"] = arcsine_deg(up / rng)
    r["azimuth"] = quadrant(north, east) / DEG_TO_RAD
    r["sub_lon"] = 360.0 - (quadrant(xe, ye) / DEG_TO_RAD)
    r["sub_lat"] = arcsine_deg(ze / r["radius_km"])
    return r


# --------------------------------------------------------------------------
# The cases of the C++ tests.

STATIONS = {
    # name: (latitude, longitude west, height m)
    "equator_greenwich": (0.0, 0.0, 0.0),
    "lat45": (45.0, 0.0, 0.0),
    "cambridge": (52.2053, -0.1218, 24.0),
    "boulder": (40.015, 105.2705, 1655.0),
    "south_west": (-33.9249, 18.4241, 42.0),
}

# A low-earth-orbit set with a 1988 epoch (sidereal time from the table).
LEO_1988 = dict(epoch_yy=88, epoch_day=123.45678, incl=51.6, raan=200.5,
                ecc=0.0012, argp=85.3, mean_anomaly=275.1,
                mean_motion=15.55, decay=0.00012, epoch_orbit=4500.0)
LEO_1988_CLOCK = (1988, 5, 5, 14, 23, 37)       # 5 May 1988 14:23:37 UTC

# A low-earth-orbit set with a 2026 epoch (sidereal time computed).
LEO_2026 = dict(epoch_yy=126, epoch_day=354.75, incl=97.45, raan=58.25,
                ecc=0.00085, argp=301.7, mean_anomaly=58.3,
                mean_motion=15.19, decay=0.00004, epoch_orbit=31234.0)
LEO_2026_CLOCK = (2026, 12, 22, 3, 30, 0)       # 22 Dec 2026 03:30:00 UTC

# An eccentric set whose epoch year is the year before the clock's.
MOLNIYA_1987 = dict(epoch_yy=87, epoch_day=350.125, incl=62.9, raan=110.0,
                    ecc=0.72, argp=270.0, mean_anomaly=15.0,
                    mean_motion=2.0058, decay=0.0, epoch_orbit=900.0)
MOLNIYA_1988_CLOCK = (1988, 1, 2, 6, 0, 0)      # 2 Jan 1988 06:00:00 UTC


def print_station(name):
    lat, lon, h = STATIONS[name]
    s = station(lat, lon, h)
    print("station %s (%r, %r, %r):" % (name, lat, lon, h))
    for k in ("sin_lat", "cos_lat", "sin_lon", "cos_lon", "radius_km", "x_km", "y_km",
              "z_km", "psi_deg"):
        print("  %-10s %s" % (k, g(s[k])))


def print_pass(label, el, clock, station_name):
    g0 = gmst_rev(el["epoch_yy"] + 1900)
    days = days_since(clock, el["epoch_yy"])
    st = station(*STATIONS[station_name])
    r = compute_pass(el, days, st, g0)
    print("%s at %r from %s (g0 %s, Kepler iterations %d):" %
          (label, clock, station_name, g(g0), r["iterations"]))
    for k in ("days", "orbit_real", "orbit_number", "phase", "mean_anomaly_rad",
              "ecc_anomaly", "sin_ecc_anomaly", "cos_ecc_anomaly", "radius_km",
              "x_km", "y_km", "z_km", "range_km", "elevation", "azimuth", "sub_lat",
              "sub_lon"):
        print("  %-16s %s" % (k, g(r[k])))


# A highly eccentric set near perigee, where Newton's method from the usual
# starting value needs thousands of steps; evaluated with the iteration
# unbounded, as the table row that bad_input_test.cpp expects.
HE07 = dict(epoch_yy=126, epoch_day=152.5, incl=63.4, raan=100.0, ecc=0.999,
            argp=270.0, mean_anomaly=359.536794, mean_motion=2.0, decay=0.0,
            epoch_orbit=1000.0)
HE07_CLOCK = (2026, 6, 1, 12, 0, 0)
HE07_STATION = (51.5, 0.12, 45.0)


def print_he07_row():
    g0 = gmst_rev(HE07["epoch_yy"] + 1900)
    days = days_since(HE07_CLOCK, HE07["epoch_yy"])
    r = compute_pass(HE07, days, station(*HE07_STATION), g0, max_iterations=10**7)
    print("HE07 row (Newton unbounded, %d steps):" % r["iterations"])
    print("  %-10s %3.0f %3.0f %5.0f %5.0f %5.1f %5.1f %6.0f %4.0f %7.3f  %02d:%02d:%02d" % (
        "HE07", r["azimuth"], r["elevation"], r["range_km"], r["radius_km"] - EARTH_RADIUS_KM,
        r["sub_lat"], r["sub_lon"], r["orbit_number"], r["phase"], 145.0,
        HE07_CLOCK[3], HE07_CLOCK[4], HE07_CLOCK[5]))


def main():
    print("== sidereal time at Jan 0.0 UT")
    for y in range(1981, 2000):
        print("  %d n %s gmst_rev %s" % (y, g(day_number(y)), g(gmst_rev(y))))
    print("  1981 t %s" % g((day_number(1981) - 730550.5) / 36525.0))
    print("  2026 n %s gmst_rev %s" % (g(day_number(2026)), g(gmst_rev(2026))))
    print("  2026 IAU 1982 at JD 2461040.5: %s" % g(iau1982_gmst_rev_0h(2461040.5)))
    print("  2000 n %s gmst_rev %s" % (g(day_number(2000)), g(gmst_rev(2000))))
    print("  2000 IAU 1982 at JD 2451543.5: %s" % g(iau1982_gmst_rev_0h(2451543.5)))

    print("== stations")
    for name in STATIONS:
        print_station(name)

    print("== passes")
    print_pass("LEO_1988", LEO_1988, LEO_1988_CLOCK, "cambridge")
    print_pass("LEO_2026", LEO_2026, LEO_2026_CLOCK, "boulder")
    print_pass("MOLNIYA_1987", MOLNIYA_1987, MOLNIYA_1988_CLOCK, "south_west")

    print("== a highly eccentric set near perigee")
    print_he07_row()

    print("== Newton steps from the usual starting value near e = 1, 4096 mean anomalies")
    print("   (cases above %d steps; the unbounded iteration's E)" % KEPLER_MAX_ITERATIONS)
    for e in (0.99, 0.999, 0.999999, 1.0 - 1e-9):
        worst = 0
        for k in range(4096):
            M = (k / 4096.0) * TWO_PI
            steps, E = newton_kepler(e, M)
            worst = max(worst, steps)
            if steps > KEPLER_MAX_ITERATIONS:
                print("  e %s k %4d steps %5d E %s" % (g(e), k, steps, g(E)))
        print("  e %s worst %d steps" % (g(e), worst))

if __name__ == "__main__":
    main()
