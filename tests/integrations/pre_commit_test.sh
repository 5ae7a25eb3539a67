#!/usr/bin/env bash
# The pre-commit hooks of .pre-commit-hooks.yaml, run by pre-commit itself (`try-repo`) on the
# staged files of a temporary git repository, offline, with the built mendwise on PATH.
#   pre_commit_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
# Without pre-commit or git the test is skipped (status 77), with the reason.
for tool in pre-commit git; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
bin_dir=$(cd "$1" && pwd) source_dir=$(cd "$2" && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home PRE_COMMIT_HOME=$tmp/cache GIT_CONFIG_NOSYSTEM=1
# A mendwise that notes each call: a hook runs once over all its files.
mkdir -p "$tmp/bin" "$HOME"
cat > "$tmp/bin/mendwise" <<WRAPPER
#!/bin/sh
echo call >> "$tmp/calls"
exec "$bin_dir/mendwise" "\$@"
WRAPPER
chmod +x "$tmp/bin/mendwise"
export PATH="$tmp/bin:$bin_dir:$PATH"
calls() { if [ -e "$tmp/calls" ]; then wc -l < "$tmp/calls"; else echo 0; fi; rm -f "$tmp/calls"; }
git config --global user.name test
git config --global user.email test@example.org
git config --global init.defaultBranch main

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The hooks as a repository of their own, so that the test reads the file of this tree
# whatever the state of its git checkout.
hooks=$tmp/hooks
mkdir -p "$hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" init -q
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -qm hooks

repo=$tmp/repo
mkdir -p "$repo/docs"
cd "$repo"
git init -q
printf '# Notes\n\nThis is fine.\n' > good.md
printf 'Run `teh --recieve` first.\n\nI has a apple. We will recieve it.\n' > docs/bad.md
printf 'I has a cat.\n' > docs/also.md
printf 'Teh cat, not checked: no prose extension.\n' > code.py
git add good.md docs/bad.md docs/also.md code.py
good_before=$(cat good.md)
bad_before=$(cat docs/bad.md)

# The check hook fails on the faulty staged files in one run of mendwise and names each with
# its findings, without its corrected text.
calls >/dev/null
status=0
out=$(pre-commit try-repo "$hooks" mendwise 2>&1) || status=$?
echo "$out"
[ "$status" = 1 ] || fail "check hook: status $status, expected 1"
[ "$(calls)" = 1 ] || fail "check hook did not run mendwise once"
grep -q '^==> docs/bad.md <==$' <<<"$out" || fail "check hook does not name docs/bad.md"
grep -q '^==> docs/also.md <==$' <<<"$out" || fail "check hook does not name docs/also.md"
grep -q 'grammar-article-a-vs-an: "a apple" → "an apple"' <<<"$out" ||
  fail "check hook does not list the finding"
! grep -q 'I have an apple' <<<"$out" || fail "check hook shows the corrected text"
! grep -q '"teh"' <<<"$out" || fail "check hook reports a word of the code span"
! grep -q 'good.md' <<<"$out" || fail "check hook names good.md"
! grep -q 'code.py' <<<"$out" || fail "check hook looked at code.py"
[ "$(cat docs/bad.md)" = "$bad_before" ] || fail "check hook changed docs/bad.md"

# Options from the user's configuration reach mendwise: with only errors counted, the file
# (warnings only) passes.
cat > .pre-commit-config.yaml <<CONFIG
repos:
  - repo: $hooks
    rev: $(git -C "$hooks" rev-parse HEAD)
    hooks:
      - id: mendwise
        args: [--severity=error]
CONFIG
git add .pre-commit-config.yaml
out=$(pre-commit run mendwise 2>&1) || fail "check hook with --severity=error fails: $out"
grep -q 'mendwise (check prose).*Passed' <<<"$out" || fail "check hook did not run: $out"
git rm -q --cached .pre-commit-config.yaml
rm .pre-commit-config.yaml

# It passes when only clean files are staged.
git reset -q docs/bad.md docs/also.md
out=$(pre-commit try-repo "$hooks" mendwise 2>&1) || fail "check hook fails on good.md: $out"
# One faulty file alone is named and listed as among several.
git add docs/also.md
status=0
out=$(pre-commit try-repo "$hooks" mendwise 2>&1) || status=$?
[ "$status" = 1 ] || fail "check hook on one file: status $status, expected 1"
grep -q '^==> docs/also.md <==$' <<<"$out" || fail "check hook does not name docs/also.md alone"
grep -q 'grammar-agreement: "has" → "have"' <<<"$out" || fail "check hook on one file: $out"
! grep -q 'I have a cat' <<<"$out" || fail "check hook shows the corrected text of one file"
git add docs/bad.md

# The fix hook corrects the faulty files in careful mode in one run (the code span stays),
# makes no backup, leaves the clean file alone, and fails because a file changed.
calls >/dev/null
status=0
out=$(pre-commit try-repo "$hooks" mendwise-fix 2>&1) || status=$?
echo "$out"
[ "$status" = 1 ] || fail "fix hook: status $status, expected 1"
[ "$(calls)" = 1 ] || fail "fix hook did not run mendwise once"
[ "$(cat docs/also.md)" = "I have a cat." ] || fail "fix hook wrote: $(cat docs/also.md)"
grep -q 'files were modified by this hook' <<<"$out" || fail "fix hook: no modification reported"
git show :docs/bad.md > "$tmp/before.md"
mendwise --careful "$tmp/before.md" -o "$tmp/expected.md"
expected=$(cat "$tmp/expected.md")
[ "$(cat docs/bad.md)" = "$expected" ] || fail "fix hook wrote: $(cat docs/bad.md)"
grep -q 'an apple' docs/bad.md || fail "fix hook did not correct the article"
grep -q '`teh --recieve`' docs/bad.md || fail "fix hook changed the code span"
[ ! -e docs/bad.bak ] || fail "fix hook left a backup"
[ "$(cat good.md)" = "$good_before" ] || fail "fix hook changed good.md"

# Staged again, the fixed files pass the check.
git add docs/bad.md docs/also.md
out=$(pre-commit try-repo "$hooks" mendwise 2>&1) || fail "check hook fails after the fix: $out"
echo "pre-commit hooks: ok"
