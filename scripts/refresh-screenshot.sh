#!/usr/bin/env bash
# Refreshes the README's picture of the main window, docs/main-window.png:
# runs the end-to-end scenario in the normal build and copies its shot of
# the Search page after a search. The test command leaves docs/ alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target e2e_tests -j"$(nproc)"
shot="$root/build/tests/e2e/shots/02-search-by-size.png"
rm -f "$shot"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$root/build" -R '^e2e_scenario$' --output-on-failure --timeout 900
cp "$shot" "$root/docs/main-window.png"
echo "docs/main-window.png refreshed from $shot"
