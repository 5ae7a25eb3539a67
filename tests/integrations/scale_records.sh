#!/usr/bin/env bash
# Input and reference output of the scale-out tests: 20 MB of JSON Lines records made from the
# corpus (one of them without its text, to show that a failed record passes through the same
# way), and the output of one `mendwise --jsonl` process over them.
#   scale_records.sh BIN_DIR SOURCE_DIR OUT_DIR
set -euo pipefail
bin_dir=$1 source_dir=$2 out=$3
mkdir -p "$out"
"$source_dir/scripts/make-records" 20M "$out/made.jsonl"
# Line 1000: the record of a failed line, without a line number, so it is the same whichever
# process or block answers it.
sed '1000i {"id":"no text here","meta":[1,2]}' "$out/made.jsonl" > "$out/records.jsonl"
rm "$out/made.jsonl"
status=0
"$bin_dir/mendwise" --jsonl "$out/records.jsonl" > "$out/single.jsonl" || status=$?
[ "$status" = 1 ] || { echo "FAIL: single run ended with $status, expected 1" >&2; exit 1; }
in_lines=$(wc -l < "$out/records.jsonl")
out_lines=$(wc -l < "$out/single.jsonl")
[ "$in_lines" = "$out_lines" ] || { echo "FAIL: $in_lines records, $out_lines answers" >&2; exit 1; }
sed -n '1000p' "$out/single.jsonl" | grep -qx '{"id":"no text here","meta":\[1,2\],"error":"no field '"'"'text'"'"'"}' ||
  { echo "FAIL: line 1000 is $(sed -n '1000p' "$out/single.jsonl")" >&2; exit 1; }
echo "records: $in_lines lines, $(wc -c < "$out/records.jsonl") bytes"
