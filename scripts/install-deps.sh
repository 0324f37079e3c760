#!/usr/bin/env bash
# Installs the Debian packages a task needs, when missing: those that build
# and test the program, and those of each group named.
#   install-deps.sh            build and test the program
#   install-deps.sh windows    also cross-build the Windows program, run it in Wine
#   install-deps.sh fuzz       also fuzz targets (clang with libFuzzer)
#   install-deps.sh bench      also benchmarks
#   install-deps.sh browser    also headless Chromium for the page checks
set -euo pipefail

packages=(cmake ninja-build g++ dpkg-dev libboost-dev nlohmann-json3-dev strace
  libgtest-dev libgmock-dev)
for group in "$@"; do
  case "$group" in
    windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine) ;;
    fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    bench) packages+=(libbenchmark-dev hyperfine curl time) ;;
    browser) packages+=(chromium-headless-shell fonts-dejavu-core python3 poppler-utils) ;;
    *) echo "install-deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
    grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "Missing packages: ${missing[*]}; run this script as root." >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
  "${missing[@]}" >/dev/null
