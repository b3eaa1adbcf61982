#!/usr/bin/env bash
# Lists every class file that uses a later constant kind (pool tags 15-20:
# MethodHandle, MethodType, Dynamic, InvokeDynamic, Module, Package), from
# the jars of the system's Java folder and from the run-time image of the
# JDK that `javac` on the PATH belongs to.
#
#   later_corpus.sh VORPEX [options]
#     --pooltags SCANNER  the pool-tag scanner (bench/pooltags.cpp; compiled
#                         here with ${CXX:-c++} when not given)
#     --cache DIR         keep the extracted JDK image in DIR/image and reuse
#                         it while the image file is unchanged (otherwise it
#                         is extracted to a temporary folder every run)
#     --corpus CACHE      the jars and the image as tests/corpus_cache.sh
#                         left them in CACHE (jars/, image/), and its
#                         scanner; --java-dir, --jdk and --cache are unused
#     --java-dir DIR      the jars (default /usr/share/java; "" for none)
#     --jdk JAVA_HOME     the JDK whose lib/modules is read (default: the one
#                         of javac on the PATH; "" for none)
#     --every N           check every N-th class only, in sorted order
#                         (default 1: all of them)
#     --kind KIND         "later" (default) or "classic": the classes with
#                         only the classic tags instead, to try the checks
#                         on a vorpex that reads no later class
#     --no-javap          leave out the javap cross-check
#     -P JOBS             parallel batches (default $VORPEX_JOBS, else 8)
#
# The classes are sorted by bench/pooltags.cpp (not by VORPEX), and every
# chosen class is checked in batches of 200:
#   (a) the default, -o jasmin and -a listings: exit status 0, nothing at all
#       on standard error (no "Vorpex: Error", no sanitizer report) and one
#       listing per class;
#   (b) tests/javap_crosscheck.sh, over the classes whose default listing
#       passed (a): offsets, mnemonics, branch targets, pool
#       indices (invokedynamic's included) and exception tables as javap
#       -c -p has them; left out when javap is not installed.
# A batch with a failure is rerun one class at a time to name the class.
# Prints the counts, every failure (a jar entry as JAR!/PATH, an image
# entry as jrt:/MODULE/PATH) and the wall time of (a) and of (b); exit
# status 1 if there is any failure, 77 when there is no class to check.
set -u
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  sed -n '7,25p' "$0" >&2
  exit 2
}
[ $# -ge 1 ] || usage
vorpex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
scanner=""
cache=""
java_dir=/usr/share/java
jdk="(javac)"
every=1
kind=later
use_javap=true
jobs=${VORPEX_JOBS:-8}
corpus=""
while [ $# -gt 0 ]; do
  case $1 in
    --pooltags) [ $# -ge 2 ] || usage; scanner=$2; shift 2 ;;
    --cache) [ $# -ge 2 ] || usage; cache=$2; shift 2 ;;
    --corpus) [ $# -ge 2 ] || usage; corpus=$2; shift 2 ;;
    --java-dir) [ $# -ge 2 ] || usage; java_dir=$2; shift 2 ;;
    --jdk) [ $# -ge 2 ] || usage; jdk=$2; shift 2 ;;
    --every) [ $# -ge 2 ] || usage; every=$2; shift 2 ;;
    --kind) [ $# -ge 2 ] || usage; kind=$2; shift 2 ;;
    --no-javap) use_javap=false; shift ;;
    -P) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    *) usage ;;
  esac
done
case $kind in later | classic) ;; *) usage ;; esac
case $every in '' | *[!0-9]* | 0) usage ;; esac
[ -x "$vorpex" ] || { echo "not an executable: $vorpex" >&2; exit 2; }
if [ -n "$corpus" ]; then
  [ -f "$corpus/stamp" ] || { echo "no corpus cache at $corpus (tests/corpus_cache.sh makes it)" >&2; exit 2; }
  corpus=$(cd "$corpus" && pwd)
  [ -n "$scanner" ] || scanner=$corpus/pooltags
  java_dir=""
  jdk=""
fi
if [ "$use_javap" = true ] && ! command -v javap >/dev/null 2>&1; then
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
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
failures=0
: >"$scratch/names" # folder prefix TAB name shown for it

# The jars: every distinct file (symbolic links resolved), one folder each.
njars=0
if [ -n "$java_dir" ] && [ -d "$java_dir" ] && command -v unzip >/dev/null; then
  mkdir -p "$scratch/jars"
  while IFS= read -r -d '' jar; do
    njars=$((njars + 1))
    printf '%s/\t%s!/\n' "$scratch/jars/$njars" "$jar" >>"$scratch/names"
    unzip -qq -o "$jar" '*.class' -d "$scratch/jars/$njars" >/dev/null 2>&1
    rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 11 ]; then # 11: no class file in it
      echo "FAIL unzip $jar: exit status $rc"
      failures=$((failures + 1))
    fi
  done < <(find "$java_dir" -name '*.jar' -print0 | xargs -0 -r readlink -fz | sort -zu)
fi

jar_root=$scratch/jars
if [ -n "$corpus" ]; then
  jar_root=$corpus/jars
  njars=$(wc -l <"$corpus/jars.list")
  awk -F'\t' -v d="$jar_root" '{ printf "%s/%s/\t%s!/\n", d, $1, $2 }' "$corpus/jars.list" >>"$scratch/names"
  java_dir="$corpus/jars.list"
fi

# The JDK image, extracted once per image file when --cache is given.
image=""
if [ "$jdk" = "(javac)" ]; then
  jdk=""
  if javac=$(command -v javac 2>/dev/null); then
    jdk=$(dirname "$(dirname "$(readlink -f "$javac")")")
  fi
fi
if [ -n "$jdk" ]; then
  modules=$jdk/lib/modules
  if [ ! -f "$modules" ] || [ ! -x "$jdk/bin/jimage" ]; then
    echo "no $modules or no $jdk/bin/jimage: the JDK image is left out"
  else
    stamp="$(readlink -f "$modules") $(stat -c '%s %Y' "$modules")"
    if [ -n "$cache" ]; then
      mkdir -p "$cache"
      image=$(cd "$cache" && pwd)/image
    else
      image=$scratch/image
    fi
    if [ ! -d "$image" ] || [ "$(cat "$image.stamp" 2>/dev/null)" != "$stamp" ]; then
      rm -rf "$image" "$image.tmp" "$image.stamp"
      t0=$(now)
      if "$jdk/bin/jimage" extract --dir "$image.tmp" "$modules"; then
        mv "$image.tmp" "$image"
        echo "$stamp" >"$image.stamp"
        echo "extracted $modules in $(seconds "$t0" "$(now)") s"
      else
        echo "FAIL jimage extract $modules"
        failures=$((failures + 1))
        rm -rf "$image.tmp"
        image=""
      fi
    fi
    [ -n "$image" ] && printf '%s/\tjrt:/\n' "$image" >>"$scratch/names"
  fi
fi
if [ -n "$corpus" ] && [ -d "$corpus/image" ]; then
  image=$corpus/image
  jdk="$corpus/image"
  printf '%s/\tjrt:/\n' "$image" >>"$scratch/names"
fi

# Every class file, sorted by its pool tags; the chosen kind, sampled.
{
  [ -d "$jar_root" ] && find "$jar_root" -type f -name '*.class'
  [ -n "$image" ] && find "$image" -type f -name '*.class'
} | LC_ALL=C sort >"$scratch/all"
tr '\n' '\0' <"$scratch/all" | xargs -0 -r "$scanner" >"$scratch/scan"
count() { awk -F'\t' -v v="$1" -v p="$2" '$1 == v && index($2, p) == 1' "$scratch/scan" | wc -l; }
LC_ALL=C sort -t$'\t' -k2 "$scratch/scan" |
  awk -F'\t' -v v="$kind" -v every="$every" '$1 == v && n++ % every == 0 { print $2 }' >"$scratch/chosen"
chosen=$(wc -l <"$scratch/chosen")
jar_counts=""
img_counts=""
for v in classic later unreadable; do
  [ "$njars" -gt 0 ] && jar_counts="$jar_counts${jar_counts:+, }$(count $v "$jar_root/") $v"
  [ -n "$image" ] && img_counts="$img_counts${img_counts:+, }$(count $v "$image/") $v"
done
echo "jars: $njars distinct files under ${java_dir:-(none)}: ${jar_counts:-none}"
echo "JDK image ${jdk:-(none)}: ${img_counts:-none}"
if [ "$chosen" -eq 0 ]; then
  echo "no $kind-tag class to check"
  exit 77
fi
echo "checking $chosen $kind-tag classes (every $every-th)"

mkdir -p "$scratch/batches"
(cd "$scratch/batches" && split -l 200 -a 4 "$scratch/chosen" b.)

# listings BATCH: the three listings; B.fail gets one line per failure, B.ok
# the classes whose default listing passed.
listings() { # vorpex batch
  local vorpex=$1 b=$2 files=() f mode rc
  mapfile -t files <"$b"
  : >"$b.fail"
  cp "$b" "$b.ok"
  listed() { # mode out
    case $1 in
      jasmin) awk '/^; Output created by Vorpex \(/ { print p2 } { p2 = p1; p1 = $0 }' "$2" |
                sed -E 's/^;>> (.*) <<$/\1/' ;;
      *) awk '/^--------- VORPEX \(/ { print prev } { prev = $0 }' "$2" |
           sed -E 's/^>> (.*) <<$/\1/' ;;
    esac
  }
  run() { # mode files...
    local opts=()
    case $1 in jasmin) opts=(-o jasmin) ;; attributes) opts=(-a) ;; esac
    shift
    timeout 600 "$vorpex" "${opts[@]}" -- "$@" >"$b.out" 2>"$b.err"
    rc=$?
  }
  # Nothing on standard error but the Jasmin listing's warning about lines
  # the assembler cannot take.
  unexpected() {
    grep -qv '^Vorpex: Warning: [0-9]* lines\? of ".*" cannot be assembled (invokedynamic, later constant kinds)$' "$b.err"
  }
  for mode in default jasmin attributes; do
    run "$mode" "${files[@]}"
    if [ "$rc" -ne 0 ] || unexpected ||
       [ "$(listed "$mode" "$b.out" | wc -l)" -ne ${#files[@]} ]; then
      for f in "${files[@]}"; do
        run "$mode" "$f"
        if [ "$rc" -ne 0 ] || unexpected || [ "$(listed "$mode" "$b.out" | wc -l)" -ne 1 ]; then
          echo "FAIL $mode $f: exit status $rc: $(head -c 300 "$b.err" | tr '\n' ' ')" >>"$b.fail"
          [ "$mode" = default ] && echo "$f" >>"$b.bad"
        fi
      done
    fi
  done
  [ -f "$b.bad" ] && grep -vxF -f "$b.bad" "$b" >"$b.ok"
  rm -f "$b.out" "$b.err" "$b.bad"
}
# crosscheck BATCH: the javap cross-check of the classes whose default
# listing passed (a failed one was named already); B.xfail gets the failures.
crosscheck() { # vorpex script batch
  local files=() rc
  : >"$3.xfail"
  mapfile -t files <"$3.ok"
  [ ${#files[@]} -gt 0 ] || return 0
  bash "$2" "$1" "${files[@]}" >"$3.xc" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then
    grep -v ' classes compared with javap, ' "$3.xc" >>"$3.xfail"
    grep -q '^FAIL' "$3.xc" || echo "FAIL javap cross-check: exit status $rc" >>"$3.xfail"
  fi
  rm -f "$3.xc"
}
export -f listings crosscheck

batches() { find "$scratch/batches" -name 'b.*' ! -name 'b.*.*' -print0 | LC_ALL=C sort -z; }
t0=$(now)
batches | xargs -0 -P "$jobs" -I{} bash -c 'listings "$@"' _ "$vorpex" {}
t1=$(now)
if [ "$use_javap" = true ]; then
  batches | xargs -0 -P "$jobs" -I{} bash -c 'crosscheck "$@"' _ "$vorpex" "$here/javap_crosscheck.sh" {}
fi
t2=$(now)

# Failures name the jar entry or the image entry, not the scratch folder.
cat "$scratch"/batches/b.*.fail "$scratch"/batches/b.*.xfail 2>/dev/null |
  awk -F'\t' 'NR == FNR { dir[++n] = $1; shown[n] = $2; next }
               { for (i = n; i >= 1; i--) while (p = index($0, dir[i]))
                   $0 = substr($0, 1, p - 1) shown[i] substr($0, p + length(dir[i])) }
               { print }' "$scratch/names" - >"$scratch/failures"
cat "$scratch/failures"
failures=$((failures + $(grep -c '^FAIL' "$scratch/failures")))
echo "(a) three listings of $chosen classes: $(seconds "$t0" "$t1") s"
if [ "$use_javap" = true ]; then
  echo "(b) javap cross-check of $chosen classes: $(seconds "$t1" "$t2") s"
fi
echo "failures: $failures"
[ "$failures" -eq 0 ]
