#!/usr/bin/env bash
# Tries what a newcomer without internet tries, in a fresh clone of this commit, in a network of
# its own with nothing but loopback, and with an empty npm cache (CI runs it):
#   - tools/demo.sh prints the README's sample lines of the table;
#   - tools/setup.sh run prints the program's error line, then the hint that the bank could not be
#     reached, and exits with the program's status 1; where something answered, there is no hint.
# Nothing can be installed without a network: the packages of tools/setup.sh run must be there.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --in-own-network ]]; then
  tools/install_missing.sh iproute2  # ip, which brings up the loopback
  exec unshare -n "$0" --in-own-network
fi
ip link set lo up

fail() {
  echo "check_offline: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'if [[ -n ${BANK_PID:-} ]]; then kill "$BANK_PID"; fi; rm -rf "$scratch"' EXIT
git clone --quiet "$PWD" "$scratch/quorvant"
mkdir "$scratch/home"
export HOME=$scratch/home npm_config_cache=$scratch/home/.npm
cd "$scratch/quorvant"

start=$SECONDS
if ! tools/demo.sh >"$scratch/demo.out" 2>"$scratch/demo.err"; then
  cat "$scratch/demo.err" >&2
  fail "tools/demo.sh failed"
fi
echo "check_offline: tools/demo.sh printed its table $((SECONDS - start)) s after the clone" >&2
# The README's sample: the block of the paragraph "No internet?", its lines in the same order.
sed -n '/^No internet?/,/^## /p' README.md | sed -n '/^```$/,/^```$/p' | sed '1d;$d' \
  >"$scratch/sample"
(($(wc -l <"$scratch/sample") >= 10)) || fail "the README's sample table was not found"
awk 'BEGIN { n = i = 0 } NR == FNR { sample[n++] = $0; next }
     i < n && $0 == sample[i] { i++ } END { exit i < n }' \
  "$scratch/sample" "$scratch/demo.out" || fail "the demo's table lacks the README's sample lines"

build=build/default
port=$(sed -n 's/^QUORVANT_LOOPBACK_PORT:STRING=//p' "$build/CMakeCache.txt")
# A stand-in bank whose answer is a failure worded like an unreachable bank: words of the bank's
# own, which must not bring the hint.
endpoint="https://127.0.0.1:$port/exchanges/ns/getLatest"
printf '{"code":1,"message":"Post \\"%s\\": Could not resolve host"}' "$endpoint" >"$scratch/body"
start_bank() {
  coproc BANK { exec "$build/testing/fake_bank" --cert "$build/loopback/server.pem" \
    --key "$build/loopback/server.key" --body "$scratch/body" --port "$port"; }
  read -r -t 10 _ <&"${BANK[0]}" || fail "the stand-in bank did not start on 127.0.0.1:$port"
}

# expect_run HINT WORDS [SETTINGS]: tools/setup.sh run, configured with SETTINGS, writes nothing on
# standard output, ends its standard error with the program's error line holding WORDS, followed
# by the hint when HINT is "hint", and exits with 1.
expect_run() {
  local status=0
  QUORVANT_CMAKE_ARGS=${3:-} tools/setup.sh run >"$scratch/run.out" 2>"$scratch/run.err" ||
    status=$?
  local -a lines
  mapfile -t lines <"$scratch/run.err"
  local last=${lines[-1]:-} error=${lines[-1]:-}
  if [[ $1 == hint ]]; then error=${lines[-2]:-}; fi
  if ((status != 1)) || [[ -s $scratch/run.out || $error != *获取工商银行牌价错误：*"$2"* ]] ||
    [[ $1 == hint && $last != "setup: "*tools/demo.sh* ]]; then
    cat "$scratch/run.err" >&2
    fail "tools/setup.sh run ${3:-}: expected status 1 (it was $status), nothing on standard" \
      "output, and last on standard error an error line with \"$2\" and $1"
  fi
}

expect_run hint "Could not resolve host"
expect_run hint "Failed to connect to" "-DQUORVANT_API_HOST=127.0.0.1:$port"
start_bank
expect_run "no hint" "SSL certificate problem" "-DQUORVANT_API_HOST=127.0.0.1:$port"
expect_run "no hint" "resp code is 1" \
  "-DQUORVANT_API_HOST=127.0.0.1:$port -DQUORVANT_ROOT_BUNDLE=$PWD/$build/loopback/ca.pem"
echo "check_offline: the demo's table and run's hint as a newcomer without internet sees them" >&2
