#!/usr/bin/env bash
# Cross-builds the static Windows program build-win/ventrelle.exe, and beside
# each program a copy with its symbols in build-win/symbols/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh windows
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_CXX_LINKER_LAUNCHER="$PWD/scripts/keep-symbols.sh" \
  --log-level=WARNING
cmake --build build-win "$@"
