#!/usr/bin/env bash
# Builds the connector (release) and the Windows executable, and starts the connector with a
# configuration that keeps all of its traffic on this machine (config/connector.local.json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
cmake --preset mingw >/dev/null
cmake --build --preset mingw

app=build/release/src/app/qt/brannoway-connector
if [ -x "$app" ]; then
  cp config/connector.local.json "$(dirname "$app")/connector.json"
  echo "Starting $app with $(dirname "$app")/connector.json (loopback only)"
  exec "$app"
fi
echo "Built the connector's core and its tests (native and build/mingw for Windows)."
echo "The window is not part of this build yet: nothing to start."
