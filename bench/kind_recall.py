#!/usr/bin/env python3
"""kind_recall.py SCORE_JSON DAMAGE_JSON DOCS_DIR: recall of a run by kind of damage.

SCORE_JSON is what the evaluation scorer writes with --json; DAMAGE_JSON lists, for every
input document, each damage edit with its kind, line and damaged text. A damage item counts as
repaired when none of the gold edits inside its damaged text is among the run's false
negatives. Prints one line: each kind with repaired/total and the percentage.
"""
import json
import os
import re
import sys
from collections import Counter

TOKEN = re.compile(r"\w+(?:['\u2019.\-]\w+)*|\S")


def token_range(text, line, snippet):
    """Token positions [first, last) of `snippet` on line `line` (1-based) of `text`."""
    line_start = 0
    for _ in range(line - 1):
        line_start = text.index("\n", line_start) + 1
    at = text.find(snippet, line_start)
    if at < 0:
        at = text.find(snippet)
    if at < 0:
        return None
    first = last = None
    for i, m in enumerate(TOKEN.finditer(text)):
        if m.end() > at and m.start() < at + len(snippet):
            first = i if first is None else first
            last = i + 1
    return first, last


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[0])
    score = json.load(open(sys.argv[1], encoding="utf-8"))
    damage = json.load(open(sys.argv[2], encoding="utf-8"))
    docs = sys.argv[3]
    missed = {f"{d['name']}.input.{d['ext']}": d["false_negatives"] for d in score["docs"]}
    total, repaired = Counter(), Counter()
    for name, items in damage.items():
        if name not in missed:
            continue
        text = open(os.path.join(docs, name), encoding="utf-8").read()
        for item in items:
            span = token_range(text, item["line"], item["input"])
            total[item["kind"]] += 1
            if span is None:
                continue
            first, last = span
            if not any(e["start"] < last and e["end"] > first or
                       (e["start"] == e["end"] and first <= e["start"] <= last)
                       for e in missed[name]):
                repaired[item["kind"]] += 1
    print("  ".join(f"{k} {repaired[k]}/{total[k]} ({100 * repaired[k] / total[k]:.0f} %)"
                    for k in sorted(total)))


if __name__ == "__main__":
    main()
