#!/usr/bin/env bash
# Checks that every tracked C++ source follows .clang-format; the generated tables and names are
# left as their generators write them. Prints the files that differ and fails if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' | grep -v -E '^foundation/generated/|^tests/layers/fixture/|^dsp/core/CSynthTablesFilterData\.cpp$')
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 25 clang-format --dry-run 2>&1 | grep -oE '^[^:]+:[0-9]+:[0-9]+: warning' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
  echo "These files do not follow .clang-format (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
echo "All ${#files[@]} sources follow .clang-format."
