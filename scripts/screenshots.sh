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
# shoot PAGE NAME HEIGHT: docs/NAME-1366-light.png and the others.
shoot() {
  for scheme in light dark; do
    flag=()
    [ "$scheme" = dark ] && flag=(--dark)
    for width in 1366 390; do
      python3 tests/browser/check_page.py "$1" "${flag[@]}" \
        --window-size "$width,$3" --png "docs/$2-$width-$scheme.png"
    done
  done
}
shoot "$work/WLL_2026-07.html" month 2300
front=$work/front
mkdir -p "$front"
build/tools/month-file 1796079600 4464 600 >"$front/WLL_2026-12.txt"
build/tools/month-file 1798758000 274 600 >"$front/WLL_2027-01.txt"
build/ventrelle-report --clock=1798921860 "$front" >/dev/null
shoot "$front/WLL_index.html" front 2600
ls -l docs/month-*.png docs/front-*.png
