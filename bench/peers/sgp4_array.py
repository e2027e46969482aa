"""python-sgp4's compiled core per state on the two sets of
bench/sgp4_bench.cpp, over a day of minutes after the epoch: 1,440 times in
one Satrec.sgp4_array call, the core's best case (one crossing from Python
per 1,440 states). Two figures a set:
  - SGP4 alone: TEME position and velocity, as the core gives them;
  - SGP4 with look angles: the same, then, vectorised in numpy over the 1,440
    states, what vistrak's look angles give: sidereal angle (IAU 1982),
    earth-fixed position, azimuth, elevation, range, range rate and the
    sub-satellite point, from the station of bench/bench_setup.h (51.5 N,
    0.12 W, 45 m, WGS-72).
Prints ns per state: near-earth alone, near-earth with look angles,
deep-space alone, deep-space with look angles; each the best of ROUNDS.

Usage: python3 sgp4_array.py [ROUNDS]
Needs python-sgp4 with its compiled core (sgp4.api.accelerated) and numpy;
exits with status 77 and a message without them.
"""
import sys
import time

try:
    import numpy as np
    from sgp4.api import Satrec, accelerated, jday
except ImportError as e:
    print(f"sgp4_array.py: {e}: needs python3-sgp4 and python3-numpy", file=sys.stderr)
    sys.exit(77)
if not accelerated:
    print("sgp4_array.py: this python-sgp4 has no compiled core (sgp4.api.accelerated is False)",
          file=sys.stderr)
    sys.exit(77)


def checksum(line):
    total = sum(1 if c == "-" else int(c) if c.isdigit() else 0 for c in line)
    return line + str(total % 10)


SETS = {
    "near": (checksum("1 26001U 26001A   26350.50000000  .00010000  00000-0  15000-3 0  999"),
             checksum("2 26001  51.6400 200.1000 0005000 100.0000 260.0000 15.50000000 1000")),
    "deep": (checksum("1 26002U 26002A   26350.50000000 -.00000100  00000-0  10000-3 0  999"),
             checksum("2 26002   0.0500  90.0000 0002000 200.0000 150.0000  1.00271000 1000")),
}
MINUTES = 1440

# The station, earth-fixed on the WGS-72 ellipsoid.
LAT, LON, HEIGHT_KM = np.radians(51.5), np.radians(-0.12), 0.045
R_EQ, FLAT = 6378.135, 1.0 / 298.26
E2 = FLAT * (2.0 - FLAT)
N_LAT = R_EQ / np.sqrt(1.0 - E2 * np.sin(LAT) ** 2)
STATION = np.array([(N_LAT + HEIGHT_KM) * np.cos(LAT) * np.cos(LON),
                    (N_LAT + HEIGHT_KM) * np.cos(LAT) * np.sin(LON),
                    (N_LAT * (1.0 - E2) + HEIGHT_KM) * np.sin(LAT)])
SIN_LAT, COS_LAT, SIN_LON, COS_LON = np.sin(LAT), np.cos(LAT), np.sin(LON), np.cos(LON)
OMEGA_RAD_S = 7.29211514670698e-5


def look(jd, fr, r, v):
    """Look angles of the 1,440 states, vectorised."""
    t = ((jd - 2451545.0) + fr) / 36525.0
    seconds = ((-6.2e-6 * t + 0.093104) * t + (876600.0 * 3600.0 + 8640184.812866)) * t + 67310.54841
    theta = np.mod(seconds / 86400.0, 1.0) * (2.0 * np.pi)
    c, s = np.cos(theta), np.sin(theta)
    xe = r[:, 0] * c + r[:, 1] * s
    ye = -r[:, 0] * s + r[:, 1] * c
    ze = r[:, 2]
    rx, ry, rz = xe - STATION[0], ye - STATION[1], ze - STATION[2]
    rng = np.sqrt(rx * rx + ry * ry + rz * rz)
    p1, p2 = rx * COS_LON, ry * SIN_LON
    up = (p1 + p2) * COS_LAT + rz * SIN_LAT
    north = rz * COS_LAT - SIN_LAT * (p1 + p2)
    east = ry * COS_LON - rx * SIN_LON
    elevation = np.degrees(np.arcsin(up / rng))
    azimuth = np.degrees(np.arctan2(east, north)) % 360.0
    sub_lon = np.degrees(np.arctan2(ye, xe))
    sub_lat = np.degrees(np.arcsin(ze / np.sqrt(xe * xe + ye * ye + ze * ze)))
    vxe = v[:, 0] * c + v[:, 1] * s + OMEGA_RAD_S * ye
    vye = -v[:, 0] * s + v[:, 1] * c - OMEGA_RAD_S * xe
    rate = (rx * vxe + ry * vye + rz * v[:, 2]) / rng
    return azimuth, elevation, rng, rate, sub_lat, sub_lon


def per_state(lines, rounds, with_look):
    sat = Satrec.twoline2rv(*lines)
    jd0, fr0 = jday(2026, 12, 16, 12, 0, 0)  # day 350.5 of 2026
    jd = np.full(MINUTES, jd0)
    fr = fr0 + np.arange(MINUTES) / 1440.0
    e, r, v = sat.sgp4_array(jd, fr)
    if e.any() or not np.isfinite(r).all() or not np.isfinite(look(jd, fr, r, v)[1]).all():
        raise SystemExit("sgp4_array.py: python-sgp4 failed on a benchmark set")
    calls = 300
    best = float("inf")
    for _ in range(rounds):
        t0 = time.perf_counter_ns()
        for _ in range(calls):
            e, r, v = sat.sgp4_array(jd, fr)
            if with_look:
                look(jd, fr, r, v)
        best = min(best, (time.perf_counter_ns() - t0) / (calls * MINUTES))
    return best


rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
print(" ".join(f"{per_state(SETS[kind], rounds, with_look):.1f}"
               for kind in ("near", "deep") for with_look in (False, True)))
