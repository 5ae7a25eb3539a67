#!/usr/bin/env bash
# Peak memory of the JSON report run and what each finding costs beyond the text.
#   bench/memory.sh [--heap] [MENDWISE]      (default build/mendwise; run from anywhere)
# For the corpus files of 1 MB and 10 MB (scripts/make-corpus) and for a text of 10 MB that
# gives no finding at all (one plain sentence repeated), it prints the peak resident memory
# (GNU time) of `mendwise --format json --severity suggestion FILE` and the findings of the
# report. The clean text holds the same text copies (input, corrected text) and the same
# loaded rules and dictionary as the corpus run, so the difference of the two peaks over
# the corpus's findings is the memory per finding beyond the text it points into (the
# regex caches that a varied text grows and the dictionary pages that its unknown words touch
# are counted there too, so it errs high). With --heap, valgrind's massif also measures the
# peak of the heap alone for the two 10 MB runs (a minute or two), which leaves those pages
# out.
set -euo pipefail
heap=0
if [ "${1:-}" = --heap ]; then
  heap=1
  shift
fi
cd "$(dirname "$0")/.."
mendwise=$(realpath "${1:-build/mendwise}")
out=build-bench/corpus
mkdir -p "$out"
for s in 1M 10M; do
  [ -f "$out/$s.txt" ] || scripts/make-corpus "$s" "$out/$s.txt"
done
clean="$out/clean-10M.txt"
if [ ! -f "$clean" ]; then
  python3 -c "
import sys
size = 10 * 1024 * 1024
line = 'We read the book and then we went home.\n'
text = (line * (size // len(line) + 1))[:size]
open(sys.argv[1], 'w').write(text)" "$clean"
fi

peak_kb() { /usr/bin/time -f %M "$mendwise" --format json --severity suggestion "$1" 2>&1 >/dev/null | tail -1; }
findings() {
  "$mendwise" --format json --severity suggestion "$1" |
    python3 -c "import json, sys; print(len(json.load(sys.stdin)['changes']))"
}

printf '%-10s %12s %10s\n' input "peak (MB)" findings
declare -A peak count
for name in 1M 10M clean-10M; do
  f="$out/$name.txt"
  peak[$name]=$(peak_kb "$f")
  count[$name]=$(findings "$f")
  printf '%-10s %12.1f %10s\n' "$name" "$(echo "${peak[$name]} / 1024" | bc -l)" "${count[$name]}"
done
echo "bytes per finding beyond the text (10M peak - clean 10M peak) / findings:" \
  "$(( (peak[10M] - peak[clean-10M]) * 1024 / count[10M] ))"

if [ "$heap" = 1 ]; then
  heap_peak() {
    local file
    file=$(mktemp)
    valgrind --tool=massif --massif-out-file="$file" "$mendwise" --format json \
      --severity suggestion "$1" >/dev/null 2>&1
    python3 -c "
import re, sys
snaps = re.findall(r'mem_heap_B=(\\d+)\\nmem_heap_extra_B=(\\d+)', open(sys.argv[1]).read())
print(max(int(a) + int(b) for a, b in snaps))" "$file"
    rm -f "$file"
  }
  full=$(heap_peak "$out/10M.txt")
  none=$(heap_peak "$out/clean-10M.txt")
  printf 'heap peak (MB): 10M %.1f, clean 10M %.1f\n' "$(echo "$full / 1048576" | bc -l)" \
    "$(echo "$none / 1048576" | bc -l)"
  echo "heap bytes per finding (10M heap peak - clean 10M heap peak) / findings:" \
    "$(( (full - none) / count[10M] ))"
fi
