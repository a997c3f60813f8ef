#!/usr/bin/env bash
# Installs what is missing, builds and starts the desktop program with a
# settings file and a data folder of its own under ./local (SQLite).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

mkdir -p local/data
export HOLLENBY_SETTINGS=${HOLLENBY_SETTINGS:-$PWD/local/settings.ini}
exec build/default/bin/deskmain
