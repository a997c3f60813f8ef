#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, on SQLite
# and on a throwaway PostgreSQL cluster.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci

pgdir=$(mktemp -d /tmp/hollenby-pg.XXXXXX)
trap 'bash scripts/pg-test-cluster.sh stop "$pgdir"' EXIT
eval "$(bash scripts/pg-test-cluster.sh start "$pgdir")"

export QT_QPA_PLATFORM=offscreen
# Every case runs once: a case that fails now and then is a fault to find,
# never a reason to run it again.
ctest --preset ci -j "$(nproc)" --timeout 600
