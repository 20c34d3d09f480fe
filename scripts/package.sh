#!/usr/bin/env bash
# Builds the Debian package of Quendrix into build-package/ and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DQUENDRIX_TESTS=OFF -DQUENDRIX_BENCHMARKS=OFF ${QUENDRIX_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target quendrix -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/quendrix_*.deb
