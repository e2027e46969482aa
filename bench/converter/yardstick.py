#!/usr/bin/env python3
"""The plain-script yardstick of the converter's speed: what a few lines of
Python do with a catalogue, json.loads and f-strings, writing one element
line of vistrak.dat per set (name, epoch, the six elements, decay, orbit
number, beacon 0). It checks nothing and keeps no digits exactly; it is the
floor a compiled converter is measured against.

Usage: yardstick.py FILE > lines      (FILE: a JSON array of OMM sets, or 3LE)
"""
import json
import sys
from datetime import datetime


def from_json(text):
    out = []
    for r in json.loads(text):
        epoch = datetime.fromisoformat(r["EPOCH"])
        start = datetime(epoch.year, 1, 1)
        day = (epoch - start).total_seconds() / 86400 + 1
        name = r["OBJECT_NAME"].replace(" ", "-")[:9]
        out.append(f"{name} {epoch.year - 1900} {day:.8f} {r['INCLINATION']} "
                   f"{r['RA_OF_ASC_NODE']} {r['ECCENTRICITY']} {r['ARG_OF_PERICENTER']} "
                   f"{r['MEAN_ANOMALY']} {r['MEAN_MOTION']} {r['MEAN_MOTION_DOT']} "
                   f"{r['REV_AT_EPOCH']} 0")
    return out


def from_3le(text):
    lines = text.splitlines()
    out = []
    for name, l1, l2 in zip(lines[0::3], lines[1::3], lines[2::3]):
        yy = int(l1[18:20])
        year = yy + (2000 if yy < 57 else 1900)
        out.append(f"{name.strip().replace(' ', '-')[:9]} {year - 1900} {l1[20:32].strip()} "
                   f"{l2[8:16].strip()} {l2[17:25].strip()} 0.{l2[26:33]} {l2[34:42].strip()} "
                   f"{l2[43:51].strip()} {l2[52:63].strip()} {l1[33:43].strip()} "
                   f"{int(l2[63:68])} 0")
    return out


def main():
    text = open(sys.argv[1]).read()
    lines = from_json(text) if text.lstrip()[:1] in "[{" else from_3le(text)
    sys.stdout.write("\n".join(lines) + "\n")


main()
