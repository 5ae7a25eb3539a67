#!/usr/bin/env bash
# Agreement and speed of the careful run's HTML protection against the gumbo HTML5 parser,
# over the HTML files that installed Debian packages ship in /usr/share/doc.
#   bench/html_protection.sh [--show N] [FILE.html...]
# Needs libgumbo-dev (apt-get install libgumbo-dev); mendwise itself never links gumbo. Builds
# build-bench/html_protection from bench/html_protection/ and our scanner's source by hand,
# then runs it over the given files or, by default, up to 200 distinct files of
# /usr/share/doc picked evenly by size. Prints one line per file (see the program's header)
# and a summary: the packages the files come from, the bytes where the two disagree (by kind)
# and the time of each over all files. With --show N, up to N disagreeing runs of each file.
set -euo pipefail
show=()
if [ "${1:-}" = --show ]; then
  show=(--show "$2")
  shift 2
fi
cd "$(dirname "$0")/.."
pkg-config --exists gumbo || { echo "libgumbo-dev is not installed" >&2; exit 1; }
mkdir -p build-bench
bin=build-bench/html_protection
src=(bench/html_protection/html_protection_bench.cpp src/markup/html.cpp)
if [ ! -x "$bin" ] || [ -n "$(find "${src[@]}" src/markup/internal.h -newer "$bin")" ]; then
  # shellcheck disable=SC2046
  ${CXX:-c++} -std=c++23 -O2 -Wall -Wextra -Isrc "${src[@]}" -o "$bin" \
    $(pkg-config --cflags --libs gumbo)
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  # Distinct contents only, sorted by size, then every k-th so that all sizes are present.
  mapfile -t all < <(find /usr/share/doc -type f \( -name '*.html' -o -name '*.htm' \) \
    -exec md5sum {} + | sort -k1,1 -u | awk '{print $2}' | xargs stat -c '%s %n' |
    sort -n -k1,1 -k2,2 | awk '{print $2}')
  n=${#all[@]}
  files=()
  for ((k = 0; k < 200 && k < n; k++)); do
    files+=("${all[$((k * n / (n < 200 ? n : 200)))]}")
  done
  echo "# ${#files[@]} of $n distinct HTML files in /usr/share/doc, from these packages:"
  printf '%s\n' "${files[@]}" | cut -d/ -f5 | sort | uniq -c | sort -rn |
    awk '{printf "#   %s %s\n", $2, $1}'
fi
"$bin" "${show[@]}" "${files[@]}" | tee build-bench/html_protection.out
grep -v '^  ' build-bench/html_protection.out >build-bench/html_protection.tsv
awk -F'\t' 'NR > 1 && $2 ~ /^[0-9]+$/ {
  files++; bytes += $2; ours += $3; gumbo += $4
  ref += $5; tag += $6; blank += $7; other += $8; t_ours += $9; t_gumbo += $10
  if ($3 + $4 == 0) same++
}
END {
  printf "# files %d, bytes %d, files in full agreement %d\n", files, bytes, same
  printf "# bytes protected by ours only %d (%.3f%%), by gumbo only %d (%.3f%%), agreement %.3f%%\n",
    ours, 100 * ours / bytes, gumbo, 100 * gumbo / bytes, 100 - 100 * (ours + gumbo) / bytes
  printf "# disagreeing bytes by kind: reference %d, tag %d, whitespace %d, other %d\n",
    ref, tag, blank, other
  printf "# time over all files: ours %.0f us (%.0f MB/s), gumbo parse %.0f us (%.0f MB/s), ratio %.1f\n",
    t_ours, bytes / t_ours, t_gumbo, bytes / t_gumbo, t_gumbo / t_ours
}' build-bench/html_protection.tsv
