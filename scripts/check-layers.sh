#!/usr/bin/env bash
# Fails when a source file includes a header of a folder its own folder must
# not depend on: the layers of the module and of the reference host depend
# one way only (design.md, "The pieces").
#
#   scripts/check-layers.sh [ROOT]     (ROOT: the source tree, default .)
#
# Every `#include "FOLDER/..."` of a file under a folder listed below must
# name that folder itself or one it may depend on. Prints each back edge as
# FILE:LINE: FROM -> TO and exits 1 when there is one, 0 when there is none.
set -euo pipefail

root=${1:-.}

# What each folder may include besides itself. include/motes/ (the public
# interface, "motes/...") is below everything and includes only itself.
declare -A may=(
  [include/motes]=""
  [platform]="motes"
  [model]="motes platform"
  [imaging]="motes platform model"
  [raster]="motes platform model"
  [shapes]="motes platform model"
  [effects]="motes platform model imaging raster"
  [module]="motes platform model imaging raster shapes effects"
  # The reference host: io <- scene <- render <- check, serve, farm <- cli.
  # It reaches the module only through the public interface and model/.
  [host/io]="motes platform model"
  [host/scene]="motes platform model host/io"
  [host/render]="motes platform model host/io host/scene"
  [host/check]="motes platform model host/io host/scene host/render"
  [host/farm]="motes platform model host/io host/scene host/render"
  # The page shows the checker's findings and its descriptions.
  [host/serve]="motes platform model host/io host/scene host/render host/check"
  [host/cli]="motes platform model host/io host/scene host/render host/check host/farm host/serve"
)

status=0
checked=0
# A folder of host/ without a row above would go unchecked.
for dir in "$root"/host/*/; do
  [ -d "$dir" ] || continue
  folder=host/$(basename "$dir")
  if [ -z "${may[$folder]+set}" ]; then
    echo "check-layers: $folder has no row in scripts/check-layers.sh" >&2
    status=1
  fi
done
for folder in "${!may[@]}"; do
  [ -d "$root/$folder" ] || continue
  own=$folder
  [ "$folder" = include/motes ] && own=motes
  # FILE:LINE:TEXT of every quoted include in the folder.
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    [[ ${rest#*:} =~ \"([^\"]+)\" ]] || continue
    # The folder the include names: "host/render/renderer.h" -> host/render,
    # "model/bitmap.h" -> model, "motes/keys.h" -> motes; "x.h" none.
    name=${BASH_REMATCH[1]}
    case $name in
      host/*/*) rest=${name#host/}; target=host/${rest%%/*} ;;
      */*) target=${name%%/*} ;;
      *) continue ;;
    esac
    [ "$target" = "$own" ] && continue
    case " ${may[$folder]} " in
      *" $target "*) ;;
      *)
        echo "${file#"$root"/}:$line: $own -> $target"
        status=1
        ;;
    esac
  done < <(grep -rHn --include='*.h' --include='*.cpp' --exclude-dir=node_modules \
             -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$folder" || true)
  checked=$((checked + $(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | wc -l)))
done

if [ "$checked" -eq 0 ]; then
  echo "check-layers: no sources under $root" >&2
  exit 2
fi
if [ "$status" -ne 0 ]; then
  echo "check-layers: the lines above include a folder above their own (see design.md, The pieces)" >&2
fi
exit $status
