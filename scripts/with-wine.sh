#!/usr/bin/env bash
# Runs a command with a throw-away Wine prefix on a private headless display:
#   scripts/with-wine.sh ctest --preset mingw
# One wineserver stays up for the whole command, so each test start costs a fraction of a second.
set -euo pipefail

work=$(mktemp -d /tmp/connector-wine.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's HTTP stack follows a proxy even for loopback; the tests talk to loopback only.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/displayfd" || true
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  display=$(head -n1 "$work/displayfd" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "${display:-}" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

mkdir -p "$WINEPREFIX"
wineserver -p
wineboot --init </dev/null >/dev/null 2>&1
# No window manager runs on this display: Wine places its windows itself instead of waiting up to
# 2 s on every hide for a manager that never answers.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
# No crash debugger (a debugger command that cannot start): a program that crashes ends at once
# with its exception code, which its test reports. Wine's debugger would keep the crashed process,
# and the test's output, open until the test runner's limit.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d false /f \
  </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
# Wine's desktop process, started here with its output on /dev/null and kept for the whole run by
# a windowless keeper: otherwise each test's first window starts one that holds the test's output
# open for about 20 s after the test has ended, and the test runner waits all that time.
x86_64-w64-mingw32-gcc -Os -s -o "$work/desktop-keeper.exe" "$(dirname "$0")/wine-desktop-keeper.c"
wine "$work/desktop-keeper.exe" "$(winepath -w "$work/desktop-ready" 2>/dev/null)" </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 200); do
  [ -e "$work/desktop-ready" ] && break
  sleep 0.1
done
[ -e "$work/desktop-ready" ] || { echo "Wine's desktop did not start" >&2; exit 1; }
"$@"
