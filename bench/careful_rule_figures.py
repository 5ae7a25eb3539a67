#!/usr/bin/env python3
"""careful_rule_figures.py BINARY EVAL_DOCS CORPUS: figures of the careful run's own rules.

For every rule of src/rules/careful.toml that proposes a fix in the careful run's JSON report:
on the evaluation inputs, how many of its fixes are right and how many wrong when each is
applied alone (right: every token change it makes is one of the changes that restore the clean
text, as bench/rule_stats.py counts them); how many fixes it proposes on the evaluation
originals (clean text); and how many on CORPUS (clean prose, e.g. from scripts/make-corpus 1M).
A fix on clean text is not wrong by itself here (the corpus has real slips, such as "the the"):
each one is read, and a rule whose findings there a careful editor would reject stays out.

Prints a tab-separated table: rule, right, wrong, on originals, on corpus.
"""
import os
import pathlib
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rule_stats  # noqa: E402


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[0])
    binary = os.path.abspath(sys.argv[1])
    docs = pathlib.Path(sys.argv[2])
    corpus = pathlib.Path(sys.argv[3])
    right, wrong, on_orig, on_corpus = Counter(), Counter(), Counter(), Counter()

    def ours(f):
        return f["rule"].startswith("careful-") and f["suggestion"] is not None

    for inp in sorted(docs.glob("*.input.*")):
        name, ext = inp.name.split(".input.")
        orig = docs / f"{name}.orig.{ext}"
        raw = inp.read_bytes()
        damaged = rule_stats.tokens(raw.decode())
        gold = rule_stats.edits(damaged, rule_stats.tokens(orig.read_text(encoding="utf-8")))
        for f in filter(ours, rule_stats.findings(binary, inp)):
            made = rule_stats.edits(damaged, rule_stats.tokens(rule_stats.with_fix(raw, f)))
            (right if made and made <= gold else wrong)[f["rule"]] += 1
        for f in filter(ours, rule_stats.findings(binary, orig)):
            on_orig[f["rule"]] += 1
    for f in filter(ours, rule_stats.findings(binary, corpus)):
        on_corpus[f["rule"]] += 1

    print("# rule\tright\twrong\ton originals\ton corpus")
    for rule in sorted(set(right) | set(wrong) | set(on_orig) | set(on_corpus)):
        print(f"{rule}\t{right[rule]}\t{wrong[rule]}\t{on_orig[rule]}\t{on_corpus[rule]}")


if __name__ == "__main__":
    main()
