#!/usr/bin/env bash
# Correction quality of the default run and of --careful:
#   1. the evaluation pairs (../shared/eval: precision, recall, F0.5, damage to clean text), and
#      the recall of each kind of damage (bench/kind_recall.py against ../shared/eval/damage.json);
#   2. tokens changed per 1,000 words of real prose nobody here wrote (scripts/make-corpus);
#   3. Debian codespell's misspellings whose correction is one word of the built-in list (and
#      whose misspelling is not), each in a plain sentence: how many fixes each run applies,
#      and how many of those are right (each sentence is a paragraph of its own).
# usage: bench/eval.sh [BINARY]   (default build/mendwise; run from the project's root)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/mendwise}")
eval_dir=../shared/eval
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== evaluation pairs ($eval_dir/docs)"
for mode in default careful; do
  flag=""; [ "$mode" = careful ] && flag="--careful"
  line=$(python3 "$eval_dir/score.py" "$eval_dir/docs" --cmd "$bin $flag {in} -o {out}" \
    --json "$work/score.$mode.json" | tail -n 1)
  printf '%-8s %s\n' "$mode" "$line"
done
for mode in default careful; do
  kinds=$(python3 bench/kind_recall.py "$work/score.$mode.json" "$eval_dir/damage.json" "$eval_dir/docs")
  printf '%-8s recall by kind: %s\n' "$mode" "$kinds"
done

echo "== real prose (scripts/make-corpus 300K)"
scripts/make-corpus 300K "$work/corpus.txt"
for mode in default careful; do
  flag=""; [ "$mode" = careful ] && flag="--careful"
  "$bin" $flag "$work/corpus.txt" -o "$work/corpus.$mode.txt"
  python3 - "$work/corpus.txt" "$work/corpus.$mode.txt" "$mode" <<'EOF'
import difflib, re, sys
tok = re.compile(r"\w+(?:['’.\-]\w+)*|[^\w\s]")
a = tok.findall(open(sys.argv[1], encoding="utf-8").read())
b = tok.findall(open(sys.argv[2], encoding="utf-8").read())
ops = difflib.SequenceMatcher(a=a, b=b, autojunk=False).get_opcodes()
changed = sum(i2 - i1 for tag, i1, i2, _, _ in ops if tag != "equal")
words = sum(1 for t in a if t[0].isalnum())
print(f"{sys.argv[3]:<8} tokens changed per 1,000 words: {1000 * changed / words:.2f} ({changed} of {words} words)")
EOF
done

echo "== codespell misspellings"
dict=$(dpkg -L codespell 2>/dev/null | grep '/codespell_lib/data/dictionary.txt$' | head -n 1 || true)
if [ -z "$dict" ] || [ ! -f "$dict" ]; then
  echo "codespell is not installed (apt-get install codespell); skipped"
  exit 0
fi
python3 - "$dict" src/spell/words.txt "$work/pairs.tsv" "$work/sentences.txt" <<'EOF'
import sys
words = set(open(sys.argv[2], encoding="utf-8").read().split())
pairs = []
for line in open(sys.argv[1], encoding="utf-8"):
    wrong, _, right = line.rstrip("\n").partition("->")
    right = right.strip()
    if "," in right or " " in right or right not in words or wrong in words:
        continue
    if not wrong.isalpha():
        continue
    pairs.append((wrong, right))
with open(sys.argv[3], "w", encoding="utf-8") as t, open(sys.argv[4], "w", encoding="utf-8") as s:
    for wrong, right in pairs:
        t.write(f"{wrong}\t{right}\n")
        s.write(f"We saw the {wrong} there.\n\n")
EOF
for mode in default careful; do
  flag=""; [ "$mode" = careful ] && flag="--careful"
  "$bin" $flag "$work/sentences.txt" -o "$work/sentences.$mode.txt"
  python3 - "$work/pairs.tsv" "$work/sentences.$mode.txt" "$mode" <<'EOF'
import sys
pairs = [l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8")]
out = [l for l in open(sys.argv[2], encoding="utf-8").read().split("\n") if l]
applied = right = 0
for (wrong, fix), line in zip(pairs, out):
    got = line.removeprefix("We saw the ").removesuffix(" there.")
    if got != wrong:
        applied += 1
        right += got == fix
n = len(pairs)
print(f"{sys.argv[3]:<8} pairs {n}: applied {applied} ({100 * applied / n:.1f} %), right {right} "
      f"({100 * right / max(applied, 1):.1f} % of applied)")
EOF
done
