#!/usr/bin/env bash
# The speed regression guard: counts with callgrind the instructions that
# vorpex executes (inside main) on a fixed set of fixture classes, for the
# default and the Jasmin listing, and compares them with bench/baseline.txt.
# Instruction counts are repeatable where wall time is not.
#
# Usage: bash bench/guard.sh [--update] [-b VORPEX] [--build "TYPE COMPILER"]
#   (no option)  check: fails when a count exceeds its baseline by more than
#                the margin stated in the baseline file
#   --update     writes a new baseline from the current sources (also takes
#                the fixture set anew: every class in tests/fixtures/classes)
#   -b VORPEX    the binary to count (default: a RelWithDebInfo g++ build of
#                this checkout in build/guard, made when needed)
#   --build S    the build type and compiler id of that binary; when they
#                differ from the baseline's, the check is skipped
#
# Exit status: 0 pass, 1 regression or error, 77 skipped (no valgrind, or a
# build unlike the baseline's).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
baseline="$here/baseline.txt"
fixtures="$top/tests/fixtures/classes"
default_margin=10

update=0
vorpex=""
build=""
while [ $# -gt 0 ]; do
  case $1 in
  --update) update=1 ;;
  --check) ;;
  -b) vorpex=$2; shift ;;
  --build) build=$2; shift ;;
  *) sed -n '2,19p' "$0" >&2; exit 2 ;;
  esac
  shift
done

if ! command -v valgrind >/dev/null; then
  echo "guard: skipped: valgrind is not installed (Debian package valgrind)"
  exit 77
fi

if [ -z "$vorpex" ]; then
  bdir="$top/build/guard"
  if [ ! -f "$bdir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$bdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=g++ -DVORPEX_TESTS=OFF >"$bdir.configure.log" 2>&1 ||
      { cat "$bdir.configure.log"; exit 1; }
  fi
  cmake --build "$bdir" --target vorpex -j "$(nproc 2>/dev/null || echo 2)" \
    >"$bdir.build.log" 2>&1 || { tail -n 40 "$bdir.build.log"; exit 1; }
  vorpex="$bdir/vorpex"
  build="RelWithDebInfo GNU"
fi
vorpex=$(cd "$(dirname "$vorpex")" && pwd)/$(basename "$vorpex")
[ -x "$vorpex" ] || { echo "guard: no binary $vorpex"; exit 1; }

# The instructions of one run over the given classes, from the fixture folder
# so that the file names in the listing, and with them the count, do not
# depend on where the checkout lives.
work=$(mktemp -d "${TMPDIR:-/tmp}/vorpex-guard.XXXXXX")
trap 'rm -rf "$work"' EXIT
count() { # options... -- classes...
  local -a opts=()
  while [ "$1" != "--" ]; do opts+=("$1"); shift; done
  shift
  (cd "$fixtures" && valgrind --tool=callgrind --toggle-collect=main \
    --callgrind-out-file="$work/out" "$vorpex" -j 1 "${opts[@]}" "$@" \
    >/dev/null 2>"$work/log") || { cat "$work/log"; return 1; }
  awk '/^(summary|totals):/ { print $2; exit }' "$work/out"
}
compiler_version() { # build folder
  local cxx
  cxx=$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$1/CMakeCache.txt" 2>/dev/null || true)
  { [ -n "$cxx" ] && "$cxx" -dumpfullversion 2>/dev/null; } || echo unknown
}

if [ "$update" -eq 1 ]; then
  [ -n "$build" ] || { echo "guard: --update needs --build when -b is given"; exit 1; }
  mapfile -t classes < <(cd "$fixtures" && LC_ALL=C ls -- *.class)
  margin=$default_margin
  if [ -f "$baseline" ]; then
    margin=$(awk '$1 == "margin" { print $2 }' "$baseline")
    margin=${margin:-$default_margin}
  fi
  c_default=$(count -- "${classes[@]}")
  c_jasmin=$(count -o jasmin -- "${classes[@]}")
  {
    echo "# Instructions that vorpex executes inside main on the fixture classes"
    echo "# below, counted with callgrind; checked by bench/guard.sh (the CTest"
    echo "# test bench_guard) and rewritten by: bash bench/guard.sh --update"
    echo "# A check fails when a count exceeds its baseline by more than margin %."
    echo "build $build"
    echo "compiler $(compiler_version "$(dirname "$vorpex")")"
    echo "valgrind $(valgrind --version)"
    echo "margin $margin"
    for c in "${classes[@]}"; do
      echo "fixture $c $(sha256sum <"$fixtures/$c" | cut -c1-64)"
    done
    echo "count default $c_default"
    echo "count jasmin $c_jasmin"
  } >"$baseline"
  echo "guard: wrote $baseline: default $c_default, jasmin $c_jasmin instructions"
  exit 0
fi

[ -f "$baseline" ] || { echo "guard: no baseline $baseline (bash bench/guard.sh --update)"; exit 1; }
want_build=$(sed -n 's/^build //p' "$baseline")
if [ -n "$build" ] && [ "$build" != "$want_build" ]; then
  echo "guard: skipped: this is a \"$build\" build, the baseline is from a \"$want_build\" build"
  exit 77
fi
margin=$(awk '$1 == "margin" { print $2 }' "$baseline")
classes=()
while read -r kind name sum; do
  [ "$kind" = fixture ] || continue
  if [ ! -f "$fixtures/$name" ] || [ "$(sha256sum <"$fixtures/$name" | cut -c1-64)" != "$sum" ]; then
    echo "guard: fixture $name is gone or changed since the baseline; if that is meant, run: bash bench/guard.sh --update"
    exit 1
  fi
  classes+=("$name")
done <"$baseline"

rc=0
for mode in default jasmin; do
  opts=()
  [ "$mode" = jasmin ] && opts=(-o jasmin)
  base=$(awk -v m="$mode" '$1 == "count" && $2 == m { print $3 }' "$baseline")
  now=$(count "${opts[@]}" -- "${classes[@]}")
  verdict=$(awk -v n="$now" -v b="$base" -v m="$margin" 'BEGIN {
    d = (n - b) * 100 / b
    printf "%+.1f%% ", d
    if (d > m) print "FAIL"; else if (d < -m) print "ok (well below: consider --update)"; else print "ok" }')
  echo "guard: $mode: $now instructions, baseline $base: $verdict"
  case $verdict in *FAIL*) rc=1 ;; esac
done
[ "$rc" -eq 0 ] || echo "guard: more than $margin% above the baseline; if the growth is meant, run: bash bench/guard.sh --update"
exit "$rc"
