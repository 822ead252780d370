#!/usr/bin/env bash
# Report engine benchmark on the shipping-mapping page shape, side by side with the ReportLab
# peer in the same run. Usage: bench/report/run.sh BUILD_DIR [SIZES...]
# bare_p/s is a bare writer on the same pages (`report_bench bare`): the engine's own objects,
# made beforehand, only deflated at the engine's level and written; eng/bare is the engine's
# PDF figure over it.
# The text index's cost is measured apart, `report_bench search PAGES [ROUNDS]`: the page cache
# without and with the index in alternated rounds (median of each), then search times.
set -euo pipefail
build=${1:-build}
shift || true
sizes=${*:-50 1000 10000}
here=$(cd "$(dirname "$0")" && pwd)
bin=$build/bin/report_bench
peer=${VALTO_PEER_REPORTLAB:-/work/shared/bench/peer_reportlab.py}
[ -x "$bin" ] || cmake --build "$build" --target report_bench >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

value() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

printf '%-6s | %-22s | %-22s | %-9s | %-9s | %-8s | %-9s | %-9s | %-10s | %-8s\n' pages "pdf pages/s (peer)" "pdf bytes/pg (peer)" ratio \
  bare_p/s eng/bare cache_p/s cache_B/pg first_ms peak_MB
for n in $sizes; do
  cache=$(QT_QPA_PLATFORM=offscreen "$bin" cache "$n")
  pdf=$(QT_QPA_PLATFORM=offscreen "$bin" pdf "$n" "$out/engine.pdf")
  bare=$(QT_QPA_PLATFORM=offscreen "$bin" bare "$n" "$out/bare.pdf")
  first=$(QT_QPA_PLATFORM=offscreen "$bin" first "$n")
  if [ -f "$peer" ]; then
    peerline=$(/usr/bin/python3 "$peer" "$n" "$out/peer.pdf")
  else
    peerline="pages_per_s=0 bytes_per_page=0"
  fi
  ppdf=$(value pages_per_s "$pdf"); bpdf=$(value bytes_per_page "$pdf")
  ppeer=$(value pages_per_s "$peerline"); bpeer=$(value bytes_per_page "$peerline")
  ratio=$(awk -v a="$ppdf" -v b="$ppeer" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')
  pbare=$(value pages_per_s "$bare")
  ofbare=$(awk -v a="$ppdf" -v b="$pbare" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  peak=$(awk -v k="$(value peak_rss_kb "$cache")" 'BEGIN { printf "%.0f", k / 1024 }')
  printf '%-6s | %-22s | %-22s | %-9s | %-9s | %-8s | %-9s | %-9s | %-10s | %-8s\n' "$n" "$ppdf ($ppeer)" "$bpdf ($bpeer)" "$ratio" "$pbare" "$ofbare" \
    "$(value pages_per_s "$cache")" "$(value cache_bytes_per_page "$cache")" "$(value first_page_ms "$first")" "$peak"
  echo "   engine: $cache"
  echo "   engine: $pdf"
  echo "   bare:   $bare"
  echo "   peer:   $peerline"
done
