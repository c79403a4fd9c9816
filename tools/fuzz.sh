#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang 14) and runs each of them in turn:
#   tools/fuzz.sh [SECONDS]    each target for SECONDS (default 60)
# A target starts from a scratch copy of its seeds (fuzz/corpus/TARGET) under build/fuzz/corpus,
# so a run never adds files to the checked-in seeds. Exits 1 when any target found a crash, a
# broken invariant, a leak, a hang or memory past the bound; the input that did it is kept in
# build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: the running time is a number of seconds, not $seconds" >&2
  exit 2
fi

packages=(
  clang-14 libclang-rt-14-dev                     # the compiler, its sanitizers and libFuzzer
  cmake ninja-build                               # the build
  libcurl4-openssl-dev libssl-dev rapidjson-dev   # the program's libraries
  zlib1g-dev                                      # gzip answers
)
tools/install_missing.sh "${packages[@]}"

# The machine is shared with other builds.
nice -n 10 cmake --preset fuzz >&2
nice -n 10 cmake --build --preset fuzz >&2

build=build/fuzz
# No input may take a process past the bound that a run's memory is held to, nor ask for more than
# the answer's budget at once (docs/limits.md). The sanitizer keeps freed memory a while to catch
# its use; 32 MiB of it (not its 256) leaves the bound to the program.
rss_limit_mb=150
malloc_limit_mb=100
export ASAN_OPTIONS=quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}
failed=()
for source in fuzz/*_fuzzer.cc; do
  target=$(basename "$source" .cc)
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/findings/$target.log
  rm -rf "$corpus" "$findings"
  mkdir -p "$corpus" "$findings"
  cp fuzz/corpus/"$target"/* "$corpus"/
  echo "fuzz: $target for ${seconds}s" >&2
  # A hang of 10 seconds on one input of at most 4 KiB is a finding, not a slow machine.
  if nice -n 10 "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -rss_limit_mb="$rss_limit_mb" -malloc_limit_mb="$malloc_limit_mb" \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$target")
    tail -n 40 "$log" >&2
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1 | grep -oE '(cov|ft|corp): [^ ]+' |
    paste -sd ' ' || true)
  echo "$target: $status, ${executions:-?} executions, ${coverage:-no coverage reported} (log: $log)"
done

if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}; the inputs are in $build/findings" >&2
  exit 1
fi
