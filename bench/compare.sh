#!/usr/bin/env bash
# Whole-process comparison of mendwise with the checkers people use instead, on the same
# corpus files of real English prose: median wall time (hyperfine), throughput and peak
# memory (GNU time -v). Prints one table, then mendwise's speed and memory goals worked out
# from it (against aspell's dictionary pass, `aspell list`, and its suggestion mode,
# `aspell -a`, which read standard input). Run from the project's root:
#   scripts/setup-bench && bench/compare.sh
# COMPARE_TOOLS="mendwise aspell-list" runs only those.
# The slower peers run fewer times on the larger files (see runs_for); proselint (about 20 s
# per 100 KB) and write-good (more than 9 minutes on 10 MB) skip 10 MB unless COMPARE_SLOW=1.
# proselint's result cache is cleared before every run so that no run reads the answers of the
# one before.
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

cache="$PWD/$out/proselint-cache"
export XDG_CACHE_HOME="$cache"
declare -A tools=(
  [mendwise]="$mendwise --format json --severity suggestion"
  [mw-careful]="$mendwise --careful --format json --severity suggestion"
  [aspell-list]="aspell list"
  [aspell-a]="aspell -a"
  [proselint]="proselint"
  [codespell]="codespell"
  [write-good]="$write_good"
)
# COMPARE_TOOLS picks some of them (mendwise first: the ratios divide by its time).
read -ra order <<<"${COMPARE_TOOLS:-mendwise mw-careful aspell-list aspell-a proselint codespell write-good}"

# How many timed runs a tool gets on a size (0: not run).
runs_for() {
  case "$1:$2" in
    proselint:1K) echo 5 ;;
    proselint:100K) echo 3 ;;
    proselint:1M) echo 1 ;;
    proselint:10M) [ "${COMPARE_SLOW:-0}" = 1 ] && echo 1 || echo 0 ;;
    write-good:100K) echo 5 ;;
    write-good:1M) echo 3 ;;
    write-good:10M) [ "${COMPARE_SLOW:-0}" = 1 ] && echo 1 || echo 0 ;;
    codespell:1M) echo 5 ;;
    codespell:10M) echo 3 ;;
    aspell-a:100K) echo 3 ;;
    aspell-a:1M) echo 1 ;;
    aspell-a:10M) [ "${COMPARE_SLOW:-0}" = 1 ] && echo 1 || echo 0 ;;
    *) echo 10 ;;
  esac
}

bytes_of() { stat -c %s "$1"; }
printf '%-6s %-11s %12s %14s %12s %10s\n' size tool "median (ms)" "MB/s" "peak (MB)" "mw ratio"
declare -A median ms_of peak_of
for s in "${sizes[@]}"; do
  f="$out/corpus/$s.txt"
  for t in "${order[@]}"; do
    cmd="${tools[$t]} $f"
    runs=$(runs_for "$t" "$s")
    if [ "$runs" = 0 ]; then
      printf '%-6s %-11s %12s %14s %12s %10s\n' "$s" "$t" "not run" "" "" ""
      continue
    fi
    json="$out/hyperfine-$t-$s.json"
    if [ "$runs" -ge 3 ]; then warmup=1; else warmup=0; fi
    # The checkers exit non-zero when they find something; that is not a failure here.
    if [[ $t == aspell-* ]]; then
      # aspell reads standard input: run through the shell, whose own start hyperfine subtracts.
      hyperfine -i --warmup "$warmup" --runs "$runs" --export-json "$json" "${tools[$t]} < $f" \
        >/dev/null 2>&1 || true
    else
      hyperfine -N -i --warmup "$warmup" --runs "$runs" --prepare "rm -rf $cache/proselint" \
        --export-json "$json" "$cmd" >/dev/null 2>&1 || true
    fi
    ms=$(python3 -c "import json,sys; print(round(json.load(open('$json'))['results'][0]['median']*1000,2))" 2>/dev/null || echo nan)
    rm -rf "$cache/proselint"
    if [[ $t == aspell-* ]]; then
      /usr/bin/time -v -o "$out/time.txt" ${tools[$t]} <"$f" >/dev/null 2>&1 || true
    else
      /usr/bin/time -v -o "$out/time.txt" $cmd >/dev/null 2>&1 || true
    fi
    peak=$(awk -F: '/Maximum resident/ {printf "%.1f", $2/1024}' "$out/time.txt")
    median[$t]=$ms
    ms_of[$t:$s]=$ms
    peak_of[$t:$s]=$peak
    mbps=$(python3 -c "print(round($(bytes_of "$f")/1e6/($ms/1000),2))" 2>/dev/null || echo nan)
    ratio=$(python3 -c "print(round(${median[$t]}/${median[mendwise]},2))" 2>/dev/null || echo nan)
    printf '%-6s %-11s %12s %14s %12s %10s\n' "$s" "$t" "$ms" "$mbps" "$peak" "$ratio"
  done
done
echo "(mw ratio: the tool's median wall time divided by mendwise's)"

# The goals, from the medians above (a ratio over 1 means slower than the peer).
ratio() { python3 -c "a, b = '$1', '$2'; print('n/a' if 'nan' in (a, b) or '' in (a, b) else round(float(a) / float(b), 2))"; }
echo
echo "goal                                                   value    target"
printf '%-52s %8s %9s\n' "1M: mendwise / aspell list" "$(ratio "${ms_of[mendwise:1M]}" "${ms_of[aspell-list:1M]}")" "<= 2.5"
printf '%-52s %8s %9s\n' "1M: aspell -a / mendwise" "$(ratio "${ms_of[aspell-a:1M]}" "${ms_of[mendwise:1M]}")" ">= 25"
printf '%-52s %8s %9s\n' "1K: mendwise / aspell list (start-up included)" "$(ratio "${ms_of[mendwise:1K]}" "${ms_of[aspell-list:1K]}")" "<= 1"
printf '%-52s %8s %9s\n' "10M / 1M: mendwise" "$(ratio "${ms_of[mendwise:10M]}" "${ms_of[mendwise:1M]}")" "<= 10"
printf '%-52s %8s %9s\n' "10M: mendwise peak memory (MB)" "${peak_of[mendwise:10M]}" "<= 100"
printf '%-52s %8s %9s\n' "1M: mendwise --careful / mendwise" "$(ratio "${ms_of[mw-careful:1M]}" "${ms_of[mendwise:1M]}")" "<= 1.2"
