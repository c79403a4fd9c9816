#!/usr/bin/env bash
# Shows the quote table on a machine without internet: a stand-in for the bank on 127.0.0.1
# answers with 25 currencies, and the program built for it (quorvant_loopback, which trusts only
# the stand-in's test CA) fetches and prints them. Arguments go to the program. It builds these
# two alone and needs no registry once the program's packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh demo
build=build/${QUORVANT_PRESET:-default}
# The port that quorvant_loopback is built to ask.
port=$(sed -n 's/^QUORVANT_LOOPBACK_PORT:STRING=//p' "$build/CMakeCache.txt")

# The end-to-end tests use the same port: take turns with them.
exec 9>"/tmp/quorvant-loopback-$port.lock"
flock 9

ready=$(mktemp)
trap 'kill "$bank" 2>/dev/null; rm -f "$ready"' EXIT
"$build/testing/fake_bank" --cert "$build/loopback/server.pem" --key "$build/loopback/server.key" \
  --body testing/answers/demo.json --port "$port" >"$ready" &
bank=$!
for _ in $(seq 50); do
  [ -s "$ready" ] && break
  kill -0 "$bank" 2>/dev/null || break
  sleep 0.1
done
# The program must not ask whatever else may hold the port.
if [ ! -s "$ready" ]; then
  echo "demo: the stand-in bank did not start on 127.0.0.1:$port; if another program holds the" \
    "port, choose another: QUORVANT_LOOPBACK_PORT=N tools/demo.sh" >&2
  exit 1
fi
# QUORVANT_RUN_UNDER names a program to run it under, such as valgrind with its options.
${QUORVANT_RUN_UNDER:-} "$build/frontend/quorvant_loopback" "$@"
