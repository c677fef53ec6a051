#!/usr/bin/env bash
# Checks the Debian package as a user's system would meet it: unpacked into a throw-away root, the
# program, its desktop entry, its icon in the hicolor theme and its AppStream metainfo are there and
# valid, and it depends on an RDP client and on Qt.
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
for wanted in 'freerdp2-x11 | freerdp3-x11' 'libcurl4' 'libssl3' 'libqt6widgets6' 'libqt6network6' 'qt6-qpa-plugins'; do
  grep -qF "$wanted" <<<"$depends" || fail "Depends lacks $wanted"
done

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
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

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
