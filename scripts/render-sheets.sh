#!/usr/bin/env bash
# Renders every example scene into out/NAME/ and every preset into
# out/preset-NAME/, and copies their contact sheets to docs/sheets/ (the
# pictures README.md shows).
#   render-sheets.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
mkdir -p docs/sheets out
for scene in examples/*.xml; do
  name=$(basename "$scene" .xml)
  "$build/motes" render "$scene" -o "out/$name" --clean --strict
  cp "out/$name/sheet.png" "docs/sheets/$name.png"
done
for preset in fireworks smoke rain snow sparkles; do
  "$build/motes" new --preset "$preset" > "out/preset-$preset.xml"
  "$build/motes" render "out/preset-$preset.xml" -o "out/preset-$preset" --clean --strict
  cp "out/preset-$preset/sheet.png" "docs/sheets/preset-$preset.png"
done
