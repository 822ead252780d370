#!/usr/bin/env bash
# Builds the dialect fuzz target with clang's libFuzzer and runs it for a bounded time from the
# product's own statements. Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS] [JOBS]
# A longer run: scripts/fuzz.sh build-fuzz 3600; findings are written as crash-* files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALTO_FUZZ=ON \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j "$jobs" --target dialect_fuzz
corpus="$build/corpus"
mkdir -p "$corpus"
log="$build/fuzz.log"
# The first folder collects what the run finds; the seeds stay untouched.
if ASAN_OPTIONS=detect_leaks=1 "$build/bin/dialect_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" tests/fuzz/corpus >"$log" 2>&1; then
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || tail -n 5 "$log"
else
  cat "$log"
  echo "fuzz: the dialect fuzz target found a fault (input saved under $build/crash-*)" >&2
  exit 1
fi
