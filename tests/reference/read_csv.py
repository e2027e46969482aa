#!/usr/bin/env python3
"""Reads a CSV file (RFC 4180, UTF-8) with Python's csv module and writes
it as JSON on standard output: the header's names and every row as an
object of them. Exit status 1 when a row's length differs from the
header's."""
import csv
import json
import sys


def main(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    header, body = rows[0], rows[1:]
    for number, row in enumerate(body, 2):
        if len(row) != len(header):
            raise ValueError("row %d has %d fields, the header %d" % (number, len(row), len(header)))
    json.dump({"header": header, "rows": [dict(zip(header, row)) for row in body]}, sys.stdout,
              ensure_ascii=False)


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Exception as problem:
        print("read_csv: %s" % (problem,), file=sys.stderr)
        sys.exit(1)
