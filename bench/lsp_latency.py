#!/usr/bin/env python3
"""lsp_latency.py [MENDWISE] [DOCUMENT ...]: the language server through its pipes, as an editor
drives it. For each Markdown DOCUMENT (by default corpora of 1 MB and 10 MB, made with
scripts/make-corpus in /tmp), opens it, then sends 200 single-character edits one at a time at
lines spread over the document (inserting a letter, or deleting one inserted before) and prints
the time from each didChange to the complete publishDiagnostics message (median, 95th
percentile, max), and the time to the first diagnostics after didOpen. MENDWISE defaults to
build/mendwise. Run from the repository root:
  bench/lsp_latency.py
  bench/lsp_latency.py build/mendwise notes.md
"""
import json, os, random, subprocess, sys, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EDITS = 200


def corpus(size):
    path = "/tmp/lsp-latency-%s.md" % size
    if not os.path.exists(path):
        subprocess.run([os.path.join(ROOT, "scripts", "make-corpus"), size, path], check=True)
    return path


class Server:
    def __init__(self, binary):
        self.p = subprocess.Popen([binary, "--lsp"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, bufsize=0)
        self.buf = b""

    def send(self, m):
        b = json.dumps(m).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(b) + b)

    def body(self):
        """The next message's body, as bytes, once it has arrived whole."""
        while True:
            i = self.buf.find(b"\r\n\r\n")
            if i >= 0:
                n = int(self.buf[:i].split(b":")[1])
                if len(self.buf) >= i + 4 + n:
                    b = self.buf[i + 4:i + 4 + n]
                    self.buf = self.buf[i + 4 + n:]
                    return b
            self.buf += os.read(self.p.stdout.fileno(), 1 << 22)

    def close(self):
        self.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
        self.body()
        self.send({"jsonrpc": "2.0", "method": "exit"})
        return self.p.wait()


def measure(binary, doc):
    text = open(doc, encoding="utf-8").read()
    lines = text.split("\n")
    s = Server(binary)
    s.send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
    s.body()
    uri = "file:///tmp/lsp-latency.md"
    t = time.perf_counter()
    s.send({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
        "uri": uri, "languageId": "markdown", "version": 1, "text": text}}})
    m = json.loads(s.body())
    opened = (time.perf_counter() - t) * 1000
    count = len(m["params"]["diagnostics"])
    rng = random.Random(29)
    inserted = None  # the line where a letter was inserted, to delete next
    times = []
    for v in range(2, 2 + EDITS):
        if inserted is None:
            line = rng.randrange(len(lines))
            change = {"range": {"start": {"line": line, "character": 0},
                                "end": {"line": line, "character": 0}}, "text": "a"}
            inserted = line
        else:
            change = {"range": {"start": {"line": inserted, "character": 0},
                                "end": {"line": inserted, "character": 1}}, "text": ""}
            inserted = None
        t = time.perf_counter()
        s.send({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
            "textDocument": {"uri": uri, "version": v}, "contentChanges": [change]}})
        b = s.body()
        times.append((time.perf_counter() - t) * 1000)
        m = json.loads(b)
        assert m["method"] == "textDocument/publishDiagnostics" and m["params"]["version"] == v
    status = s.close()
    times.sort()
    print("%s: %.1f MB, first diagnostics %.0f ms (%d); %d edits: median %.1f ms, p95 %.1f ms, "
          "max %.1f ms; status %d" % (os.path.basename(doc), len(text.encode()) / 2**20, opened,
                                      count, EDITS, times[len(times) // 2],
                                      times[int(len(times) * 0.95)], times[-1], status))


def main(argv):
    binary = argv[1] if len(argv) > 1 else os.path.join(ROOT, "build", "mendwise")
    docs = argv[2:] or [corpus("1M"), corpus("10M")]
    for doc in docs:
        measure(binary, doc)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
