#!/usr/bin/env bash
# The shipping report on both servers, on the same demo plants: the whole road to PDF through
# the batch runner (the median of RUNS runs: wall and client CPU seconds, each in a new
# session), the same run once more in its session (as the suite's users, whose connection
# stays open, run it), the first preview page, and the master and detail statements alone
# (wall, client CPU and, on PostgreSQL, the server process's CPU). Then the concurrency row:
# CONCURRENT runners at once on PostgreSQL (half with each demo account) on the scale-16
# March, against the same runs one at a time; every run must succeed with its account's own
# pages. A throwaway PostgreSQL cluster is started for the run and removed after it; demo
# plants are generated per scale.
#   bench/servers/run.sh [BUILD]      SCALES="1 16 64 96" RUNS=3 CONCURRENT=8 by default
#                                     (CONCURRENT=0 leaves the concurrency row out)
set -euo pipefail
# The runner's lines are read below: in English, whatever the system's language.
export LC_ALL=C.UTF-8
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
bin="$build/bin/valto-report"
bench="$build/bin/bench_shipping"
runs=${RUNS:-3}
concurrent=${CONCURRENT:-8}
work=$(mktemp -d /tmp/valto-bench.XXXXXX)
chmod 755 "$work"
cleanup() {
  bash "$here/scripts/pg-cluster.sh" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
# A database server's buffer cache as a plant's server would have it (a quarter of a 4 GB
# machine), not PostgreSQL's 128 MB default, which holds half of the scale-96 plant: the
# embedded server reads its file through the system's cache, whatever its size.
SHARED_BUFFERS=1GB bash "$here/scripts/pg-cluster.sh" start "$work/pg" >/dev/null
eval "$(bash "$here/scripts/pg-cluster.sh" env "$work/pg")"
export PGPASSWORD
PGPASSWORD=$(cat "$VALTO_PG_ADMIN_PASSFILE")

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

make_plant() {
  local scale=$1 plant="$work/s$1"
  [ -f "$plant/valto-pg.ini" ] && return
  psql -q -h "$VALTO_PG_HOST" -p "$VALTO_PG_PORT" -U "$VALTO_PG_ADMIN" -d postgres -c "CREATE DATABASE plant_$scale TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'" >/dev/null
  "$bin" demo-db "$plant" --seed 1 --scale "$scale" \
    --postgres "host=$VALTO_PG_HOST port=$VALTO_PG_PORT user=$VALTO_PG_ADMIN dbname=plant_$scale" >/dev/null 2>&1
}

# One run to PDF: prints "sides pages seconds cpu".
run_pdf() {
  local ini=$1 from=$2 to=$3 out=$4
  /usr/bin/time -f 'cpu %U %S' -o "$out.time" \
    "$bin" shipping-mapping --db-settings "$ini" --from "$from" --to "$to" --pdf "$out" >"$out.txt" 2>/dev/null
  local line
  line=$(grep -m1 ' pages, ' "$out.txt")
  printf '%s %s %s %s\n' "$(sed -E 's/.*total ([0-9.]+) sides.*/\1/' <<<"$line")" \
    "$(sed -E 's/.*: ([0-9]+) pages.*/\1/' <<<"$line")" \
    "$(sed -E 's/.* ([0-9]+) ms$/\1/' <<<"$line" | awk '{ printf "%.2f", $1 / 1000 }')" \
    "$(awk '/^cpu/ { printf "%.2f", $2 + $3 }' "$out.time")"
}

periods=("day 20/03/2024 20/03/2024" "week 18/03/2024 24/03/2024" "period 01/03/2024 30/06/2024")
printf '%-5s %-6s %-10s %7s %6s %9s %9s %9s %9s %-40s\n' scale period server sides pages pdf_s pdf_cpu again_s \
  first_pg_s "statements: s (client cpu) [server cpu]"
for scale in ${SCALES:-1 16 64 96}; do
  make_plant "$scale"
  plant="$work/s$scale"
  for p in "${periods[@]}"; do
    read -r name from to <<<"$p"
    for server in reference postgresql; do
      ini="$plant/valto.ini"
      [ "$server" = postgresql ] && ini="$plant/valto-pg.ini"
      : >"$work/wall" && : >"$work/cpu"
      for _ in $(seq 1 "$runs"); do
        read -r sides pages wall cpu < <(run_pdf "$ini" "$from" "$to" "$work/out.pdf")
        echo "$wall" >>"$work/wall"
        echo "$cpu" >>"$work/cpu"
      done
      timed=$("$bin" shipping-mapping --db-settings "$ini" --from "$from" --to "$to" --pdf "$work/out2.pdf" \
                --again --time-first-page 2>/dev/null)
      first=$(grep -m1 'first preview page' <<<"$timed" | sed -E 's/.*after ([0-9]+) ms/\1/' \
              | awk '{ printf "%.2f", $1 / 1000 }')
      again=$(grep -m1 'again in the same session' <<<"$timed" | sed -E 's/.*after ([0-9]+) ms/\1/' \
              | awk '{ printf "%.2f", $1 / 1000 }')
      sql=$("$bench" "$ini" "$from" "$to" new 2>/dev/null \
            | sed -E 's/.*all ([0-9.]+) s \(cpu ([0-9.]+)\)(; server cpu ([0-9.]+))?.*/\1 (\2) [\4]/')
      printf '%-5s %-6s %-10s %7s %6s %9s %9s %9s %9s %-40s\n' "$scale" "$name" "$server" "$sides" "$pages" \
        "$(median <"$work/wall")" "$(median <"$work/cpu")" "$again" "$first" "$sql"
    done
  done
done

# Many users at once. A page's text, the issue time aside, tells one account's report from
# another's (each account sees its own companies).
if [ "$concurrent" -gt 0 ]; then
  # Login roles are the cluster's: a plant made after this one gave its accounts new passwords.
  rm -rf "$work/s16"
  psql -q -h "$VALTO_PG_HOST" -p "$VALTO_PG_PORT" -U "$VALTO_PG_ADMIN" -d postgres -c "DROP DATABASE IF EXISTS plant_16" >/dev/null 2>&1
  make_plant 16
  plant="$work/s16"
  accounts=("$plant/valto-pg.ini" "$plant/valto-pg-gerencia.ini")
  text_of() { pdftotext -layout "$1" - | grep -v 'Emissão:'; }
  for a in 0 1; do
    run_pdf "${accounts[$a]}" 01/03/2024 31/03/2024 "$work/single$a.pdf" >/dev/null
    text_of "$work/single$a.pdf" >"$work/single$a.txt"
  done
  start=$(date +%s.%N)
  for i in $(seq 1 "$concurrent"); do
    run_pdf "${accounts[$((i % 2))]}" 01/03/2024 31/03/2024 "$work/seq$i.pdf" >/dev/null
  done
  sequential=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
  start=$(date +%s.%N)
  pids=()
  for i in $(seq 1 "$concurrent"); do
    run_pdf "${accounts[$((i % 2))]}" 01/03/2024 31/03/2024 "$work/par$i.pdf" >/dev/null &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
  parallel=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
  differ=0
  for i in $(seq 1 "$concurrent"); do
    if [ ! -s "$work/par$i.pdf" ] || ! cmp -s <(text_of "$work/par$i.pdf") "$work/single$((i % 2)).txt"; then
      differ=$((differ + 1))
    fi
  done
  printf '\nconcurrency: %s runners, scale 16, 01/03-31/03/2024, PostgreSQL, two accounts\n' "$concurrent"
  printf '  one at a time: %s s (%s runs/min); all at once: %s s (%s runs/min); failed %s, pages not the account'"'"'s own %s\n' \
    "$sequential" "$(awk -v n="$concurrent" -v t="$sequential" 'BEGIN { printf "%.1f", 60 * n / t }')" \
    "$parallel" "$(awk -v n="$concurrent" -v t="$parallel" 'BEGIN { printf "%.1f", 60 * n / t }')" "$failed" "$differ"
fi
