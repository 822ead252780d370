#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; a no-op when all are present.
set -euo pipefail
source "$(dirname "$0")/pg-version.sh"
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlite3-dev libpq-dev
  "postgresql-$PG_MAJOR" "postgresql-$PG_MAJOR-orafce" postgresql-contrib
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fontconfig
  poppler-utils qpdf python3-reportlab
  libxlsxwriter-dev python3-openpyxl libreoffice-calc-nogui
  binutils zlib1g-dev openssl
  file lintian
  clang libfuzzer-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
