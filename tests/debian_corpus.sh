#!/usr/bin/env bash
# Lists every class file inside the jars of the system's Java folder.
#
#   debian_corpus.sh VORPEX [--pooltags SCANNER] [--javap-every N] [--every N]
#                    [--corpus CACHE] [JAVA_DIR]
#
# JAVA_DIR defaults to /usr/share/java. Each distinct jar (symbolic links
# resolved) is unpacked to a temporary directory (or, with --corpus, taken
# from CACHE/jars as tests/corpus_cache.sh left it, the scanner from
# CACHE/pooltags), every N-th class file (sorted by path; --every N,
# default 1: all) is kept, and every one is
# sorted by the tags of its constant pool with SCANNER (bench/pooltags.cpp,
# compiled here with ${CXX:-c++} when --pooltags does not name it), which
# does not depend on VORPEX, then listed by VORPEX in batches:
#   - the classic-tag classes (pool tags 1, 3-12 only) and the later-tag
#     classes (a tag 15-20 as well): the default, -o jasmin and -a listings,
#     each with exit status 0, one listing per class and nothing on standard
#     error (so no "Vorpex: Error", and no sanitizer report when VORPEX is a
#     sanitizer build) but the one warning line per class of the Jasmin
#     listing about lines the assembler cannot take (tests/later_corpus.sh
#     checks the later-tag classes closely);
#   - the classes whose pool the scanner cannot read: the default listing,
#     with exit status 2 and only "Vorpex: " messages, at least one;
#   - the javap cross-check (javap_crosscheck.sh) of every N-th classic-tag
#     class (N = 1, all of them, unless --javap-every says otherwise;
#     0 turns it off); skipped when javap is not installed.
# A batch with a failure is rerun one class at a time to name the class.
# Batches run ${VORPEX_JOBS:-(the number of cores)} at a time.
# Prints the counts and every failure; exit status 1 if there is any.
# Without jars in JAVA_DIR the check passes with a message.
set -u
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: $0 VORPEX [--pooltags SCANNER] [--javap-every N] [--every N] [--corpus CACHE] [JAVA_DIR]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
vorpex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
every=1
sample=1
cache=""
java_dir=/usr/share/java
scanner=""
while [ $# -gt 0 ]; do
  case $1 in
    --pooltags) [ $# -ge 2 ] || usage; scanner=$2; shift 2 ;;
    --every) [ $# -ge 2 ] || usage; sample=$2; shift 2 ;;
    --corpus) [ $# -ge 2 ] || usage; cache=$2; shift 2 ;;
    --javap-every) [ $# -ge 2 ] || usage; every=$2; shift 2 ;;
    -*) usage ;;
    *) java_dir=$1; shift ;;
  esac
done
case $sample in '' | *[!0-9]* | 0) usage ;; esac
[ -x "$vorpex" ] || { echo "not an executable: $vorpex" >&2; exit 2; }
if [ -n "$cache" ]; then
  [ -f "$cache/stamp" ] || { echo "no corpus cache at $cache (tests/corpus_cache.sh makes it)" >&2; exit 2; }
  cache=$(cd "$cache" && pwd)
  [ -n "$scanner" ] || scanner=$cache/pooltags
fi
command -v unzip >/dev/null || { echo "unzip is not installed: corpus check skipped"; exit 0; }

jar_names=0
declare -A seen=()
jars=()
if [ -n "$cache" ]; then
  java_dir=$cache/jars.list
  while IFS=$'\t' read -r k name; do
    jar_names=$((jar_names + 1))
    jars+=("$name")
  done <"$cache/jars.list"
elif [ -d "$java_dir" ]; then
  while IFS= read -r -d '' name; do
    jar_names=$((jar_names + 1))
    real=$(readlink -f "$name") || continue
    [ -f "$real" ] || continue
    if [ -z "${seen[$real]:-}" ]; then
      seen[$real]=1
      jars+=("$real")
    fi
  done < <(find "$java_dir" -name '*.jar' -print0 | sort -z)
fi
if [ ${#jars[@]} -eq 0 ]; then
  echo "no jars under $java_dir: nothing to check"
  exit 0
fi

use_javap=true
if [ "$every" = 0 ]; then
  use_javap=false
elif ! command -v javap >/dev/null 2>&1; then
  echo "javap not installed: cross-check left out"
  use_javap=false
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$scanner" ]; then
  scanner=$scratch/pooltags
  "${CXX:-c++}" -std=c++17 -O2 -o "$scanner" "$here/../bench/pooltags.cpp" ||
    { echo "FAIL: could not compile bench/pooltags.cpp (--pooltags names a built one)"; exit 1; }
fi
[ -x "$scanner" ] || { echo "not an executable: $scanner" >&2; exit 2; }
scanner=$(cd "$(dirname "$scanner")" && pwd)/$(basename "$scanner")
unpack_failures=0
mkdir -p "$scratch/jars"
i=0
if [ -n "$cache" ]; then
  awk -F'\t' -v d="$cache/jars" '{ printf "%s/%s/\t%s!/\n", d, $1, $2 }' "$cache/jars.list" >"$scratch/jar-names"
fi
for jar in "${jars[@]}"; do
  [ -z "$cache" ] || break
  i=$((i + 1))
  printf '%s/\t%s!/\n' "$scratch/jars/$i" "$jar" >>"$scratch/jar-names"
  unzip -qq -o "$jar" '*.class' -d "$scratch/jars/$i" >/dev/null 2>&1
  rc=$?
  # 11: the jar holds no class file.
  if [ "$rc" -ne 0 ] && [ $rc -ne 11 ]; then
    echo "FAIL unzip $jar: exit status $rc"
    unpack_failures=$((unpack_failures + 1))
  fi
done
mkdir -p "$scratch/batches"
find "${cache:-$scratch}/jars" -type f -name '*.class' | LC_ALL=C sort |
  awk -v n="$sample" '(NR - 1) % n == 0' >"$scratch/all"
classes=$(wc -l <"$scratch/all")
(cd "$scratch/batches" && split -l 200 -a 4 "$scratch/all" b.)

# One batch, with the results in files next to it:
#   B.classic  the classes whose pool has only classic tags
#   B.later    the classes with a later tag as well
#   B.broken   the classes whose pool cannot be read
#   B.fail     one line per failure
#   B.javap    the number of classes compared with javap
batch() { # vorpex scanner crosscheck use_javap every batch
  local vorpex=$1 scanner=$2 crosscheck=$3 use_javap=$4 every=$5 b=$6
  local files=() f rc
  mapfile -t files <"$b"
  : >"$b.fail"

  # listed MODE OUT: the names of the classes listed in OUT.
  listed() {
    case $1 in
      jasmin) awk '/^; Output created by Vorpex \(/ { print p2 } { p2 = p1; p1 = $0 }' "$2" |
                sed -E 's/^;>> (.*) <<$/\1/' ;;
      *) awk '/^--------- VORPEX \(/ { print prev } { prev = $0 }' "$2" |
           sed -E 's/^>> (.*) <<$/\1/' ;;
    esac
  }
  options_of() {
    case $1 in
      default) ;;
      jasmin) echo "-o jasmin" ;;
      attributes) echo "-a" ;;
    esac
  }
  # run MODE FILES...: exit status in $rc, output in $b.out and $b.err.
  run() {
    local mode=$1
    shift
    # shellcheck disable=SC2046 # the option words are meant to split
    timeout 600 "$vorpex" $(options_of "$mode") -- "$@" >"$b.out" 2>"$b.err"
    rc=$?
  }

  # The pool tags sort the classes, VORPEX has no say in it.
  "$scanner" "${files[@]}" >"$b.scan"
  local verdict
  for verdict in classic later; do
    awk -F'\t' -v v="$verdict" '$1 == v { print $2 }' "$b.scan" >"$b.$verdict"
  done
  awk -F'\t' '$1 == "unreadable" { print $2 }' "$b.scan" >"$b.broken"

  # A class whose pool cannot be read gets a message, and nothing worse.
  while IFS= read -r f; do
    run default "$f"
    if [ "$rc" -ne 2 ] || [ ! -s "$b.err" ] || grep -qv '^Vorpex: ' "$b.err"; then
      echo "FAIL default $f (constant pool cannot be read): exit status $rc: $(head -c 300 "$b.err" | tr '\n' ' ')" >>"$b.fail"
    fi
  done <"$b.broken"

  # The classes read list in every mode without a word on stderr, but for
  # the Jasmin listing's warnings about lines the assembler cannot take.
  unexpected() {
    grep -qv '^Vorpex: Warning: [0-9]* lines\? of ".*" cannot be assembled (invokedynamic, later constant kinds)$' "$b.err"
  }
  local classic=() later=() mode
  mapfile -t classic <"$b.classic"
  mapfile -t later <"$b.later"
  local all=("${classic[@]}" "${later[@]}")
  if [ ${#all[@]} -gt 0 ]; then
    for mode in default jasmin attributes; do
      run "$mode" "${all[@]}"
      if [ "$rc" -ne 0 ] || unexpected ||
         [ "$(listed "$mode" "$b.out" | wc -l)" -ne ${#all[@]} ]; then
        for f in "${all[@]}"; do
          run "$mode" "$f"
          if [ "$rc" -ne 0 ] || unexpected || [ "$(listed "$mode" "$b.out" | wc -l)" -ne 1 ]; then
            echo "FAIL $mode $f: exit status $rc: $(head -c 300 "$b.err" | tr '\n' ' ')" >>"$b.fail"
          fi
        done
      fi
    done
  fi

  echo 0 >"$b.javap"
  if [ "$use_javap" = true ] && [ ${#classic[@]} -gt 0 ]; then
    local sample=() k
    for ((k = 0; k < ${#classic[@]}; k += every)); do
      sample+=("${classic[$k]}")
    done
    bash "$crosscheck" "$vorpex" "${sample[@]}" >"$b.xc" 2>&1
    rc=$?
    echo ${#sample[@]} >"$b.javap"
    if [ "$rc" -ne 0 ]; then
      grep -v ' classes compared with javap, ' "$b.xc" >>"$b.fail"
      grep -q '^FAIL' "$b.xc" ||
        echo "FAIL javap cross-check: exit status $rc" >>"$b.fail"
    fi
  fi
  rm -f "$b.out" "$b.err" "$b.xc"
}
export -f batch

jobs=${VORPEX_JOBS:-$(nproc 2>/dev/null || echo 2)}
find "$scratch/batches" -name 'b.*' ! -name '*.*.*' -print0 | LC_ALL=C sort -z |
  xargs -0 -P "$jobs" -I{} bash -c 'batch "$@"' _ "$vorpex" "$scanner" "$here/javap_crosscheck.sh" \
    "$use_javap" "$every" {}

classic_count=$(cat "$scratch"/batches/b.*.classic 2>/dev/null | wc -l)
later_count=$(cat "$scratch"/batches/b.*.later 2>/dev/null | wc -l)
broken=$(cat "$scratch"/batches/b.*.broken 2>/dev/null | wc -l)
compared=$(cat "$scratch"/batches/b.*.javap 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
# Failures name the jar and the entry, not the temporary directory.
cat "$scratch"/batches/b.*.fail 2>/dev/null |
  awk -F'\t' 'NR == FNR { dir[++n] = $1; jar[n] = $2; next }
               { for (i = n; i >= 1; i--) if (index($0, dir[i])) {
                   p = index($0, dir[i]); $0 = substr($0, 1, p - 1) jar[i] substr($0, p + length(dir[i])) } }
               { print }' "$scratch/jar-names" -
failures=$(cat "$scratch"/batches/b.*.fail 2>/dev/null | grep -c '^FAIL')
failures=$((failures + unpack_failures))

echo "jars: ${#jars[@]} distinct files ($jar_names names under $java_dir)"
[ "$sample" -eq 1 ] || echo "every $sample-th class file of the jars taken"
echo "classes: $classes; classic-tag: $classic_count; later-tag: $later_count;" \
  "constant pool not readable: $broken"
if [ "$use_javap" = true ]; then
  echo "javap cross-check: $compared classic-tag classes"
fi
echo "failures: $failures"
[ "$failures" -eq 0 ]
