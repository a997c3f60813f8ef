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
# A case that fails is run once more before the run counts it as failed
# (multi-process timing cases); both runs are in the output.
ctest --preset ci -j "$(nproc)" --timeout 600 --repeat until-pass:2
