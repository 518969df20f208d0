#!/usr/bin/env bash
# Runs every benchmark program of a build folder and prints, per case, our
# time beside each peer's and the ratio peer / ours (above 1: we are faster).
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    name=$(basename "$b")
    echo "== $name"
    "$b" --benchmark_format=json --benchmark_repetitions=${BENCH_REPETITIONS:-3} \
         --benchmark_report_aggregates_only=true >"$out/$name.json"
    python3 "$here/bench_table.py" "$out/$name.json"
done
