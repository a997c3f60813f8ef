#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster on a local socket for the
# tests. "start DIR" prints the connection settings as shell assignments;
# "restart DIR" restarts it (tests of a lost connection restart a cluster
# of their own, never the shared one); "stop DIR" stops the cluster and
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
    as_postgres "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-k $dir -p $port -c listen_addresses='' -c fsync=off -c max_connections=200" start >/dev/null
    as_postgres "$bindir/createdb" -h "$dir" -p "$port" -U postgres hollenby_test
    echo "export HOLLENBY_TEST_PG_HOST=$dir HOLLENBY_TEST_PG_PORT=$port HOLLENBY_TEST_PG_USER=postgres HOLLENBY_TEST_PG_DB=hollenby_test"
    ;;
  restart)
    as_postgres "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -m fast restart >/dev/null
    ;;
  stop)
    if [ -d "$dir/data" ]; then as_postgres "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir"
    ;;
esac
