#!/usr/bin/env bash
# Corpus round trip through the Jasmin assembler: every class of the
# benchmark corpus (bench/build_corpus.sh) is listed with `vorpex -o jasmin`,
# assembled again with jasmin, and what `javap -c -p -s -l -constants` shows
# of the original and of the reassembled class is compared after the
# reduction of tests/roundtrip/javap-normalize.awk (pool indexes, ldc_w,
# offsets and the local-variable row order aside). Two further reductions
# undo what the listing does not carry: the generic signatures javap takes
# from Signature attributes, and the LocalVariableTypeTable.
#
# Each batch is listed with -d (one file per class, named by its class) in
# all three listings, and the files joined in order must equal the listing
# on standard output (with -x, the default and the Jasmin listings are the
# extended ones); the Jasmin files are the ones assembled. A Jasmin listing
# that ends inside its last line fails the run (the line is ended before
# assembling, so that jasmin still terminates).
#
# Classes that do not come back identical are counted by cause:
#   keyword      the assembler refused the listing on a line whose name is
#                spelled like one of its keywords or mnemonics
#   refused      the assembler refused the listing for another reason
#   interface    an interface with method bodies (default, static or private
#                methods): legal only from version 52, the assembler writes 46
#   interface-call  an invokestatic or invokespecial of an interface method:
#                the assembler always writes a Methodref
#   other        anything else (each one is listed with its first difference)
#
# With -x the listings come from `vorpex -x -o jasmin`, and a class that
# comes back identical in javap -c must also show the same carried
# attributes (Signature, InnerClasses, EnclosingMethod, Deprecated,
# Synthetic, annotations, parameter annotations, AnnotationDefault and the
# annotation and enum class flags) in `javap -v -p`, as reduced by
# tests/roundtrip/javap-attributes.awk. Two more causes are the assembler's:
#   constant-annotations  annotations on a field with a constant value,
#                which the assembler drops (the listing says so)
#   enclosing-no-method   an EnclosingMethod outside a method, which it
#                cannot write with a method index of 0 (the listing names
#                <clinit> instead, and says so)
#   attributes   the carried attributes differ for another reason (each
#                one is listed with its first difference)
# and a table gives, per attribute kind, how many classes have one and how
# many of those come back with the same attributes of that kind.
#
# usage: bash bench/roundtrip_corpus.sh [-x] [-b VORPEX] [-c CORPUS] [-j JOBS]
#                                       [-n BATCH] [-e EVERY] [-k KEEPDIR]
#   -x         the extended listing, with the attribute comparison
#   -b VORPEX  the binary (default: build/bench/vorpex)
#   -c CORPUS  the corpus folder (default: build/bench/corpus, built by
#              bench/build_corpus.sh when missing)
#   -j JOBS    parallel jasmin and javap runs (default $VORPEX_JOBS, else 6)
#   -n BATCH   classes per jasmin and per javap run (default 150)
#   -e EVERY   only every EVERY-th class of the corpus, in MANIFEST order
#              (default 1: all of them)
#   -k KEEPDIR keep the work folder there (listings, logs, javap texts)
# Exit status 0 when every class comes back identical or hits only one of
# the assembler's limits (keyword, interface, interface-call, and with -x
# constant-annotations and enclosing-no-method), 1 otherwise.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
normalize=$top/tests/roundtrip/javap-normalize.awk
attributes=$top/tests/roundtrip/javap-attributes.awk
carried=$top/tests/roundtrip/javap-carried.awk

vorpex=$top/build/bench/vorpex
corpus=$top/build/bench/corpus
jobs=${VORPEX_JOBS:-6}
batch=150
every=1
keep=
extended=0
while getopts "xb:c:j:n:e:k:" opt; do
  case $opt in
  x) extended=1 ;;
  b) vorpex=$OPTARG ;;
  c) corpus=$OPTARG ;;
  j) jobs=$OPTARG ;;
  n) batch=$OPTARG ;;
  e) every=$OPTARG ;;
  k) keep=$OPTARG ;;
  *) sed -n '2,57p' "$0" >&2; exit 2 ;;
  esac
done
for tool in jasmin javap awk xargs; do
  command -v "$tool" >/dev/null || {
    echo "roundtrip_corpus: needs $tool (tests/install_deps.sh installs it)" >&2
    exit 1
  }
done
[ -x "$vorpex" ] || { echo "roundtrip_corpus: no vorpex binary at $vorpex" >&2; exit 1; }
vorpex=$(realpath "$vorpex")
if [ ! -f "$corpus/MANIFEST" ]; then
  bash "$here/build_corpus.sh" -b "$vorpex" "$corpus"
fi
corpus=$(realpath "$corpus")

if [ -n "$keep" ]; then
  rm -rf "$keep"
  mkdir -p "$keep"
  work=$(realpath "$keep")
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/vorpex-rtcorpus.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
export LC_ALL=C.UTF-8
unset JAVA_TOOL_OPTIONS _JAVA_OPTIONS JDK_JAVA_OPTIONS
start=$(date +%s)

# Batches: a batch never holds two classes of the same name, since the
# assembler writes each class under its name. Row: batch, id, internal name.
awk -F'\t' -v size="$batch" -v every="$every" '(NR - 1) % every == 0 {
    name = $4; sub(/\.class$/, "", name); id = $1; sub(/\.class$/, "", id)
    sub(/^META-INF\/versions\/[0-9]+\//, "", name) # multi-release jars
    k = ++seen[name]; n = ++count[k]
    print k "-" int((n - 1) / size) "\t" id "\t" name
  }' "$corpus/MANIFEST" | sort -t "$(printf '\t')" -k1,1 -k2,2 >"$work/classes"
cut -f1 "$work/classes" | uniq >"$work/batches"
mkdir -p "$work/j" "$work/out" "$work/log" "$work/jp" "$work/d"
: >"$work/dcheck"
: >"$work/unended"
total=$(wc -l <"$work/classes")

# One batch: list, assemble, javap both sides, split javap per class.
one_batch() { # batch
  local b=$1 w=$work
  local listing
  read -r -a listing <<<"$listing_words"
  local ids
  ids=$(awk -F'\t' -v b="$b" '$1 == b { print $2 }' "$w/classes")
  mkdir -p "$w/j/$b" "$w/out/$b" "$w/jp/$b"
  local id
  # The batch is listed with -d, one file per class named by its class (a
  # batch holds no two classes of one name), in each of the three listings:
  # the files joined in order, a newline between two, must be what standard
  # output gets without -d. The Jasmin files are then what is assembled.
  local paths=() fmt
  for id in $ids; do paths+=("$corpus/$id.class"); done
  for fmt in default jasmin summary; do
    local opts=() d=$w/d/$b.$fmt
    case $fmt in
    default) [ "$extended" -eq 0 ] || opts=(-x) ;;
    jasmin) opts=("${listing[@]}") ;;
    summary) opts=(-a) ;;
    esac
    "$vorpex" "${opts[@]}" -- "${paths[@]}" >"$d.want" 2>/dev/null || true
    "$vorpex" "${opts[@]}" -v -d "$d" -- "${paths[@]}" >"$d.out" 2>"$d.err" || true
    # Progress lines: Disassembling "CORPUS/ID.class" to "FILE" and a dot a
    # method, and the notes on skipped attributes; anything else on
    # standard error is a message.
    sed -n 's/^Disassembling "[^"]*\/\([^/"]*\)\.class" to "\(.*\)"\.*$/\1\t\2/p' \
      "$d.err" >"$d.files"
    # One process joins the files and keeps the Jasmin ones as ID.j. jasmin
    # loops for ever on a word at the very end of its input, so a listing
    # that ends inside its last line is counted (a failure) and the line is
    # ended in ID.j, so the assembler still terminates.
    local joined=$d.joined copy=
    if [ $fmt = jasmin ]; then copy=$w/j/$b; fi
    perl -e '
      my ($joined, $copy, $unended) = @ARGV;
      open(my $out, ">", $joined) or die "$joined: $!";
      my $n = 0;
      while (my $row = <STDIN>) {
        chomp $row;
        my ($id, $file) = split /\t/, $row, 2;
        open(my $in, "<", $file) or die "$file: $!";
        my $text = do { local $/; <$in> };
        print $out "\n" if $n++;
        print $out $text;
        next if $copy eq "";
        open(my $j, ">", "$copy/$id.j") or die "$copy/$id.j: $!";
        print $j $text;
        next if $text eq "" || substr($text, -1) eq "\n";
        print $j "\n";
        open(my $u, ">>", $unended) or die "$unended: $!";
        print $u "$id\n";
      }' "$joined" "$copy" "$w/unended" <"$d.files"
    if [ -s "$d.out" ] || ! cmp -s "$d.want" "$joined"; then
      echo "batch $b: vorpex ${opts[*]} -d: files joined differ from standard output" >>"$w/dcheck"
    fi
    grep -v -e '^Disassembling ' -e '^Ignoring attribute ' "$d.err" |
      sed "s/^/batch $b -d $fmt: /" >>"$w/dcheck" || true
  done
  for id in $ids; do
    [ -f "$w/j/$b/$id.j" ] || echo "no file written by -d" >"$w/j/$b/$id.err"
  done
  # jasmin exits 0 after errors: its messages name the file.
  # shellcheck disable=SC2086
  # The quick compiler and the serial collector: a third of the processor
  # time of the defaults for these short JVM runs (its note goes to the log).
  (cd "$w/j/$b" && JDK_JAVA_OPTIONS="$fast_jvm" timeout 600 jasmin -d "$w/out/$b" $(printf '%s.j ' $ids)) \
    >"$w/log/$b" 2>&1 || true
  # javap of one side: the blocks of its output, one per class, each ending
  # with a "}" line, go into jp/BATCH/ID.SIDE in argument order.
  javap_side() { # side, then "id path" rows on stdin
    local side=$1 list order
    list=$(cat)
    [ -n "$list" ] || return 0
    order=$(cut -d' ' -f1 <<<"$list" | tr '\n' ' ')
    # Split the raw text: a class ends with a "}" in the first column (the
    # reduction writes such lines for switches too).
    cut -d' ' -f2- <<<"$list" | tr '\n' '\0' |
      xargs -0 javap -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -c -p -s -l -constants \
        2>"$w/jp/$b/javap.$side.err" |
      awk -v dir="$w/jp/$b" -v side="$side" -v order="$order" '
        BEGIN { n = split(order, ids, " "); k = 1 }
        k <= n { print > (dir "/" ids[k] "." side ".raw") }
        /^}$/ { close(dir "/" ids[k] "." side ".raw"); k++ }'
    local id
    for id in $order; do
      [ -f "$w/jp/$b/$id.$side.raw" ] || continue
      awk '/^ *LocalVariableTypeTable:/ { skip = 1; next }
           skip && /^ +(Start|[0-9]+ +[0-9]+ +[0-9]+ )/ { next }
           { skip = 0; print }' "$w/jp/$b/$id.$side.raw" |
        awk -f "$normalize" |
        awk -v side="$side" '
          # Without a .source line the assembler names the listing file.
          side == "back" && /^Compiled from "c[0-9]+\.j"$/ { next }
          { print }' |
        awk -f "$carried" >"$w/jp/$b/$id.$side"
      rm -f "$w/jp/$b/$id.$side.raw"
    done
    [ "$extended" -eq 1 ] || return 0
    # The carried attributes: javap -v -p of the same classes, split at its
    # "Classfile PATH" lines, each reduced into jp/BATCH/ID.SIDE.attr.
    cut -d' ' -f2- <<<"$list" | tr '\n' '\0' |
      xargs -0 javap -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -v -p 2>>"$w/jp/$b/javap.$side.err" |
      rows="$list" awk -v dir="$w/jp/$b" -v side="$side" '
        BEGIN {
          n = split(ENVIRON["rows"], rows, "\n")
          for (i = 1; i <= n; i++) { split(rows[i], f, " "); id_of[f[2]] = f[1] }
        }
        /^Classfile / {
          if (out != "") close(out)
          path = substr($0, 11)
          out = (path in id_of) ? dir "/" id_of[path] "." side ".vraw" : ""
        }
        out != "" { print > out }'
    for id in $order; do
      [ -f "$w/jp/$b/$id.$side.vraw" ] || continue
      awk -f "$attributes" "$w/jp/$b/$id.$side.vraw" >"$w/jp/$b/$id.$side.attr"
      rm -f "$w/jp/$b/$id.$side.vraw"
    done
  }
  for id in $ids; do echo "$id $corpus/$id.class"; done | javap_side orig
  awk -F'\t' -v b="$b" '$1 == b { print $2 " " $3 }' "$w/classes" |
    while read -r id name; do
      [ -s "$w/out/$b/$name.class" ] && ! grep -q "^$id\.j:" "$w/log/$b" &&
        echo "$id $w/out/$b/$name.class"
    done | javap_side back
}
# classify BATCH: the cause of every class of the batch, one line per class
# in cause/BATCH, the report of every "refused" and "other" in report/BATCH.
# (Run by bash -c: no errexit or pipefail there, grep -q may end a pipe.)
classify() { # batch
  local b=$1 w=$work id name j orig back c lines n
  : >"$w/report/$b"
  awk -F'\t' -v b="$b" '$1 == b { print $2 "\t" $3 }' "$w/classes" |
  while IFS=$'\t' read -r id name; do
    j=$w/j/$b/$id.j
    orig=$w/jp/$b/$id.orig
    back=$w/jp/$b/$id.back
    if [ -s "$w/j/$b/$id.err" ]; then
      c=other
      echo "$name: vorpex: $(head -n 1 "$w/j/$b/$id.err")" >>"$w/report/$b"
    elif [ ! -f "$back" ]; then
      # The lines the assembler complained about (it may name the next one).
      lines=$(sed -n "s/^$id\\.j:\\([0-9]*\\):.*/\\1/p" "$w/log/$b" | sort -un)
      c=refused
      for n in $lines; do
        if sed -n "$((n > 1 ? n - 1 : 1)),${n}p" "$j" | tr ' \t' '\n\n' | sed 's/(.*//' |
          grep -qxFf "$w/words"; then
          c=keyword
          break
        fi
      done
      if [ "$c" = refused ]; then
        echo "$name ($id): jasmin: $(grep -m1 "^$id\.j" "$w/log/$b" || echo "wrote no class")" >>"$w/report/$b"
      fi
    elif grep -q '^[a-z ]*interface ' "$orig" &&
      awk '/\);$|^static \{\};$/ { member = $0 }
           /^Code:$/ && member != "static {};" { body = 1 }
           END { exit !body }' "$orig"; then
      c=interface
    elif cmp -s "$orig" "$back" && { [ "$extended" -eq 0 ] || cmp -s "$orig.attr" "$back.attr"; }; then
      c=identical
    elif cmp -s "$orig" "$back"; then
      # Only the carried attributes differ.
      if grep -q '^; The assembler drops the annotations of a field with a constant value' "$j"; then
        c=constant-annotations
      elif grep -q '^; The assembler cannot write an EnclosingMethod outside a method' "$j"; then
        c=enclosing-no-method
      else
        c=attributes
        echo "$name ($id): attributes: $(diff "$orig.attr" "$back.attr" | grep -m2 '^[<>]' | tr '\n' ' ')" >>"$w/report/$b"
      fi
    elif diff "$orig" "$back" | grep -q '^< @[0-9]*: invoke\(static\|special\) .*InterfaceMethod'; then
      c=interface-call
    else
      c=other
      echo "$name ($id): $(diff "$orig" "$back" | grep -m2 '^[<>]' | tr '\n' ' ')" >>"$w/report/$b"
    fi
    echo "$c"
  done >"$w/cause/$b"
}
listing=(-o jasmin)
[ "$extended" -eq 1 ] && listing=(-x -o jasmin)
# Arrays are not exported: one_batch splits this again.
listing_words="${listing[*]}"

# The words the assembler takes as keywords or mnemonics.
sed -n 's/^ *"\([a-z_0-9]*\)", *\/\/ 0x.*/\1/p' "$top/src/opcodes.cpp" >"$work/words"
javap -c -p -constants -cp /usr/share/java/jasmin-sable.jar jasmin.ReservedWords 2>/dev/null |
  sed -n 's/.*\/\/ String \([A-Za-z_.][A-Za-z_0-9.]*\)$/\1/p' >>"$work/words" || true
mkdir -p "$work/cause" "$work/report"
export -f one_batch classify
fast_jvm="-XX:TieredStopAtLevel=1 -XX:+UseSerialGC"
export work corpus vorpex normalize carried attributes extended listing_words fast_jvm
xargs -P "$jobs" -I{} bash -c 'one_batch "$1" && classify "$1"' _ {} <"$work/batches"
elapsed=$(($(date +%s) - start))

declare -A cause=()
while read -r c; do
  cause[$c]=$((${cause[$c]:-0} + 1))
done < <(cat "$work"/cause/* 2>/dev/null)
cat "$work"/report/* >"$work/report.other" 2>/dev/null || true

identical=${cause[identical]:-0}
echo "classes: $total  identical: $identical  not identical: $((total - identical))"
causes=(keyword interface interface-call refused other)
[ "$extended" -eq 1 ] && causes+=(constant-annotations enclosing-no-method attributes)
for c in "${causes[@]}"; do
  echo "  $c: ${cause[$c]:-0}"
done
if [ "$extended" -eq 1 ]; then
  # Per kind, over the classes the assembler took back: the classes whose
  # original has the kind, and those of them whose reassembled class shows
  # the same attributes of that kind. A record is an attribute with the
  # member it stands on; the class flags count as a kind of their own.
  find "$work/jp" -name '*.back.attr' | sed 's/\.back\.attr$//' | while read -r base; do
    [ -f "$base.orig.attr" ] && echo "$base"
  done | awk '
    function take(file, side, id,    line, owner, kind, key) {
      owner = ""; kind = ""
      while ((getline line < file) > 0) {
        # Members by their descriptors: javap words a declaration by the
        # class-file version too (an interface method with a body is
        # "default" only from version 52 on).
        if (line ~ /^[^ ]/) { owner = line == "class attributes" ? line : "member"; kind = ""; continue }
        if (line ~ /^  class flags:/) {
          if (line ~ /ACC_/) { key = id SUBSEP "class flags"; text[side, key] = text[side, key] owner line "\n"; seen[key] = 1 }
          continue
        }
        if (line ~ /^  descriptor:/) { owner = owner line; continue }
        if (line ~ /^  [A-Z]/) { kind = line; sub(/^  /, "", kind); sub(/:.*/, "", kind) }
        if (kind == "") continue
        key = id SUBSEP kind
        text[side, key] = text[side, key] owner "|" line "\n"
        if (side == "orig") seen[key] = 1
      }
      close(file)
    }
    { id = $0; take($0 ".orig.attr", "orig", id); take($0 ".back.attr", "back", id) }
    END {
      for (key in seen) {
        split(key, k, SUBSEP)
        have[k[2]]++
        if (text["orig", key] == text["back", key]) same[k[2]]++
      }
      printf "  %-38s %8s %8s\n", "attributes by kind", "classes", "same"
      for (kind in have) printf "  %-38s %8d %8d\n", kind, have[kind], same[kind]
    }' | { IFS= read -r head; echo "$head"; sort; }
fi
echo "time: ${elapsed}s for listing, assembling, javap and sorting (-j $jobs, $batch per batch)"
echo "-d: $(wc -l <"$work/unended") Jasmin listings ended inside their last line (every listing must end it)"
if [ -s "$work/dcheck" ]; then
  echo "-d listings that differ from standard output, and messages:"
  sed 's/^/  /' "$work/dcheck" | head -n 50
fi
if [ -s "$work/report.other" ]; then
  echo "not identical for a cause outside the assembler's limits:"
  sed 's/^/  /' "$work/report.other" | head -n 50
fi
[ "${cause[refused]:-0}" -eq 0 ] && [ "${cause[other]:-0}" -eq 0 ] && [ "${cause[attributes]:-0}" -eq 0 ] && [ ! -s "$work/dcheck" ] && [ ! -s "$work/unended" ]
