#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster on a local socket for the
# tests. "start DIR" prints the connection settings as shell assignments;
# "restart DIR" restarts it (tests of a lost connection restart a cluster
# of their own, never the shared one); "reload DIR" makes it read its
# configuration again (pg_hba.conf); "stop DIR" stops the cluster and
# removes DIR.
set -euo pipefail

action=${1:?start or stop}
dir=${2:?folder}
port=${HOLLENBY_PG_PORT:-54329}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
  start)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    as_postgres "$bindir/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C >/dev/null
    # HOLLENBY_PG_SSL=1: also listens on 127.0.0.1 with SSL on, its
    # certificate (for localhost and 127.0.0.1) made here as DIR/server.crt.
    extra="-c listen_addresses=''"
    if [ "${HOLLENBY_PG_SSL:-}" = 1 ]; then
      as_postgres openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
        -keyout "$dir/server.key" -out "$dir/server.crt" 2>/dev/null
      extra="-c listen_addresses=127.0.0.1 -c ssl=on -c ssl_cert_file=$dir/server.crt -c ssl_key_file=$dir/server.key"
    fi
    # The tests' cluster does not flush its writes to disk (fsync=off), so a
    # commit costs only its round trip. HOLLENBY_PG_DURABLE=1 keeps the
    # server's default (fsync on), as an office server runs, for benchmarks.
    durability="-c fsync=off"
    if [ "${HOLLENBY_PG_DURABLE:-}" = 1 ]; then durability=""; fi
    as_postgres "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-k $dir -p $port $extra $durability -c max_connections=200" start >/dev/null
    as_postgres "$bindir/createdb" -h "$dir" -p "$port" -U postgres hollenby_test
    echo "export HOLLENBY_TEST_PG_HOST=$dir HOLLENBY_TEST_PG_PORT=$port HOLLENBY_TEST_PG_USER=postgres HOLLENBY_TEST_PG_DB=hollenby_test"
    ;;
  restart)
    as_postgres "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -m fast restart >/dev/null
    ;;
  reload)
    as_postgres "$bindir/pg_ctl" -D "$dir/data" reload >/dev/null
    ;;
  stop)
    if [ -d "$dir/data" ]; then as_postgres "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir"
    ;;
esac
