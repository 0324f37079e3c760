#!/usr/bin/env bash
# Link launcher of the Windows build (build-windows.sh): runs the link as
# given and, for a program linked stripped (-s), the same link without -s
# into symbols/ of the build folder, so that the addresses of a failure
# report can be turned into function names. Both links read the same objects
# in the same order, so the copy's code lies where the program's does.
set -euo pipefail
"$@"

stripped=
output=
unstripped=()
while [ $# -gt 0 ]; do
  case "$1" in
    -s) stripped=1 ;;
    -o)
      output=$2
      unstripped+=(-o "symbols/$(basename "$2")")
      shift
      ;;
    # The import library stays the program's own.
    -Wl,--out-implib,*) ;;
    *) unstripped+=("$1") ;;
  esac
  shift
done
[ -n "$stripped" ] && [ -n "$output" ] || exit 0
mkdir -p symbols
"${unstripped[@]}"
