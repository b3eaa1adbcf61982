#!/usr/bin/env bash
# Builds the benchmark corpus: every distinct class file found in the jars of
# a Java folder (the system's /usr/share/java unless told otherwise) whose
# constant pool uses only the classic tags (1, Utf8, and 3 to 12, Integer to
# NameAndType). The choice is made by bench/pooltags.cpp, a scan of the pool
# tags that does not depend on vorpex, so the corpus stays the same whatever
# class files vorpex learns to read.
#
# Usage: bash bench/build_corpus.sh [-s POOLTAGS] [-b VORPEX] [-j JARDIR] [-u UNPACKED] [OUTDIR]
#   -s POOLTAGS  the tag scanner (default: build/bench/pooltags, compiled here
#                from bench/pooltags.cpp with ${CXX:-c++} when missing or stale)
#   -b VORPEX    also run `VORPEX -a` over the kept classes and name every one
#                it does not read without a message (the corpus is kept as is)
#   -j JARDIR    where to look for jars, recursively (default: /usr/share/java)
#   -u UNPACKED  take the jars already unpacked in a corpus cache made by
#                tests/corpus_cache.sh (UNPACKED/jars/K, UNPACKED/jars.list)
#                instead of unpacking JARDIR; the classes are hard-linked
#                from there, so OUTDIR must be on the same file system
#   OUTDIR       where the corpus goes (default: build/bench/corpus); it is
#                replaced as a whole.
#
# The corpus holds c00001.class, c00002.class, ... (short names keep the
# command line of a whole-corpus run small) and MANIFEST, one line per class:
# name, sha256, jar, path inside the jar. Identical class files are kept once.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)

scanner=""
vorpex=""
jardir=/usr/share/java
unpacked=""
while getopts "s:b:j:u:" opt; do
  case $opt in
  s) scanner=$OPTARG ;;
  b) vorpex=$OPTARG ;;
  j) jardir=$OPTARG ;;
  u) unpacked=$OPTARG ;;
  *) sed -n '2,24p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
out=${1:-$top/build/bench/corpus}

for tool in unzip sha256sum realpath; do
  command -v "$tool" >/dev/null || { echo "build_corpus: needs $tool" >&2; exit 1; }
done
if [ -z "$scanner" ]; then
  scanner="$top/build/bench/pooltags"
  if [ ! -x "$scanner" ] || [ "$here/pooltags.cpp" -nt "$scanner" ]; then
    mkdir -p "$(dirname "$scanner")"
    "${CXX:-c++}" -std=c++17 -O2 -o "$scanner" "$here/pooltags.cpp" ||
      { echo "build_corpus: could not compile bench/pooltags.cpp" >&2; exit 1; }
  fi
fi
[ -x "$scanner" ] || { echo "build_corpus: no tag scanner at $scanner" >&2; exit 1; }
scanner=$(realpath "$scanner")
if [ -n "$vorpex" ]; then
  [ -x "$vorpex" ] || { echo "build_corpus: no vorpex binary at $vorpex" >&2; exit 1; }
  vorpex=$(realpath "$vorpex")
fi
if [ -n "$unpacked" ]; then
  [ -f "$unpacked/jars.list" ] || { echo "build_corpus: no corpus cache at $unpacked" >&2; exit 1; }
  unpacked=$(realpath "$unpacked")
  mkdir -p "$(dirname "$out")"
  work=$(mktemp -d "$(dirname "$out")/.build_corpus.XXXXXX")
else
  [ -d "$jardir" ] || { echo "build_corpus: no folder $jardir" >&2; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/vorpex-corpus.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT

if [ -n "$unpacked" ]; then
  ln -s "$unpacked/jars" "$work/x"
  cp "$unpacked/jars.list" "$work/jarnames"
  njars=$(wc -l <"$work/jarnames")
else
  # Distinct jar files (the folder holds many symlinks to the same jar).
  find -L "$jardir" -type f -name '*.jar' -print0 | xargs -0 -r realpath -z |
    sort -zu >"$work/jars"
  njars=$(tr -cd '\0' <"$work/jars" | wc -c)

  # Unpack each jar's classes into a folder of its own.
  k=0
  while IFS= read -r -d '' jar; do
    k=$((k + 1))
    mkdir -p "$work/x/$k"
    printf '%s\t%s\n' "$k" "$jar" >>"$work/jarnames"
    unzip -qq -o "$jar" '*.class' -d "$work/x/$k" 2>/dev/null || true
  done <"$work/jars"
fi
# Every class file as "sha256  jar-number/path" in jar order.
(cd "$work/x" && find . -type f -name '*.class' -print0 | sort -z |
  xargs -0 -r sha256sum) >"$work/sums"
nclasses=$(wc -l <"$work/sums")

# First occurrence of every content, numbered in that order.
mkdir -p "$work/corpus"
awk '{ sum = substr($0, 1, 64); path = substr($0, 69) }
  !seen[sum]++ { printf "c%05d.class\t%s\t%s\n", ++n, sum, path }' \
  "$work/sums" >"$work/candlist"
nunique=$(wc -l <"$work/candlist")
(cd "$work" && perl -F'\t' -lane \
  'link("x/$F[2]", "corpus/$F[0]") or die "build_corpus: link $F[2]: $!\n"' candlist)

# The tag scan sorts the candidates; only the classic ones stay.
(cd "$work/corpus" && cut -f1 ../candlist | tr '\n' '\0' | xargs -0 -r "$scanner") >"$work/scan"
awk -F'\t' '$1 == "classic" { print $2 }' "$work/scan" | sort >"$work/ok"
nlater=$(awk -F'\t' '$1 == "later"' "$work/scan" | wc -l)
nbroken=0
while IFS=$'\t' read -r verdict name; do
  case $verdict in
  classic) continue ;;
  unreadable)
    nbroken=$((nbroken + 1))
    echo "build_corpus: left out $(grep -F "$name" "$work/candlist" | cut -f3): its constant pool cannot be read" >&2 ;;
  esac
  rm -f "$work/corpus/$name"
done <"$work/scan"

# With -b: every kept class should list without a message (a batch cut short,
# say by a crash, is rerun one class at a time).
nvorpex=0
if [ -n "$vorpex" ]; then
  (cd "$work/corpus" && tr '\n' '\0' <"$work/ok" | xargs -0 -r "$vorpex" -a 2>/dev/null || true) |
    sed -n 's/^>> \(c[0-9]*\.class\) <<$/\1/p' | sort -u | comm -13 - "$work/ok" >"$work/unlisted"
  while read -r name; do
    if msg=$(cd "$work/corpus" && "$vorpex" -a "$name" 2>&1 >/dev/null) && [ -z "$msg" ]; then
      continue
    fi
    nvorpex=$((nvorpex + 1))
    echo "build_corpus: vorpex does not read $(grep -F "$name" "$work/candlist" | cut -f3): ${msg:-crashed}" >&2
  done <"$work/unlisted"
fi

# MANIFEST of the kept classes: name, sha256, jar, path inside the jar.
awk -F'\t' 'FILENAME ~ /jarnames$/ { n = split($2, parts, "/"); jar[$1] = parts[n]; next }
  FILENAME ~ /ok$/ { ok[$1] = 1; next }
  ($1 in ok) { k = $3; sub(/\/.*/, "", k); p = $3; sub(/^[^\/]*\//, "", p)
               print $1 "\t" $2 "\t" jar[k] "\t" p }' \
  "$work/jarnames" "$work/ok" "$work/candlist" >"$work/corpus/MANIFEST"
nkept=$(wc -l <"$work/corpus/MANIFEST")
bytes=$(find "$work/corpus" -name 'c*.class' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')

rm -rf "$out"
mkdir -p "$(dirname "$out")"
mv "$work/corpus" "$out"
echo "corpus: $out"
echo "jars: $njars  class files: $nclasses  distinct: $nunique  kept: $nkept  total bytes: $bytes"
echo "left out: $nlater with later constant tags (15-20), $nbroken with a constant pool that cannot be read"
if [ -n "$vorpex" ]; then
  echo "kept classes that vorpex does not read: $nvorpex"
fi
