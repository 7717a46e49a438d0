#!/usr/bin/env bash
# The main job on an existing build: render one example scene into out/ and
# say where its contact sheet and animated preview are.
#   demo.sh [BUILD_DIR] [SCENE]
set -euo pipefail
build=${1:-build}
scene=${2:-examples/fireworks.xml}
out=out/$(basename "$scene" .xml)

"$build/motes" types
echo
"$build/motes" render "$scene" -o "$out"
echo
echo "frames:        $out/frame_NNNNN.png"
echo "contact sheet: $out/sheet.png"
echo "preview:       $out/preview.webp (open it in a browser)"
