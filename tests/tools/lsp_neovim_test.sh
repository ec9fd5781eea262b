#!/usr/bin/env bash
# Runs lsp_neovim_test.lua in a headless Neovim on a copy of the demo tree:
#   lsp_neovim_test.sh KPATH_PROGRAM DEMO_TREE
# Exit 77 (skipped) when Neovim is not installed.
set -euo pipefail
program=$1
demo=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null; then
  echo "nvim is not installed; run scripts/ensure-deps.sh neovim"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$demo" "$work/demo-tree"
# Neovim keeps its state and the client's log under these; none of the
# user's configuration is read (--clean).
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state \
  XDG_DATA_HOME=$work/data
KPATH_PROGRAM=$program DEMO_TREE=$work/demo-tree \
  timeout 120 nvim --headless --clean -n -i NONE -c "luafile $here/lsp_neovim_test.lua" </dev/null
