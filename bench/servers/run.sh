#!/usr/bin/env bash
# The shipping report on both servers, on the same demo plants: the whole road to PDF through
# the batch runner (wall and client CPU seconds) and the master and detail statements alone
# (wall, client CPU and, on PostgreSQL, the server process's CPU). A throwaway PostgreSQL
# cluster is started for the run and removed after it; demo plants are generated per scale.
#   bench/servers/run.sh [BUILD]      SCALES="1 16 64" by default
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
bin="$build/bin/valto-report"
bench="$build/bin/bench_shipping"
work=$(mktemp -d /tmp/valto-bench.XXXXXX)
chmod 755 "$work"
cleanup() {
  bash "$here/scripts/pg-cluster.sh" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
bash "$here/scripts/pg-cluster.sh" start "$work/pg" >/dev/null
eval "$(bash "$here/scripts/pg-cluster.sh" env "$work/pg")"
export PGPASSWORD
PGPASSWORD=$(cat "$VALTO_PG_ADMIN_PASSFILE")

periods=("day 20/03/2024 20/03/2024" "week 18/03/2024 24/03/2024" "period 01/03/2024 30/06/2024")
printf '%-5s %-6s %-10s %7s %6s %9s %9s %-40s\n' scale period server sides pages pdf_s pdf_cpu \
  "statements: s (client cpu) [server cpu]"
for scale in ${SCALES:-1 16 64}; do
  plant="$work/s$scale"
  psql -q -h "$VALTO_PG_HOST" -p "$VALTO_PG_PORT" -U "$VALTO_PG_ADMIN" -d postgres -c "CREATE DATABASE plant_$scale" >/dev/null
  "$bin" demo-db "$plant" --seed 1 --scale "$scale" \
    --postgres "host=$VALTO_PG_HOST port=$VALTO_PG_PORT user=$VALTO_PG_ADMIN dbname=plant_$scale" >/dev/null 2>&1
  for p in "${periods[@]}"; do
    read -r name from to <<<"$p"
    for server in reference postgresql; do
      ini="$plant/valto.ini"
      [ "$server" = postgresql ] && ini="$plant/valto-pg.ini"
      /usr/bin/time -f 'cpu %U %S' -o "$work/time.txt" \
        "$bin" shipping-mapping --db-settings "$ini" --from "$from" --to "$to" --pdf "$work/out.pdf" \
        >"$work/run.txt" 2>/dev/null
      line=$(grep -m1 ' pages, ' "$work/run.txt")
      pages=$(sed -E 's/.*: ([0-9]+) pages.*/\1/' <<<"$line")
      sides=$(sed -E 's/.*total ([0-9.]+) sides.*/\1/' <<<"$line")
      ms=$(sed -E 's/.* ([0-9]+) ms$/\1/' <<<"$line")
      cpu=$(awk '/^cpu/ { printf "%.2f", $2 + $3 }' "$work/time.txt")
      sql=$("$bench" "$ini" "$from" "$to" new 2>/dev/null \
            | sed -E 's/.*all ([0-9.]+) s \(cpu ([0-9.]+)\)(; server cpu ([0-9.]+))?.*/\1 (\2) [\4]/')
      printf '%-5s %-6s %-10s %7s %6s %9s %9s %-40s\n' "$scale" "$name" "$server" "$sides" "$pages" \
        "$(awk -v ms="$ms" 'BEGIN { printf "%.2f", ms / 1000 }')" "$cpu" "$sql"
    done
  done
done
