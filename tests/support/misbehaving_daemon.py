#!/usr/bin/env python3
"""A hamlib daemon gone wrong, on 127.0.0.1, for the tests of the follow
mode: it takes every connection (the rotator's and the radio's alike) and
answers every command line in one way of misbehaving. It writes the port it
listens on as its first line of standard output, then serves until it is
ended (SIGTERM).

    misbehaving_daemon.py MODE

flood         after the first command, lines of "RPRT 0" without end, as
              fast as the connection takes them
endless-line  after the first command, one line that never ends
silence       reads every command and never answers
nonsense      answers with what no daemon says: "nan" positions, a range
              of words, an escape sequence, an RPRT without a number
refusals      "RPRT -1" to every command
"""
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
import line_server  # noqa: E402

MODE = sys.argv[1]


def flood(conn, block):
    while True:
        conn.sendall(block)  # until the client hangs up


def answer(conn, command):
    if MODE == "flood":
        flood(conn, b"RPRT 0\n" * 8192)
    elif MODE == "endless-line":
        flood(conn, b"7" * 65536)
    elif MODE == "silence":
        return
    elif MODE == "nonsense":
        if command == "p":
            conn.sendall(b"nan\nnan\n")
        elif command == "\\dump_state":
            conn.sendall(b"1\n1\nmin_az=banana\nmax_az=\x1b[2J\ndone\n")
        else:
            conn.sendall(b"\x1b]0;not a daemon\x07\nRPRT banana\n")
    elif MODE == "refusals":
        conn.sendall(b"RPRT -1\n")


def serve(conn):
    try:
        for line in line_server.lines(conn):
            answer(conn, line.decode("latin-1").strip())
    except OSError:
        pass
    finally:
        conn.close()


def main():
    listener = line_server.listen()
    print(listener.getsockname()[1], flush=True)
    line_server.serve_forever(listener, serve, threads=True)


if __name__ == "__main__":
    main()
