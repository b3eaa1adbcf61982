#!/bin/bash
# Builds bench/floatscan.cpp against the tool's float text (into
# build/floatscan) and scans every float bit pattern with it; the patterns
# that needed added digits go to build/floatscan/added.txt. Takes about a
# quarter of an hour on 8 idle cores. Arguments go to the scan (see
# floatscan.cpp).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/floatscan"
mkdir -p "$out"
src=(bench/floatscan.cpp src/floattext.cpp src/output.cpp)
if [ ! -x "$out/floatscan" ] || [ -n "$(cd "$top" && find "${src[@]}" src/vorpex.h -newer "$out/floatscan")" ]; then
  (cd "$top" && "${CXX:-c++}" -std=c++17 -O2 -pthread -Isrc \
    -o "$out/floatscan" "${src[@]}")
fi
exec "$out/floatscan" -o "$out/added.txt" "$@"
