#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: the normal build (core, toolkit, app,
# GUI tests headless), then the core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then under ThreadSanitizer, and runs the fuzz targets for a few
# seconds each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The suppressions for reports inside system libraries come from the test build itself.
export TSAN_OPTIONS=second_deadlock_stack=1

echo "== Formatting"
"$root/scripts/format.sh" --check

echo "== Build and test"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDRIX_WERROR=ON
cmake --build "$root/build" -j"$jobs"
rm -f "$root/build/tests/e2e/shots/02-search-by-size.png"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --timeout 600
# The README's picture of the main window: the end-to-end test's search page.
cp "$root/build/tests/e2e/shots/02-search-by-size.png" "$root/docs/main-window.png"

echo "== Desktop files and the Debian package"
desktop-file-validate "$root/data/org.quendrix.Quendrix.desktop"
appstreamcli validate --no-net "$root/data/org.quendrix.Quendrix.metainfo.xml"
deb=$("$root/scripts/package.sh" | tail -n 1)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libsodium23; do
  grep -q "$lib" <<<"$depends" || { echo "the package does not depend on $lib: $depends" >&2; exit 1; }
done
scratch=$(mktemp -d)
dpkg -x "$deb" "$scratch"
for file in usr/share/man/man1/quendrix.1.gz usr/share/doc/quendrix/copyright \
            usr/bin/quendrix-test-server usr/share/man/man1/quendrix-test-server.1.gz; do
  [ -f "$scratch/$file" ] || { echo "the package lacks $file" >&2; exit 1; }
done
"$scratch/usr/bin/quendrix" --version
# The bundled server answers a wrong option with its usage, under its installed name.
if "$scratch/usr/bin/quendrix-test-server" --frobnicate 2>"$scratch/usage"; then
  echo "quendrix-test-server took a wrong option" >&2; exit 1
fi
grep -q "usage: quendrix-test-server" "$scratch/usage" || { cat "$scratch/usage" >&2; exit 1; }
# Debian's own checks of the package: errors fail the run, warnings are listed.
lintian --fail-on error "$deb"
rm -rf "$scratch"

echo "== Core under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUENDRIX_WERROR=ON \
      -DQUENDRIX_GUI=OFF -DQUENDRIX_SANITIZE=ON -DQUENDRIX_BENCHMARKS=OFF
cmake --build "$root/build-asan" -j"$jobs"
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 900

echo "== Core under ThreadSanitizer"
# The compiler cache only when the machine has one: a clean machine builds without.
launcher=""
if command -v ccache >/dev/null; then
  launcher=ccache
fi
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DQUENDRIX_WERROR=ON \
      -DQUENDRIX_GUI=OFF -DQUENDRIX_TSAN=ON -DQUENDRIX_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
cmake --build "$root/build-tsan" -j"$jobs"
ctest --test-dir "$root/build-tsan" --output-on-failure -j"$jobs" --timeout 900

echo "== Fuzz targets"
"$root/scripts/fuzz.sh"
