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
import socket
import sys


def serve(port, turn_after, turn_hz, uplink):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(4)
    state = {"f": 145000000, "i": 145000000, "sets": 0}
    while True:
        conn, _ = listener.accept()
        with conn:
            pending = b""
            while True:
                data = conn.recv(4096)
                if not data:
                    break
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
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


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    port, turn_after, turn_hz = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    serve(port, turn_after, turn_hz, "--uplink" in sys.argv[4:])


if __name__ == "__main__":
    main()
