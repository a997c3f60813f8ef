#!/usr/bin/env bash
# Installs what is missing, builds and starts the desktop program with a
# settings file and a data folder of its own under ./local (SQLite).
#
# The first run writes local/settings.ini (section Tyrg: datadrive and
# pgmdrive = ./local, so the data folder is ./local/Tyrg/data; DisplayPW=Y,
# so the sign-on dialog shows), creates the data folder with its root tables,
# loads the language tables of languages/, fills company 1 with the sample
# company and adds the local development user ADMIN, password ADMIN, with
# every right. The desktop then runs the first-run wizard before the sign-on.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

mkdir -p local
export HOLLENBY_SETTINGS=${HOLLENBY_SETTINGS:-$PWD/local/settings.ini}
if [ ! -e "$HOLLENBY_SETTINGS" ]; then
  printf '[Tyrg]\ndatadrive=%s\npgmdrive=%s\nDisplayPW=Y\n' "$PWD/local" "$PWD/local" >"$HOLLENBY_SETTINGS"
fi
# The language tables follow languages/ on every run; the default user is
# added once, so a password changed later is kept.
build/default/bin/hbsetup --languages "$PWD/languages"
if [ ! -e local/.default-user ]; then
  build/default/bin/hbsetup --sample-company
  build/default/bin/hbsetup --user ADMIN --name Administrator --password ADMIN --rights all --store 1
  touch local/.default-user
fi
exec build/default/bin/deskmain
