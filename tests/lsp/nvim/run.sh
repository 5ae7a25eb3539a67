#!/bin/sh
# The language server in Neovim: run.sh MENDWISE_BIN FOLDER_OF_THIS_SCRIPT.
# Exits 77 (skipped) only when nvim is not installed.
set -eu
command -v nvim >/dev/null 2>&1 || { echo "nvim not installed"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/xdg" "$scratch/work"
cp "$2/faults.md" "$scratch/work/notes.md"
cd "$scratch/work"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/xdg" XDG_DATA_HOME="$scratch/home" \
XDG_STATE_HOME="$scratch/home" MENDWISE_BIN="$1" TEST_DIR="$2" \
  timeout 50 nvim --headless -u NONE -i NONE -n -c "luafile $2/test.lua" notes.md
