#!/usr/bin/env bash
# Lists every class file inside the jars of the system's Java folder.
#
#   debian_corpus.sh VORPEX [--javap-every N] [JAVA_DIR]
#
# JAVA_DIR defaults to /usr/share/java. Each distinct jar (symbolic links
# resolved) is unpacked to a temporary directory, and every .class in it is
# listed by VORPEX in batches:
#   - the default listing of every class: the only message allowed on
#     standard error is the refusal of a constant-pool tag outside the
#     classic ones (1, 3-12), "Undefined constant in constant pool"; each
#     refused class is then scanned here on its own, and must indeed hold
#     such a tag before the point where a classic reader would stop;
#   - for every class that was not refused (sorted by a scan of its pool
#     into classic-tag and later-tag classes): the default, -o jasmin and -a
#     listings, each with exit status 0, nothing at all on standard error
#     (so no "Vorpex: Error", and no sanitizer report when VORPEX is a
#     sanitizer build) and one listing per class;
#   - the javap cross-check (javap_crosscheck.sh) of every N-th classic-tag
#     class (N = 1, all of them, unless --javap-every says otherwise;
#     0 turns it off); skipped when javap is not installed.
# A batch with a failure is rerun one class at a time to name the class.
# Prints the counts and every failure; exit status 1 if there is any.
# Without jars in JAVA_DIR the check passes with a message.
set -u
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: $0 VORPEX [--javap-every N] [JAVA_DIR]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
vorpex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
every=1
java_dir=/usr/share/java
while [ $# -gt 0 ]; do
  case $1 in
    --javap-every) [ $# -ge 2 ] || usage; every=$2; shift 2 ;;
    -*) usage ;;
    *) java_dir=$1; shift ;;
  esac
done
[ -x "$vorpex" ] || { echo "not an executable: $vorpex" >&2; exit 2; }
command -v unzip >/dev/null || { echo "unzip is not installed: corpus check skipped"; exit 0; }

jar_names=0
declare -A seen=()
jars=()
if [ -d "$java_dir" ]; then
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
unpack_failures=0
mkdir -p "$scratch/jars"
i=0
for jar in "${jars[@]}"; do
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
find "$scratch/jars" -type f -name '*.class' | LC_ALL=C sort >"$scratch/all"
classes=$(wc -l <"$scratch/all")
(cd "$scratch/batches" && split -l 200 -a 4 "$scratch/all" b.)

# One batch, with the results in files next to it:
#   B.classic  the classes read whose pool has only classic tags
#   B.later    the classes read whose pool has a later tag
#   B.refused  the classes refused for a non-classic tag
#   B.fail     one line per failure
#   B.javap    the number of classes compared with javap
batch() { # vorpex crosscheck use_javap every batch
  local vorpex=$1 crosscheck=$2 use_javap=$3 every=$4 b=$5
  local refusal="Vorpex: Error: Undefined constant in constant pool"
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

  # The default listing of every class sorts them into listed and refused.
  run default "${files[@]}"
  listed default "$b.out" | LC_ALL=C sort >"$b.classic"
  LC_ALL=C comm -23 "$b" "$b.classic" >"$b.refused"
  local refused other
  refused=$(wc -l <"$b.refused")
  other=$(grep -cvxF "$refusal" "$b.err")
  # A refused class makes the run's exit status 2.
  local want=0
  [ "$refused" -eq 0 ] || want=2
  if [ "$rc" -ne "$want" ] || [ "$other" -ne 0 ] ||
     [ "$(grep -cxF "$refusal" "$b.err")" -ne "$refused" ]; then
    : >"$b.classic"
    : >"$b.refused"
    for f in "${files[@]}"; do
      run default "$f"
      want=0
      [ ! -s "$b.err" ] || want=2
      if [ "$rc" -ne "$want" ] || { [ -s "$b.err" ] && ! grep -qxF "$refusal" "$b.err"; } ||
         [ "$(wc -l <"$b.err")" -gt 1 ]; then
        echo "FAIL default $f: exit status $rc: $(head -c 300 "$b.err" | tr '\n' ' ')" >>"$b.fail"
      elif [ -s "$b.err" ]; then
        echo "$f" >>"$b.refused"
      else
        echo "$f" >>"$b.classic"
      fi
    done
  fi

  # A refused class must hold a tag outside 1, 3-12 among the entries a
  # reader of the classic tags gets to.
  while IFS= read -r f; do
    case $(od -An -v -tu1 "$f" | awk '
      { for (i = 1; i <= NF; i++) b[n++] = $i + 0 }
      END {
        if (n < 10 || b[0] != 202 || b[1] != 254 || b[2] != 186 || b[3] != 190) { print "broken"; exit }
        count = b[8] * 256 + b[9]; p = 10
        for (k = 1; k < count; k++) {
          if (p >= n) { print "broken"; exit }
          t = b[p]
          if (t == 1) p += 3 + b[p + 1] * 256 + b[p + 2]
          else if (t == 3 || t == 4) p += 5
          else if (t == 5 || t == 6) { p += 9; k++ }
          else if (t == 7 || t == 8) p += 3
          else if (t >= 9 && t <= 12) p += 5
          else { print "modern"; exit }
        }
        print "classic"
      }') in
      modern) ;;
      *) echo "FAIL default $f: refused, but its constant pool has only classic tags" >>"$b.fail" ;;
    esac
  done <"$b.refused"

  # The reader takes the later kinds too: the classes it read are split by
  # their pool tags, and those with a later one are listed in every mode but
  # left out of the javap cross-check.
  : >"$b.later"
  if [ -s "$b.classic" ]; then
    local read_ones=()
    mapfile -t read_ones <"$b.classic"
    { stat -c '%s' -- "${read_ones[@]}"; echo SIZES; od -An -v -tu1 -- "${read_ones[@]}"; } |
      awk '!data { if ($0 == "SIZES") data = 1; else size[++files] = $1; next }
        { for (i = 1; i <= NF; i++) b[n++] = $i + 0 }
        function kind(p,   count, k, t) {
          count = b[p + 8] * 256 + b[p + 9]; p += 10
          for (k = 1; k < count; k++) {
            t = b[p]
            if (t == 1) p += 3 + b[p + 1] * 256 + b[p + 2]
            else if (t == 3 || t == 4) p += 5
            else if (t == 5 || t == 6) { p += 9; k++ }
            else if (t == 7 || t == 8) p += 3
            else if (t >= 9 && t <= 12) p += 5
            else return "later"
          }
          return "classic"
        }
        END { at = 0; for (f = 1; f <= files; f++) { print kind(at); at += size[f] } }' |
      paste -d '\t' - "$b.classic" >"$b.kinds"
    awk -F'\t' '$1 == "classic" { print $2 }' "$b.kinds" >"$b.classic"
    awk -F'\t' '$1 == "later" { print $2 }' "$b.kinds" >"$b.later"
    rm -f "$b.kinds"
  fi

  # The classes read list in every mode without a word on stderr.
  local classic=() later=() mode
  mapfile -t classic <"$b.classic"
  mapfile -t later <"$b.later"
  local all=("${classic[@]}" "${later[@]}")
  if [ ${#all[@]} -gt 0 ]; then
    for mode in default jasmin attributes; do
      run "$mode" "${all[@]}"
      if [ "$rc" -ne 0 ] || [ -s "$b.err" ] ||
         [ "$(listed "$mode" "$b.out" | wc -l)" -ne ${#all[@]} ]; then
        for f in "${all[@]}"; do
          run "$mode" "$f"
          if [ "$rc" -ne 0 ] || [ -s "$b.err" ] || [ "$(listed "$mode" "$b.out" | wc -l)" -ne 1 ]; then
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

jobs=$(nproc 2>/dev/null || echo 2)
find "$scratch/batches" -name 'b.*' ! -name '*.*.*' -print0 | LC_ALL=C sort -z |
  xargs -0 -P "$jobs" -I{} bash -c 'batch "$@"' _ "$vorpex" "$here/javap_crosscheck.sh" \
    "$use_javap" "$every" {}

classic_count=$(cat "$scratch"/batches/b.*.classic 2>/dev/null | wc -l)
refused=$(cat "$scratch"/batches/b.*.refused 2>/dev/null | wc -l)
later_count=$(cat "$scratch"/batches/b.*.later 2>/dev/null | wc -l)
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
echo "classes: $classes; classic-tag: $classic_count; later-tag, read: $later_count; refused for a later tag: $refused"
if [ "$use_javap" = true ]; then
  echo "javap cross-check: $compared classic-tag classes"
fi
echo "failures: $failures"
[ "$failures" -eq 0 ]
