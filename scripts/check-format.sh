#!/usr/bin/env bash
# Fails when a tracked C or C++ source differs from .clang-format.
# Fix with: git ls-files '*.cpp' '*.h' '*.hpp' '*.c' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh clang-format
git ls-files -z '*.cpp' '*.h' '*.hpp' '*.c' | xargs -0 clang-format --dry-run -Werror
echo "format: every tracked source matches .clang-format"
