#!/usr/bin/env bash
# Fails when the folders of src/ include each other in a cycle. Every
# `#include "folder/..."` in src/A/ that names another folder B of src/ is
# an edge A -> B; tsort reports any loop among the edges. On success the
# folders are printed from the lowest layer up.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
edges=$(
  for from in $folders; do
    echo "$from $from"  # every folder appears even without edges
    { grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "src/$from" || true; } |
      sed -E 's/.*"([^"/]+)\/$/\1/' | sort -u |
      while read -r to; do
        if [ "$to" != "$from" ] && [ -d "src/$to" ]; then echo "$to $from"; fi
      done
  done
)

loops=$(mktemp)
trap 'rm -f "$loops"' EXIT
if ! order=$(tsort <<<"$edges" 2>"$loops"); then
  echo "layers: the folders of src/ include each other in a cycle; each loop found:" >&2
  sed -E 's/^tsort: -: input contains a loop:$/  loop:/; s/^tsort: /    /' "$loops" >&2
  exit 1
fi
echo "layers: no include cycle between the folders of src/ (lowest first: $(echo $order))"
