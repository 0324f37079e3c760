#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the native program and its
# .deb, the same tests under AddressSanitizer and UBSan, a bounded fuzzing
# run, and the Windows program and its zip under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== Native build, package and tests"
# The report's pages are checked in a real browser.
bash scripts/install-deps.sh browser
bash scripts/package-debian.sh
debs=(build/ventrelle_*.deb)
VENTRELLE_TEST_DEB="$PWD/${debs[0]}" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 120 -LE windows

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVENTRELLE_SANITIZE=ON --log-level=WARNING
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 180 \
  -LE windows

echo "== Fuzzing"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== Windows program and its zip under Wine"
if bash scripts/install-deps.sh windows && command -v wine >/dev/null 2>&1; then
  bash scripts/package-windows.sh
  zips=(build-win/ventrelle-*-windows-*.zip)
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX WINEDEBUG=-all
  # What the tests' programs see: one prefix set up once, one server kept
  # running, so that each start costs a fraction of a second.
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  wineserver -p
  LC_ALL=C.UTF-8 wineboot -i </dev/null >/dev/null 2>&1
  VENTRELLE_TEST_WINDOWS_EXE="$PWD/build-win/ventrelle.exe" \
    VENTRELLE_TEST_ZIP="$PWD/${zips[0]}" \
    VENTRELLE_TEST_SCHEDULED_START="$PWD/build-win/tools/scheduled-start.exe" \
    ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 -L windows
else
  echo "SKIPPED: the Windows program was not tested (mingw-w64 or Wine cannot" \
    "be installed here)."
fi
