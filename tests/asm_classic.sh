#!/usr/bin/env bash
# The Jasmin listings assembled by vorpex-as: every EVERY-th classic class
# of the corpus cache (classic/) is listed with `vorpex -o jasmin`,
# assembled by vorpex-as, and what `javap -c -p -s -l -constants` shows of
# the original and of the assembled class is compared after
# tests/roundtrip/javap-normalize.awk (pool indexes, ldc_w, offsets and the
# order of local-variable rows aside) and after leaving out what the Jasmin
# listing does not carry (generic signatures, LocalVariableTypeTable, the
# source file name when there is none).
#
#   asm_classic.sh [-x] VORPEX VORPEX_AS CACHE [EVERY]
#
# With -x the listings are the extended ones (`vorpex -x -o jasmin`), with
# the classic assembler's attribute directives.
#
# Runs $VORPEX_JOBS batches of 100 classes at a time (default 8). A class
# whose only difference is a call that names an interface's method through
# invokestatic or invokespecial (javap's "InterfaceMethod"), which the Jasmin
# listing cannot say (the assembler takes a class that the listing uses as
# an interface elsewhere for one; docs/assembly.md), is counted apart as the
# listing's limit. Prints the counts and every class that differs with its
# first difference; exit status 1 on any other difference, 77 without the
# cache or javap.
set -u
here=$(cd "$(dirname "$0")" && pwd)
listing=-o
if [ "${1:-}" = -x ]; then
  listing=-x
  shift
fi
vorpex=$1 as=$2 cache=$3 every=${4:-1}
jobs=${VORPEX_JOBS:-8}
[ -d "$cache/classic" ] || { echo "no classic corpus in $cache"; exit 77; }
command -v javap >/dev/null || { echo "no javap"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/asm_classic.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LISTING=$listing VORPEX=$vorpex AS=$as NORMALIZE=$here/roundtrip/javap-normalize.awk \
  CARRIED=$here/roundtrip/javap-carried.awk WORK=$work

(cd "$cache/classic" && ls | grep '\.class$' | LC_ALL=C sort) |
  awk -v n="$every" '(NR - 1) % n == 0' | sed "s|^|$cache/classic/|" >"$work/list"
split -l 100 "$work/list" "$work/batch."

# reduce: javap's text of one class, as far as a Jasmin listing carries it.
reduce() {
  awk '/^ *LocalVariableTypeTable:/ { skip = 1; next }
       skip && /^ +(Start|[0-9]+ +[0-9]+ +[0-9]+ )/ { next }
       { skip = 0; print }' |
    awk -f "$NORMALIZE" |
    awk '!/^Compiled from /' |
    awk -f "$CARRIED"
}
export -f reduce

# split_classes DIR SIDE IDS...: javap's text of several classes on standard
# input, one file DIR/ID.SIDE per class (each ends with a line "}").
split_classes() {
  local dir=$1 side=$2
  shift 2
  awk -v dir="$dir" -v side="$side" -v order="$*" '
    BEGIN { n = split(order, ids, " "); k = 1 }
    k <= n { print > (dir "/" ids[k] "." side) }
    /^}$/ { close(dir "/" ids[k] "." side); k++ }'
}
export -f split_classes

batch() { # LIST: one line per class, SAME or DIFF with the first difference
  local c b dir=$1.d ids="" origs=() backs=()
  mkdir -p "$dir"
  while IFS= read -r c; do
    b=$(basename "$c" .class)
    mkdir -p "$dir/$b"
    if ! { if [ "$LISTING" = -x ]; then "$VORPEX" -x -o jasmin "$c"; else "$VORPEX" -o jasmin "$c"; fi; } 2>/dev/null | "$AS" -d "$dir/$b" - 2>"$dir/$b.err"; then
      echo "DIFF $c: vorpex-as: $(head -n 1 "$dir/$b.err")"
      continue
    fi
    ids="$ids $b"
    origs+=("$c")
    backs+=("$(find "$dir/$b" -name '*.class' | head -n 1)")
  done <"$1"
  [ ${#origs[@]} -gt 0 ] || return 0
  javap -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -c -p -s -l -constants "${origs[@]}" 2>&1 |
    split_classes "$dir" a $ids
  javap -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -c -p -s -l -constants "${backs[@]}" 2>&1 |
    split_classes "$dir" b $ids
  local k=0
  for b in $ids; do
    c=${origs[$k]}
    k=$((k + 1))
    reduce <"$dir/$b.a" >"$dir/$b.ra"
    reduce <"$dir/$b.b" >"$dir/$b.rb"
    if cmp -s "$dir/$b.ra" "$dir/$b.rb"; then
      echo "SAME $c"
    elif cmp -s <(sed 's|// InterfaceMethod |// Method |' "$dir/$b.ra") \
      <(sed 's|// InterfaceMethod |// Method |' "$dir/$b.rb"); then
      echo "LIMIT $c: invokestatic or invokespecial of an interface's method"
    else
      echo "DIFF $c: $(diff "$dir/$b.ra" "$dir/$b.rb" | sed -n '2p;4p' | tr '\n' ' ' | cut -c1-200)"
    fi
  done
  rm -rf "$dir"
}
export -f batch
ls "$work"/batch.* | xargs -P "$jobs" -I{} bash -c 'batch "$1" >"$1.out"' _ {}
cat "$work"/batch.*.out >"$work/all"
grep -E '^(DIFF|LIMIT)' "$work/all"
same=$(grep -c '^SAME' "$work/all")
limit=$(grep -c '^LIMIT' "$work/all")
total=$(wc -l <"$work/all")
echo "Jasmin listings through vorpex-as: $same of $total classes give the same javap -c -p;" \
  "$limit more differ only where the listing cannot say that a call names an interface's method"
[ $((same + limit)) -eq "$total" ]
