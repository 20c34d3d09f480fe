#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds from
# its seed corpus; a crash, leak or sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-5}
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DQUENDRIX_GUI=OFF -DQUENDRIX_TESTS=OFF -DQUENDRIX_BENCHMARKS=OFF -DQUENDRIX_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_all -j"$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  mkdir -p "$work/$name"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/$name/"
  echo "-- fuzz $name for ${seconds}s"
  (cd "$work" && "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 \
        -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1) || {
    tail -n 40 "$work/$name.log"; echo "fuzz target $name failed" >&2; exit 1; }
done
echo "fuzzing passed"
