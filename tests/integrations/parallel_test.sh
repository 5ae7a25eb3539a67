#!/usr/bin/env bash
# GNU parallel over the JSON Lines mode, as the README shows it: 8 MB blocks cut at line ends,
# two jobs, answers in input order. The output must equal one process's byte for byte.
#   parallel_test.sh BIN_DIR DATA_DIR   (DATA_DIR made by scale_records.sh)
set -euo pipefail
# Without GNU parallel the test is skipped (status 77), with the reason.
command -v parallel >/dev/null 2>&1 || { echo "GNU parallel is not installed"; exit 77; }
export PATH="$1:$PATH"
data=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
parallel --pipe --keep-order --block 8M -j 2 mendwise --jsonl < "$data/records.jsonl" > "$out" ||
  status=$?
# parallel's status counts the jobs that failed: the one block with the failed record.
[ "$status" = 1 ] || { echo "FAIL: parallel ended with $status, expected 1" >&2; exit 1; }
cmp "$data/single.jsonl" "$out" || { echo "FAIL: output differs from one process's" >&2; exit 1; }
echo "parallel: $(wc -l < "$out") lines equal"
