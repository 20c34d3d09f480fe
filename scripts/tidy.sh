#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the program's sources
# (not the tests) and their headers, in parallel, from the compile commands
# of a build; any finding fails, and so does a run that checks nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
jobs=${TIDY_JOBS:-$(nproc)}
command -v run-clang-tidy-14 >/dev/null || {
  echo "run-clang-tidy-14 is missing (scripts/setup.sh installs clang-tidy)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || {
  cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  cmake --build "$build" -j"$jobs"
}
layers="(foundation|net|protocol|library|transfer|toolkit|app)"
sources="^$root/$layers/.*\\.cpp\$"
count=$(grep -oE "\"file\": \"[^\"]*\"" "$build/compile_commands.json" | sed 's/"file": "//; s/"$//' \
        | grep -cE "$sources" || true)
[ "$count" -gt 0 ] || { echo "clang-tidy: no program source in $build/compile_commands.json" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
run-clang-tidy-14 -p "$build" -quiet -j "$jobs" "$sources" >"$out" 2>&1 \
  || status=$?
if grep -qE '(warning|error):' "$out"; then
  grep -E -A3 '(warning|error):' "$out" | sed 's/\x1b\[[0-9;]*m//g'
  echo "clang-tidy found the above" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  sed 's/\x1b\[[0-9;]*m//g' "$out" | tail -n 40
  echo "clang-tidy failed ($status)" >&2
  exit 1
fi
echo "clang-tidy: $count sources clean"
