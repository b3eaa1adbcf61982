#!/usr/bin/env bash
# The benchmark of --diff and of the memory bound of -j:
#   1. --diff of two builds of the JDK's java.base (its classes unpacked from
#      the jmod into a jar, and the same jar with one byte of one method's
#      code changed: the first "iconst_1; ireturn" of the first class of
#      java/lang/ that has one made "iconst_0; ireturn") against listing
#      both jars, each with the
#      same -j, side by side round after round; the ratio of the medians;
#   2. the peak resident set of the bombs and the jmods at -j 1 and -j 16
#      (tests/memory_bound.sh), for this binary and, with -B, an older one.
#
# Usage: bash bench/builds.sh [-b VORPEX] [-B BASE] [-j N] [-r RUNS]
#   -b VORPEX  the binary (default: a Release build of this checkout in
#              build/bench, made or brought up to date)
#   -B BASE    an older binary, whose peaks are printed too
#   -j N       workers of the --diff timing (default 16)
#   -r RUNS    timed rounds of the --diff timing (default 7)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
bdir="$top/build/bench"
note() { echo "$*" >&2; }
# shellcheck source=bench/common.sh
. "$here/common.sh"
vorpex="" base="" workers=16 runs=7
while getopts "b:B:j:r:" o; do
  case $o in
  b) vorpex=$OPTARG ;;
  B) base=$OPTARG ;;
  j) workers=$OPTARG ;;
  r) runs=$OPTARG ;;
  *) sed -n '12,17p' "$0" >&2; exit 2 ;;
  esac
done
mkdir -p "$bdir"
[ -n "$vorpex" ] || vorpex=$(release_binary)
javac=$(command -v javac) || { note "no JDK: nothing to compare"; exit 1; }
jmods=$(dirname "$(dirname "$(realpath "$javac")")")/jmods
[ -f "$jmods/java.base.jmod" ] || { note "no $jmods/java.base.jmod"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The --diff timing.
mkdir -p "$work/x"
(cd "$work/x" && unzip -qq "$jmods/java.base.jmod" 'classes/*' 2>/dev/null || true)
(cd "$work/x/classes" && zip -qr "$work/old.jar" .)
python3 - "$work/x/classes/java/lang" <<'PY'
import os, sys
d = sys.argv[1]
for name in sorted(os.listdir(d)):
    p = os.path.join(d, name)
    b = open(p, "rb").read()
    i = b.find(b"\x04\xac")
    if name.endswith(".class") and i > 0:
        open(p, "wb").write(b[:i] + b"\x03" + b[i + 1:])
        break
PY
(cd "$work/x/classes" && zip -qr "$work/new.jar" .)
now() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
diff_t=() list_t=()
"$vorpex" -j "$workers" --diff "$work/old.jar" "$work/new.jar" >"$work/diff.txt" || [ $? -eq 1 ]
for ((i = 0; i < runs; i++)); do
  t0=$(now)
  "$vorpex" -j "$workers" --diff "$work/old.jar" "$work/new.jar" >/dev/null || true
  t1=$(now)
  "$vorpex" -j "$workers" "$work/old.jar" >/dev/null
  "$vorpex" -j "$workers" "$work/new.jar" >/dev/null
  t2=$(now)
  diff_t+=($((t1 - t0)))
  list_t+=($((t2 - t1)))
done
d=$(printf '%s\n' "${diff_t[@]}" | median)
l=$(printf '%s\n' "${list_t[@]}" | median)
echo "java.base ($(unzip -Z1 "$work/old.jar" | grep -c '\.class$') classes), -j $workers, median of $runs rounds:"
awk -v d="$d" -v l="$l" 'BEGIN { printf "  --diff old.jar new.jar   %.3f s\n  listing both jars        %.3f s\n  ratio                    %.2f\n", d / 1e6, l / 1e6, d / l }'
echo "  the diff: $(grep -c '^@@' "$work/diff.txt") hunk(s) of $(head -n 1 "$work/diff.txt" | cut -c5-)"

# The peaks.
for bin in "$vorpex" ${base:+"$base"}; do
  echo "peak resident set, $bin:"
  bash "$top/tests/memory_bound.sh" "$bin" 100000 | sed 's/^/  /'
done
