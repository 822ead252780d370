#!/usr/bin/env bash
# Cost of the Oracle-dialect rewrite per statement, next to the cost of running queries.
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target db_bench >/dev/null
"$build"/bin/db_bench --benchmark_min_time=0.2 "${@:2}"
