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
echo "Relatório: $(cd "$out" && pwd)/mapeamento-expedicao.pdf"
