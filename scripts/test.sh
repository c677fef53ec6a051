#!/usr/bin/env bash
# Builds and runs every test suite: native under AddressSanitizer+UBSan and under ThreadSanitizer,
# the libFuzzer targets for a bounded time, the Debian package of the release build, then the
# Windows build under Wine. Exits non-zero when any suite fails.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1

logs=$(mktemp -d /tmp/connector-tests.XXXXXX)
status=0
passed=0
failed=0
skipped=0
: >"$logs/skipped"

# The tests ctest's last run in build/PRESET skipped, one "name: reason" a line. GoogleTest prints
# the reason between its "...: Skipped" line and "[  SKIPPED ]"; ctest keeps every test's output
# in LastTest.log.
skip_reasons() {
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); reason = ""; grab = 0; next }
    /: Skipped$/ { grab = 1; next }
    /^\[  SKIPPED \]/ { grab = 0; next }
    grab && NF { reason = reason (reason == "" ? "" : " ") $0; next }
    /^Skip regular expression found in output/ || /^Test Skipped/ {
      print name ": " (reason == "" ? "(no reason given)" : reason)
    }
  ' "build/$1/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
}

# Adds a ctest run's counts to the totals: ctest counts a skipped test among the passed ones, so
# the skipped are taken out of them and listed with their reasons.
count() {  # count CTEST_OUTPUT PRESET
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n1)
  if [ -z "$line" ]; then status=1; return; fi
  local f total s
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  s=$(sed -n '/^The following tests did not run:/,/^$/p' "$1" | grep -cE '\((Skipped|Disabled)\)$')
  passed=$((passed + total - f - s))
  failed=$((failed + f))
  skipped=$((skipped + s))
  echo "$2: $((total - f - s)) passed, $f failed, $s skipped"
  if [ "$s" -gt 0 ]; then
    skip_reasons "$2" | sed "s/^/  $2: /" | tee -a "$logs/skipped"
  fi
}

suite() {  # suite NAME RUNNER...
  local name=$1; shift
  echo "=== $name"
  if ! cmake --preset "$name" >"$logs/$name.configure" 2>&1 || ! cmake --build --preset "$name" >"$logs/$name.build" 2>&1; then
    cat "$logs/$name.configure" "$logs/$name.build" 2>/dev/null | tail -n 60
    echo "=== $name: build failed"
    status=1
    return
  fi
  "$@" ctest --preset "$name" 2>&1 | tee "$logs/$name.ctest" | grep -E '^\s*[0-9]+/[0-9]+ Test|tests passed|FAILED|Failed|\*\*\*'
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  count "$logs/$name.ctest" "$name"
}

# Packs the same build once more, a second later, elsewhere: the .deb must be the same file.
same_package_again() {
  local again
  again=$(mktemp -d /tmp/connector-deb-again.XXXXXX)
  sleep 1
  (cd build/release && cpack -B "$again" >/dev/null) &&
    cmp "$1" "$again/$(basename "$1")" && echo "a second package of this commit is the same file"
  local result=$?
  rm -rf "$again"
  return $result
}

# The release build's Debian package, unpacked into a throw-away root and checked; counts as one test.
package() {
  echo "=== package"
  local deb
  # The time of the last commit for every stamp the build and CPack write, so that the package of one
  # commit is the same file whenever it is built.
  local SOURCE_DATE_EPOCH
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
  if cmake --preset release >"$logs/package.configure" 2>&1 &&
     cmake --build --preset release --target package >"$logs/package.build" 2>&1 &&
     deb=$(ls -t build/release/brannoway-connector_*.deb | head -n1) &&
     tests/package/check_deb.sh "$deb" >"$logs/package.check" 2>&1 &&
     same_package_again "$deb" >>"$logs/package.check" 2>&1; then
    echo "package: passed"
    passed=$((passed + 1))
  else
    cat "$logs"/package.* 2>/dev/null | tail -n 60
    echo "package: FAILED"
    failed=$((failed + 1))
    status=1
  fi
}

suite debug env
suite tsan env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
suite fuzz env
package
suite mingw scripts/with-wine.sh

echo
echo "Logs: $logs"
if [ -s "$logs/skipped" ]; then
  echo "Skipped, and why:"
  cat "$logs/skipped"
fi
echo "all suites: $passed passed, $failed failed, $skipped skipped"
exit $status
