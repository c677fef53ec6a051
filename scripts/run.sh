#!/usr/bin/env bash
# Builds the connector and starts it with a configuration that keeps all of its traffic on this
# machine (config/connector.local.json):
#   scripts/run.sh             the Linux build (Qt); the Windows build is built too
#   scripts/run.sh --windows   the Windows build under Wine, in a Wine prefix of its own
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

if [ "${1:-}" = "--windows" ]; then
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw --target brannoway-connector
  app=build/mingw/src/app/win32/brannoway-connector.exe
  cp config/connector.local.json "$(dirname "$app")/connector.json"
  # A prefix of its own keeps the user's ~/.wine apart; the settings stay there between runs.
  export WINEPREFIX="$PWD/build/mingw/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
  echo "Starting $app under Wine with $(dirname "$app")/connector.json (loopback only)"
  exec wine "$app"
fi

cmake --preset release >/dev/null
cmake --build --preset release
cmake --preset mingw >/dev/null
cmake --build --preset mingw
app=build/release/src/app/qt/brannoway-connector
cp config/connector.local.json "$(dirname "$app")/connector.json"
echo "Starting $app with $(dirname "$app")/connector.json (loopback only)"
exec "$app"
