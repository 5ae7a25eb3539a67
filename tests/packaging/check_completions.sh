#!/usr/bin/env bash
# The shell completions offer every option the program's --help-all lists, and the bash one
# completes option names and values.
#   check_completions.sh MENDWISE_BIN SOURCE_DIR
set -euo pipefail
bin=$1 dir=$2/completions
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

options=$("$bin" --help-all | grep -E '^  (-[a-z], |    )--' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ "$(printf '%s\n' "$options" | wc -l)" -ge 25 ] || fail "too few options in --help-all: $options"
shorts=$("$bin" --help-all | grep -oE '^  -[a-z],' | cut -c3-4)
for o in $options; do
  name=${o#--}
  grep -qE -- "(^|[ \"])$o( |\"|$)" "$dir/mendwise.bash" || fail "bash completion lacks $o"
  grep -qE -- "[{,')]$o[\[',}]" "$dir/_mendwise" || fail "zsh completion lacks $o"
  grep -qE -- "-l $name( |$)" "$dir/mendwise.fish" || fail "fish completion lacks $o"
done
for s in $shorts; do
  grep -qE -- "(^|[ \"])$s( |$)" "$dir/mendwise.bash" || fail "bash completion lacks $s"
  grep -qE -- "[{,]$s[,}]" "$dir/_mendwise" || fail "zsh completion lacks $s"
  grep -qE -- "-s ${s#-} " "$dir/mendwise.fish" || fail "fish completion lacks $s"
done

# bash: what a user gets after pressing Tab on these words.
bash -n "$dir/mendwise.bash" || fail "bash completion does not parse"
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _mendwise;
           printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/mendwise.bash" "$@"
}
[ "$(complete_words mendwise --form)" = "--format" ] || fail "--form does not complete to --format"
[ "$(complete_words mendwise --format s)" = "sarif" ] || fail "--format s: $(complete_words mendwise --format s)"
[ "$(complete_words mendwise --variant en-G)" = "en-GB" ] || fail "--variant en-G"
[ "$(complete_words mendwise --help-a)" = "--help-all" ] || fail "--help-a"
echo "completions list all $(printf '%s\n' "$options" | wc -l) options"
