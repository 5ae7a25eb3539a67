#!/bin/bash
# usage: run.sh TOOL — TOOL is the pattern-image tool built over rules.toml and careful.toml
# here. It must name each rule whose pattern does not compile (in either table), with the
# pattern and the compiler's message, exit with status 1 and leave its output file unwritten.
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" "$dir/pattern_image.bin" 2>"$dir/stderr"
status=$?
expected='gen_pattern_image: rule fixture-unclosed-group: pattern does not compile: \b(teh\b: invalid pattern at byte 2: unclosed group
gen_pattern_image: rule fixture-reversed-range: pattern does not compile: [z-a]+: invalid pattern at byte 1: invalid character class range'
failed=0
if [ "$status" -ne 1 ]; then
  echo "exit status $status, expected 1"
  failed=1
fi
if [ "$(cat "$dir/stderr")" != "$expected" ]; then
  echo "standard error differs:"
  diff <(printf '%s\n' "$expected") "$dir/stderr"
  failed=1
fi
if [ -e "$dir/pattern_image.bin" ]; then
  echo "the output file was written"
  failed=1
fi
exit $failed
