#!/usr/bin/env bash
# What a farm render costs, measured with hyperfine (the least of RUNS runs,
# 3 by default), on tests/host/scenes/all-effects.xml (all six effect
# types, edge interaction; the farm test's scene) made SIZE pixels (default
# "3840 2160") and FRAMES frames long (default 2000):
#   - the scout's pass over every frame, writing a checkpoint every CHUNK
#     frames (default 40), against one render of a chunk's frames;
#   - the first chunk and the last one (frames FRAMES-CHUNK..FRAMES-1)
#     started from the scout's checkpoints, and the last one without them
#     (replaying every frame before it: one run only);
#   - the cost of a checkpoint written to disk against a frame replayed,
#     which chose the default --checkpoint-every;
#   - a whole farm run (--engine local, chunks of CHUNK frames, CPUS per
#     chunk, default 2) of the first FARM_FRAMES frames (default 240)
#     against one render of them on all cores, every file compared;
#   - `motes assemble` of those frames on one thread and on one per core
#     (the sheet and the preview compared with the render's).
#   scripts/farm-bench.sh [MOTES [MODULE]]
# OUT (default /tmp/motes-farm-bench) holds the scene and what is written.
set -euo pipefail
motes=${1:-build/motes}
module=${2:-build/libmotes.so}
motes=$(realpath "$motes")
module=$(realpath "$module")
runs=${RUNS:-3}
read -r width height <<<"${SIZE:-3840 2160}"
frames=${FRAMES:-2000}
chunk=${CHUNK:-40}
cpus=${CPUS:-2}
farm_frames=${FARM_FRAMES:-240}
jobs=$(nproc)
out=${OUT:-/tmp/motes-farm-bench}
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
command -v hyperfine >/dev/null || { echo "farm-bench: needs hyperfine (scripts/ensure-deps.sh --bench)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
scene=$out/scene.xml
sed -e "s/width=\"480\" height=\"320\"/width=\"$width\" height=\"$height\"/" -e "s/end=\"99\"/end=\"$((frames - 1))\"/" \
  -e "s#media=\"media\"#media=\"$source/examples/media\"#" "$source/tests/host/scenes/all-effects.xml" >"$scene"
grep -q "width=\"$width\"" "$scene" && grep -q "end=\"$((frames - 1))\"" "$scene" ||
  { echo "farm-bench: the scene's size or length was not set" >&2; exit 1; }
m() { printf '%q ' "$motes" --module "$module" "$@"; }
# The least of the runs, in seconds.
least() {
  python3 -c 'import json,sys; print("%.2f" % min(json.load(open(sys.argv[1]))["results"][0]["times"]))' "$1"
}
timed() {
  local name=$1 count=$2 prepare=$3
  shift 3
  hyperfine --runs "$count" --warmup 0 --style none --prepare "$prepare" --export-json "$out/$name.json" \
    "$(m "$@")" >/dev/null 2>"$out/$name.log" || { cat "$out/$name.log" >&2; exit 1; }
  least "$out/$name.json"
}
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; least of $runs runs"
echo "scene: all-effects at ${width}x$height, $frames frames; chunks of $chunk frames, renders with --jobs $jobs"
last=$((frames - 1))
ck=$out/checkpoints
scout=$(timed scout "$runs" "rm -rf $(printf %q "$ck")" scout "$scene" --checkpoints "$ck" --checkpoint-every "$chunk")
render_chunk() { # NAME FIRST RUNS [extra]
  local name=$1 first=$2 count=$3
  shift 3
  timed "$name" "$count" "rm -rf $(printf %q "$out/$name")" render "$scene" -o "$out/$name" \
    --frames "$first-$((first + chunk - 1))" --no-sheet --no-preview --jobs "$jobs" "$@"
}
first=$(render_chunk first 0 "$runs" --checkpoints "$ck" --checkpoint-every "$chunk")
late=$(render_chunk late $((frames - chunk)) "$runs" --checkpoints "$ck" --checkpoint-every "$chunk")
replayed=$(render_chunk replayed $((frames - chunk)) 1)
cmp -s "$out/late/frame_$(printf %05d "$last").png" "$out/replayed/frame_$(printf %05d "$last").png" ||
  { echo "farm-bench: the last chunk differs with and without checkpoints" >&2; exit 1; }
echo "scout over frames 0-$last:           $scout s"
echo "first chunk (0-$((chunk - 1))) from checkpoints: $first s"
echo "last chunk ($((frames - chunk))-$last) from checkpoints: $late s"
echo "last chunk without checkpoints:       $replayed s (replays frames 0-$((frames - chunk - 1)) first)"
awk -v s="$scout" -v c="$first" -v f="$frames" -v n="$chunk" 'BEGIN {
  printf "the scout against a full render (%d chunks of the first one'"'"'s cost): %.1f %%\n", f / n, 100 * s / (c * f / n) }'

# A checkpoint against a replayed frame: the same scout pass over the first
# 200 frames writing one every frame and one at the start only.
short=$out/short.xml
sed -e "s/end=\"$last\"/end=\"199\"/" "$scene" >"$short"
every=$(timed every1 "$runs" "rm -rf $(printf %q "$out/ck1")" scout "$short" --checkpoints "$out/ck1" --checkpoint-every 1)
none=$(timed none "$runs" "rm -rf $(printf %q "$out/ck0")" scout "$short" --checkpoints "$out/ck0" --checkpoint-every 99999)
size=$(du -sb "$out/ck1" | cut -f1)
awk -v a="$every" -v b="$none" -v bytes="$size" 'BEGIN {
  per = (a - b) / 199; frame = b / 199
  printf "a checkpoint written: %.1f ms (%.1f MB); a frame replayed: %.1f ms; every 50 frames the checkpoints cost %.1f %% of the pass\n",
    1000 * per, bytes / 200 / 1e6, 1000 * frame, 100 * per / (50 * frame) }'

# The whole farm of the first frames as processes here, against one render.
farm_scene=$out/farm.xml
sed -e "s/end=\"$last\"/end=\"$((farm_frames - 1))\"/" "$scene" >"$farm_scene"
farm=$(timed farm "$runs" "rm -rf $(printf %q "$out/farm")" farm "$farm_scene" -o "$out/farm" --chunk "$chunk" \
  --engine local --cpus-per-task "$cpus")
one=$(timed one "$runs" "rm -rf $(printf %q "$out/one")" render "$farm_scene" -o "$out/one" --jobs "$jobs")
diff -r -x .motes-farm "$out/farm" "$out/one" >/dev/null || { echo "farm-bench: the farm's files differ" >&2; exit 1; }
echo "farm of $farm_frames frames ($((farm_frames / chunk)) chunks x $cpus CPUs, scout and assembly included): $farm s;" \
  "one render on $jobs workers: $one s (the same $((farm_frames + 2)) files)"

# The assembly alone, over the render's frames, on one thread and on one
# per core: its sheet and preview must be the render's, byte for byte.
mkdir -p "$out/rendered"
cp "$out/one/sheet.png" "$out/one/preview.webp" "$out/rendered/"
same() { cmp -s "$out/one/sheet.png" "$out/rendered/sheet.png" && cmp -s "$out/one/preview.webp" "$out/rendered/preview.webp" ||
  { echo "farm-bench: the assembly's sheet or preview differs from the render's ($1)" >&2; exit 1; }; }
assemble1=$(timed assemble1 "$runs" true assemble "$out/one" --jobs 1)
same "--jobs 1"
assembleN=$(timed assembleN "$runs" true assemble "$out/one" --jobs "$jobs")
same "--jobs $jobs"
echo "assembly of those $farm_frames frames (sheet and preview): $assemble1 s on 1 thread, $assembleN s on $jobs"
