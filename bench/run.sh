#!/usr/bin/env bash
# Runs every benchmark script bench/*/run.sh with the build directory as argument.
set -euo pipefail
build=${1:-build}
for script in "$(dirname "$0")"/*/run.sh; do
  [ -e "$script" ] || continue
  echo "== $script"
  bash "$script" "$build"
done
