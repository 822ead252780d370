#!/usr/bin/env bash
# A throwaway local PostgreSQL cluster for development and tests.
#
#   scripts/pg-cluster.sh start DIR   create (first time) and start the cluster in DIR
#   scripts/pg-cluster.sh stop DIR    stop it (fast); fine when it is not running
#   scripts/pg-cluster.sh env DIR     print the export lines the tests read
#
# The cluster listens on a unix socket in DIR/socket only (no TCP), everything in DIR is
# owner-only, and the superuser valto_admin has a random password kept in DIR/admin.pass.
# PostgreSQL refuses to run as root: as root the server runs as the system account `valto-pg`
# (made on first use, no login, no home; override with PG_USER=), which then owns DIR. Not
# `nobody`: that account is shared with whatever else runs unprivileged. PORT= picks the
# socket's port number (default 54329), SHARED_BUFFERS= the server's buffer cache (default
# PostgreSQL's own, 128MB), both when the cluster is made. The server log is DIR/server.log.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop|env DIR" >&2
  exit 2
}
(($# == 2)) || usage
command=$1
dir=$2
case $command in start | stop | env) ;; *) usage ;; esac

source "$(dirname "$0")/pg-version.sh"
pg_bin=$PG_BIN
admin=valto_admin
if [ "$command" = start ]; then
  mkdir -p "$dir"
elif [ ! -d "$dir" ]; then
  [ "$command" = stop ] && exit 0
  echo "pg-cluster: no cluster in $dir" >&2
  exit 1
fi
dir=$(cd "$dir" && pwd)
data=$dir/data
socket=$dir/socket
passfile=$dir/admin.pass
portfile=$dir/port

pg_user=${PG_USER:-valto-pg}
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  if [ "$command" = start ] && ! id -u "$pg_user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$pg_user"
  fi
  as_owner=(runuser -u "$pg_user" --)
fi
# The server user must reach DIR; its home may not exist, so commands run from DIR.
run() { (cd "$dir" && "${as_owner[@]}" "$@"); }

port() {
  if [ -f "$portfile" ]; then cat "$portfile"; else echo "${PORT:-54329}"; fi
}

running() {
  [ -f "$data/PG_VERSION" ] && run "$pg_bin/pg_ctl" -D "$data" status >/dev/null 2>&1
}

init_cluster() {
  local owner=$pg_user
  umask 077
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$dir"
    local parent=$dir
    while parent=$(dirname "$parent") && [ "$parent" != / ]; do
      if ! runuser -u "$owner" -- test -x "$parent"; then
        echo "pg-cluster: $parent is not traversable by $owner" >&2
        exit 1
      fi
    done
  fi
  chmod 0700 "$dir"
  echo "${PORT:-54329}" >"$portfile"
  # The password never appears on a command line: initdb reads it from the owner-only file.
  head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 32 >"$passfile"
  chmod 0600 "$passfile"
  mkdir -p "$socket"
  chmod 0700 "$socket"
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$passfile" "$socket" "$portfile"
  fi
  run "$pg_bin/initdb" -D "$data" -U "$admin" --pwfile="$passfile" \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
    echo "pg-cluster: initdb failed, see $dir/initdb.log" >&2
    exit 1
  }
  # Throwaway data: durability is traded for speed.
  run tee -a "$data/postgresql.conf" >/dev/null <<EOF
listen_addresses = ''
port = $(port)
unix_socket_directories = '$socket'
unix_socket_permissions = 0700
password_encryption = 'scram-sha-256'
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = ${SHARED_BUFFERS:-128MB}
EOF
}

case $command in
start)
  if [ ! -f "$data/PG_VERSION" ]; then
    init_cluster
  fi
  if running; then
    echo "pg-cluster: already running in $dir (port $(port))"
    exit 0
  fi
  run "$pg_bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 start >/dev/null || {
    echo "pg-cluster: the server did not start, see $dir/server.log" >&2
    exit 1
  }
  for _ in $(seq 1 60); do
    if "$pg_bin/pg_isready" -q -h "$socket" -p "$(port)"; then
      echo "pg-cluster: running in $dir (socket $socket, port $(port))"
      exit 0
    fi
    sleep 0.5
  done
  echo "pg-cluster: the server does not accept connections, see $dir/server.log" >&2
  exit 1
  ;;
stop)
  if running; then
    run "$pg_bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null
    echo "pg-cluster: stopped $dir"
  fi
  ;;
env)
  printf 'export VALTO_PG_HOST=%q\n' "$socket"
  printf 'export VALTO_PG_PORT=%q\n' "$(port)"
  printf 'export VALTO_PG_ADMIN=%q\n' "$admin"
  printf 'export VALTO_PG_ADMIN_PASSFILE=%q\n' "$passfile"
  printf 'export VALTO_PG_LOG=%q\n' "$dir/server.log"
  ;;
esac
