#!/usr/bin/env bash
# How whole renders scale with their workers: every example and the scenes
# of bench/scenes rendered with --jobs 1, 2, 4, 8 and one per core, the
# least wall time of RUNS runs (3 by default) each, interleaved (one run of
# every count, then the next round), with the speed-up over one worker and
# that speed-up over the workers (the goal is 0.6 or more).
#   scripts/scaling-table.sh [MOTES [MODULE]] [-- RENDER-OPTIONS...]
# MOTES and MODULE default to build/motes and build/libmotes.so. OUT
# (default /tmp/motes-scaling) receives the frames; SCENES (default: all)
# names the scene files; COUNTS (default "1 2 4 8 $(nproc)") the worker
# counts. Every count's frames are compared with the one-worker render's,
# byte for byte, so a faster count that drew something else fails.
set -euo pipefail
motes=build/motes
module=build/libmotes.so
[[ $# -gt 0 && $1 != -- ]] && { motes=$1; shift; }
[[ $# -gt 0 && $1 != -- ]] && { module=$1; shift; }
[[ $# -gt 0 && $1 == -- ]] && shift
extra=("$@")
runs=${RUNS:-3}
out=${OUT:-/tmp/motes-scaling}
read -r -a counts <<<"${COUNTS:-1 2 4 8 $(nproc)}"
mkdir -p "$out"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; least of $runs runs"
printf '%-14s' scene
for n in "${counts[@]}"; do printf ' %19s' "$n workers"; done
echo
for scene in ${SCENES:-examples/*.xml bench/scenes/*.xml}; do
  name=$(basename "$scene" .xml)
  declare -A best=()
  for ((run = 0; run < runs; ++run)); do
    for n in "${counts[@]}"; do
      dir="$out/$name-$n"
      start=$(date +%s.%N)
      "$motes" --module "$module" render "$scene" -o "$dir" --jobs "$n" "${extra[@]}" >/dev/null 2>"$out/$name-$n.log" ||
        { cat "$out/$name-$n.log" >&2; exit 1; }
      took=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.4f", b - a }')
      if [[ -z ${best[$n]:-} ]] || awk -v t="$took" -v b="${best[$n]}" 'BEGIN { exit !(t < b) }'; then best[$n]=$took; fi
    done
  done
  for n in "${counts[@]}"; do
    diff -rq "$out/$name-${counts[0]}" "$out/$name-$n" >/dev/null ||
      { echo "scaling-table: $name with $n workers differs from ${counts[0]} worker(s)" >&2; exit 1; }
  done
  printf '%-14s' "$name"
  for n in "${counts[@]}"; do
    awk -v one="${best[${counts[0]}]}" -v t="${best[$n]}" -v n="$n" -v n1="${counts[0]}" \
      'BEGIN { s = one / t * n1; printf " %7.3fs %5.2fx %4.2f", t, s, s / n }'
  done
  echo
  unset best
done
echo "each cell: least seconds, the speed-up over ${counts[0]} worker(s), and that speed-up over the workers"
