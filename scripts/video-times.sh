#!/usr/bin/env bash
# The cost of --video on top of a render's frames: whole `motes render`
# runs (default workers, frames, sheet and preview) without a video and
# with each video format, interleaved RUNS times (3 by default), the least
# of each printed with its ratio to the render without a video.
#   scripts/video-times.sh [MOTES [MODULE]]
# SCENES (default: the 1080p scenes of bench/scenes and examples/all-effects
# made 1920x1080 by its root's size) names the scene files; OUT (default
# /tmp/motes-video-times) receives the files.
set -euo pipefail
motes=${1:-build/motes}
module=${2:-build/libmotes.so}
runs=${RUNS:-3}
out=${OUT:-/tmp/motes-video-times}
mkdir -p "$out"
if [[ -z ${SCENES:-} ]]; then
  # Positions are in frame units, so a larger root size is the same scene
  # at 1080p (sprites keep their pixel sizes).
  sed '0,/width="480" height="320"/s//width="1920" height="1080"/' examples/all-effects.xml \
    >"$out/all-effects-1080p.xml"
  # Its images are found beside the original.
  sed -i "0,/media=\"[^\"]*\"/s##media=\"$(pwd)/examples/media\"#" "$out/all-effects-1080p.xml"
  SCENES="bench/scenes/hd_100k.xml bench/scenes/hd_1k.xml $out/all-effects-1080p.xml"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
seconds() { # the wall time of one render, in seconds
  local start end
  start=$(date +%s.%N)
  "$motes" --module "$module" render "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
for scene in $SCENES; do
  name=$(basename "$scene" .xml)
  declare -A best=()
  for ((r = 0; r < runs; ++r)); do
    for kind in none mp4 webm mov gif; do
      args=("$scene" -o "$out/$name")
      [[ $kind != none ]] && args+=(--video "$out/$name.$kind")
      t=$(seconds "${args[@]}")
      if [[ -z ${best[$kind]:-} ]] || (($(echo "$t < ${best[$kind]}" | bc))); then best[$kind]=$t; fi
    done
  done
  frames=$(ls "$out/$name" | grep -c '^frame_.*\.png$' || true)
  line=$(printf '%-22s %4s frames  frames only %6.2f s' "$name" "$frames" "${best[none]}")
  for kind in mp4 webm mov gif; do
    line+=$(printf '  +%s %6.2f s (%.2fx)' "$kind" "${best[$kind]}" "$(echo "${best[$kind]} / ${best[none]}" | bc -l)")
  done
  echo "$line"
  unset best
done
