#!/usr/bin/env bash
# Lists the same inputs with the same options at -j 1, -j 2 and -j 15 and
# compares the runs byte for byte: standard output, standard error, the -e
# log, the -d tree (every file and folder left in the run's working folder,
# diff -r) and the exit status.
#
#   parallel_identity.sh VORPEX --corpus CACHE [--every N] [--only NAME]
#                        [--keep]
#
# The inputs:
#   jars     the jar files of CACHE/jars.list, as archive arguments
#   jmods    the jmod files of CACHE/jmods.list, as archive arguments
#   later    the class files of CACHE/jars/ and CACHE/image/ that use a
#            later constant kind (found by CACHE/pooltags, as
#            tests/later_corpus.sh finds them), as file arguments
#   hostile  made here: the repository's fixtures and fuzz seeds and
#            regressions, truncated and mutated copies of fixture classes,
#            a class whose listing is some 11 MB,
#            a jar of all of those (stored and deflated entries, one with a
#            damaged deflate stream, one with a damaged local header,
#            control bytes in a name, a duplicate) and a copy whose
#            directory puts an entry outside the file, the repository's
#            fuzz archives whole and cut short, a folder named like a
#            class, missing files and archive entries, and names with
#            control bytes, mixed so that listings and errors interleave
# With --every N only every N-th jar and jmod (the N-th, the 2N-th, ...:
# the first jmod, java.base, is a third of them all) and every N-th later
# class is taken (a sanitizer build's sample); the hostile inputs are
# always taken whole.
# --only NAME checks that input alone; --keep keeps the scratch folder.
#
# The option sets: every one on the jars, the later classes and the hostile
# inputs (their runs are short); on the jmods, the largest input by far
# (six times the jars' classes), only a set for each path to the output,
# the listings' kinds being covered by the jars already: -v -d (the default
# listing into files, a progress line naming each), -o jasmin with an
# appended log (the Jasmin listing on standard output, its warnings in the
# log), the default listing and -v into one file, /dev/full and a closed
# pipe. Besides the listings and -v, -e LOG, -e +LOG (appended to a log an
# earlier run left; the log's time line is left out of the comparison) and
# -d DIR (the default listing, and the Jasmin listing with -v), the runs of
# a set may go
#   >f 2>&1        both streams into one file: their interleaving compared
#   >/dev/full     standard error and status compared
#   -e /dev/full   a log that cannot be written
#   | (reader gone) with -v, into a pipe whose reader is gone before the
#                  run starts, SIGPIPE at its default disposition (status
#                  141) and ignored (the write error, status 2): standard
#                  error and status compared
#   | head -c 1000 the reader gone after 1000 bytes, the same two ways on
#                  the jars, the first on the jmods: inputs whose listings
#                  fill any pipe and whose runs write nothing else to
#                  standard error before, so that where the reader goes
#                  does not matter
#   - <JAR         the largest jar on standard input
# Standard input runs on one thread whatever -j says: the comparison holds
# all the same.
#
# Prints a line per input and option set with the time its three runs took
# and "ok" or "DIFFERENT"; a difference names the input, the options, the
# -j value and the stream, shows the first differing bytes (cmp) and lines
# (diff) and the command (with --keep, the inputs made here and both runs
# stay for a look); a sanitizer report in any run fails too. With PARALLEL_IDENTITY_J=0 the -j words are
# left out (three runs of the same command line, for a binary without -j).
# Exit status 0 when every run is identical, 1 when one differs, 2 on a
# usage error.
set -u
here=$(cd "$(dirname "$0")" && pwd)
usage() {
  echo "usage: $0 VORPEX --corpus CACHE [--every N] [--only NAME] [--keep]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
vorpex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
corpus=""
every=1
keep=false
only=""
while [ $# -gt 0 ]; do
  case $1 in
    --corpus) [ $# -ge 2 ] || usage; corpus=$2; shift 2 ;;
    --every) [ $# -ge 2 ] || usage; every=$2; shift 2 ;;
    --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    *) usage ;;
  esac
done
case $every in '' | *[!0-9]* | 0) usage ;; esac
case $only in '' | jars | jmods | later | hostile) ;; *) usage ;; esac
[ -x "$vorpex" ] || { echo "not an executable: $vorpex" >&2; exit 2; }
[ -n "$corpus" ] || usage
[ -f "$corpus/stamp" ] || { echo "no corpus cache at $corpus (tests/corpus_cache.sh makes it)" >&2; exit 2; }
corpus=$(cd "$corpus" && pwd)
jvalues=(1 2 15)
use_j=${PARALLEL_IDENTITY_J:-1}

scratch=$(mktemp -d) || exit 2
failed=0
finish() {
  if [ "$keep" = true ]; then
    echo "inputs and differing runs kept in $scratch"
  else
    rm -rf "$scratch"
  fi
}
trap finish EXIT
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# The -j words of a run at N threads.
jwords() { [ "$use_j" = 0 ] || printf '%s\0' -j "$1"; }
fixture=$here/fixtures/classes/Hello.class
if [ "$use_j" != 0 ] && ! "$vorpex" -j 2 "$fixture" >/dev/null 2>&1; then
  echo "FAIL: $vorpex -j 2 $fixture does not list (no -j?; PARALLEL_IDENTITY_J=0 leaves it out)"
  exit 1
fi

# run DIR MODE J OPTION...: one run of the current input (args, stdin_file)
# in the working folder $scratch/cwd, made afresh; afterwards DIR holds the
# streams the mode keeps, status, and the working folder as cwd/.
run() {
  local dir=$1 mode=$2 j=$3 jw=() rc
  shift 3
  mapfile -d '' -t jw < <(jwords "$j")
  local cmd=("$vorpex" "${jw[@]}" "$@" -- "${args[@]}")
  rm -rf "$dir" "$scratch/cwd"
  mkdir -p "$dir" "$scratch/cwd"
  # An earlier run's log, for -e +LOG to append to.
  printf 'an earlier run\n' >"$scratch/cwd/log"
  cd "$scratch/cwd" || exit 2
  local redirect
  case $mode in
    std) redirect='>stdout 2>stderr' ;;
    merged) redirect='>stdout+stderr 2>&1' ;;
    full) redirect='>/dev/full 2>stderr' ;;
    pipe) redirect='2>stderr | head -c 1000 >/dev/null (SIGPIPE at its default)' ;;
    epipe) redirect='2>stderr | head -c 1000 >/dev/null (SIGPIPE ignored)' ;;
    gone) redirect='2>stderr >PIPE (its reader gone before the start, SIGPIPE at its default)' ;;
    egone) redirect='2>stderr >PIPE (its reader gone before the start, SIGPIPE ignored)' ;;
    stdin) cmd=("$vorpex" "${jw[@]}" "$@" -); redirect="<$(printf '%q' "$stdin_file") >stdout 2>stderr" ;;
  esac
  printf 'cd %q && %s%s\n' "$scratch/cwd" "$(printf '%q ' "${cmd[@]}")" "$redirect" >"$dir/command"
  case $mode in
    std) "${cmd[@]}" >"$dir/stdout" 2>"$dir/stderr"; rc=$? ;;
    merged) "${cmd[@]}" >"$dir/stdout+stderr" 2>&1; rc=$? ;;
    full) "${cmd[@]}" >/dev/full 2>"$dir/stderr"; rc=$? ;;
    pipe | epipe)
      local how=--default-signal=PIPE
      [ "$mode" = epipe ] && how=--ignore-signal=PIPE
      env "$how" "${cmd[@]}" 2>"$dir/stderr" | head -c 1000 >/dev/null
      rc=${PIPESTATUS[0]} ;;
    gone | egone)
      local how=--default-signal=PIPE fd
      [ "$mode" = egone ] && how=--ignore-signal=PIPE
      exec {fd}> >(:)
      wait $! # the reader is gone
      env "$how" "${cmd[@]}" 1>&"$fd" 2>"$dir/stderr"
      rc=$?
      exec {fd}>&- ;;
    stdin) "${cmd[@]}" <"$stdin_file" >"$dir/stdout" 2>"$dir/stderr"; rc=$? ;;
  esac
  cd "$scratch" || exit 2
  echo "$rc" >"$dir/status"
  # The log's header carries the time of the run.
  [ -f "$scratch/cwd/log" ] && sed -i '/^Vorpex log$/{n;s/.*/(the time of the run)/}' "$scratch/cwd/log"
  mv "$scratch/cwd" "$dir/cwd"
}

# differs REF GOT J: nothing when the two runs are identical, else what
# differs, with the first differing bytes and lines.
differs() {
  local ref=$1 got=$2 j=$3 f
  for f in status stdout stderr stdout+stderr; do
    [ -e "$ref/$f" ] || continue
    if ! cmp -s "$ref/$f" "$got/$f"; then
      if [ "$f" = status ]; then
        echo "    exit status $(cat "$got/status"), at -j ${jvalues[0]} $(cat "$ref/status")"
        continue
      fi
      echo "    $f differs: $(cmp "$ref/$f" "$got/$f" 2>&1 | head -n 1)"
      # The 40 bytes from the first that differs (cat -A: $ ends a line).
      local at
      at=$(cmp "$ref/$f" "$got/$f" 2>/dev/null | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
      if [ -n "$at" ]; then
        echo "      from byte $at, -j ${jvalues[0]}: $(tail -c +"$at" "$ref/$f" | head -c 40 | cat -A | tr -d '\n')"
        echo "      from byte $at, -j $j: $(tail -c +"$at" "$got/$f" | head -c 40 | cat -A | tr -d '\n')"
      fi
      diff -a "$ref/$f" "$got/$f" | head -n 12 | cut -c1-200 | sed 's/^/      /'
    fi
  done
  if ! diff -r -a "$ref/cwd" "$got/cwd" >/dev/null 2>&1; then
    echo "    the working folder (-e log, -d tree) differs:"
    diff -r -a "$ref/cwd" "$got/cwd" 2>&1 | head -n 16 | cut -c1-200 | sed 's/^/      /'
  fi
}

# sanitized DIR: the first lines of a sanitizer report in a run's streams
# (two runs may agree on one).
sanitized() {
  cat "$1/stderr" "$1/stdout+stderr" 2>/dev/null |
    grep -a -m 4 -e '^==[0-9]*==ERROR: ' -e ': runtime error: ' -e 'WARNING: ThreadSanitizer'
}

# check NAME LABEL MODE OPTION...: the runs of one input and option set.
check() {
  local name=$1 label=$2 mode=$3 t0 j out bad=""
  shift 3
  t0=$(now)
  run "$scratch/ref" "$mode" "${jvalues[0]}" "$@"
  if [ "$(cat "$scratch/ref/status")" = 1 ]; then
    bad="    a usage error at -j ${jvalues[0]}: $(head -c 200 "$scratch/ref/stderr" 2>/dev/null)"$'\n'
    failed=1
  fi
  local reports
  reports=$(sanitized "$scratch/ref")
  for j in "${jvalues[@]:1}"; do
    run "$scratch/got" "$mode" "$j" "$@"
    [ -n "$reports" ] || reports=$(sanitized "$scratch/got")
    out=$(differs "$scratch/ref" "$scratch/got" "$j")
    if [ -n "$out" ]; then
      failed=1
      bad+="    -j $j against -j ${jvalues[0]}:"$'\n'"$out"$'\n'
      if [ "$(wc -c <"$scratch/got/command")" -le 400 ]; then
        bad+="    $(cat "$scratch/got/command")"$'\n'
      else
        bad+="    $(head -c 300 "$scratch/got/command")... (${#args[@]} arguments)"$'\n'
      fi
      if [ "$keep" = true ]; then
        local kept=$scratch/$name.$((++kept_runs))
        mv "$scratch/got" "$kept"
        cp -a "$scratch/ref" "$kept.ref"
        bad+="    (the command and the run in $kept, the run at -j ${jvalues[0]} in $kept.ref)"$'\n'
      fi
    fi
  done
  rm -rf "$scratch/ref" "$scratch/got"
  if [ -n "$reports" ]; then
    bad+="    a sanitizer report:"$'\n'"$(printf '%s' "$reports" | head -n 8 | cut -c1-200)"$'\n'
    failed=1
  fi
  if [ -z "$bad" ]; then
    printf '%-8s %-36s %6s s  ok\n' "$name" "$label" "$(seconds "$t0" "$(now)")"
  else
    printf '%-8s %-36s %6s s  DIFFERENT\n' "$name" "$label" "$(seconds "$t0" "$(now)")"
    printf '%s' "$bad"
  fi
}
kept_runs=0

# The option sets: "LABEL<TAB>MODE<TAB>OPTIONS" (options split at blanks).
sets_listing=$'default\tstd\t
-o jasmin\tstd\t-o jasmin
-a\tstd\t-a
-f\tstd\t-f
-x\tstd\t-x
-x -o jasmin\tstd\t-x -o jasmin
-o asm\tstd\t-o asm
-o asm -d out\tstd\t-o asm -d out
-n lvt -n lnt\tstd\t-n lvt -n lnt
-v\tstd\t-v
-e log\tstd\t-e log
-e +log\tstd\t-e +log
-d out\tstd\t-d out
-v -o jasmin -d out\tstd\t-v -o jasmin -d out
-r --release 11 -v -d out\tstd\t-r --release 11 -v -d out
>f 2>&1\tmerged\t
-v -o jasmin >f 2>&1\tmerged\t-v -o jasmin
>/dev/full\tfull\t
-v -e /dev/full\tstd\t-v -e /dev/full
-v | (reader gone)\tgone\t-v
-v | (reader gone, SIGPIPE ignored)\tegone\t-v'
sets_pipe=$'| head -c 1000\tpipe\t
| head -c 1000, SIGPIPE ignored\tepipe\t'
sets_jmods=$'-v -d out\tstd\t-v -d out
-o jasmin -e +log\tstd\t-o jasmin -e +log
-v >f 2>&1\tmerged\t-v
>/dev/full\tfull\t
| head -c 1000\tpipe\t'

# wanted NAME: whether the input NAME is checked (--only).
wanted() { [ -z "$only" ] || [ "$only" = "$1" ]; }

# corpus NAME SETS: every set of SETS on the input in args.
corpus() {
  local name=$1 label mode opts words
  while IFS=$'\t' read -r label mode opts; do
    read -r -a words <<<"$opts"
    check "$name" "$label" "$mode" "${words[@]}"
  done <<<"$2"
}

t_all=$(now)
echo "-j ${jvalues[*]}$([ "$use_j" = 0 ] && echo ' (the -j words left out)'), the corpus cache $corpus"

# The jars.
args=()
k=0
while IFS=$'\t' read -r _ jar; do
  [ $((++k % every)) -eq 0 ] && args+=("$jar")
done <"$corpus/jars.list"
if ! wanted jars; then
  :
elif [ ${#args[@]} -eq 0 ]; then
  echo "jars: none in the corpus cache: skipped"
else
  echo "jars: ${#args[@]} archives"
  corpus jars "$sets_listing"$'\n'"$sets_pipe"
  stdin_file=$(printf '%s\0' "${args[@]}" | xargs -0 ls -S | head -n 1)
  corpus jars $'-v - <'"${stdin_file##*/}"$'\tstdin\t-v'
fi

# The jmods.
args=()
k=0
while IFS=$'\t' read -r _ jmod; do
  [ $((++k % every)) -eq 0 ] && args+=("$jmod")
done <"$corpus/jmods.list"
if ! wanted jmods; then
  :
elif [ ${#args[@]} -eq 0 ]; then
  echo "jmods: none in the corpus cache (no JDK): skipped"
else
  echo "jmods: ${#args[@]} archives"
  corpus jmods "$sets_jmods"
fi

# The later-kind classes.
: >"$scratch/later"
wanted later && {
  find "$corpus/jars" -type f -name '*.class'
  [ -d "$corpus/image" ] && find "$corpus/image" -type f -name '*.class'
} | LC_ALL=C sort | tr '\n' '\0' | xargs -0 -r "$corpus/pooltags" |
  awk -F'\t' -v every="$every" '$1 == "later" && n++ % every == 0 { print $2 }' >"$scratch/later"
mapfile -t args <"$scratch/later"
if ! wanted later; then
  :
elif [ ${#args[@]} -eq 0 ]; then
  echo "later: no class of a later constant kind in the corpus cache: skipped"
else
  echo "later: ${#args[@]} class files"
  corpus later "$sets_listing"
fi

# The hostile inputs.
h=$scratch/hostile
mkdir -p "$h"
cut_at() { head -c "$2" "$1" >"$h/$3"; }
set_byte() { # file offset octal-byte name
  { head -c "$2" "$1"; printf "\\$3"; tail -c +$(($2 + 2)) "$1"; } >"$h/$4"
}
classes=()
for f in "$here"/fixtures/classes/*.class "$here"/fixtures/later/classes/later/*.class \
  "$here"/fixtures/xattr/classes/xa/*.class "$here"/../fuzz/corpus/* "$here"/../fuzz/regressions/*; do
  [ -f "$f" ] && [ -s "$f" ] && classes+=("$f")
done
made=()
i=0
for f in "$fixture" "$here/fixtures/later/classes/later/Lambdas.class" \
  "$here/fixtures/xattr/classes/xa/Generic.class"; do
  size=$(stat -c %s "$f")
  for at in 0 9 $((size / 3)) $((size / 2)) $((size * 2 / 3)) $((size - 1)); do
    cut_at "$f" "$at" "cut$((++i)).class"
    made+=("$h/cut$i.class")
  done
  for k in 1 2 3 4 5 6 7 8; do
    at=$(((k * 7919) % (size - 1)))
    byte=377
    [ $((k % 2)) -eq 0 ] && byte=000
    set_byte "$f" "$at" "$byte" "set$((++i)).class"
    made+=("$h/set$i.class")
  done
done
mkdir -p "$h/folder.class"
# A class whose listings outgrow any buffer a listing is held in: 17
# methods of 65535 bytes of code each (nop, then return), some 11 MB in
# the default listing, 9 MB in the Jasmin listing. Under a sample (a
# sanitizer build, where it costs most) it is a file argument only, else
# an entry of the hostile jar as well.
if command -v python3 >/dev/null; then
  python3 - "$h/big.class" <<'EOF'
import struct, sys
def utf8(t): return b"\x01" + struct.pack(">H", len(t)) + t.encode()
names = ["m%d" % i for i in range(17)]
pool = [utf8("Big"), b"\x07\x00\x01", utf8("java/lang/Object"), b"\x07\x00\x03",
        utf8("()V"), utf8("Code")] + [utf8(n) for n in names]
code = b"\x00" * 65534 + b"\xb1"
body = struct.pack(">HHI", 0, 0, len(code)) + code + struct.pack(">HH", 0, 0)
methods = b"".join(struct.pack(">HHHHHI", 0x0009, 7 + i, 5, 1, 6, len(body)) + body
                   for i in range(len(names)))
out = (b"\xca\xfe\xba\xbe" + struct.pack(">HHH", 0, 52, len(pool) + 1) + b"".join(pool) +
       struct.pack(">HHHHHH", 0x0021, 2, 4, 0, 0, len(names)) + methods + b"\x00\x00")
open(sys.argv[1], "wb").write(out)
EOF
fi
# A jar of all of them, interleaved, every third entry stored.
mix=()
for k in "${!classes[@]}"; do
  mix+=("${classes[$k]}")
  [ "$k" -lt ${#made[@]} ] && mix+=("${made[$k]}")
done
mix+=("${made[@]:${#classes[@]}}")
archives=("$here"/../fuzz/archive_corpus/* "$here"/../fuzz/archive_regressions/*)
if command -v python3 >/dev/null; then
  big=()
  [ "$every" -eq 1 ] && [ -f "$h/big.class" ] && big=("$h/big.class")
  python3 - "$h/hostile.jar" "${mix[@]:0:40}" "${big[@]}" "${mix[@]:40}" <<'EOF'
import os, sys, warnings, zipfile
warnings.simplefilter("ignore")  # the duplicate entry is meant
out, files = sys.argv[1], sys.argv[2:]
def entry(name, data, stored):
    info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    z.writestr(info, data)
with zipfile.ZipFile(out, "w") as z:
    for i, f in enumerate(files):
        data = open(f, "rb").read()
        entry("h/%03d/%s" % (i, os.path.basename(f)), data, i % 3 == 0)
        if i == len(files) // 2:
            entry("h/broken.class", open(files[0], "rb").read(), False)
            entry("h/ctl\x01\x1b[2J.class", data, False)
            entry("h/%03d/%s" % (i, os.path.basename(f)), data, True)
            entry("h/notes.txt", b"not a class\n", False)
# Damage the deflate stream of h/broken.class.
with zipfile.ZipFile(out) as z:
    info = z.getinfo("h/broken.class")
with open(out, "r+b") as f:
    f.seek(info.header_offset + 26)
    n, m = int.from_bytes(f.read(2), "little"), int.from_bytes(f.read(2), "little")
    f.seek(info.header_offset + 30 + n + m + info.compress_size // 2)
    f.write(b"\xff\xff\xff\xff")
# The local header of an entry a third down damaged.
data = bytearray(open(out, "rb").read())
at = [i for i in range(len(data) - 4) if data[i:i + 4] == b"PK\x03\x04"]
data[at[len(at) // 3] + 1] = 0x4a
open(out, "wb").write(data)
# A copy whose directory puts an entry two thirds down outside the file.
at = [i for i in range(len(data) - 4) if data[i:i + 4] == b"PK\x01\x02"]
k = at[len(at) * 2 // 3]
data[k + 42:k + 46] = (len(data) + 1000).to_bytes(4, "little")
open(os.path.join(os.path.dirname(out), "outside.jar"), "wb").write(data)
EOF
  [ -f "$h/hostile.jar" ] && archives+=("$h/hostile.jar" "$h/hostile.jar!/h/000/" "$h/hostile.jar!/h/nope" \
    "$h/hostile.jar!/h/broken" "$h/outside.jar")
else
  echo "hostile: python3 not installed: the hostile jar is left out"
fi
for f in "$here"/../fuzz/archive_corpus/*.jar; do
  size=$(stat -c %s "$f")
  base=${f##*/}
  cut_at "$f" $((size / 2)) "half-$base"
  cut_at "$f" $((size - 10)) "end-$base"
  archives+=("$h/half-$base" "$h/end-$base")
done
printf 'not an archive\n' >"$h/text.jar"
: >"$h/empty.jar"
archives+=("$h/text.jar" "$h/empty.jar")
names=(nope "$h/folder" $'no\x01such\x1b[2J' $'tab\there' $'new\nline' $'del\x7f.jar' missing.jar
  "missing.jar!/a/B" "$here/../fuzz/archive_corpus/hello.jar!/nope")
args=()
k=0
for f in "${mix[@]}"; do
  args+=("$f")
  k=$((k + 1))
  [ $((k % 4)) -eq 0 ] && [ ${#archives[@]} -gt 0 ] && { args+=("${archives[0]}"); archives=("${archives[@]:1}"); }
  [ $((k % 5)) -eq 0 ] && [ ${#names[@]} -gt 0 ] && { args+=("${names[0]}"); names=("${names[@]:1}"); }
done
args+=("${archives[@]}" "${names[@]}")
[ -f "$h/big.class" ] && args=("${args[@]:0:50}" "$h/big.class" "${args[@]:50}")
if wanted hostile; then
  echo "hostile: ${#args[@]} arguments"
  corpus hostile "$sets_listing"
fi

echo "all runs: $(seconds "$t_all" "$(now)") s"
if [ "$failed" -ne 0 ]; then
  echo "FAIL: a run at another -j differs from the run at -j ${jvalues[0]}" \
    "$([ "$keep" = true ] || echo "(--only NAME --keep keeps the inputs and the runs)")"
  exit 1
fi
echo "every run identical at -j ${jvalues[*]}"
