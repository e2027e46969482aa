#!/usr/bin/env python3
"""Writes a made-up catalogue of element sets in the two shapes the public
catalogues are published in: 3LE text (name line, then lines 1 and 2 with
their checksums) and OMM as a JSON array, the same sets in both.

Usage: catalogue.py COUNT OUT.3le OUT.json

The orbits are spread like a real catalogue's (low, medium, geostationary
and eccentric), the epochs lie in the week before 22 Dec 2026, and every
name is distinct, so that the converter warns of nothing.
"""
import json
import random
import sys
from datetime import datetime, timedelta


def checksum(line):
    return sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line) % 10


def exponent_field(value):
    """The TLE's assumed-decimal form: -11606-4 is -0.11606e-4."""
    if value == 0:
        return " 00000-0"
    sign = "-" if value < 0 else " "
    mantissa, exponent = f"{abs(value):.4e}".split("e")
    digits = mantissa.replace(".", "")
    return f"{sign}{digits}{int(exponent) + 1:+d}".replace("+", "-" if int(exponent) + 1 < 0 else "+")


def main():
    count, tle_path, json_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    rng = random.Random(20261222)
    start = datetime(2026, 12, 15)
    tle_lines, records = [], []
    for i in range(count):
        cat = 10000 + i
        kind = i % 10
        if kind < 7:
            motion, ecc = rng.uniform(13.5, 16.2), rng.uniform(0.0001, 0.02)
        elif kind < 8:
            motion, ecc = rng.uniform(1.8, 2.1), rng.uniform(0.6, 0.75)
        elif kind < 9:
            motion, ecc = rng.uniform(0.98, 1.02), rng.uniform(0.0001, 0.001)
        else:
            motion, ecc = rng.uniform(2.0, 12.0), rng.uniform(0.001, 0.2)
        inc, raan = rng.uniform(0, 110), rng.uniform(0, 360)
        argp, anomaly = rng.uniform(0, 360), rng.uniform(0, 360)
        ndot = rng.uniform(-1e-4, 1e-3)
        bstar = rng.uniform(-1e-4, 1e-3)
        rev = rng.randrange(1, 99999)
        epoch = start + timedelta(seconds=rng.uniform(0, 7 * 86400))
        day = epoch.timetuple().tm_yday + (epoch - datetime(epoch.year, epoch.month, epoch.day)).total_seconds() / 86400
        name = f"OBJ {cat}"
        ecc_text = f"{ecc:.7f}"[2:]
        ndot_text = f"{ndot:+.8f}".replace("0.", ".", 1).replace("+", " ")
        l1 = (f"1 {cat:05d}U 26{i % 999 + 1:03d}A   {epoch.year % 100:02d}{day:012.8f} "
              f"{ndot_text} {exponent_field(0)} {exponent_field(bstar)} 0  999")
        l2 = (f"2 {cat:05d} {inc:8.4f} {raan:8.4f} {ecc_text} {argp:8.4f} {anomaly:8.4f} "
              f"{motion:11.8f}{rev % 100000:5d}")
        tle_lines += [name, l1 + str(checksum(l1)), l2 + str(checksum(l2))]
        records.append({
            "OBJECT_NAME": name, "OBJECT_ID": f"2026-{i % 999 + 1:03d}A",
            "EPOCH": epoch.strftime("%Y-%m-%dT%H:%M:%S.%f"),
            "MEAN_MOTION": float(f"{motion:.8f}"), "ECCENTRICITY": float(f"{ecc:.7f}"),
            "INCLINATION": float(f"{inc:.4f}"), "RA_OF_ASC_NODE": float(f"{raan:.4f}"),
            "ARG_OF_PERICENTER": float(f"{argp:.4f}"), "MEAN_ANOMALY": float(f"{anomaly:.4f}"),
            "EPHEMERIS_TYPE": 0, "CLASSIFICATION_TYPE": "U", "NORAD_CAT_ID": cat,
            "ELEMENT_SET_NO": 999, "REV_AT_EPOCH": rev, "BSTAR": float(f"{bstar:.4e}"),
            "MEAN_MOTION_DOT": float(f"{ndot:.8f}"), "MEAN_MOTION_DDOT": 0,
        })
    with open(tle_path, "w") as f:
        f.write("\n".join(tle_lines) + "\n")
    with open(json_path, "w") as f:
        f.write("[" + ",\n".join(json.dumps(r) for r in records) + "]\n")


main()
