#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the program's sources
# (not the tests), from the compile commands of a build; any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
[ -f "$build/compile_commands.json" ] || {
  cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)"
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
run-clang-tidy-14 -p "$build" -quiet -j "$(nproc)" \
  "$root/(foundation|net|protocol|library|transfer|toolkit|app)/.*\.cpp$" >"$out" 2>&1 || true
if grep -qE '(warning|error):' "$out"; then
  grep -E -A3 '(warning|error):' "$out" | sed 's/\x1b\[[0-9;]*m//g'
  echo "clang-tidy found the above" >&2
  exit 1
fi
echo "clang-tidy: clean"
