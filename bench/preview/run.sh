#!/usr/bin/env bash
# How long the preview of the shipping report holds up the event loop, on demo plants of
# growing scale, for the whole demo period: the longest stall outside database statements
# from the press of the preview button to the preview's first turn and during generation, and
# the longest single statement, with the preview's aids off and on.
# Demo databases are generated once per scale into BENCH_DIR (default: a temporary folder).
#   bench/preview/run.sh [BUILD]      SCALES="1 16 64" by default (96 takes long to build)
set -euo pipefail
export LC_ALL=C.UTF-8
build=${1:-build}
bin="$build/bin/valto-report"
bench="$build/bin/bench_preview"
dir=${BENCH_DIR:-}
if [ -z "$dir" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
for scale in ${SCALES:-1 16 64}; do
  if [ ! -f "$dir/s$scale/valto.ini" ]; then
    "$bin" demo-db "$dir/s$scale" --seed 1 --scale "$scale" --force >/dev/null 2>&1
  fi
  echo "scale $scale, 01/03/2024 to 30/06/2024"
  "$bench" "$dir/s$scale/valto.ini" 01/03/2024 30/06/2024 2>/dev/null
done
