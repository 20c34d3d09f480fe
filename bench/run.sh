#!/bin/sh
# Runs every benchmark and prints one table of their figures: for each the
# anchor (the plain way of doing the same work), the program's own figure
# and the ratio, each as min/median/max over alternating runs.
#
#   bench/run.sh [build directory]      (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for bench in browse_bench direct_browse_bench window_bench multi_server_bench container_bench transfer_bench rate_cap_bench share_bench library_bench; do
    program="$build/bench/$bench"
    if [ ! -x "$program" ]; then
        echo "$bench: not built (build the tests first)" >&2
        continue
    fi
    echo "running $bench ..." >&2
    "$program" 2>/dev/null | grep '^FIGURE|' >>"$out" || echo "$bench: failed" >&2
done
echo "| benchmark | figure | unit | anchor min/median/max | own min/median/max | ratio min/median/max | ratio is | goal |"
echo "|---|---|---|---|---|---|---|---|"
sed -e 's/^FIGURE|//' -e 's/|/ | /g' -e 's/^/| /' -e 's/$/ |/' "$out" | sed -e 's/  */ /g'
