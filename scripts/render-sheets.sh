#!/usr/bin/env bash
# Renders every example scene into out/NAME/ and copies its contact sheet to
# docs/sheets/NAME.png (the pictures README.md shows).
#   render-sheets.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
mkdir -p docs/sheets
for scene in examples/*.xml; do
  name=$(basename "$scene" .xml)
  "$build/motes" render "$scene" -o "out/$name"
  cp "out/$name/sheet.png" "docs/sheets/$name.png"
done
