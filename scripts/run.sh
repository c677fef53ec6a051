#!/usr/bin/env bash
# Builds the connector (release) and the Windows build, and starts the connector with a
# configuration that keeps all of its traffic on this machine (config/connector.local.json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
cmake --preset mingw >/dev/null
cmake --build --preset mingw

app=build/release/src/app/qt/brannoway-connector
cp config/connector.local.json "$(dirname "$app")/connector.json"
echo "Starting $app with $(dirname "$app")/connector.json (loopback only)"
exec "$app"
