#!/usr/bin/env bash
# Makes the pictures under docs/ from the examples and the presets, every
# one at 1920 x 1080 as it ships: a contact sheet (sheets/NAME.png, the
# picture `motes render` writes as sheet.png) and a still of one frame at
# half size (stills/NAME.png); presets are named preset-NAME. The scenes
# render side by side, one process each (`motes sheet`, which draws only the
# frames it shows). tests/host/cli/sheet_command_test.cpp holds the
# committed pictures to what this makes: a change that alters a picture
# runs this and commits the result with it.
#   render-sheets.sh [BUILD_DIR] [OUT_DIR]      (defaults: build, docs)
set -euo pipefail
build=${1:-build}
out=${2:-docs}
motes=$(cd "$build" && pwd)/motes
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
mkdir -p "$out/sheets" "$out/stills"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, scene, the frame of its still
list=()
for entry in fireworks:100 fountain:90 welding:90 city-lights:100 chimney:100 edges:120 mask:100 path:100 \
             ring:100 all-effects:100; do
  name=${entry%%:*}
  list+=("$name $here/examples/$name.xml ${entry##*:}")
done
for entry in fireworks:94 rain:80 snow:100 sparkles:100 smoke:120; do
  name=${entry%%:*}
  "$motes" new --preset "$name" > "$work/preset-$name.xml"
  list+=("preset-$name $work/preset-$name.xml ${entry##*:}")
done

# A few at a time; the first failure stops the rest and is the status.
running=0
for line in "${list[@]}"; do
  set -- $line
  "$motes" sheet "$2" -o "$out/sheets/$1.png" --still "$3" --still-output "$out/stills/$1.png" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n
  running=$((running - 1))
done
