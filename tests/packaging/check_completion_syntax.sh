#!/bin/sh
# zsh and fish read their completion files without a syntax error. Exits 77 (skipped) when
# neither shell is installed; checks the one that is.
#   check_completion_syntax.sh SOURCE_DIR
set -eu
dir=$1/completions
checked=0
if command -v zsh >/dev/null 2>&1; then
  zsh -n "$dir/_mendwise" || { echo "FAIL: zsh cannot parse _mendwise" >&2; exit 1; }
  checked=$((checked + 1))
else
  echo "zsh is not installed: _mendwise not checked"
fi
if command -v fish >/dev/null 2>&1; then
  fish --no-execute "$dir/mendwise.fish" || { echo "FAIL: fish cannot parse mendwise.fish" >&2; exit 1; }
  checked=$((checked + 1))
else
  echo "fish is not installed: mendwise.fish not checked"
fi
[ "$checked" -gt 0 ] || exit 77
