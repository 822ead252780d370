#!/usr/bin/env bash
# Builds the demo plant database and writes the shipping mapping report for its whole
# shipping period.
set -euo pipefail
build=${1:-build}
out=${2:-out}
mkdir -p "$out"
"$build/bin/valto-report" demo-db "$out/demo" --seed 1 --force
"$build/bin/valto-report" shipping-mapping --db-settings "$out/demo/valto.ini" \
  --from 05/03/2024 --to 05/04/2024 --pdf "$out/mapeamento-expedicao.pdf" --screenshot "$out/screenshots"
"$build/bin/valto-report" lookup multi --db-settings "$out/demo/valto.ini" \
  --answer "inactive;mark=1,2;ok" --screenshot "$out/screenshots" > /dev/null
"$build/bin/valto-report" lookup word5 --db-settings "$out/demo/valto.ini" \
  --answer "sort=3;search=a;cancel" --screenshot "$out/screenshots" > /dev/null || [ $? -eq 1 ]
echo "Relatório: $(cd "$out" && pwd)/mapeamento-expedicao.pdf"
