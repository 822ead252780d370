#!/usr/bin/env bash
# A demo plant made into a PostgreSQL server database at growing scale: schema, plant copy
# (COPY), indexes with ANALYZE, role and accounts. Needs a cluster (VALTO_PG_* from
# scripts/pg-cluster.sh env DIR); without one it says so and ends.
# Demo databases are generated once per scale into BENCH_DIR (default: a temporary folder).
set -euo pipefail
build=${1:-build}
if [ -z "${VALTO_PG_HOST:-}" ]; then
  echo "bench/pgserver: skipped, no PostgreSQL cluster (VALTO_PG_HOST unset)"
  exit 0
fi
bin="$build/bin/valto-report"
bench="$build/bin/bench_pgserver"
dir=${BENCH_DIR:-}
if [ -z "$dir" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
for scale in ${SCALES:-1 16 64}; do
  if [ ! -f "$dir/s$scale/valto.ini" ]; then
    "$bin" demo-db "$dir/s$scale" --seed 1 --scale "$scale" --force >/dev/null 2>&1
  fi
  db=$(ls "$dir/s$scale"/*.db | head -1)
  printf 'scale %-3s %s\n' "$scale" "$("$bench" "$db")"
done
