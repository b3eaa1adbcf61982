#!/usr/bin/env bash
# Builds the benchmark corpus: every distinct class file found in the jars of
# a Java folder (the system's /usr/share/java unless told otherwise) whose
# constant pool uses only the classic tags (Utf8, Integer to NameAndType),
# that is, every class that `vorpex -a` reads without a complaint.
#
# Usage: bash bench/build_corpus.sh [-b VORPEX] [-j JARDIR] [OUTDIR]
#   -b VORPEX  the binary that selects the classes (default: build/bench/vorpex,
#              built by bench/run.sh)
#   -j JARDIR  where to look for jars, recursively (default: /usr/share/java)
#   OUTDIR     where the corpus goes (default: build/bench/corpus); it is
#              replaced as a whole.
#
# The corpus holds c00001.class, c00002.class, ... (short names keep the
# command line of a whole-corpus run small) and MANIFEST, one line per class:
# name, sha256, jar, path inside the jar. Identical class files are kept once.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)

vorpex="$top/build/bench/vorpex"
jardir=/usr/share/java
while getopts "b:j:" opt; do
  case $opt in
  b) vorpex=$OPTARG ;;
  j) jardir=$OPTARG ;;
  *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
out=${1:-$top/build/bench/corpus}

for tool in unzip sha256sum realpath; do
  command -v "$tool" >/dev/null || { echo "build_corpus: needs $tool" >&2; exit 1; }
done
[ -x "$vorpex" ] || { echo "build_corpus: no vorpex binary at $vorpex (bash bench/run.sh builds it)" >&2; exit 1; }
vorpex=$(realpath "$vorpex")
[ -d "$jardir" ] || { echo "build_corpus: no folder $jardir" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorpex-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Distinct jar files (the folder holds many symlinks to the same jar).
find -L "$jardir" -type f -name '*.jar' -print0 | xargs -0 -r realpath -z |
  sort -zu >"$work/jars"
njars=$(tr -cd '\0' <"$work/jars" | wc -c)

# Unpack each jar's classes into a folder of its own, then list every class
# file as "sha256  jar-number/path" in jar order.
k=0
while IFS= read -r -d '' jar; do
  k=$((k + 1))
  mkdir -p "$work/x/$k"
  printf '%s\t%s\n' "$k" "$jar" >>"$work/jarnames"
  unzip -qq -o "$jar" '*.class' -d "$work/x/$k" 2>/dev/null || true
done <"$work/jars"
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

# One run over all candidates: a class read without error has its header line
# ">> name <<" on standard output. Only those that do not show up there are
# run again one by one to learn why.
(cd "$work/corpus" && cut -f1 ../candlist | tr '\n' '\0' |
  xargs -0 -r "$vorpex" -a 2>/dev/null || true) |
  sed -n 's/^>> \(c[0-9]*\.class\) <<$/\1/p' | sort -u >"$work/ok"
cut -f1 "$work/candlist" | sort | comm -23 - "$work/ok" >"$work/failed"
nundef=0
nother=0
while read -r name; do
  # A batch cut short (a crash, say) leaves out classes that read well alone.
  if msg=$(cd "$work/corpus" && "$vorpex" -a "$name" 2>&1 >/dev/null) && [ -z "$msg" ]; then
    echo "$name" >>"$work/ok"
    continue
  fi
  if grep -q "Undefined constant in constant pool" <<<"$msg"; then
    nundef=$((nundef + 1))
  else
    nother=$((nother + 1))
    echo "build_corpus: left out $(grep -F "$name" "$work/candlist" | cut -f3): ${msg:-crashed}" >&2
  fi
  rm -f "$work/corpus/$name"
done <"$work/failed"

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
echo "left out: $nundef with non-classic constant tags, $nother not read for another reason"
