#!/usr/bin/env bash
# Builds Quendrix and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDRIX_TESTS=OFF >/dev/null
cmake --build "$root/build" --target quendrix -j"$(nproc)"
exec "$root/build/app/quendrix" "$@"
