#!/usr/bin/env bash
# Runs the test suite of a build folder, with a throwaway PostgreSQL cluster of its own when
# PostgreSQL is installed, so the database-facing tests run on both servers. The cluster is
# stopped and removed on exit, also when a test fails or the run is interrupted.
#   scripts/run-tests.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pg-version.sh"
pg_bin=$PG_BIN

cluster=
cleanup() {
  if [ -n "$cluster" ]; then
    bash "$here/pg-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
    rm -rf "$cluster"
  fi
}
trap cleanup EXIT INT TERM

if [ -x "$pg_bin/initdb" ] && [ -d /usr/share/postgresql/$PG_MAJOR/extension ] \
   && ls /usr/share/postgresql/$PG_MAJOR/extension/orafce.control >/dev/null 2>&1; then
  cluster=$build/pg
  # As root the server runs as its own account, which must be able to walk to the build folder.
  # (An account not made yet cannot be asked: /tmp then.)
  account=${PG_USER:-valto-pg}
  if [ "$(id -u)" -eq 0 ] && ! { id -u "$account" >/dev/null 2>&1 && runuser -u "$account" -- test -x "$build"; }; then
    cluster=$(mktemp -d /tmp/valto-pg.XXXXXX)
  fi
  rm -rf "$cluster"
  bash "$here/pg-cluster.sh" start "$cluster"
  eval "$(bash "$here/pg-cluster.sh" env "$cluster")"
else
  echo "run-tests: PostgreSQL $PG_MAJOR with orafce is not installed; the PostgreSQL half of the tests is skipped"
fi

cd "$build"
ctest "$@"
