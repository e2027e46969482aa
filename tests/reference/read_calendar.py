#!/usr/bin/env python3
"""Reads an iCalendar file with python3-icalendar and writes its events as
JSON on standard output: one object per VEVENT with its UID, DTSTART and
DTEND (ISO 8601 UTC), SUMMARY, DESCRIPTION and LOCATION as the library
unfolds and unescapes them, its alarms, and the calendar's own properties.

Exit status 77 when python3-icalendar is not installed, 1 when the file
does not parse or an event's times are not UTC."""
import json
import sys

try:
    import icalendar
except ImportError:
    sys.exit(77)


def utc_text(prop):
    moment = prop.dt
    if moment.tzinfo is None or moment.utcoffset().total_seconds() != 0:
        raise ValueError("not a UTC time: %r" % (moment,))
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def main(path):
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    if calendar.name != "VCALENDAR":
        raise ValueError("not a calendar: " + calendar.name)
    events = []
    for event in calendar.walk("VEVENT"):
        events.append({
            "uid": str(event["UID"]),
            "dtstamp": utc_text(event["DTSTAMP"]),
            "dtstart": utc_text(event["DTSTART"]),
            "dtend": utc_text(event["DTEND"]),
            "summary": str(event["SUMMARY"]),
            "description": str(event["DESCRIPTION"]),
            "location": str(event.get("LOCATION", "")),
            # Each VALARM: its action, its trigger in seconds from the start
            # (negative before it), and its description.
            "alarms": [{
                "action": str(alarm["ACTION"]),
                "trigger_s": alarm["TRIGGER"].dt.total_seconds(),
                "description": str(alarm.get("DESCRIPTION", "")),
            } for alarm in event.walk("VALARM")],
        })
    json.dump({"version": str(calendar["VERSION"]), "prodid": str(calendar["PRODID"]),
               "events": events}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Exception as problem:  # any failure of the parse is the test's finding
        print("read_calendar: %s" % (problem,), file=sys.stderr)
        sys.exit(1)
