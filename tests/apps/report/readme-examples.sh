#!/usr/bin/env bash
# Runs the README's valto-report examples word for word on a fresh demo plant, so they cannot
# drift from what the programs accept and what the demo data holds. Each must succeed; a
# lookup must also print its choice. Examples that need a display or a PostgreSQL server are
# left to the people who have one.
# usage: readme-examples.sh README.md BIN_DIR
set -euo pipefail
readme=$(realpath "$1")
bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build"
ln -s "$bin" "$work/build/bin"
cd "$work"
export QT_QPA_PLATFORM=offscreen

# Each indented command with its continuation lines, as one line.
mapfile -t examples < <(awk '
    /^    +build\/bin\/valto-report / || cont {
        line = $0; sub(/^ +/, "", line)
        cont = sub(/ *\\$/, " ", line)
        cmd = cmd line
        if (!cont) { print cmd; cmd = "" }
    }' "$readme")

build/bin/valto-report demo-db out/demo --seed 1 >/dev/null
ran=0 failed=0
for cmd in "${examples[@]}"; do
    case $cmd in
        *--export-dialog*|*--postgres*|*pg-demo*) continue ;;
    esac
    if ! output=$(bash -c "$cmd" 2>"$work/stderr"); then
        echo "FAILED: $cmd"; cat "$work/stderr"; failed=$((failed + 1))
    elif [[ $cmd == *" lookup "* && -z $output ]]; then
        echo "CHOSE NOTHING: $cmd"; cat "$work/stderr"; failed=$((failed + 1))
    fi
    ran=$((ran + 1))
done
echo "README examples: $ran run, $failed failed"
[ "$ran" -gt 0 ] && [ "$failed" -eq 0 ]
