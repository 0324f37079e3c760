#!/usr/bin/env bash
# Writes the README's pictures of a month's page: July 2026 at ten-minute
# steps from the gateway simulator's clock (tools/month-file), at 1366 and
# 390 CSS pixels wide, light and dark, into docs/; and of the front page of
# a folder whose latest month began the day before (December 2026, then
# January 2027 to the 2nd at 21:30), made at 21:31.
#   scripts/screenshots.sh        (builds into build/ first)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh browser
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release --log-level=WARNING
cmake --build build --target ventrelle-report month-file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# From 2026-07-01 00:00 in the simulated station's time (UTC+2).
build/tools/month-file 1782856800 4464 600 >"$work/WLL_2026-07.txt"
build/ventrelle-report "$work/WLL_2026-07.txt" >/dev/null
for scheme in light dark; do
  flag=()
  [ "$scheme" = dark ] && flag=(--dark)
  python3 tests/browser/check_page.py "$work/WLL_2026-07.html" "${flag[@]}" \
    --window-size 1366,2300 --png "docs/month-1366-$scheme.png"
  python3 tests/browser/check_page.py "$work/WLL_2026-07.html" "${flag[@]}" \
    --window-size 390,2300 --png "docs/month-390-$scheme.png"
done
front=$work/front
mkdir -p "$front"
build/tools/month-file 1796079600 4464 600 >"$front/WLL_2026-12.txt"
build/tools/month-file 1798758000 274 600 >"$front/WLL_2027-01.txt"
build/ventrelle-report --clock=1798921860 "$front" >/dev/null
for scheme in light dark; do
  flag=()
  [ "$scheme" = dark ] && flag=(--dark)
  python3 tests/browser/check_page.py "$front/WLL_index.html" "${flag[@]}" \
    --window-size 1366,2600 --png "docs/front-1366-$scheme.png"
  python3 tests/browser/check_page.py "$front/WLL_index.html" "${flag[@]}" \
    --window-size 390,2600 --png "docs/front-390-$scheme.png"
done
ls -l docs/month-*.png docs/front-*.png
