#!/usr/bin/env bash
# Cross-builds the static Windows program build-win/ventrelle.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh windows
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake --log-level=WARNING
cmake --build build-win "$@"
