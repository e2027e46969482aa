"""Loopback line servers for the test daemons: a listener on 127.0.0.1, the
accept loop, and the command lines as they arrive on one connection."""
import socket
import threading


def listen(port=0, backlog=16):
    """A listening socket on 127.0.0.1:PORT (0 picks a free port)."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(backlog)
    return listener


def serve_forever(listener, handle, threads=False):
    """Hands every connection accepted to handle(conn), which owns it: one
    connection at a time, or each in a thread of its own."""
    while True:
        conn, _ = listener.accept()
        if threads:
            threading.Thread(target=handle, args=(conn,), daemon=True).start()
        else:
            handle(conn)


def lines(conn):
    """Each line received on conn, as bytes without its newline, until the
    client hangs up; a last line without a newline is dropped."""
    pending = b""
    while True:
        data = conn.recv(4096)
        if not data:
            return
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            yield line
