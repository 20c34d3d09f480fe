#!/usr/bin/env bash
# Builds Quendrix and starts it. When nothing listens on the bundled test
# server's ports (127.0.0.1:8888 and the meta-server's :8875, the program's
# default server), that server is started in the background for the run, so
# that a first login works, and a first start finds it for its server list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDRIX_TESTS=ON >/dev/null
cmake --build "$root/build" --target quendrix napster-test-server -j"$(nproc)"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
server=""
if ! listening 8888 && ! listening 8875; then
  "$root/build/tests/testserver/napster-test-server" >"$root/build/napster-test-server.log" 2>&1 &
  server=$!
  # A first start offers the bundled server in its list when it answers.
  for _ in $(seq 50); do listening 8888 && break; sleep 0.1; done
  echo "Started the bundled Napster test server on 127.0.0.1:8888 (meta-server 127.0.0.1:8875) for this run;"
  echo "its output goes to build/napster-test-server.log. It stops when Quendrix ends."
elif listening 8888 && listening 8875; then
  echo "A server already listens on 127.0.0.1:8888 and :8875: Quendrix's default account uses it."
else
  echo "Port 8888 or 8875 of 127.0.0.1 is in use by another program: the bundled test server is not started."
fi
status=0
"$root/build/app/quendrix" "$@" || status=$?
[ -n "$server" ] && kill "$server" 2>/dev/null
exit "$status"
