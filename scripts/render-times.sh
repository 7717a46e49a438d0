#!/usr/bin/env bash
# End-to-end render times of every example and the scenes of bench/scenes,
# with hyperfine: the least of RUNS runs (3 by default) of a whole
# `motes render` (loading, seeking, drawing, encoding, sheet and preview).
#   scripts/render-times.sh [MOTES [MODULE]] [-- RENDER-OPTIONS...]
# MOTES and MODULE default to build/motes and build/libmotes.so; what follows
# `--` goes to every render (--jobs 1, say). OUT (default /tmp/motes-times)
# receives the frames; SCENES (default: all of them) names the scene files.
# Prints the load first, then one line per scene: seconds and frames.
set -euo pipefail
motes=build/motes
module=build/libmotes.so
[[ $# -gt 0 && $1 != -- ]] && { motes=$1; shift; }
[[ $# -gt 0 && $1 != -- ]] && { module=$1; shift; }
[[ $# -gt 0 && $1 == -- ]] && shift
extra=("$@")
runs=${RUNS:-3}
out=${OUT:-/tmp/motes-times}
command -v hyperfine >/dev/null || { echo "render-times: needs hyperfine (scripts/ensure-deps.sh --bench)" >&2; exit 1; }
mkdir -p "$out"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
for scene in ${SCENES:-examples/*.xml bench/scenes/*.xml}; do
  name=$(basename "$scene" .xml)
  json="$out/$name.json"
  hyperfine --runs "$runs" --warmup 0 --style none --export-json "$json" 2>"$out/$name.log" \
    "$(printf '%q ' "$motes" --module "$module" render "$scene" -o "$out/$name" "${extra[@]}")" >/dev/null  || { cat "$out/$name.log" >&2; exit 1; }
  min=$(python3 -c 'import json,sys; print("%.3f" % min(json.load(open(sys.argv[1]))["results"][0]["times"]))' "$json")
  frames=$(ls "$out/$name" | grep -c '^frame_.*\.png$' || true)
  printf '%-24s %8s s  %4s frames\n' "$name" "$min" "$frames"
done
