#!/usr/bin/env python3
"""rule_stats.py BINARY EVAL_DOCS CORPUS: how often each rule's careful fix is right.

For every document pair NAME.input.EXT / NAME.orig.EXT in EVAL_DOCS, the careful run's JSON
report on the input lists every fix it applies or holds back (a held fix keeps its
suggestion, in the form it would take). Each fix is applied on its own to the input and
counts as right when every token change it makes is one of the changes that turn the input
into the clean text (as the evaluation scorer counts a true positive), and as wrong otherwise. Every fix proposed on a clean text (each orig, and the corpus of
real prose, e.g. from scripts/make-corpus) counts as wrong.

Prints one line per rule that proposed a fix: rule id, right, wrong, and the decision the
figures give ("hold" when the fix is wrong at least as often as right), as rows for
src/careful/rule_decisions.tsv. The careful run's own rules (ids "careful-...") are left out:
the corpus has real slips they fix, so bench/careful_rule_figures.py counts their findings
there for reading instead of as wrong.
"""
import difflib
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter

TOKEN = re.compile(r"\w+(?:['’.\-]\w+)*|[^\w\s]")


def tokens(text):
    return TOKEN.findall(text)


def edits(a, b):
    """The changes that turn token list a into b: (start, end, replacement tokens)."""
    ops = difflib.SequenceMatcher(a=a, b=b, autojunk=False).get_opcodes()
    return {(i1, i2, tuple(b[j1:j2])) for tag, i1, i2, j1, j2 in ops if tag != "equal"}


def findings(binary, path):
    with tempfile.TemporaryDirectory() as work:
        copy = pathlib.Path(work) / path.name
        shutil.copyfile(path, copy)
        out = subprocess.run([binary, "--careful", "--format", "json", "--severity", "suggestion",
                              copy.name], cwd=work, capture_output=True, check=False)
    if out.returncode != 0:
        sys.exit(f"rule_stats: {binary} failed on {path}: {out.stderr.decode()}")
    return json.loads(out.stdout)["changes"]


def with_fix(text_bytes, f):
    b = text_bytes
    return (b[: f["offset"]] + f["suggestion"].encode() + b[f["offset"] + f["length"]:]).decode()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[0])
    binary = os.path.abspath(sys.argv[1])
    docs = pathlib.Path(sys.argv[2])
    corpus = pathlib.Path(sys.argv[3])
    right, wrong = Counter(), Counter()

    for inp in sorted(docs.glob("*.input.*")):
        name, ext = inp.name.split(".input.")
        orig = docs / f"{name}.orig.{ext}"
        clean = orig.read_text(encoding="utf-8")
        raw = inp.read_bytes()
        damaged = tokens(raw.decode())
        gold = edits(damaged, tokens(clean))
        for f in findings(binary, inp):
            if f["suggestion"] is None or f["category"] == "spelling":
                continue
            fixed = with_fix(raw, f)
            made = edits(damaged, tokens(fixed))
            ok = bool(made) and made <= gold
            (right if ok else wrong)[f["rule"]] += 1
        for f in findings(binary, orig):
            if f["suggestion"] is not None and f["category"] != "spelling":
                wrong[f["rule"]] += 1
    for f in findings(binary, corpus):
        if f["suggestion"] is not None and f["category"] != "spelling":
            wrong[f["rule"]] += 1

    for rule in sorted(set(right) | set(wrong)):
        if rule.startswith("careful-"):
            continue
        decision = "hold" if wrong[rule] >= right[rule] else "apply"
        print(f"{rule}\t{decision}\tright {right[rule]}, wrong {wrong[rule]}")


if __name__ == "__main__":
    main()
