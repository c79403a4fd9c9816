#!/usr/bin/env python3
"""The measuring half of tools/bench.sh.

  bench_measure.py answer COUNT OUT
      writes an answer of COUNT quotes in the bank's shape, grown from the 25 of
      testing/answers/demo.json: rates drift a little from block to block of 25 and each block is
      published a minute before the next, as a long history of quotes would look
  bench_measure.py pair RUNNER RESULTS NAME RUNS MIN_LINES_A MIN_LINES_B A... --vs B...
      runs commands A and B alternately RUNS times each (after one run of each that is not
      counted) through RUNNER (tools/bench_run.cc, built) and appends the medians to RESULTS;
      a word "|" in a command separates the stages of a pipeline
  bench_measure.py table RESULTS
      prints the pairs of RESULTS as a Markdown table

Each run's standard output goes to a file beside RESULTS; a run fails the whole benchmark when any
of its processes ends with a status other than 0 or its output has fewer lines than asked for.
The runner gives the wall time from the first process's start to the last one's end and each
process's peak resident set; a pipeline's peak is its largest process's, shown with the sum.
"""

import datetime
import json
import os
import random
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
RATE_FIELDS = ("reference", "foreignBuy", "foreignSell", "cashBuy", "cashSell")


def fail(message):
    sys.exit(f"bench: {message}")


def scaled(rate, factor):
    """The rate times factor, with as many decimals as the bank gave it; empty stays empty."""
    if not rate:
        return rate
    decimals = len(rate.partition(".")[2])
    return f"{float(rate) * factor:.{decimals}f}"


def write_answer(count, out):
    quotes = json.loads((ROOT / "testing/answers/demo.json").read_text(encoding="utf-8"))["data"]
    newest = datetime.datetime.fromisoformat(f"{quotes[0]['publishDate']} {quotes[0]['publishTime']}")
    drift = random.Random(2026)  # the same answers on every machine
    factors = [1.0] * len(quotes)
    data = []
    for index in range(count):
        block, position = divmod(index, len(quotes))
        if position == 0 and block > 0:
            factors = [f * (1 + drift.uniform(-0.002, 0.002)) for f in factors]
        published = newest - datetime.timedelta(minutes=block)
        quote = dict(quotes[position])
        for field in RATE_FIELDS:
            quote[field] = scaled(quote[field], factors[position])
        quote["publishDate"] = published.strftime("%Y-%m-%d")
        quote["publishTime"] = published.strftime("%H:%M:%S")
        data.append(quote)
    answer = {"code": 0, "message": "success", "data": data}
    # Compact, as a large answer would come: indented, 100,000 quotes would pass 32 MiB.
    Path(out).write_text(json.dumps(answer, ensure_ascii=False, separators=(",", ":")),
                         encoding="utf-8")


def run_once(runner, words, out_path, label):
    """Runs a command or pipeline once; gives its wall time in seconds and each process's peak
    in KiB."""
    done = subprocess.run([runner, str(out_path), *words], stdout=subprocess.PIPE, text=True,
                          check=False)
    if done.returncode != 0:
        fail(f"{label}: the runner failed")
    figures = [int(figure) for figure in done.stdout.split()]
    statuses, peaks = figures[1::2], figures[2::2]
    programs = [words[0]] + [words[i + 1] for i, word in enumerate(words) if word == "|"]
    for status, program in zip(statuses, programs):
        if status != 0:
            fail(f"{label}: {program} ended with status {status}")
    return figures[0] / 1e9, peaks


def count_lines(path):
    with open(path, "rb") as file:
        return sum(block.count(b"\n") for block in iter(lambda: file.read(1 << 20), b""))


def checked_run(runner, words, out_path, min_lines, label):
    wall, peaks = run_once(runner, words, out_path, label)
    lines = count_lines(out_path)
    if os.path.getsize(out_path) == 0 or lines < min_lines:
        fail(f"{label} wrote {lines} lines, expected at least {max(min_lines, 1)}")
    return wall, peaks


def measure_pair(runner, results, name, runs, min_a, min_b, words):
    if "--vs" not in words:
        fail("pair needs COMMAND_A --vs COMMAND_B")
    split = words.index("--vs")
    a, b = words[:split], words[split + 1:]
    outputs = Path(results).parent
    out_a, out_b = outputs / "bench-out-a", outputs / "bench-out-b"
    # Unmeasured first runs warm the caches and the server.
    checked_run(runner, a, out_a, min_a, f"{name}: A")
    checked_run(runner, b, out_b, min_b, f"{name}: B")
    samples = []
    for _ in range(runs):
        samples.append((checked_run(runner, a, out_a, min_a, f"{name}: A"),
                        checked_run(runner, b, out_b, min_b, f"{name}: B")))
    wall_a = [sa[0] for sa, _ in samples]
    wall_b = [sb[0] for _, sb in samples]
    peak_a = [max(sa[1]) for sa, _ in samples]
    peak_b = [max(sb[1]) for _, sb in samples]
    row = {
        "name": name,
        "runs": runs,
        "wall_a": statistics.median(wall_a),
        "wall_b": statistics.median(wall_b),
        "wall_ratio": statistics.median(x / y for x, y in zip(wall_a, wall_b)),
        "wall_ratio_low": min(x / y for x, y in zip(wall_a, wall_b)),
        "wall_ratio_high": max(x / y for x, y in zip(wall_a, wall_b)),
        "peak_a": statistics.median(peak_a),
        "peak_b": statistics.median(peak_b),
        "peak_ratio": statistics.median(x / y for x, y in zip(peak_a, peak_b)),
        "sum_a": statistics.median(sum(sa[1]) for sa, _ in samples),
        "sum_b": statistics.median(sum(sb[1]) for _, sb in samples),
    }
    with open(results, "a", encoding="utf-8") as file:
        file.write(json.dumps(row) + "\n")
    print(f"bench: {name}: done", file=sys.stderr)


def seconds(value):
    return f"{value * 1000:.1f} ms" if value < 1 else f"{value:.2f} s"


def mebibytes(kib):
    return f"{kib / 1024:.1f} MiB"


def memory(row, side):
    peak, total = row[f"peak_{side}"], row[f"sum_{side}"]
    if total == peak:
        return mebibytes(peak)
    return f"{mebibytes(peak)} (sum {mebibytes(total)})"


def print_table(results):
    rows = [json.loads(line) for line in Path(results).read_text(encoding="utf-8").splitlines()]
    print("| pair (A vs B) | runs | time A | time B | A/B time | spread | peak memory A "
          "| peak memory B | A/B memory |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for row in rows:
        print(f"| {row['name']} | {row['runs']} | {seconds(row['wall_a'])} "
              f"| {seconds(row['wall_b'])} | {row['wall_ratio']:.2f} "
              f"| {row['wall_ratio_low']:.2f}-{row['wall_ratio_high']:.2f} | {memory(row, 'a')} "
              f"| {memory(row, 'b')} | {row['peak_ratio']:.2f} |")


def main(args):
    if len(args) == 3 and args[0] == "answer":
        write_answer(int(args[1]), args[2])
    elif len(args) >= 10 and args[0] == "pair":
        measure_pair(args[1], args[2], args[3], int(args[4]), int(args[5]), int(args[6]), args[7:])
    elif len(args) == 2 and args[0] == "table":
        print_table(args[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
