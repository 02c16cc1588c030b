#!/usr/bin/env python3
"""tools/web/serve.py as a browser and a second `scripts/web serve` meet it: a folder laid out like
build/web (a file, its brotli and gzipped copies beside it), served on a free loopback port."""
import gzip
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web", "serve.py")


def start(directory, port=0):
    child = subprocess.Popen([sys.executable, SERVE, "--port", str(port), "--quiet", "--directory", directory],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = child.stdout.readline()
    return child, line


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        # Stand-ins for the build: compressible, and different enough to tell apart.
        cls.files = {
            "whirl.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 400,
            "whirl.js": b"var Module = {};\n" * 3000,
            "index.html": b"<!doctype html><title>Whirl Arena</title>\n" * 50,
            "sw.js": b"self.addEventListener('fetch', () => {});\n",  # no copy: always sent as it is
            "stale.data": b"new contents\n" * 100,
        }
        for name, data in cls.files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        for name in ("whirl.wasm", "whirl.js", "index.html", "stale.data"):
            with open(os.path.join(d, name + ".gz"), "wb") as f:
                f.write(gzip.compress(cls.files[name] if name != "stale.data" else b"old contents\n", 9))
        # Brotli copies only need to differ from the gzipped ones here: the server sends them as
        # they are. whirl.js has none, so a browser taking both gets its gzipped copy.
        cls.brotli = {name: b"br:" + name.encode() for name in ("whirl.wasm", "index.html", "stale.data")}
        for name, data in cls.brotli.items():
            with open(os.path.join(d, name + ".br"), "wb") as f:
                f.write(data)
        # Copies left from an earlier build, older than the file they stand for.
        os.utime(os.path.join(d, "stale.data.gz"), (1, 1))
        os.utime(os.path.join(d, "stale.data.br"), (1, 1))
        cls.server, line = start(d)
        assert line.startswith("serving "), line
        cls.port = int(line.split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.server.stdout.close()
        cls.server.stderr.close()
        cls.dir.cleanup()

    def fetch(self, path, accept=None, method="GET"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        headers = {"Accept-Encoding": accept} if accept is not None else {"Accept-Encoding": "identity"}
        conn.request(method, path, headers=headers)
        response = conn.getresponse()
        body = response.read()
        conn.close()
        return response, body

    def test_each_file_in_the_encoding_the_request_allows(self):
        cases = [
            # path, Accept-Encoding, file, encoding sent, Content-Type
            ("/whirl.wasm", "gzip, deflate, br", "whirl.wasm", "br", "application/wasm"),
            ("/whirl.wasm", "gzip, deflate", "whirl.wasm", "gzip", "application/wasm"),
            ("/whirl.wasm", "gzip, br;q=0", "whirl.wasm", "gzip", "application/wasm"),
            ("/whirl.wasm", None, "whirl.wasm", None, "application/wasm"),
            ("/whirl.wasm", "gzip;q=0, deflate", "whirl.wasm", None, "application/wasm"),
            ("/whirl.wasm", "*", "whirl.wasm", "br", "application/wasm"),
            ("/whirl.wasm?autopilot=1", "gzip", "whirl.wasm", "gzip", "application/wasm"),
            ("/whirl.js", "gzip", "whirl.js", "gzip", "text/javascript"),
            ("/whirl.js", "gzip, deflate, br", "whirl.js", "gzip", "text/javascript"),
            ("/whirl.js", "br", "whirl.js", None, "text/javascript"),
            ("/", "gzip", "index.html", "gzip", "text/html"),
            ("/", "br", "index.html", "br", "text/html"),
            ("/sw.js", "gzip, br", "sw.js", None, "text/javascript"),
            ("/stale.data", "gzip, br", "stale.data", None, "application/octet-stream"),
        ]
        for path, accept, name, encoding, kind in cases:
            with self.subTest(path=path, accept=accept):
                response, body = self.fetch(path, accept)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), kind)
                self.assertEqual(response.getheader("Content-Length"), str(len(body)))
                self.assertEqual(response.getheader("Content-Encoding"), encoding)
                if encoding == "gzip":
                    self.assertLess(len(body), len(self.files[name]))
                    self.assertEqual(gzip.decompress(body), self.files[name])
                elif encoding == "br":
                    self.assertEqual(body, self.brotli[name])
                else:
                    self.assertEqual(body, self.files[name])
                has_copy = name in ("whirl.wasm", "whirl.js", "index.html")
                self.assertEqual(response.getheader("Vary") == "Accept-Encoding", has_copy)

    def test_head_states_the_length_that_get_sends(self):
        for accept in ("br", "gzip", None):
            with self.subTest(accept=accept):
                head, empty = self.fetch("/whirl.wasm", accept, "HEAD")
                _, body = self.fetch("/whirl.wasm", accept)
                self.assertEqual(empty, b"")
                self.assertEqual(head.getheader("Content-Length"), str(len(body)))

    def test_a_taken_port_is_one_line_and_a_failure(self):
        child, line = start(self.dir.name, self.port)
        err = child.stderr.read()
        child.stdout.close()
        child.stderr.close()
        self.assertEqual(child.wait(10), 1)
        self.assertEqual(line, "")
        self.assertEqual(err.count("\n"), 1, err)
        self.assertIn(f"port {self.port} is taken", err)
        self.assertIn("--port N", err)


if __name__ == "__main__":
    unittest.main()
