#!/usr/bin/env python3
"""lsp_latency.py MENDWISE DOCUMENT CHANGES: the language server through its pipes, as an editor
drives it: opens DOCUMENT, then sends CHANGES one-character edits one at a time and prints
the time from each change to its diagnostics (median, min, max). For example:
  scripts/make-corpus 100K build/100K.txt && bench/lsp_latency.py build/mendwise build/100K.txt 30
"""
import json, os, subprocess, sys, time
bin, doc, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(doc, encoding='utf-8').read()
p = subprocess.Popen([bin, '--lsp'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
buf = b''
def send(m):
    b = json.dumps(m).encode()
    p.stdin.write(b'Content-Length: %d\r\n\r\n' % len(b) + b)
def recv():
    global buf
    while True:
        i = buf.find(b'\r\n\r\n')
        if i >= 0:
            n = int(buf[:i].split(b':')[1])
            if len(buf) >= i + 4 + n:
                m = json.loads(buf[i+4:i+4+n]); buf = buf[i+4+n:]; return m
        buf += os.read(p.stdout.fileno(), 1 << 20)
send({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}); recv()
uri = "file:///tmp/doc.txt"
t = time.perf_counter()
send({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":uri,"languageId":"plaintext","version":1,"text":text}}})
m = recv(); print("open: %.1f ms, %d diagnostics" % ((time.perf_counter()-t)*1000, len(m["params"]["diagnostics"])))
times = []
for v in range(2, 2 + n):
    t = time.perf_counter()
    send({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":uri,"version":v},"contentChanges":[{"range":{"start":{"line":10,"character":0},"end":{"line":10,"character":0}},"text":"a"}]}})
    m = recv(); times.append((time.perf_counter()-t)*1000)
    assert m["params"]["version"] == v
times.sort()
print("change->diagnostics over %d changes: median %.1f ms, min %.1f, max %.1f" % (n, times[len(times)//2], times[0], times[-1]))
send({"jsonrpc":"2.0","id":2,"method":"shutdown"}); recv(); send({"jsonrpc":"2.0","method":"exit"}); print("status", p.wait())
