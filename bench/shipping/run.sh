#!/usr/bin/env bash
# The whole road of the shipping report on demo plants: one day, one week and the whole demo
# period at growing scale, to PDF through the batch runner (wall and CPU seconds, pages), the
# first preview page, and the statements alone, new beside literal (the literal master, then
# its detail once per classification group) while the literal road still ends in reasonable
# time (LITERAL=all runs it everywhere; it takes minutes on the big plants).
# Demo databases are generated once per scale into BENCH_DIR (default: a temporary folder).
set -euo pipefail
# The runner's lines are read below: in English, whatever the system's language.
export LC_ALL=C.UTF-8
build=${1:-build}
bin="$build/bin/valto-report"
bench="$build/bin/bench_shipping"
dir=${BENCH_DIR:-}
if [ -z "$dir" ]; then
  dir=$(mktemp -d)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -z "${BENCH_DIR:-}" ] && rm -rf "$dir"' EXIT
periods=("day 20/03/2024 20/03/2024" "week 18/03/2024 24/03/2024" "period 01/03/2024 30/06/2024")
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }
printf '%-5s %-6s %7s %6s %8s %8s %10s %-22s %-34s\n' scale period sides pages pdf_s pdf_cpu first_pg_s \
  "new sql s (cpu)" "literal sql s (cpu) statements"
for scale in ${SCALES:-1 16 64 96}; do
  if [ ! -f "$dir/s$scale/valto.ini" ]; then
    "$bin" demo-db "$dir/s$scale" --seed 1 --scale "$scale" --force >/dev/null 2>&1
  fi
  ini="$dir/s$scale/valto.ini"
  for p in "${periods[@]}"; do
    read -r name from to <<<"$p"
    run="$work/run.txt"
    /usr/bin/time -f 'cpu %U %S' -o "$work/time.txt" \
      "$bin" shipping-mapping --db-settings "$ini" --from "$from" --to "$to" --pdf "$work/out.pdf" >"$run" 2>/dev/null
    line=$(grep -m1 ' pages, ' "$run")
    pages=$(sed -E 's/.*: ([0-9]+) pages.*/\1/' <<<"$line")
    sides=$(sed -E 's/.*total ([0-9.]+) sides.*/\1/' <<<"$line")
    ms=$(sed -E 's/.* ([0-9]+) ms$/\1/' <<<"$line")
    cpu=$(awk '/^cpu/ { printf "%.2f", $2 + $3 }' "$work/time.txt")
    first=$("$bin" shipping-mapping --db-settings "$ini" --from "$from" --to "$to" --pdf "$work/out2.pdf" \
              --time-first-page 2>/dev/null | grep -m1 'first preview page' | sed -E 's/.*after ([0-9]+) ms/\1/')
    new=$("$bench" "$ini" "$from" "$to" new 2>/dev/null | sed -E 's/.*all ([0-9.]+) s \(cpu ([0-9.]+)\).*/\1 (\2)/')
    literal="-"
    if [ "${LITERAL:-}" = all ] || [ "$scale" -le 1 ] || [ "$name" = day ] || { [ "$scale" -le 16 ] && [ "$name" = week ]; }; then
      literal=$("$bench" "$ini" "$from" "$to" literal 2>/dev/null \
                | sed -E 's/.*lists ([0-9]+) statements.*all ([0-9.]+) s \(cpu ([0-9.]+)\).*/\2 (\3) \1/')
    fi
    printf '%-5s %-6s %7s %6s %8s %8s %10s %-22s %-34s\n' "$scale" "$name" "$sides" "$pages" "$(seconds "$ms")" \
      "$cpu" "$(seconds "$first")" "$new" "$literal"
  done
done
