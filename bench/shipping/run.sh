#!/usr/bin/env bash
# The whole road on demo data at growing scale: master and detail queries, pagination and
# the PDF, through the batch runner. Prints wall time, pages/s, time to the first preview
# page and detail-query executions against classification groups.
set -euo pipefail
build=${1:-build}
bin="$build/bin/valto-report"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-6s %8s %8s %8s %10s %9s %14s %10s %8s\n' scale pages rows sides run_ms pages/s first_page_ms detail_q groups
for scale in ${SCALES:-1 2 4}; do
  "$bin" demo-db "$work/s$scale" --seed 1 --scale "$scale" --force >/dev/null 2>&1
  out=$("$bin" shipping-mapping --db-settings "$work/s$scale/valto.ini" --from 01/03/2024 --to 30/06/2024 \
        --pdf "$work/s$scale.pdf" --time-first-page 2>/dev/null)
  line=$(grep -m1 ' pages, ' <<<"$out")
  pages=$(sed -E 's/.*: ([0-9]+) pages.*/\1/' <<<"$line")
  rows=$(sed -E 's/.* ([0-9]+) master rows.*/\1/' <<<"$line")
  sides=$(sed -E 's/.*total ([0-9.]+) sides.*/\1/' <<<"$line")
  detail=$(sed -E 's/.* ([0-9]+) detail queries.*/\1/' <<<"$line")
  ms=$(sed -E 's/.* ([0-9]+) ms$/\1/' <<<"$line")
  first=$(grep -m1 'first preview page' <<<"$out" | sed -E 's/.*after ([0-9]+) ms/\1/')
  # One detail query per classification group header plus the run's own.
  groups=$(pdftotext "$work/s$scale.pdf" - | grep -c 'Total por Classificação:' || true)
  pps=$(awk -v p="$pages" -v m="$ms" 'BEGIN { printf "%.0f", (m > 0 ? p * 1000 / m : 0) }')
  printf '%-6s %8s %8s %8s %10s %9s %14s %10s %8s\n' "$scale" "$pages" "$rows" "$sides" "$ms" "$pps" "$first" "$detail" "$groups"
  if [ "$detail" -ne $((groups + 1)) ]; then
    echo "detail queries ($detail) should be classification groups + 1 ($((groups + 1)))" >&2
    exit 1
  fi
done
