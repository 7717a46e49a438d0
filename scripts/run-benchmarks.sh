#!/usr/bin/env bash
# Runs every benchmark program of a bench build, one after another.
#
# The machine is usually shared, so each benchmark repeats (interleaved with
# the others) and the ratios use its fastest repetition; BENCH_ARGS replaces
# these settings (e.g. BENCH_ARGS=--benchmark_filter=pixman for one group).
set -euo pipefail
build=${1:-build-bench}
args=${BENCH_ARGS:---benchmark_repetitions=3 --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true}
shopt -s nullglob
# Colours only on a terminal, so that a saved log stays readable.
color=false
[[ -t 1 ]] && color=true
for b in "$build"/bench/*_bench; do
  echo "== $(basename "$b")"
  # shellcheck disable=SC2086
  "$b" --benchmark_counters_tabular=true --benchmark_color="$color" $args
done
# The whole 1080p render of 100,000 sprites against the npm peer and the
# memory-bandwidth bound, on one core (BENCH_PEER=0 leaves it out; it takes
# about ten minutes).
if [[ ${BENCH_PEER:-1} != 0 ]]; then
  echo "== hd_100k against the npm peer"
  node "$(dirname "${BASH_SOURCE[0]}")/../bench/peer/compare.mjs" "$build"
fi
