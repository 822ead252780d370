#!/usr/bin/env bash
# Runs the test suite of a build folder, with a throwaway PostgreSQL cluster of its own when
# PostgreSQL is installed, so the database-facing tests run on both servers, and a second one
# that speaks TLS only on localhost, where the tests registered for it (the server contract, a
# report run, the link's checks; VALTO_PG_CLUSTER=tls) run with verify-full. The clusters are
# stopped and removed on exit, also when a test fails or the run is interrupted.
#   scripts/run-tests.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pg-version.sh"
pg_bin=$PG_BIN

cluster=
tls_cluster=
cleanup() {
  for c in "$cluster" "$tls_cluster"; do
    if [ -n "$c" ]; then
      bash "$here/pg-cluster.sh" stop "$c" >/dev/null 2>&1 || true
      rm -rf "$c"
    fi
  done
}

# A TCP port nothing on this machine listens on now (other runs may share it).
free_port() {
  local p
  for p in $(shuf -i 20000-59999 -n 40); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# The TLS cluster in a new folder beside the first one; a port taken in between is tried again
# elsewhere.
start_tls_cluster() {
  local attempt
  for attempt in 1 2 3; do
    tls_cluster=$(mktemp -d "$(dirname "$cluster")/valto-pg-tls.XXXXXX")
    if TLS=1 PORT=$(free_port) bash "$here/pg-cluster.sh" start "$tls_cluster"; then
      eval "$(bash "$here/pg-cluster.sh" env "$tls_cluster" | sed 's/^export VALTO_PG_/export VALTO_PG_TLS_/')"
      return 0
    fi
    bash "$here/pg-cluster.sh" stop "$tls_cluster" >/dev/null 2>&1 || true
    rm -rf "$tls_cluster"
    tls_cluster=
  done
  echo "run-tests: the TLS cluster did not start; its tests are skipped"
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
  start_tls_cluster
else
  echo "run-tests: PostgreSQL $PG_MAJOR with orafce is not installed; the PostgreSQL half of the tests is skipped"
fi

cd "$build"
ctest "$@"
