#!/usr/bin/env bash
# Builds the Debian package in its own build folder: a Release unity build of what the
# package installs only (no tests, no benchmarks), then CPack. Prints the .deb's path last.
# usage: scripts/package.sh [BUILD_DIR] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
jobs=${2:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# PACKAGE_OPTIMIZE: the compiler's optimization for this build; the test run's check of the
# installed layout asks for less, to keep CI short (the package it checks is not shipped).
optimize=${PACKAGE_OPTIMIZE:--O2}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="$optimize -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="$optimize -DNDEBUG" \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target package_parts
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
echo "$deb"
