#!/usr/bin/env bash
# The pure layers hold no program state and need no window: hygro/core, slm/core and
# platform/vb/core include only their own folder (and slm/core the runtime's functions
# on values); their libraries see Qt Core's headers alone, so a Qt include of another
# module does not build.
set -u
src=$1
failed=0
check() { # folder, allowed include prefixes...
  local folder=$1
  shift
  local allowed
  allowed=$(printf '%s|' "$@")
  while IFS= read -r line; do
    echo "FAILED: $line"
    failed=$((failed + 1))
  done < <(cd "$src" && grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder"/*.h "$folder"/*.cpp |
    grep -Ev "#[[:space:]]*include[[:space:]]*\"(${allowed%|})")
}
check hygro/core hygro/core/
check slm/core slm/core/ platform/vb/core/
check platform/vb/core platform/vb/core/
[ $failed -eq 0 ] && echo "the core layers include only what lies below them"
[ $failed -eq 0 ]
