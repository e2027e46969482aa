#!/usr/bin/env python3
"""The reference model of vistrak: values for the core tests, and the
expected table rows of the end-to-end tests.

An evaluation of vistrak's station geometry, sidereal time, day count,
secular propagation and look angles written from the formulas alone, in
Python doubles, every expression in the bracket order that the C++ code
is expected to use.  Python's math module calls the same C library (sin,
cos, atan, sqrt, pow, floor) and Python never fuses a multiply and an add,
so with -ffp-contract=off the C++ results should agree to the last bit.
Shares no code with the program.

    python3 tests/reference/core_reference.py
        prints the core values (17 significant digits) that
        tests/station_test.cpp, tests/sidereal_test.cpp and
        tests/orbit_test.cpp hold;
    python3 tests/reference/core_reference.py --check-goldens tests/golden
        computes the table rows of every end-to-end scenario and compares
        them line by line with the golden files there: the first line that
        differs is named, and the exit status is 1 when any file differs;
    python3 tests/reference/core_reference.py --write-goldens tests/golden
        writes the golden files afresh.
"""

import math
import os
import sys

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

# --------------------------------------------------------------------------
# Table rows of the end-to-end scenarios (tests/e2e_test.cpp).

def row(el, clock, r):
    """One table row, as the report prints it."""
    time = "%02d:%02d:%02d" % clock[3:6]
    return "%-10s %3.0f %3.0f %5.0f %5.0f %5.1f %5.1f %6.0f %4.0f %7.3f  %s\n" % (
        el["name"], r["azimuth"], r["elevation"], r["range_km"],
        r["radius_km"] - EARTH_RADIUS_KM, r["sub_lat"], r["sub_lon"], r["orbit_number"],
        r["phase"], el["beacon"], time)


def table_row(st, el, clock):
    g0 = gmst_rev(el["epoch_yy"] + 1900)
    r = compute_pass(el, days_since(clock, el["epoch_yy"]), st, g0, max_iterations=10**7)
    return r, row(el, clock, r)


COMMON_YEAR_MONTH_DAYS = [0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def step(clock, minutes):
    """Forward step of whole minutes (0 to 1440), seconds to 0."""
    year, month, day, hour, minute, _ = clock
    minute += minutes
    hour += minute // 60
    minute %= 60
    day += hour // 24
    hour %= 24
    length = 29 if (month == 2 and year % 4 == 0) else COMMON_YEAR_MONTH_DAYS[month]
    if day > length:
        day -= length
        month += 1
        if month > 12:
            month, year = 1, year + 1
    return (year, month, day, hour, minute, 0)


def element_set(name, yy, day, incl, raan, ecc, argp, ma, n, decay, orbit, beacon):
    return dict(name=name, epoch_yy=yy, epoch_day=day, incl=incl, raan=raan, ecc=ecc,
                argp=argp, mean_anomaly=ma, mean_motion=n, decay=decay, epoch_orbit=orbit,
                beacon=beacon)


# The same values as the vistrak.dat texts of tests/e2e_test.cpp.
STATION_A = station(51.5, 0.12, 45.0)  # G4TST
SETS_A = [
    element_set("AO-10", 88, 30.5, 26.0, 200.0, 0.6, 190.0, 40.0, 2.058, 1.0e-06, 3500.0, 145.81),
    element_set("UO-11", 88, 31.2, 98.0, 80.0, 0.0012, 100.0, 260.0, 14.62, 1.5e-05, 20000.0,
                145.826),
]
STATION_B = station(-33.9, -18.4, 10.0)  # ZS1TST
SETS_B = [
    element_set("ISS", 126, 60.25, 51.64, 120.0, 0.0005, 60.0, 300.0, 15.5, 5.0e-05, 55000.0,
                145.8),
    element_set("NOAA-19", 125, 350.75, 99.1, 30.0, 0.0014, 150.0, 210.0, 14.13, 2.0e-06,
                98000.0, 137.1),
]


def realtime_rows(st, sets, clock):
    return [table_row(st, el, clock)[1] for el in sets]


def prediction_rows(st, sets, start, step_minutes, passes, slots_first=(2,), slots_rest=(1, 2)):
    """Pass 1 at the typed start time covers slots_first (slot 1's turn went
    to the page prompt's menu); every later pass steps the clock first and
    covers slots_rest."""
    out = []
    clock = start
    for k in range(passes):
        if k > 0:
            clock = step(clock, step_minutes)
        for slot in (slots_first if k == 0 else slots_rest):
            out.append(table_row(st, sets[slot - 1], clock)[1])
    return out


MONTH_NAMES = ["***", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
               "Nov", "Dec"]


def page_header(ident, lat, lon_west, height_m, clock):
    date = "%02d-%s-%02d" % (clock[2], MONTH_NAMES[clock[1]], clock[0] - 1900)
    return ("\nFor %8s, at %7.3f Latitude, %7.3f Longitude, %7.2f M Altitude" %
            (ident, lat, lon_west, height_m) +
            "\nSatellite   Az  El RngKm AltKm   Lat  Long  Orbit   Ph  Beacon %s\n" % date)


def text_lines(text):
    """The lines of a text, each with its line end "\\n" (a carriage return
    is part of its line, as the program's progress messages have it)."""
    parts = text.split("\n")
    lines = [part + "\n" for part in parts[:-1]]
    return lines + ([parts[-1]] if parts[-1] else [])


def counted_run_a(passes):
    """The whole of standard output and of standard error of "vistrak N"
    over fixture A in realtime at 1988-02-01 12:00:00 with ENTER at the page
    prompt: the banner, the file's shown comments, one page of rows."""
    clock = (1988, 2, 1, 12, 0, 0)
    out = "\nVistrak  version 1.0\n\n" + " Vistrak test station A\n between the sets\n" + "\n"
    out += page_header("G4TST", 51.5, 0.12, 45.0, clock)
    out += "".join(realtime_rows(STATION_A, SETS_A, clock)) * passes
    err = ("Earth location data entered for 'G4TST'.\n\n" + "Data for  1 satellite  read.\r" +
           "Data for  2 satellites read.\r" + "\n-- [ENTER] to continue, M for menu -- ")
    return out, err


# Golden file name: its text, as a list of lines (table rows, or the lines
# of a whole transcript).
GOLDENS = {
    "realtime_a.rows":  # fixture A, 1988-02-01 12:00:00
        lambda: realtime_rows(STATION_A, SETS_A, (1988, 2, 1, 12, 0, 0)),
    "realtime_b.rows":  # fixture B, 2026-03-05 06:00:00
        lambda: realtime_rows(STATION_B, SETS_B, (2026, 3, 5, 6, 0, 0)),
    "prediction_a.rows":  # fixture A, 01-Feb-88 20:00, step 60, 16 passes
        lambda: prediction_rows(STATION_A, SETS_A, (1988, 2, 1, 20, 0, 0), 60, 16),
    "prediction_b.rows":  # fixture B, 05-Mar-126 06:30, step 10, 4 passes
        lambda: prediction_rows(STATION_B, SETS_B, (2026, 3, 5, 6, 30, 0), 10, 4),
    "counted_run_a.out":  # vistrak 3, fixture A: standard output
        lambda: text_lines(counted_run_a(3)[0]),
    "counted_run_a.err":  # ... and standard error
        lambda: text_lines(counted_run_a(3)[1]),
}


def first_difference(expected, actual):
    """(line number, expected line, actual line) of the first difference,
    or None; a missing line shows as None."""
    for i in range(max(len(expected), len(actual))):
        e = expected[i] if i < len(expected) else None
        a = actual[i] if i < len(actual) else None
        if e != a:
            return i + 1, e, a
    return None


def check_goldens(folder):
    differing = 0
    for name, rows in GOLDENS.items():
        path = os.path.join(folder, name)
        try:
            with open(path, encoding="ascii", newline="") as f:
                stored = text_lines(f.read())
        except OSError as error:
            print("%s: cannot be read: %s" % (path, error.strerror))
            differing += 1
            continue
        difference = first_difference(rows(), stored)
        if difference is not None:
            line, model, golden = difference
            print("%s:%d: differs from the reference model\n  model:  %r\n  golden: %r"
                  % (path, line, model, golden))
            differing += 1
    return 1 if differing else 0


def write_goldens(folder):
    for name, rows in GOLDENS.items():
        with open(os.path.join(folder, name), "w", encoding="ascii", newline="") as f:
            f.writelines(rows())
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check-goldens":
        sys.exit(check_goldens(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "--write-goldens":
        sys.exit(write_goldens(sys.argv[2]))
    if len(sys.argv) != 1:
        sys.exit("usage: core_reference.py [--check-goldens FOLDER | --write-goldens FOLDER]")
    main()
