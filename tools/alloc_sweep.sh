#!/usr/bin/env bash
# Fails every allocation of each way through the program against the loopback bank in turn, once
# and onward, and prints how the runs ended, path by path (docs/out-of-memory.md keeps the latest
# figures). The suite runs a part of the same sweeps; this is the whole, about 153,000 runs.
#   tools/alloc_sweep.sh [WORKERS]
# WORKERS sweeps (4 unless given) run at once, niced, each in a network and a /tmp of its own, so
# that they neither wait for the loopback port nor take it from other runs. Exits with 1 when a
# run did not end soundly.
set -euo pipefail
cd "$(dirname "$0")/.."

workers=${1:-4}
tools/setup.sh
tools/install_missing.sh iproute2  # ip, which brings up the loopback of each sweep's network
build=$PWD/build/${QUORVANT_PRESET:-default}
# The port that quorvant_loopback is built to ask.
port=$(sed -n 's/^QUORVANT_LOOPBACK_PORT:STRING=//p' "$build/CMakeCache.txt")
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
paths=(quotes zone tab gzip redirect)

# A user that is not root maps itself to root in a namespace of its own; root needs none, and
# could make none inside a chroot.
namespaces=-nm
((EUID == 0)) || namespaces=-rnm

# sweep PATH SHARD: the allocations SHARD, SHARD + WORKERS, SHARD + 2 WORKERS ... of PATH.
sweep() {
  local status=0
  nice -n 10 unshare "$namespaces" sh -c 'mount -t tmpfs tmpfs /tmp && ip link set lo up && exec "$@"' sh \
    "$build/testing/allocation_sweep" "$build/frontend/quorvant_loopback" \
    "$build/testing/liballocation_failure_shim.so" "$build/loopback" \
    "$PWD/testing/answers/demo.json" "$port" "$1" "$2" 0 "$workers" >"$results/$1.$2" || status=$?
  echo "$status" >"$results/status.$1.$2"
}

running=0
for path in "${paths[@]}"; do
  for ((shard = 1; shard <= workers; ++shard)); do
    if ((running == workers)); then wait -n; else running=$((running + 1)); fi
    sweep "$path" "$shard" &
  done
done
wait

# The shards' counts added up; the allocations of a run are the most that a shard's runs made.
for path in "${paths[@]}"; do
  echo "$path:"
  cat "$results/$path".[0-9]* | awk -F'\t' '
    $1 == "fault" || $1 == "library fault" { faults = faults $0 "\n"; next }
    $2 ~ /^allocations/ { if ($1 + 0 > most) most = $1 + 0; next }
    !($2 in count) { order[++kinds] = $2 }
    { count[$2] += $1 }
    END {
      printf "%d\tallocations in a run without failure\n", most
      for (i = 1; i <= kinds; ++i) printf "%d\t%s\n", count[order[i]], order[i]
      printf "%s", faults
    }'
done
worst=$(cat "$results"/status.* | sort -n | tail -1)
exit "$worst"
