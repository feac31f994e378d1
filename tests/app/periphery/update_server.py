"""A small HTTPS server on 127.0.0.1 for the update check's tests.

Arguments: certificate file, key file. Prints "PORT <n>" once it listens,
then one "GET <path>" line per request. The first path segment picks the
reply (see REPLIES); it runs until it is killed.
"""
import http.server
import ssl
import sys
import time

OWN = b'https://www.ostavik.com/downloads/software/curaval/setup-4.1.exe'


def page(address):
    return b'<html><body>Curaval 4.1 is out.\n<a URL="' + address + b'">download</a></body></html>\n'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send_body(self, body, length=None):
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        print('GET ' + self.path, flush=True)
        case = self.path.lstrip('/').split('/')[0].split('?')[0]
        if case == 'address':
            self.send_body(page(OWN))
        elif case == 'none':
            self.send_body(b'<html><body>No newer build.</body></html>\n')
        elif case == 'truncated':
            # Says 4000 bytes, sends the address and then hangs up.
            self.send_body(page(OWN), length=4000)
            self.close_connection = True
        elif case == 'oversized':
            self.send_body(page(OWN) + b' ' * 200000)
        elif case == 'oversized-chunked':
            self.send_response(200)
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            chunk = page(OWN) + b' ' * 8000
            for _ in range(30):
                self.wfile.write(b'%x\r\n' % len(chunk) + chunk + b'\r\n')
            self.wfile.write(b'0\r\n\r\n')
            self.wfile.flush()
        elif case == 'http':
            self.send_body(page(b'http://www.ostavik.com/downloads/software/curaval/setup-4.1.exe'))
        elif case == 'foreign':
            self.send_body(page(b'https://downloads.example.net/curaval/setup-4.1.exe'))
        elif case == 'lookalike':
            self.send_body(page(b'https://www.ostavik.com.example.net/curaval/setup-4.1.exe'))
        elif case == 'redirect-http':
            self.send_response(302)
            self.send_header('Location', 'http://127.0.0.1:%d/address/' % self.server.server_port)
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif case == 'stall':
            time.sleep(30)
        else:
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()


def main():
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print('PORT %d' % server.server_port, flush=True)
    server.serve_forever()


if __name__ == '__main__':
    main()
