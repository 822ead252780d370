#!/usr/bin/env bash
# Shipping mapping queries on demo plants of about 10k, 100k and 1M shipped sides.
set -euo pipefail
build=${1:-build}
work="$build/bench-data/queries"
mkdir -p "$work"
"$build/bin/bench_queries" --work "$work" --scales "${VALTO_BENCH_SCALES:-2,20,200}" --repeat "${VALTO_BENCH_REPEAT:-1}"
rm -f "$work"/demo-*.db "$work"/demo-*.db-wal "$work"/demo-*.db-shm
