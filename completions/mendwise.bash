# bash completion for mendwise
_mendwise() {
  local cur prev values=""
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    -o | --output | -c | --config | --original)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --batch)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    --ignore-words | --add-word | --lsp-max-body | --jsonl-field | --jobs) return ;;
    --format) values="text color diff json html sarif github" ;;
    --severity) values="error warning suggestion" ;;
    --markup) values="text markdown" ;;
    --variant) values="en-US en-GB en-CA en-AU" ;;
  esac
  if [[ -z $values && $cur == -* ]]; then
    values="-o --output -c --config --original --format --severity -q --quiet --ci -i --in-place
      --no-backup --no-color --batch --list-rules --ignore-words --add-word --interactive
      --check-updates -v --verbose --version --careful --markup --variant --lsp --lsp-max-body
      --jsonl --jsonl-field --jobs -h --help --help-all"
  fi
  if [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _mendwise mendwise
