#!/usr/bin/env bash
# Where Quorvant stands against what a user would run instead, on this machine:
#   tools/bench.sh     (QUORVANT_BENCH_RUNS=N for N paired runs of each pair, 11 by default)
#   QUORVANT_PRESET=libressl tools/bench.sh   the program of that preset (after tools/third_party.sh),
#                      without the micro-benchmarks, whose libraries Debian builds for libstdc++
#   QUORVANT_BENCH_BEFORE=DIR tools/bench.sh   also pairs the program against the one of another
#                      checkout DIR (the build before a change, say), built in DIR/build/bench for
#                      the same stand-in and roots, at 25 and 100,000 quotes
# A build of its own (build/bench) asks a stand-in for the bank on 127.0.0.1 and trusts the
# program's roots plus the stand-in's test CA. Answers of 25, 10,000 and 100,000 quotes are
# fetched and printed by quorvant and by curl (with jq and column for a table), A and B in turn;
# the table gives medians and the median of the paired ratios, which a busy machine disturbs
# less than the times themselves. The width, table and JSON decoding micro-benchmarks follow.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${QUORVANT_BENCH_RUNS:-11}
if ! [[ $runs =~ ^[0-9]+$ ]] || ((runs < 10 || runs > 1000)); then
  echo "bench: QUORVANT_BENCH_RUNS must be a number from 10 to 1000" >&2
  exit 2
fi

packages=(
  g++ cmake ninja-build pkg-config libcurl4-openssl-dev libssl-dev rapidjson-dev zlib1g-dev
  openssl libgtest-dev libgmock-dev               # the stand-in bank is built with the tests
  libbenchmark-dev libutf8proc-dev libsimdjson-dev
  curl jq bsdextrautils python3                   # the other side, and the measuring
)
tools/install_missing.sh "${packages[@]}"

preset=${QUORVANT_PRESET:-default}
build=build/bench${QUORVANT_PRESET:+-$preset}
micro=ON
[[ $preset == libressl ]] && micro=OFF
port=47444  # beside the tests' 47443
bundle=$PWD/$build/roots.pem
quorvant=$build/frontend/quorvant
measure=(python3 tools/bench_measure.py)

# Only what is measured gets built, niced: the machine is shared.
nice cmake --preset "$preset" -B "$build" -DQUORVANT_TESTS=ON -DQUORVANT_BENCHMARKS=$micro \
  -DQUORVANT_API_HOST="127.0.0.1:$port" -DQUORVANT_ROOT_BUNDLE="$bundle" >&2
nice cmake --build "$build" --target fake_bank loopback/ca.pem >&2
# The CA is made anew whenever the stand-in is relinked: the bundle follows it, and is rewritten
# only when it changed, so that an unchanged one does not relink the program.
cat quotes/certs/cacert.pem "$build/loopback/ca.pem" >"$bundle.new"
if cmp -s "$bundle.new" "$bundle"; then rm "$bundle.new"; else mv "$bundle.new" "$bundle"; fi
targets=(quorvant)
[[ $micro == ON ]] && targets+=(text_width_bench table_bench json_decode_bench)
nice cmake --build "$build" --target "${targets[@]}" >&2
before=${QUORVANT_BENCH_BEFORE:-}
if [[ -n $before ]]; then
  before=$(cd "$before" && pwd)
  (cd "$before" && nice cmake --preset "$preset" -B "$before/build/bench" -DQUORVANT_TESTS=OFF \
    -DQUORVANT_BENCHMARKS=OFF -DQUORVANT_API_HOST="127.0.0.1:$port" -DQUORVANT_ROOT_BUNDLE="$bundle" >&2)
  nice cmake --build "$before/build/bench" --target quorvant >&2
fi
runner=$build/bench_run
if [[ ! -x $runner || tools/bench_run.cc -nt $runner ]]; then
  nice g++ -std=c++20 -O2 -Wall -Wextra -static -o "$runner" tools/bench_run.cc
fi

answers=$build/answers
mkdir -p "$answers"
cp testing/answers/demo.json "$answers/25.json"
for count in 10000 100000; do
  "${measure[@]}" answer "$count" "$answers/$count.json"
done

# One stand-in at a time on the port; a test or demo of another checkout may be measuring too.
exec 9>"/tmp/quorvant-loopback-$port.lock"
if ! flock -w 600 9; then
  echo "bench: port $port stayed locked for ten minutes" >&2
  exit 1
fi

work=$(mktemp -d)
bank=
stop_bank() {
  if [[ -n $bank ]]; then
    kill "$bank" 2>/dev/null || true
    wait "$bank" 2>/dev/null || true
    bank=
  fi
}
trap 'stop_bank; rm -rf "$work"' EXIT

start_bank() {
  stop_bank
  : >"$work/ready"
  "$build/testing/fake_bank" --cert "$build/loopback/server.pem" --key "$build/loopback/server.key" \
    --body "$1" --port "$port" >"$work/ready" &
  bank=$!
  for _ in $(seq 50); do
    [[ -s $work/ready ]] && break
    kill -0 "$bank" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s $work/ready ]]; then
    echo "bench: the stand-in bank did not start on port $port" >&2
    exit 1
  fi
}

# The request the program makes (quotes/quote_client.cc), with the same roots; the program has
# a time limit of its own, and so does curl here. The size written on standard output shows that
# the body came.
site=https://www.icbc.com.cn
curl_post=(curl -s -X POST
  -H 'User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76'
  -H 'Content-Length: 0' -H 'Accept: */*'
  -H 'Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6'
  -H 'Connection: keep-alive' -H 'Content-Type: application/json' -H 'Dnt: 1'
  -H "Origin: $site" -H "Referer: $site/"
  -H 'Sec-Ch-Ua: "Chromium";v="116", "Not)A;Brand";v="24", "Microsoft Edge";v="116"'
  -H 'Sec-Ch-Ua-Mobile: ?0' -H 'Sec-Ch-Ua-Platform: "Windows"'
  -H 'Sec-Fetch-Dest: empty' -H 'Sec-Fetch-Mode: cors' -H 'Sec-Fetch-Site: same-site'
  --compressed --http1.1 --cacert "$bundle" --max-time 60
  "https://127.0.0.1:$port/exchanges/ns/getLatest")
curl_to_null=("${curl_post[@]}" -o /dev/null -w '%{size_download}\n')
# The table a user would make of it with jq and column.
fields='[.currencyCHName, .currencyENName, .foreignBuy, .cashBuy, .foreignSell, .cashSell, (.publishDate + " " + .publishTime)]'
curl_table=("${curl_post[@]}" '|' jq -r ".data[] | $fields | @tsv" '|' column -t -s $'\t')

results=$work/results
pair() {
  "${measure[@]}" pair "$runner" "$results" "$@"
}

declare -A labels=([25]=25 [10000]=10,000 [100000]=100,000)
pair "quorvant -author vs curl --version" "$runs" 1 1 "$quorvant" -author --vs curl --version
for count in 25 10000 100000; do
  answer=$answers/$count.json
  start_bank "$answer"
  size=$("${curl_to_null[@]}") || size=
  if [[ $size != "$(stat -c %s "$answer")" ]]; then
    echo "bench: curl received ${size:-nothing} of the $(stat -c %s "$answer") bytes of $answer" >&2
    exit 1
  fi
  label=${labels[$count]}
  if ((count == 25)); then
    pair "quorvant vs curl, $label quotes" "$runs" "$count" 1 "$quorvant" --vs "${curl_to_null[@]}"
  fi
  pair "quorvant vs curl \| jq \| column, $label quotes" "$runs" "$count" "$count" \
    "$quorvant" --vs "${curl_table[@]}"
  if [[ -n $before && $count != 10000 ]]; then
    pair "quorvant vs the program before, $label quotes" "$runs" "$count" "$count" \
      "$quorvant" --vs "$before/build/bench/frontend/quorvant"
  fi
done
stop_bank

echo "## Quorvant against curl, jq and column"
echo
echo "$(date '+%Y-%m-%d %H:%M %Z'), the $preset build, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)" \
  "at the end; medians of $runs paired runs (A and B in turn); peak memory is the largest" \
  "resident set of the run's processes (with their sum for a pipeline); the spread is that of the" \
  "paired time ratios."
echo
"${measure[@]}" table "$results"
[[ $micro == ON ]] || exit 0
echo
echo "## Text width"
echo
"$build/bench/text_width_bench" --benchmark_min_time=0.2
echo
echo "## Drawing the table"
echo
"$build/bench/table_bench"
echo
echo "## Decoding the answer of 100,000 quotes: RapidJSON 1.1.0 against simdjson 3.0.1"
echo
# Repetitions in random order, so that a spell of load falls on all of them alike.
"$build/bench/json_decode_bench" "$answers/100000.json" --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
