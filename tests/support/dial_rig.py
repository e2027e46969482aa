#!/usr/bin/env python3
"""A radio on 127.0.0.1 that speaks rigctld's plain protocol, for the tests
of the dial: F, I, M, X, S and C set (RPRT 0), f and i read back the receive
and transmit frequencies. After the TURN_AFTER-th F it received, the
operator turns the receive dial (or the transmit dial with --uplink) by
TURN_HZ: the frequency read back from then on is the one last set plus the
turn, until the program sets another.

    dial_rig.py PORT TURN_AFTER TURN_HZ [--uplink]

Answers at once, one connection at a time; ends on SIGTERM.
"""
import signal
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
import line_server  # noqa: E402


def serve(port, turn_after, turn_hz, uplink):
    state = {"f": 145000000, "i": 145000000, "sets": 0}

    def handle(conn):
        with conn:
            for line in line_server.lines(conn):
                words = line.decode("ascii", "replace").strip().split()
                if not words:
                    continue
                command = words[0]
                if command in ("f", "i"):
                    conn.sendall(b"%d\n" % state[command])
                    continue
                if command in ("F", "I") and len(words) > 1:
                    state[command.lower()] = int(float(words[1]))
                    if command == "F":
                        state["sets"] += 1
                        if state["sets"] == turn_after:
                            state["i" if uplink else "f"] += turn_hz
                conn.sendall(b"RPRT 0\n")

    line_server.serve_forever(line_server.listen(port, backlog=4), handle)


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    port, turn_after, turn_hz = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    serve(port, turn_after, turn_hz, "--uplink" in sys.argv[4:])


if __name__ == "__main__":
    main()
