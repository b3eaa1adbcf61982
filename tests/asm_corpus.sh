#!/usr/bin/env bash
# The byte-for-byte round trip of the assembly listing over the corpus
# cache (tests/corpus_cache.sh): every class of the JDK image (image/) and
# of the system's jars (jars/).
#
#   asm_corpus.sh ROUNDTRIP VORPEX VORPEX_AS CACHE [EVERY]
#
# (a) In one process per batch (ROUNDTRIP, tests/asm_roundtrip.cpp): every
#     EVERY-th class, in sorted order, listed with -o asm, assembled and
#     compared byte for byte, then listed again and compared as text.
# (b) Through the programs, as a user runs them: for each module of the
#     image and each jar (its multi-release versions under META-INF/ left
#     out, as they repeat class names), the chosen classes in one
#     `VORPEX -o asm FILES | VORPEX_AS -d OUT -` and every written class
#     compared with its original.
# Batches run $VORPEX_JOBS at a time (default 8). Prints the counts per
# part and every failure; exit status 1 on a failure, 77 without a corpus.
set -u
roundtrip=$1 vorpex=$2 vorpex_as=$3 cache=$4 every=${5:-1}
jobs=${VORPEX_JOBS:-8}
absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
roundtrip=$(absolute "$roundtrip") vorpex=$(absolute "$vorpex")
vorpex_as=$(absolute "$vorpex_as")
[ -d "$cache/image" ] || [ -d "$cache/jars" ] || { echo "no corpus in $cache"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/asm_corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# choose DIR: the chosen classes below DIR, relative, sorted.
choose() {
  (cd "$1" && find . -name '*.class' -type f | sed 's|^\./||' | LC_ALL=C sort) |
    awk -v n="$every" '(NR - 1) % n == 0'
}

for part in image jars; do
  [ -d "$cache/$part" ] || continue
  choose "$cache/$part" | sed "s|^|$cache/$part/|" >"$work/$part.list"
  split -n "l/$jobs" "$work/$part.list" "$work/$part.batch."
  ls "$work/$part".batch.* | xargs -P "$jobs" -I{} sh -c '"$1" <"$2" >"$2.out"' _ "$roundtrip" {}
  identical=0 total=0
  for out in "$work/$part".batch.*.out; do
    grep '^FAIL' "$out"
    set -- $(sed -n 's/^asm round trip: \([0-9]*\) identical of \([0-9]*\)$/\1 \2/p' "$out")
    [ $# -eq 2 ] || { echo "FAIL $out: no count"; failed=1; continue; }
    identical=$((identical + $1)) total=$((total + $2))
  done
  echo "in process, $part: $identical identical of $total"
  [ "$identical" -eq "$total" ] || failed=1
done

# (b): one group (a module, a jar) through the two programs.
group() { # DIR OUT: prints "IDENTICAL TOTAL" and each failure
  local dir=$1 out=$2 n=0 same=0 rel
  (cd "$dir" && find . -name '*.class' -type f ! -path './META-INF/*' | sed 's|^\./||' |
    LC_ALL=C sort | awk -v n="$EVERY" '(NR - 1) % n == 0') >"$out.list"
  [ -s "$out.list" ] || { echo "0 0"; return; }
  mkdir -p "$out"
  (cd "$dir" && xargs -d '\n' "$VORPEX" -o asm <"$out.list") 2>"$out.err" |
    "$VORPEX_AS" -d "$out" - 2>>"$out.err"
  while IFS= read -r rel; do
    n=$((n + 1))
    if cmp -s "$dir/$rel" "$out/$rel"; then
      same=$((same + 1))
    else
      echo "FAIL $dir/$rel: not written back identical"
    fi
  done <"$out.list"
  [ -s "$out.err" ] && sed "s|^|FAIL $dir: |" "$out.err" | head -n 5
  echo "$same $n"
}
export -f group
export VORPEX=$vorpex VORPEX_AS=$vorpex_as EVERY=$every
for part in image jars; do
  [ -d "$cache/$part" ] || continue
  mkdir -p "$work/cli.$part"
  ls "$cache/$part" | while IFS= read -r g; do
    [ -d "$cache/$part/$g" ] && echo "$g"
  done | xargs -P "$jobs" -I{} bash -c 'group "$1/{}" "$2/{}" >"$2/{}.result"' _ \
    "$cache/$part" "$work/cli.$part"
  identical=0 total=0
  for r in "$work/cli.$part"/*.result; do
    [ -e "$r" ] || continue
    grep '^FAIL' "$r"
    set -- $(tail -n 1 "$r")
    identical=$((identical + $1)) total=$((total + $2))
  done
  echo "through vorpex -o asm | vorpex-as, $part: $identical identical of $total"
  [ "$identical" -eq "$total" ] || failed=1
done
exit $failed
