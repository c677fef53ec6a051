#!/usr/bin/env bash
# Checks the Debian package as a user's system would meet it: unpacked into a throw-away root, the
# program, its desktop entry, its icon in the hicolor theme and its AppStream metainfo are there and
# valid, and it depends on an RDP client, on Qt and on Qt's translations.
#   tests/package/check_deb.sh build/release/brannoway-connector_<version>_<arch>.deb
set -uo pipefail
deb=${1:?usage: check_deb.sh PACKAGE.deb}
root=$(mktemp -d /tmp/connector-deb.XXXXXX)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

dpkg -x "$deb" "$root" || { echo "FAILED: dpkg -x $deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in 'freerdp2-x11 | freerdp3-x11' 'libcurl4 (>= 7.87.0)' 'libssl3' 'libqt6widgets6' 'qt6-qpa-plugins' 'qt6-translations-l10n'; do
  grep -qF "$wanted" <<<"$depends" || fail "Depends lacks $wanted"
done
# The single instance meets on a plain Unix socket: Qt's network module is neither linked nor needed.
grep -qF 'libqt6network6' <<<"$depends" && fail "Depends names libqt6network6"

bin=$root/usr/bin/brannoway-connector
desktop=$root/usr/share/applications/brannoway-connector.desktop
svg=$root/usr/share/icons/hicolor/scalable/apps/brannoway-connector.svg
png=$root/usr/share/icons/hicolor/48x48/apps/brannoway-connector.png
metainfo=$root/usr/share/metainfo/com.brannoway.connector.metainfo.xml
[ -x "$bin" ] || fail "no executable $bin"
for f in "$desktop" "$svg" "$png" "$metainfo"; do [ -s "$f" ] || fail "missing ${f#"$root"}"; done

# The entry starts the program from the PATH and names the icon the theme holds.
grep -qx 'Exec=brannoway-connector' "$desktop" || fail "desktop entry does not start brannoway-connector"
grep -qx 'Icon=brannoway-connector' "$desktop" || fail "desktop entry does not name the packaged icon"
# Russian desktops show the entry in Russian; launchers offer no "new window" for a one-window program.
grep -q '^Name\[ru\]=.' "$desktop" || fail "desktop entry has no Russian name"
grep -q '^Comment\[ru\]=.' "$desktop" || fail "desktop entry has no Russian comment"
# (SingleMainWindow is newer than Debian 12's validator, which refuses it; GNOME reads this key.)
grep -qx 'X-GNOME-SingleWindow=true' "$desktop" || fail "desktop entry does not say it has a single main window"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The release date is the version's, as the build declares it, not the day of the build.
declared=$(sed -n 's/^set(CONNECTOR_RELEASE_DATE \([0-9-]*\))$/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
grep -q "<release version=\"[^\"]*\" date=\"$declared\"/>" "$metainfo" ||
  fail "metainfo's release date is not the declared $declared"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')
[ "$size" = " 0 0 0 48 0 0 0 48" ] || fail "the PNG icon is not 48x48 (header:$size)"
head -c 200 "$svg" | grep -q '<svg' || fail "the scalable icon is not SVG"

# What loads at its first use is not linked, so the start maps none of it.
needed=$(readelf -d "$bin" | grep NEEDED)
for later in libcurl libcrypto; do
  if grep -q "$later" <<<"$needed"; then fail "the program links $later, which it loads at its first use"; fi
done

# Every library the program links is found on this system.
if ldd "$bin" | grep -q 'not found'; then fail "unresolved libraries: $(ldd "$bin" | grep 'not found')"; fi

if [ "$failures" -eq 0 ]; then echo "package check passed: $deb"; fi
exit $((failures > 0))
