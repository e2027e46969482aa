#!/usr/bin/env python3
"""The schedule of a station, worked out independently from vistrak's plain
pass list (its JSON document with a track point every second, --track 1).

Usage: schedule_reference.py PASSES.json SPEED LEAD MIN_PASS NAME[,NAME...]|all

Each pass is looked at on its own grid: the rise, every whole second of the
track, the set (the rise and set at their azimuths on the horizon). Passes
are taken by priority (the order of the names; all: alike), then the higher
culmination, then the earlier rise. For each pass taken before, each grid
point is flagged: a part may end there ahead of it (the end plus the gap
before the other's start), or start there after it. A part [a, b] is clear
when, for every pass taken, b is clear ahead of it or a clear after it; the
longest clear part is found over every start a. The gap between two parts
is the larger of the lead and the rotator's turn, both axes at once, its
azimuth within 0 to 360 degrees (never across north), elevations within 0
to 90.

Writes one JSON list on standard output, one entry per pass in the order of
the document: {"skipped": bool, "work_from": s, "work_to": s} in seconds
since 1970."""
import calendar
import json
import sys


def seconds(iso):
    return calendar.timegm((int(iso[0:4]), int(iso[5:7]), int(iso[8:10]),
                            int(iso[11:13]), int(iso[14:16]), int(iso[17:19])))


def main(path, speed, lead, min_pass, names):
    with open(path) as f:
        doc = json.load(f)
    horizon = doc["horizon"]
    passes = doc["passes"]
    order_of_names = {} if names == "all" else {n: i for i, n in enumerate(names.split(","))}

    def gap(a, b):
        up = lambda el: min(max(el, 0.0), 90.0)
        travel = max(abs(a[0] - b[0]), abs(up(a[1]) - up(b[1])))
        return max(lead, travel / speed)

    grids = []
    for p in passes:
        rise, set_ = seconds(p["aos"]), seconds(p["los"])
        looks = {rise: (p["aos_azimuth"], horizon)}
        for point in p["track"]:
            t = seconds(point["time"])
            if rise < t < set_:
                looks[t] = (point["azimuth"], point["elevation"])
        looks[set_] = (p["los_azimuth"], horizon)
        times = sorted(looks)
        grids.append((times, [looks[t] for t in times]))

    order = sorted(range(len(passes)), key=lambda i: (
        order_of_names.get(passes[i]["satellite"], 0), -passes[i]["max_elevation"],
        seconds(passes[i]["aos"]), i))
    taken = []  # (from, to, look at from, look at to)
    out = [None] * len(passes)
    for i in order:
        times, looks = grids[i]
        g = len(times)
        ahead = [[times[k] + gap(looks[k], w[2]) <= w[0] for k in range(g)] for w in taken]
        behind = [[w[1] + gap(w[3], looks[k]) <= times[k] for k in range(g)] for w in taken]
        latest = {}
        best = None
        for a in range(g):
            must = tuple(not behind[w][a] for w in range(len(taken)))
            if must not in latest:
                b = g - 1
                while b >= 0 and not all(ahead[w][b] for w in range(len(taken)) if must[w]):
                    b -= 1
                latest[must] = b
            b = latest[must]
            if b >= a and (best is None or times[b] - times[a] > times[best[1]] - times[best[0]]):
                best = (a, b)
        whole = best == (0, g - 1)
        if best is None or (not whole and times[best[1]] - times[best[0]] < min_pass):
            out[i] = {"skipped": True, "work_from": None, "work_to": None}
            continue
        a, b = best
        out[i] = {"skipped": False, "work_from": times[a], "work_to": times[b]}
        taken.append((times[a], times[b], looks[a], looks[b]))
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
