#!/usr/bin/env bash
# Builds the demo plant database and shows what it holds.
set -euo pipefail
build=${1:-build}
out=${2:-out}
mkdir -p "$out"
"$build/bin/valto-report" demo-db "$out/demo" --seed 1 --force
