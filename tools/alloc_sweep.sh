#!/usr/bin/env bash
# Fails every allocation of a 25-quote run against the loopback bank in turn, once and onward,
# and prints how the runs ended (docs/out-of-memory.md keeps the latest figures). The suite runs a
# part of the same sweep; this is the whole, about 30,000 runs. Exits with 1 when a run did not
# end soundly.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
build=build/${QUORVANT_PRESET:-default}
# The port that quorvant_loopback is built to ask.
port=$(sed -n 's/^QUORVANT_LOOPBACK_PORT:STRING=//p' "$build/CMakeCache.txt")
"$build/testing/allocation_sweep" "$build/frontend/quorvant_loopback" \
  "$build/testing/liballocation_failure_shim.so" "$build/loopback" testing/answers/demo.json "$port"
