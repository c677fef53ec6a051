#!/usr/bin/env bash
# Builds the connector alone (no tests, no benchmarks) and starts it. By default its connector.json
# is config/connector.local.json, which keeps all of its traffic on this machine:
#   scripts/run.sh [--windows] [--config FILE | --built-in]
#   --windows      the Windows program under Wine, in a Wine prefix of its own (else the Linux one, Qt)
#   --config FILE  FILE as the connector.json beside the program instead
#   --built-in     no connector.json beside the program: the built-in values, the real service's
# It needs a display: a desktop session (DISPLAY, or on Linux WAYLAND_DISPLAY), or xvfb-run.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

step() { echo "== $*"; }
usage() { echo "usage: scripts/run.sh [--windows] [--config FILE | --built-in]" >&2; exit 2; }

windows=false config=$repo/config/connector.local.json
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) windows=true ;;
    --config) [ $# -ge 2 ] || usage; config=$(realpath -m -- "$2"); shift ;;
    --built-in) config="" ;;
    *) usage ;;
  esac
  shift
done
if [ -n "$config" ] && [ ! -f "$config" ]; then
  echo "run.sh: no such configuration: $config" >&2
  exit 2
fi

# Checked first: without a display the window cannot open, and the build would be for nothing.
if $windows && [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: Wine needs an X display (DISPLAY is not set): run it in a desktop session, or" \
       "under xvfb-run -a once scripts/install-deps.sh has installed xvfb." >&2
  exit 1
fi
if ! $windows && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: the window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a" \
       "desktop session, or under xvfb-run -a once scripts/install-deps.sh has installed xvfb." >&2
  exit 1
fi

cd "$repo"
if $windows; then
  preset=mingw target=brannoway-connector app=build/mingw/src/app/win32/brannoway-connector.exe
else
  preset=release target=brannoway-connector app=build/release/src/app/qt/brannoway-connector
fi

step "Checking the packages it needs (apt installs what is missing; the first time takes a few minutes)"
scripts/install-deps.sh
step "Configuring the $preset build"
cmake --preset "$preset" >/dev/null
step "Building $target (the first build takes a few minutes; later ones only what changed)"
cmake --build --preset "$preset" --target "$target"
beside="$(dirname "$app")/connector.json"
if [ -n "$config" ]; then
  cp "$config" "$beside"
  using="$beside (a copy of $config)"
else
  rm -f "$beside"
  using="the built-in values (no connector.json beside it)"
fi

if [ "$preset" = mingw ]; then
  # A prefix of its own keeps the user's ~/.wine apart; the settings stay there between runs.
  export WINEPREFIX="$PWD/build/mingw/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
  [ -d "$WINEPREFIX" ] || step "Preparing the Wine prefix (the first start takes half a minute)"
  step "Starting $app under Wine with $using"
  exec wine "$app"
fi
step "Starting $app with $using"
exec "$app"
