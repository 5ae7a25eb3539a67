#!/usr/bin/env python3
"""Runs the regex-suite cases through regex-probe and compares every result.

Usage: run_suite.py PROBE SUITE_DIR. Fails when SUITE_DIR has no public.jsonl or no case runs.
Cases that use syntax outside the engine's dialect are skipped, by feature or by name,
each with its reason."""
import json
import os
import subprocess
import sys

# Optional features the engine does not implement.
SKIP_FEATURES = {
    "crlf-flag": "the R flag (CRLF line ends) is not part of the dialect",
    "unicode-flag": "switching Unicode mode off ((?-u)) is not part of the dialect",
    "special-word-boundary": "\\b{start}, \\b{end}, \\< and \\> are not part of the dialect",
}
# Individual cases outside the dialect.
SKIP_CASES = {}


def main():
    probe, suite_dir = sys.argv[1], sys.argv[2]
    path = os.path.join(suite_dir, "public.jsonl")
    if not os.path.exists(path):
        print(f"FAIL: {path} not found")
        return 1
    cases = [json.loads(l) for l in open(path, encoding="utf-8") if l.strip()]
    run = [c for c in cases
           if not (set(c["features"]) & SKIP_FEATURES.keys()) and c["name"] not in SKIP_CASES]
    proc = subprocess.run([probe], input="".join(json.dumps(c) + "\n" for c in run),
                          capture_output=True, text=True, encoding="utf-8")
    if proc.returncode != 0:
        print(proc.stderr)
        return 1
    results = {}
    for line in proc.stdout.splitlines():
        r = json.loads(line)
        results[r["name"]] = r
    failures = 0
    for c in run:
        r = results.get(c["name"])
        want = c["matches"]
        got = r["matches"] if r else None
        if r and not c["groups"]:
            got = [m[:1] for m in got]
        ok = r is not None and r["compiled"] == c["compiles"] and (not c["compiles"] or got == want)
        if not ok:
            failures += 1
            print(f"FAIL {c['name']}: pattern {c['pattern']!r} haystack {c['haystack']!r} "
                  f"ci={c['case_insensitive']}")
            print(f"  want compiles={c['compiles']} {want}")
            print(f"  got  {r}")
    skipped = len(cases) - len(run)
    print(f"{len(run) - failures} passed, {failures} failed, {skipped} skipped "
          f"of {len(cases)} cases")
    if not run:
        print("FAIL: no case ran")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
