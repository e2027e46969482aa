"""An HTTPS server on 127.0.0.1 with a self-signed certificate, for the
download test of an untrusted certificate: it prints its port on a line of
its own, then answers every request with one element set until it is ended.

usage: python3 tls_server.py CERT_AND_KEY.pem
"""
import socket
import ssl
import sys

BODY = b"ISS (ZARYA)\n"


def main():
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        try:
            with context.wrap_socket(client, server_side=True) as tls:
                tls.recv(4096)
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(BODY), BODY))
        except (ssl.SSLError, OSError):
            pass  # the client refused the certificate, as it should
        finally:
            client.close()


if __name__ == "__main__":
    main()
