#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: the normal
# build (core, toolkit, app, GUI and end-to-end tests headless), clang-tidy
# over its sources, the desktop files and the Debian package, then the whole
# program and its tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then under ThreadSanitizer, and the fuzz
# targets for a few seconds each. It changes no tracked file, and checks so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The suppressions for reports inside system libraries come from the test build itself.
export TSAN_OPTIONS=second_deadlock_stack=1

# The compiler cache only when the machine has one: a clean machine builds without.
launcher=""
if command -v ccache >/dev/null; then
  launcher=ccache
fi

# The state of the tracked files before the run, to compare at the end:
# which differ from the last commit, and how.
tracked_state() {
  git -C "$root" status --porcelain --untracked-files=no
  git -C "$root" diff HEAD --binary | sha256sum
}
tracked=""
in_git=false
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  in_git=true
  tracked=$(tracked_state)
fi

began=$(date +%s)
step_began=""
step() {
  local now
  now=$(date +%s)
  [ -n "$step_began" ] && echo "   (took $((now - step_began)) s)"
  step_began=$now
  echo "== $1"
}

# ctest fails when a build has no tests at all; every skipped test is listed
# at the end of its output, with the reason in the test's log.
run_tests() {
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j"$jobs" --timeout "$2"
}

step "Formatting"
"$root/scripts/format.sh" --check

step "Build and test"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDRIX_WERROR=ON \
      -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
cmake --build "$root/build" -j"$jobs"
rm -f "$root/build/tests/e2e/shots/02-search-by-size.png"
run_tests "$root/build" 600
# The end-to-end test's picture of the Search page stays in the build tree;
# scripts/refresh-screenshot.sh copies it to the README's docs/main-window.png.
[ -f "$root/build/tests/e2e/shots/02-search-by-size.png" ] || {
  echo "the end-to-end test left no screenshot of the Search page" >&2; exit 1; }

step "clang-tidy"
"$root/scripts/tidy.sh" "$root/build"

step "Desktop files and the Debian package"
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

step "Everything under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUENDRIX_WERROR=ON \
      -DQUENDRIX_GUI=ON -DQUENDRIX_SANITIZE=ON -DQUENDRIX_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
cmake --build "$root/build-asan" -j"$jobs"
run_tests "$root/build-asan" 900

step "Everything under ThreadSanitizer"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DQUENDRIX_WERROR=ON \
      -DQUENDRIX_GUI=ON -DQUENDRIX_TSAN=ON -DQUENDRIX_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
cmake --build "$root/build-tsan" -j"$jobs"
run_tests "$root/build-tsan" 900

step "Fuzz targets"
"$root/scripts/fuzz.sh"

step "Tracked files unchanged"
if $in_git; then
  now=$(tracked_state)
  if [ "$now" != "$tracked" ]; then
    echo "the test command changed tracked files:" >&2
    diff <(echo "$tracked") <(echo "$now") >&2 || true
    exit 1
  fi
  echo "no tracked file changed"
else
  echo "not a git checkout: nothing to compare"
fi
echo "== All checks passed in $(( $(date +%s) - began )) s"
