#!/usr/bin/env python3
"""Serves the web build as a static host should: the right types for wasm, the manifest and the
data package, each file's brotli or gzipped copy (FILE.br, FILE.gz beside it, written by
scripts/web) sent with its Content-Encoding to a browser that accepts it (brotli, the smaller,
first), and no caching headers of its own (the page's service worker does the caching). Prints "serving PORT" once it listens (port 0 picks a free one);
a port that is taken ends it with one line saying so and exit status 1."""
import argparse
import errno
import functools
import http.server
import os
import sys


def accepts(header, encoding):
    """Whether an Accept-Encoding header allows an encoding: named, or through "*", with a q above 0."""
    weights = {}
    for part in (header or "").split(","):
        name, *params = part.split(";")
        q = 1.0
        for param in params:
            key, _, value = param.partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        weights[name.strip().lower()] = q
    return weights.get(encoding, weights.get("*", 0.0)) > 0


# The copies scripts/web writes beside a file, the smallest first.
COPIES = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".gz": "application/gzip",
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        # A copy older than its file is left over from another build: never send it.
        copies = [(encoding, path + suffix) for encoding, suffix in COPIES
                  if os.path.isfile(path + suffix) and os.stat(path + suffix).st_mtime >= os.stat(path).st_mtime]
        if not copies:
            return super().send_head()
        # The same address answers in several encodings: caches must keep them apart.
        self._vary = True
        header = self.headers.get("Accept-Encoding")
        for encoding, packed in copies:
            if not accepts(header, encoding):
                continue
            try:
                f = open(packed, "rb")
            except OSError:
                continue
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.send_header("Last-Modified", self.date_time_string(int(os.stat(path).st_mtime)))
            self.end_headers()
            return f
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if getattr(self, "_vary", False):
            self.send_header("Vary", "Accept-Encoding")
        self._vary = False
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--directory", default=".")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.directory)
    try:
        server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    except OSError as err:
        if err.errno == errno.EADDRINUSE:
            print(f"web server: port {args.port} is taken (another server, perhaps a second "
                  f"scripts/web serve?); pick another with --port N", file=sys.stderr)
        else:
            print(f"web server: cannot listen on {args.bind}:{args.port}: {err.strerror}", file=sys.stderr)
        return 1
    server.verbose = not args.quiet
    port = server.server_address[1]
    print(f"serving {port}", flush=True)
    if not args.quiet:
        shown = "127.0.0.1" if args.bind in ("0.0.0.0", "") else args.bind
        print(f"Whirl Arena on http://{shown}:{port}/  (Ctrl-C stops)")
        if args.bind in ("0.0.0.0", ""):
            print(f"On a phone on this network: http://<this machine's address>:{port}/ "
                  "(offline play needs https or localhost)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
