#!/usr/bin/env bash
# Builds the programs and packs them as build/ventrelle_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"
rm -f build/ventrelle_*.deb
cpack --config build/CPackConfig.cmake -B build
