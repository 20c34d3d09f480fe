#!/usr/bin/env bash
# Builds the Debian package of Quendrix into build-package/ and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"
"$root/scripts/setup.sh"
# Debian's hardening flags, as its own packages are built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DQUENDRIX_TESTS=OFF -DQUENDRIX_BENCHMARKS=OFF ${QUENDRIX_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target quendrix quendrix-test-server -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/quendrix_*.deb
