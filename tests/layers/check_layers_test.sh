#!/usr/bin/env bash
# scripts/check-layers.sh over small trees: a clean one passes, a back edge
# of the host or of the module is named with its line, and a host folder the
# script does not know is refused.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() {
  mkdir -p "$(dirname "$tree/$1")"
  printf '%s\n' "${@:2}" >"$tree/$1"
}
expect() {
  local want_status=$1 want_text=$2 out status=0
  out=$("$script" "$tree" 2>&1) || status=$?
  if [ "$status" -ne "$want_status" ] || ! grep -qF -- "$want_text" <<<"$out"; then
    echo "expected status $want_status and '$want_text', got $status:"
    echo "$out"
    exit 1
  fi
}

put host/io/file.h '#include <cstdio>'
put host/scene/scene.h '#include "host/io/file.h"' '#include "motes/keys.h"'
put host/render/renderer.cpp '#include "host/scene/scene.h"' '#include "model/bitmap.h"'
put host/cli/cli.cpp '#include "host/render/renderer.h"' '#include "host/serve/page.h"'
put model/bitmap.h '#include "platform/platform.h"'
expect 0 ''

put host/scene/scene.h '#include "host/io/file.h"' '#include "host/render/renderer.h"'
expect 1 'host/scene/scene.h:2: host/scene -> host/render'
put host/scene/scene.h '#include "host/io/file.h"'

put host/render/render_job.cpp '// a job' '  #  include "host/cli/progress_bar.h"'
expect 1 'host/render/render_job.cpp:2: host/render -> host/cli'
rm "$tree/host/render/render_job.cpp"

put model/bitmap.h '#include "effects/sprite.h"'
expect 1 'model/bitmap.h:1: model -> effects'
put model/bitmap.h '#include "platform/platform.h"'

put host/gallery/gallery.cpp '#include "host/io/file.h"'
expect 1 'host/gallery has no row'
