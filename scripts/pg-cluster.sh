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
#
# TLS=1 (when the cluster is made) makes instead a cluster that listens on TCP only, on
# localhost (127.0.0.1 and ::1) at PORT, whose pg_hba.conf has hostssl lines only (scram-sha-256):
# a certificate authority of its own (made with openssl, its key thrown away once used) signs
# the server's certificate for localhost, and DIR/ca.crt is what clients verify it with. Its env
# names host localhost and VALTO_PG_SSLROOTCERT=DIR/ca.crt.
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
cafile=$dir/ca.crt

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

tls() {
  [ -f "$dir/tls" ]
}

# Where clients reach the server: the socket folder, or localhost over TLS.
host() {
  if tls; then echo localhost; else echo "$socket"; fi
}

# A certificate authority of the cluster's own and the server's certificate for localhost,
# made in DIR by the server's account; the authority's key is removed once it has signed.
make_certificates() {
  run tee "$dir/server.ext" >/dev/null <<EOF
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
EOF
  {
    run openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
      -subj "/CN=valto throwaway cluster CA" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" -keyout ca.key -out ca.crt &&
      run openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
        -keyout data/server.key -out server.csr &&
      run openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 3650 \
        -extfile server.ext -out data/server.crt
  } >"$dir/openssl.log" 2>&1 || {
    echo "pg-cluster: making the certificates failed, see $dir/openssl.log" >&2
    exit 1
  }
  run rm -f ca.key ca.srl server.csr server.ext
  run chmod 0600 data/server.key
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
  if [ "${TLS:-0}" = 1 ]; then
    touch "$dir/tls"
  fi
  echo "${PORT:-54329}" >"$portfile"
  # The password never appears on a command line: initdb reads it from the owner-only file.
  head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 32 >"$passfile"
  chmod 0600 "$passfile"
  if ! tls; then
    mkdir -p "$socket"
    chmod 0700 "$socket"
  fi
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$passfile" "$portfile"
    tls || chown "$owner" "$socket"
  fi
  run "$pg_bin/initdb" -D "$data" -U "$admin" --pwfile="$passfile" \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
    echo "pg-cluster: initdb failed, see $dir/initdb.log" >&2
    exit 1
  }
  if tls; then
    make_certificates
    # TLS over TCP and nothing else: no socket, no line for a link in clear.
    run tee "$data/pg_hba.conf" >/dev/null <<EOF
hostssl all all 127.0.0.1/32 scram-sha-256
hostssl all all ::1/128 scram-sha-256
EOF
    run tee -a "$data/postgresql.conf" >/dev/null <<EOF
listen_addresses = 'localhost'
unix_socket_directories = ''
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
ssl_min_protocol_version = 'TLSv1.2'
EOF
  else
    run tee -a "$data/postgresql.conf" >/dev/null <<EOF
listen_addresses = ''
unix_socket_directories = '$socket'
unix_socket_permissions = 0700
EOF
  fi
  # Throwaway data: durability is traded for speed.
  run tee -a "$data/postgresql.conf" >/dev/null <<EOF
port = $(port)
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
    if "$pg_bin/pg_isready" -q -h "$(host)" -p "$(port)"; then
      if tls; then
        echo "pg-cluster: running in $dir (TLS on localhost, port $(port), authority $cafile)"
      else
        echo "pg-cluster: running in $dir (socket $socket, port $(port))"
      fi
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
  printf 'export VALTO_PG_HOST=%q\n' "$(host)"
  printf 'export VALTO_PG_PORT=%q\n' "$(port)"
  printf 'export VALTO_PG_ADMIN=%q\n' "$admin"
  printf 'export VALTO_PG_ADMIN_PASSFILE=%q\n' "$passfile"
  printf 'export VALTO_PG_LOG=%q\n' "$dir/server.log"
  if tls; then
    printf 'export VALTO_PG_SSLROOTCERT=%q\n' "$cafile"
  fi
  ;;
esac
