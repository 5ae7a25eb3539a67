#!/usr/bin/env bash
# Whole-process comparison of mendwise with the checkers people use instead, on the same
# corpus files of real English prose: median wall time (hyperfine), throughput and peak
# memory (GNU time -v). Prints one table. Run from the project's root:
#   scripts/setup-bench && bench/compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-bench
mkdir -p "$out/corpus"
if [ ! -x build/mendwise ]; then
  cmake -S . -B build -G Ninja >/dev/null && cmake --build build --target mendwise >/dev/null
fi
mendwise="$PWD/build/mendwise"
write_good="$PWD/$out/tools/node_modules/.bin/write-good"

sizes=(1K 100K 1M 10M)
for s in "${sizes[@]}"; do
  [ -f "$out/corpus/$s.txt" ] || scripts/make-corpus "$s" "$out/corpus/$s.txt"
done

declare -A tools=(
  [mendwise]="$mendwise --format json --severity suggestion"
  [codespell]="codespell"
  [write-good]="$write_good"
)
order=(mendwise codespell write-good)

bytes_of() { stat -c %s "$1"; }
printf '%-6s %-11s %12s %14s %12s %10s\n' size tool "median (ms)" "MB/s" "peak (MB)" "mw ratio"
declare -A median
for s in "${sizes[@]}"; do
  f="$out/corpus/$s.txt"
  for t in "${order[@]}"; do
    cmd="${tools[$t]} $f"
    if [ "$t" = write-good ] && [ "$s" = 10M ]; then runs=3; else runs=10; fi
    json="$out/hyperfine-$t-$s.json"
    # The checkers exit non-zero when they find something; that is not a failure here.
    hyperfine -N -i --warmup 1 --runs "$runs" --export-json "$json" "$cmd" >/dev/null 2>&1 || true
    ms=$(python3 -c "import json,sys; print(round(json.load(open('$json'))['results'][0]['median']*1000,2))" 2>/dev/null || echo nan)
    /usr/bin/time -v -o "$out/time.txt" $cmd >/dev/null 2>&1 || true
    peak=$(awk -F: '/Maximum resident/ {printf "%.1f", $2/1024}' "$out/time.txt")
    median[$t]=$ms
    mbps=$(python3 -c "print(round($(bytes_of "$f")/1e6/($ms/1000),2))" 2>/dev/null || echo nan)
    ratio=$(python3 -c "print(round(${median[$t]}/${median[mendwise]},2))" 2>/dev/null || echo nan)
    printf '%-6s %-11s %12s %14s %12s %10s\n' "$s" "$t" "$ms" "$mbps" "$peak" "$ratio"
  done
done
echo "(mw ratio: the tool's median wall time divided by mendwise's; proselint is not packaged for this Debian release)"
