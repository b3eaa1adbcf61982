#!/usr/bin/env bash
# The pool-tag scanner (bench/pooltags.cpp) on crafted constant pools and on
# the committed fixtures.
#
#   pooltags_check.sh POOLTAGS
#
# Each crafted pool ends with a Utf8 entry, so an entry read with the wrong
# size throws the scan off and shows. Exit status 1 on any wrong verdict.
set -u
[ $# -eq 1 ] || { echo "usage: $0 POOLTAGS" >&2; exit 2; }
scanner=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
cases=0
check() { # file verdict
  local got
  got=$("$scanner" "$1" | cut -f1)
  cases=$((cases + 1))
  if [ "$got" != "$2" ]; then
    echo "FAIL $(basename "$1"): $got, expected $2"
    failed=$((failed + 1))
  fi
}
# crafted NAME VERDICT COUNT ENTRIES: a class file of the header, the
# constant count COUNT (4 hex digits) and the pool entries ENTRIES (hex).
crafted() { # name verdict count entries
  perl -e 'print pack("H*", $ARGV[0])' "cafebabe00000034$3$4" >"$scratch/$1.class"
  check "$scratch/$1.class" "$2"
}
utf8=01000141 # Utf8 "A"
crafted empty-pool classic 0000 ""
crafted utf8-only classic 0002 "$utf8"
# Integer, Float, Long, Double, Class, String, the three refs, NameAndType.
kinds=0300000001040000000105000000000000000106000000000000000107000108000109000100010a00010001
crafted classic-kinds classic 000e "${kinds}0b000100010c00010001$utf8"
crafted long-two-slots classic 0003 "0500000000000000ff"
crafted method-handle later 0003 "0f060001$utf8"
crafted method-type later 0003 "100001$utf8"
crafted dynamic later 0003 "1100000001$utf8"
crafted invoke-dynamic later 0003 "1200000001$utf8"
crafted module later 0003 "130001$utf8"
crafted package later 0003 "140001$utf8"
for tag in 00 02 0d 0e 15 ff; do
  crafted "tag-$tag" unreadable 0003 "${tag}0001$utf8"
done
crafted later-then-undefined unreadable 0003 "130001020001"
crafted utf8-cut-off unreadable 0002 "010005414141"
crafted count-past-end unreadable 0004 "$utf8"
crafted long-cut-off unreadable 0003 "05000000"
perl -e 'print pack("H*", "cafebabf00000034000201000141")' >"$scratch/bad-magic.class"
check "$scratch/bad-magic.class" unreadable
check "$scratch/missing.class" unreadable

for f in "$here"/fixtures/classes/*.class; do
  check "$f" classic
done
later=$here/fixtures/later/classes
for f in module-info later/Lambdas later/Concat later/Circle later/Shape later/Color; do
  check "$later/$f.class" later
done
for f in later/Square later/Polygon later/Color\$1 later/Color\$2; do
  check "$later/$f.class" classic
done

# One line per file, in the order given, with the name as given.
if [ "$("$scanner" "$scratch/utf8-only.class" "$scratch/missing.class" | cut -f2 | tr '\n' ' ')" != \
     "$scratch/utf8-only.class $scratch/missing.class " ]; then
  echo "FAIL the lines do not name the files in order"
  failed=$((failed + 1))
fi
echo "$cases verdicts checked, $failed failures"
[ "$failed" -eq 0 ]
