#!/usr/bin/env bash
# Builds every libFuzzer target that tests/fuzz/CMakeLists.txt registers (clang, ASan + UBSan)
# and runs each from its seeds in tests/fuzz/corpus-<target>/, splitting the time budget.
#
#   scripts/fuzz.sh [BUILD_DIR] [SECONDS] [JOBS]
#
# SECONDS is the whole run's time (default 60, what CI spends); JOBS targets run side by side
# (default: the number of processors). A longer run is one command, e.g. an hour, one at a time:
#   nice bash scripts/fuzz.sh build-fuzz 3600 1
# What a run finds beyond the seeds collects in BUILD_DIR/corpus-<target>/. A crash ends the
# script non-zero, naming the target and the saved input (BUILD_DIR/<target>-crash-*); replay
# it with BUILD_DIR/bin/<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALTO_FUZZ=ON \
  -DCMAKE_UNITY_BUILD=ON >/dev/null
mapfile -t entries < "$build/fuzz-targets.txt"
targets=()
for entry in "${entries[@]}"; do targets+=("${entry%% *}"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# Targets run in rounds of JOBS; each round gets an equal share of the time.
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
per=$(( seconds / rounds ))
(( per >= 1 )) || per=1

run_one() { # target max_len
  local target=$1 max_len=$2
  local log="$build/$target.log"
  mkdir -p "$build/corpus-$target"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$build/$target-" \
    "$build/corpus-$target" "tests/fuzz/corpus-$target" >"$log" 2>&1
}

failed=()
for (( i = 0; i < ${#entries[@]}; i += jobs )); do
  pids=()
  for entry in "${entries[@]:i:jobs}"; do
    run_one $entry &
    pids+=("$!:${entry%% *}")
  done
  for p in "${pids[@]}"; do
    wait "${p%%:*}" || failed+=("${p#*:}")
  done
done

for target in "${targets[@]}"; do
  log="$build/$target.log"
  runs=$(grep -oP '^stat::number_of_executed_units:\s*\K\d+' "$log" || echo '?')
  rss=$(grep -oP '^stat::peak_rss_mb:\s*\K\d+' "$log" || echo '?')
  echo "fuzz: $target: $runs runs in ${per}s, peak ${rss} MB"
done
for target in "${failed[@]}"; do
  log="$build/$target.log"
  tail -n 40 "$log" >&2 || true
  saved=$(grep -oP 'Test unit written to \K\S+' "$log" | tail -n 1 || true)
  echo "fuzz: $target found a fault; input saved as ${saved:-(none, see $log)}" >&2
done
(( ${#failed[@]} == 0 ))
