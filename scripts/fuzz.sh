#!/usr/bin/env bash
# Runs every libFuzzer program of a fuzz build for a bounded time.
#   fuzz.sh BUILD_DIR [TARGET...]
# FUZZ_SECONDS (default 60) per target, FUZZ_JOBS (default 1) processes per
# target. Every input must run in under FUZZ_SLOW_SECONDS (default 2) under
# the sanitizers, twice that for property_fuzz (its inputs that reach the
# births-per-frame bound draw 16384 flares of up to 16 rays and 16 ghosts
# each, about 2 s there): a slower one is kept as a slow unit and fails the run, as
# do inputs past FUZZ_TIMEOUT (default 60) seconds. The seeds in
# tests/fuzz/corpus/<name> are copied into BUILD_DIR/corpus/<name>, which
# grows across runs; crashes, slow units, timeouts and out-of-memory inputs
# land in BUILD_DIR/artifacts/<name>/ and fail the run.
set -euo pipefail

build=${1:?usage: fuzz.sh BUILD_DIR [TARGET...]}
shift
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for f in "$root"/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

status=0
for target in "${targets[@]}"; do
  seeds="$root/tests/fuzz/corpus/${target%_fuzz}"
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  [[ -d "$seeds" ]] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  slow=${FUZZ_SLOW_SECONDS:-2}
  [[ $target == property_fuzz ]] && slow=$((slow * 2))
  options=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-60}" -report_slow_units="$slow"
           -rss_limit_mb=2048 -malloc_limit_mb=1024
           -print_final_stats=1 -artifact_prefix="$artifacts/")
  # The target's own tokens, then the names of the scene format as the
  # module and the host read them today.
  tokens="$root/tests/fuzz/${target%_fuzz}.dict"
  if [[ -f "$tokens" ]]; then
    dict="$build/dict/${target%_fuzz}.dict"
    mkdir -p "$build/dict"
    cp "$tokens" "$dict"
    case ${target%_fuzz} in
      document | scene | api) "$build/fuzz_dictionary" "${target%_fuzz}" >>"$dict" ;;
    esac
    options+=(-dict="$dict")
  fi
  if [[ "$jobs" -gt 1 ]]; then options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1); fi
  echo "motes: fuzzing $target for ${seconds}s" >&2
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/$target" "${options[@]}" "$corpus" || status=1
  if compgen -G "$artifacts/*" >/dev/null; then
    echo "motes: $target left inputs in $artifacts" >&2
    status=1
  fi
done
exit $status
