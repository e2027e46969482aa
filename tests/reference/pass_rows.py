#!/usr/bin/env python3
"""Reference table rows for the end-to-end tests of vistrak.

Evaluates the orbit model from scratch in Python (IEEE doubles, the same
order of operations): station geometry, Greenwich sidereal time at the start
of a year, days since Jan 0.0 UT of the epoch year, secular propagation with
Kepler's equation, look angles and the sub-satellite point. Rows are
formatted as vistrak prints them. Shares no code with the program.

    python3 tests/reference/pass_rows.py

prints, for every scenario below, the rows as C++ string literals ready to
paste into tests/e2e_test.cpp.
"""
import math

PI = 3.1415926535            # ten decimals, as the program stores it
TWO_PI = PI * 2.0
DEG = PI / 180.0
EARTH_RADIUS_KM = 6378.16
FLATTENING = 1.0 / 298.16
GM_OVER_4PI2 = 7.5369793e13   # km^3/day^2
SIDEREAL_RATIO = 1.0027379093
ONE_THIRD = 1.0 / 3.0


class Station:
    def __init__(self, lat, lon_west, height_m, ident):
        self.lat, self.lon, self.height_m, self.ident = lat, lon_west, height_m, ident
        la = lat * DEG
        self.sin_lat, self.cos_lat = math.sin(la), math.cos(la)
        self.sin_lon = math.sin((-lon_west) * DEG)
        self.cos_lon = math.cos(lon_west * DEG)
        h = FLATTENING / 2.0
        self.radius_km = ((math.cos(la * 2.0) * h - h) + 1.0) * EARTH_RADIUS_KM + height_m / 1000.0
        psi = math.atan(self.sin_lat * (1.0 - FLATTENING) * (1.0 - FLATTENING) / self.cos_lat)
        self.z = math.sin(psi) * self.radius_km
        self.x = math.cos(psi) * self.radius_km * self.cos_lon
        self.y = math.cos(psi) * self.radius_km * self.sin_lon


def gmst_rev_year_start(y):
    """GMST at Jan 0.0 UT of full year y, fraction of a revolution."""
    a = math.floor((y - 1.0) / 100.0)
    b = math.floor(a / 4.0)
    c = math.floor((y - 1.0) * 365.25)
    d = math.floor(428.4014)
    n = b + c + d - a + 2.0
    t = (n - 730550.5) / 36525.0
    g = ((t * -7.1759593e-11 + 1.07759259e-06) * t + 100.002139) * t + 0.279057273
    return g - math.floor(g)


def days_since_epoch_year(clock, epoch_yy):
    """clock = (year, month, day, hour, minute, second), UTC."""
    year, m, day, hour, minute, second = clock
    yy = year - 1900
    d = math.floor((m + 2.0) * 30.55) - math.floor((m + 7.0) * 0.1) * 2.0 - 91.0
    if m > 2 and yy / 4.0 == math.floor(yy / 4.0):
        d += 1.0
    if epoch_yy == yy - 1:
        d += 365.0
        if epoch_yy / 4.0 == math.floor(epoch_yy / 4.0):
            d += 1.0
    elif epoch_yy != yy:
        raise ValueError("clock not in the epoch year or the year after")
    return ((hour / 24.0 + minute / 1440.0) + second / 86400.0) + day + d


def quadrant(u, v):
    if u < 0.0:
        return math.atan(v / u) + PI
    if u > 0.0:
        return math.atan(v / u) + TWO_PI if v < 0.0 else math.atan(v / u)
    return PI / 2.0 if v >= 0.0 else (PI * 3.0) / 2.0


def arcsine_deg(s):
    return math.atan(s / math.sqrt(1.0 - (s * s))) / DEG


def compute_pass(st, el, clock):
    days = days_since_epoch_year(clock, el["yy"])
    dt = days - el["day"]
    e = el["ecc"]
    n = ((dt * el["decay"]) * 2.0) + el["n"]
    a = math.pow(GM_OVER_4PI2 / (n * n), ONE_THIRD)
    q = 1.0 - (e * e)
    sq = math.sqrt(q)
    k = (math.pow(EARTH_RADIUS_KM / a, 3.5) * 9.95) / (q * q)
    si, ci = math.sin(el["incl"] * DEG), math.cos(el["incl"] * DEG)
    node = el["raan"] - ((dt * k) * ci)
    peri = (((((ci * ci) * 2.5) - 0.5) * dt) * k) + el["argp"]
    orbit_real = (((el["decay"] * dt) + el["n"]) * dt) + ((el["ma"] / 360.0) + el["orbit"])
    orbit_number = math.floor(orbit_real)
    f = orbit_real - orbit_number
    phase = math.floor(f * 256.0)
    mm = f * TWO_PI
    ea = ((e * math.sin(mm)) + (((math.sin(mm * 2.0) * e) * e) * 0.5)) + mm
    while True:
        s_e, c_e = math.sin(ea), math.cos(ea)
        dd = 1.0 - (c_e * e)
        r = (ea - (s_e * e)) - mm
        if not abs(r) >= 1e-06:
            break
        ea = ea - (r / dd)
    xw = (c_e - e) * a
    yw = (a * sq) * s_e
    radius = a * dd
    so, co = math.sin(node * DEG), math.cos(node * DEG)
    sw, cw = math.sin(peri * DEG), math.cos(peri * DEG)
    x = ((cw * co - ci * sw * so) * xw) + ((-sw * co - ci * cw * so) * yw)
    y = ((ci * sw * co + cw * so) * xw) + ((ci * cw * co - sw * so) * yw)
    z = ((sw * si) * xw) + ((cw * si) * yw)
    g0 = gmst_rev_year_start(1900 + el["yy"])
    g = (days * SIDEREAL_RATIO) + g0
    theta = (g - math.floor(g)) * TWO_PI
    c, m = math.cos(theta), -math.sin(theta)
    xe = (x * c) - (y * m)
    ye = (x * m) + (y * c)
    ze = z
    rx, ry, rz = xe - st.x, ye - st.y, ze - st.z
    rng = math.sqrt(((rx * rx) + (ry * ry)) + (rz * rz))
    p1, p2 = rx * st.cos_lon, ry * st.sin_lon
    up = ((p1 + p2) * st.cos_lat) + (rz * st.sin_lat)
    north = ((rz * st.cos_lat) - (st.sin_lat * p1)) - (st.sin_lat * p2)
    east = (ry * st.cos_lon) - (rx * st.sin_lon)
    elev = arcsine_deg(up / rng)
    az = quadrant(north, east) / DEG
    sub_lon = 360.0 - (quadrant(xe, ye) / DEG)
    sub_lat = arcsine_deg(ze / radius)
    return dict(az=az, el=elev, range=rng, radius=radius, lat=sub_lat, lon=sub_lon,
                orbit=orbit_number, phase=phase)


def row(el, clock, p):
    time = "%02d:%02d:%02d" % clock[3:6]
    return "%-10s %3.0f %3.0f %5.0f %5.0f %5.1f %5.1f %6.0f %4.0f %7.3f  %s\n" % (
        el["name"], p["az"], p["el"], p["range"], p["radius"] - EARTH_RADIUS_KM,
        p["lat"], p["lon"], p["orbit"], p["phase"], el["beacon"], time)


MONTH_DAYS = [0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def step(clock, minutes):
    """Forward step of whole minutes (0 to 1440), seconds to 0."""
    year, month, day, hour, minute, _ = clock
    minute += minutes
    hour += minute // 60
    minute %= 60
    day += hour // 24
    hour %= 24
    length = 29 if (month == 2 and year % 4 == 0) else MONTH_DAYS[month]
    if day > length:
        day -= length
        month += 1
        if month > 12:
            month, year = 1, year + 1
    return (year, month, day, hour, minute, 0)


# Fixtures: the same values as the vistrak.dat texts in tests/e2e_test.cpp.
STATION_A = Station(51.5, 0.12, 45.0, "G4TST")
SETS_A = [
    dict(name="AO-10", yy=88, day=30.5, incl=26.0, raan=200.0, ecc=0.6, argp=190.0,
         ma=40.0, n=2.058, decay=1.0e-06, orbit=3500.0, beacon=145.81),
    dict(name="UO-11", yy=88, day=31.2, incl=98.0, raan=80.0, ecc=0.0012, argp=100.0,
         ma=260.0, n=14.62, decay=1.5e-05, orbit=20000.0, beacon=145.826),
]
STATION_B = Station(-33.9, -18.4, 10.0, "ZS1TST")
SETS_B = [
    dict(name="ISS", yy=126, day=60.25, incl=51.64, raan=120.0, ecc=0.0005, argp=60.0,
         ma=300.0, n=15.5, decay=5.0e-05, orbit=55000.0, beacon=145.8),
    dict(name="NOAA-19", yy=125, day=350.75, incl=99.1, raan=30.0, ecc=0.0014, argp=150.0,
         ma=210.0, n=14.13, decay=2.0e-06, orbit=98000.0, beacon=137.1),
]


def emit(title, lines):
    print("// %s" % title)
    for text in lines:
        print('"%s"' % text.replace("\n", "\\n"))
    print()


def realtime_rows(station, sets, clock):
    return [row(el, clock, compute_pass(station, el, clock)) for el in sets]


def prediction_rows(station, sets, start, step_minutes, passes, slots_first=(2,),
                    slots_rest=(1, 2), only_in_view=False):
    """Pass 1 at the typed start time covers slots_first; every later pass
    steps the clock first and covers slots_rest."""
    out = []
    clock = start
    for k in range(passes):
        if k > 0:
            clock = step(clock, step_minutes)
        for slot in (slots_first if k == 0 else slots_rest):
            el = sets[slot - 1]
            p = compute_pass(station, el, clock)
            if only_in_view and p["el"] < 0.0:
                continue
            out.append((clock, row(el, clock, p)))
    return out


def main():
    emit("realtime, fixture A, 1988-02-01 12:00:00",
         realtime_rows(STATION_A, SETS_A, (1988, 2, 1, 12, 0, 0)))
    emit("realtime, fixture B, 2026-03-05 06:00:00",
         realtime_rows(STATION_B, SETS_B, (2026, 3, 5, 6, 0, 0)))
    emit("prediction, fixture A, 01-Feb-88 20:00 step 60, 16 passes",
         [r for _, r in prediction_rows(STATION_A, SETS_A, (1988, 2, 1, 20, 0, 0), 60, 16)])
    emit("prediction, fixture A, one satellite (1) chosen in pass 1, 4 passes",
         [r for _, r in prediction_rows(STATION_A, SETS_A, (1988, 2, 1, 20, 0, 0), 60, 4,
                                        slots_rest=(1,))])
    emit("prediction, fixture A, only in view, 01-Feb-88 20:00 step 60, 16 passes",
         ["%s  %s" % ("%02d-%02d %02d:%02d" % (c[2], c[1], c[3], c[4]), r) for c, r in
          prediction_rows(STATION_A, SETS_A, (1988, 2, 1, 20, 0, 0), 60, 16,
                          only_in_view=True)])
    emit("prediction, fixture B, 05-Mar-126 06:30 step 10, 4 passes",
         [r for _, r in prediction_rows(STATION_B, SETS_B, (2026, 3, 5, 6, 30, 0), 10, 4)])


if __name__ == "__main__":
    main()
