#!/usr/bin/env bash
# Checks the Debian package as a user's system would meet it: unpacked into a throw-away root, the
# program, its desktop entry, its icon in the hicolor theme and its AppStream metainfo are there and
# valid, and it depends on an RDP client, on Qt and on Qt's translations and recommends Qt's Wayland
# plugin. The program carries Debian's hardening, the package passes lintian without errors and
# ships its copyright in the machine-readable format and a manual page that man-db reads without
# warnings and that documents the options.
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
# Without Qt's Wayland plugin a Wayland desktop runs the window through XWayland.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -qw 'qt6-wayland' <<<"$recommends" || fail "Recommends lacks qt6-wayland"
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

# Debian's hardening: stack protector, fortified libc calls, full RELRO with BIND_NOW and PIE.
# Control-flow protection is looked for in the code instead: Debian 12's C library start files carry
# no IBT/SHSTK note, so no program linked on it carries one (hardening-check says "no" for /usr/bin/ls
# too), while the program's own functions begin with the landing instruction.
echo "--- hardening-check"
hardening-check --nocfprotection "$bin" || fail "hardening-check"
landings=$(objdump -d --no-show-raw-insn "$bin" | grep -c 'endbr64')
[ "$landings" -gt 0 ] || fail "the program is built without -fcf-protection"
# Stack-clash probes show only in functions with large or variable frames: hardening-check looks for
# the variable kind, which this program has none of, and says "unknown".

# The copyright in Debian's machine-readable format, where Debian's tools look for it.
copyright=$root/usr/share/doc/brannoway-connector/copyright
[ -s "$copyright" ] || fail "missing /usr/share/doc/brannoway-connector/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"

# The manual page reads cleanly with man-db's own tools (groff's warnings included), its NAME line
# is what whatis and apropos index, and it documents the command's options.
manpage=$root/usr/share/man/man1/brannoway-connector.1.gz
if [ -s "$manpage" ]; then
  echo "--- man"
  man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
  [ -z "$man_warnings" ] || fail "man reports: $man_warnings"
  lexgrog "$manpage" || fail "lexgrog cannot read the manual page's NAME line"
  sections=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manpage" 2>/dev/null | grep -E '^[A-Z][A-Z ]+$')
  echo "sections:" $sections
  grep -qx 'OPTIONS' <<<"$sections" || fail "the manual page has no OPTIONS section"
  for option in --help --version; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manpage" 2>/dev/null | sed -n '/^OPTIONS$/,/^[A-Z]/p' | grep -q -- "$option" ||
      fail "OPTIONS does not name $option"
  done
else
  fail "missing /usr/share/man/man1/brannoway-connector.1.gz"
fi

# Lintian's errors fail the check; so does any warning, none being expected.
echo "--- lintian"
lintian --fail-on error,warning --info "$deb" || fail "lintian reports errors or warnings"

if [ "$failures" -eq 0 ]; then echo "package check passed: $deb"; fi
exit $((failures > 0))
