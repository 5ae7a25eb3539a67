#!/usr/bin/env python3
"""rule_stats.py BINARY --rewritten DIR [--pairs DIR]... [--clean PATH]...: the rows of
src/careful/rule_decisions.tsv, from measurement.

  --rewritten DIR  pairs NAME.input.EXT / NAME.orig.EXT whose inputs went through a rewriting
                   tool (stiff synonyms, fillers, tortured phrases) and carry slips
  --pairs DIR      more pairs, with slips but no rewriting (e.g. grammar slips)
  --clean PATH     clean text people wrote: a file, or every file of a folder (real
                   documentation, a corpus from scripts/make-corpus)

Per rule that proposes a fix, two figures:

Whether its fix is right. The careful run's JSON report on each input lists every fix it
applies or holds back (a held fix keeps its suggestion, in the form it would take). Each fix is
applied on its own to the input and counts as right when every token change it makes is one of
the changes that turn the input into the clean text (as the evaluation scorer counts a true
positive), and as wrong otherwise. Every fix proposed on an orig or a clean text counts as
wrong too, and so does a wrong fix on an input of the other pairs, except for plain-English
reverts (the artifact and style rules other than tortured phrases), which the run applies only
where a text shows rewriting: in text that went through no rewriting their proposals count only
for a revert never once right (e.g. "optimized" -> "improved", proposed on technical text and
changing what it says). A fix the run held for its
sentence (a verb used as a noun, a plural subject: its description says "not applied" for a
reason other than rewriting) is the guard's doing, not the rule's, and is left out. "hold" when
the fix is wrong at least as often as right (and wrong at least once).

How telling its findings are of rewriting: the rate of its proposals per 1,000 words on the
rewritten inputs (d) and on everything else (the origs, the other pairs' origs, the clean texts:
c); the weight is d / (d + c), the share of its findings that would fall in rewritten text if
there were as much of both.

The careful run's own rules (ids "careful-...") get their weight here and the decision "apply":
the corpus has real slips they fix, so bench/careful_rule_figures.py counts their findings
there for reading instead of as wrong.
"""
import argparse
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
WORD = re.compile(r"[A-Za-z]+")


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
    if out.returncode != 0 and not out.stdout:
        sys.exit(f"rule_stats: {binary} failed on {path}: {out.stderr.decode()}")
    return [f for f in json.loads(out.stdout)["changes"]
            if f["suggestion"] is not None and f["category"] != "spelling"]


def held_by_guard(f):
    note = f["description"]
    return "(not applied: " in note and "rewriting" not in note


def is_revert(f):
    return f["category"] in ("artifact", "style") and not f["rule"].startswith("careful-tortured-")


def with_fix(text_bytes, f):
    b = text_bytes
    return (b[: f["offset"]] + f["suggestion"].encode() + b[f["offset"] + f["length"]:]).decode()


def words_in(path):
    return len(WORD.findall(path.read_text(encoding="utf-8", errors="replace")))


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--rewritten", action="append", default=[], type=pathlib.Path)
    parser.add_argument("--pairs", action="append", default=[], type=pathlib.Path)
    parser.add_argument("--clean", action="append", default=[], type=pathlib.Path)
    args = parser.parse_args()
    if not args.rewritten:
        parser.error("at least one --rewritten folder is needed")
    binary = os.path.abspath(args.binary)
    right, wrong, wrong_clean = Counter(), Counter(), Counter()
    proposed_rewritten, proposed_clean = Counter(), Counter()
    words_rewritten = words_clean = 0
    reverts = set()

    for docs, rewritten in [(d, True) for d in args.rewritten] + [(d, False) for d in args.pairs]:
        for inp in sorted(docs.glob("*.input.*")):
            name, ext = inp.name.split(".input.")
            orig = docs / f"{name}.orig.{ext}"
            raw = inp.read_bytes()
            damaged = tokens(raw.decode())
            gold = edits(damaged, tokens(orig.read_text(encoding="utf-8")))
            if rewritten:
                words_rewritten += words_in(inp)
            for f in findings(binary, inp):
                if is_revert(f):
                    reverts.add(f["rule"])
                if rewritten:
                    proposed_rewritten[f["rule"]] += 1
                if held_by_guard(f):
                    continue
                made = edits(damaged, tokens(with_fix(raw, f)))
                if bool(made) and made <= gold:
                    right[f["rule"]] += 1
                else:
                    (wrong if rewritten else wrong_clean)[f["rule"]] += 1
            words_clean += words_in(orig)
            for f in findings(binary, orig):
                proposed_clean[f["rule"]] += 1
                if not held_by_guard(f):
                    wrong_clean[f["rule"]] += 1
    for place in args.clean:
        for path in sorted(place.iterdir()) if place.is_dir() else [place]:
            words_clean += words_in(path)
            for f in findings(binary, path):
                if is_revert(f):
                    reverts.add(f["rule"])
                proposed_clean[f["rule"]] += 1
                if not held_by_guard(f):
                    wrong_clean[f["rule"]] += 1

    for rule in sorted(set(proposed_rewritten) | set(proposed_clean)):
        d = 1000 * proposed_rewritten[rule] / max(words_rewritten, 1)
        c = 1000 * proposed_clean[rule] / max(words_clean, 1)
        weight = d / (d + c)
        figures = f"right {right[rule]}, wrong {wrong[rule]}, wrong where unrewritten {wrong_clean[rule]}"
        figures += f"; per 1,000 words {d:.2f} rewritten, {c:.3f} clean"
        if rule.startswith("careful-"):
            decision = "apply"
        else:
            counted = wrong[rule]
            if rule not in reverts or right[rule] == 0:
                counted += wrong_clean[rule]
            # A rule whose every fix a guard held has no figure against it.
            decision = "hold" if counted >= right[rule] and counted > 0 else "apply"
        print(f"{rule}\t{decision}\t{weight:.2f}\t{figures}")


if __name__ == "__main__":
    main()
