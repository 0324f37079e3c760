#!/usr/bin/env bash
# Cross-builds the Windows programs and packs the zip a user unpacks into
# their folder: build-win/ventrelle-VERSION-windows-x86_64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh "$@"
rm -f build-win/ventrelle-*.zip
cpack --config build-win/CPackConfig.cmake -B build-win
