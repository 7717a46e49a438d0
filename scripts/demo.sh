#!/usr/bin/env bash
# Runs the main job on an existing build: for now, list the announced types.
set -euo pipefail
build=${1:-build}
"$build/motes" types
