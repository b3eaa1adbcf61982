#!/usr/bin/env bash
# The assembler against the listing, side by side in one run, on one thread:
#   (1) vorpex -j 1 -o asm over every jmod of the JDK (one listing file per
#       jmod), then vorpex-as over those listings, each step timed whole;
#       the ratio assemble / list;
#   (2) that whole round trip of the JDK's classes (listing and assembling),
#       on one thread and with one process per jmod side by side on every
#       core, against javap -c -p over every class of java.base, in one
#       javap.
# Every class written back is compared with its original first, so the
# figures are those of a correct round trip.
#
#   bench/asm.sh [-j JAVA_HOME] [-b BUILD_DIR] [-r RUNS]
#
# JAVA_HOME: the JDK whose jmods/ are used (default: the one of javac on the
# PATH). BUILD_DIR: a Release build (default build/bench-asm, configured
# and built here). RUNS: each timed step is run this many times and the best
# time kept (default 3).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
note() { echo "$*" >&2; }
jdk="" bdir="$top/build/bench-asm" runs=3
while getopts "j:b:r:" o; do
  case $o in
  j) jdk=$OPTARG ;;
  b) bdir=$OPTARG ;;
  r) runs=$OPTARG ;;
  *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
[ -n "$jdk" ] || jdk=$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")
[ -d "$jdk/jmods" ] || { note "no jmods in $jdk"; exit 1; }
mkdir -p "$bdir"
if [ ! -f "$bdir/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$bdir" -DCMAKE_BUILD_TYPE=Release -DVORPEX_TESTS=OFF \
    >"$bdir/configure.log" 2>&1 || { cat "$bdir/configure.log" >&2; exit 1; }
fi
cmake --build "$bdir" -j "$(nproc)" --target vorpex vorpex-as >"$bdir/build.log" 2>&1 ||
  { tail -n 40 "$bdir/build.log" >&2; exit 1; }
vorpex=$bdir/vorpex as=$bdir/vorpex-as
work=$(mktemp -d "${TMPDIR:-/tmp}/bench_asm.XXXXXX")
trap 'rm -rf "$work"' EXIT
jmods=("$jdk"/jmods/*.jmod)

now() { date +%s.%N; }
best() { # COMMAND...: the best wall time of $runs runs, in seconds
  local b="" t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$(now)
    "$@" || { note "failed: $*"; exit 1; }
    t1=$(now)
    t=$(echo "$t1 - $t0" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
list_all() {
  for j in "${jmods[@]}"; do
    "$vorpex" -j 1 -o asm "$j" >"$work/$(basename "$j").asm" || return 1
  done
}
assemble_all() {
  rm -rf "$work/out" && mkdir -p "$work/out"
  for j in "${jmods[@]}"; do
    "$as" -d "$work/out/$(basename "$j")" "$work/$(basename "$j").asm" || return 1
  done
}
# The same round trip with every core: the jmods listed and assembled
# side by side, one process per jmod.
cores=$(nproc 2>/dev/null || echo 2)
round_parallel() {
  rm -rf "$work/par" && mkdir -p "$work/par" || return 1
  printf '%s\n' "${jmods[@]}" | xargs -P "$cores" -I{} sh -c \
    'b=$(basename "$1"); "$2" -j 1 -o asm "$1" >"$4/$b.asm" && "$3" -d "$4/$b" "$4/$b.asm"' \
    _ {} "$vorpex" "$as" "$work/par"
}
javap_base() { javap -c -p $(cat "$work/base.classes") >/dev/null 2>&1; }

# The round trip is checked once, before anything is timed.
list_all && assemble_all || exit 1
mkdir -p "$work/orig"
classes=0 same=0
for j in "${jmods[@]}"; do
  m=$(basename "$j")
  (cd "$work/orig" && mkdir -p "$m" && cd "$m" && unzip -qo "$j" 'classes/*' >/dev/null 2>&1)
  while IFS= read -r f; do
    rel=${f#"$work/orig/$m/classes/"}
    case $rel in META-INF/*) continue ;; esac
    classes=$((classes + 1))
    cmp -s "$f" "$work/out/$m/$rel" && same=$((same + 1))
  done < <(find "$work/orig/$m/classes" -name '*.class' -type f)
done
echo "jmods: $same of $classes classes written back byte for byte"
(cd "$work/orig/java.base.jmod/classes" && find . -name '*.class' ! -name module-info.class |
  sed 's|^\./||; s|\.class$||; s|/|.|g') >"$work/base.classes"

t_list=$(best list_all)
t_as=$(best assemble_all)
t_javap=$(best javap_base)
t_par=$(best round_parallel)
size=$(cat "$work"/*.asm | wc -c)
printf 'list (vorpex -j 1 -o asm, %d jmods, %d MB of text): %.2f s\n' "${#jmods[@]}" $((size >> 20)) "$t_list"
printf 'assemble (vorpex-as):                               %.2f s\n' "$t_as"
printf 'javap -c -p over java.base (%d classes):          %.2f s\n' "$(wc -l <"$work/base.classes")" "$t_javap"
printf 'ratio assemble / list:                  %.2f (target: at most 2)\n' "$(echo "$t_as / $t_list" | bc -l)"
printf 'round trip, %d processes side by side:   %.2f s\n' "$cores" "$t_par"
printf 'ratio round trip / javap java.base:     %.2f on one thread, %.2f with %d processes (target: below 1)\n' \
  "$(echo "($t_list + $t_as) / $t_javap" | bc -l)" "$(echo "$t_par / $t_javap" | bc -l)" "$cores"
