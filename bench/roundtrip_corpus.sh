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
# on standard output; the Jasmin files are the ones assembled. A Jasmin
# listing that ends inside its last line (a class without methods) has the
# line ended before assembling, and is counted.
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
# usage: bash bench/roundtrip_corpus.sh [-b VORPEX] [-c CORPUS] [-j JOBS]
#                                       [-n BATCH] [-k KEEPDIR]
#   -b VORPEX  the binary (default: build/bench/vorpex)
#   -c CORPUS  the corpus folder (default: build/bench/corpus, built by
#              bench/build_corpus.sh when missing)
#   -j JOBS    parallel jasmin and javap runs (default 6)
#   -n BATCH   classes per jasmin and per javap run (default 150)
#   -k KEEPDIR keep the work folder there (listings, logs, javap texts)
# Exit status 0 when every class comes back identical or hits only one of
# the assembler's limits (keyword, interface, interface-call), 1 otherwise.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
normalize=$top/tests/roundtrip/javap-normalize.awk

vorpex=$top/build/bench/vorpex
corpus=$top/build/bench/corpus
jobs=6
batch=150
keep=
while getopts "b:c:j:n:k:" opt; do
  case $opt in
  b) vorpex=$OPTARG ;;
  c) corpus=$OPTARG ;;
  j) jobs=$OPTARG ;;
  n) batch=$OPTARG ;;
  k) keep=$OPTARG ;;
  *) sed -n '2,34p' "$0" >&2; exit 2 ;;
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
awk -F'\t' -v size="$batch" '{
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
    case $fmt in jasmin) opts=(-o jasmin) ;; summary) opts=(-a) ;; esac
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
  (cd "$w/j/$b" && jasmin -d "$w/out/$b" $(printf '%s.j ' $ids)) >"$w/log/$b" 2>&1 || true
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
      xargs -0 javap -c -p -s -l -constants 2>"$w/jp/$b/javap.$side.err" |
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
          {
          # javap takes generic types from Signature attributes, which the
          # listing does not carry: class lines lose their type arguments
          # (and the ", " javap writes between interfaces from there), and
          # member lines keep only modifiers and name, since the exact type
          # is compared on the descriptor line.
          if ($0 !~ /^(@|descriptor:)/) {
            while (gsub(/<[^<>]*>/, "")) {}
            gsub(/, /, ",")
            gsub(/  +/, " ")
          }
          # ... and name nested classes with a dot there.
          if (/\{$/ && $0 !~ /^(@|static \{\})/)
            gsub(/\$/, ".")
          # A LocalVariableTable without rows comes back as none.
          if ($0 == "LocalVariableTable:") { held = $0; next }
          if (held != "" && /^Start /) { held = held "\n" $0; next }
          if (held != "") { if (/^@/) print held; held = "" }
          if ($0 !~ /^(@|descriptor:|line |Code:|Constant|Exception|LineNumber|LocalVariable|Start|[a-z]+=)/ && /;$/) {
            line = $0
            sub(/ throws .*;$/, ";", line)
            sub(/\(\.\.\.\);$/, "(...);", line)
            n = split(line, w, " ")
            out = ""
            for (i = 1; i < n; i++)
              if (w[i] ~ /^(public|private|protected|static|final|synchronized|volatile|transient|native|abstract|strictfp|default)$/)
                out = out w[i] " "
            print out w[n]
            next
          }
          print
        }' >"$w/jp/$b/$id.$side"
      rm -f "$w/jp/$b/$id.$side.raw"
    done
  }
  for id in $ids; do echo "$id $corpus/$id.class"; done | javap_side orig
  awk -F'\t' -v b="$b" '$1 == b { print $2 " " $3 }' "$w/classes" |
    while read -r id name; do
      [ -s "$w/out/$b/$name.class" ] && ! grep -q "^$id\.j:" "$w/log/$b" &&
        echo "$id $w/out/$b/$name.class"
    done | javap_side back
}
export -f one_batch
export work corpus vorpex normalize
xargs -P "$jobs" -I{} bash -c 'one_batch "$1"' _ {} <"$work/batches"
elapsed=$(($(date +%s) - start))

# Classification (grep -q ends its pipe early: no pipefail here).
set +o pipefail
awk -F'\t' '{ print $1 "\t" $2 "\t" $3 }' "$work/classes" >"$work/rows"
sed -n 's/^ *"\([a-z_0-9]*\)", *\/\/ 0x.*/\1/p' "$top/src/opcodes.cpp" >"$work/words"
javap -c -p -constants -cp /usr/share/java/jasmin-sable.jar jasmin.ReservedWords 2>/dev/null |
  sed -n 's/.*\/\/ String \([A-Za-z_.][A-Za-z_0-9.]*\)$/\1/p' >>"$work/words"
: >"$work/report.other"
declare -A cause=()
while IFS=$'\t' read -r b id name; do
  j=$work/j/$b/$id.j
  orig=$work/jp/$b/$id.orig
  back=$work/jp/$b/$id.back
  if [ -s "$work/j/$b/$id.err" ]; then
    c=other
    echo "$name: vorpex: $(head -n 1 "$work/j/$b/$id.err")" >>"$work/report.other"
  elif [ ! -f "$back" ]; then
    # The lines the assembler complained about (it may name the next one).
    lines=$(sed -n "s/^$id\\.j:\\([0-9]*\\):.*/\\1/p" "$work/log/$b" | sort -un)
    c=refused
    for n in $lines; do
      if sed -n "$((n > 1 ? n - 1 : 1)),${n}p" "$j" | tr ' \t' '\n\n' | sed 's/(.*//' |
        grep -qxFf "$work/words"; then
        c=keyword
        break
      fi
    done
    if [ "$c" = refused ]; then
      echo "$name ($id): jasmin: $(grep -m1 "^$id\.j" "$work/log/$b" || echo "wrote no class")" >>"$work/report.other"
    fi
  elif grep -q '^[a-z ]*interface ' "$orig" &&
    awk '/\);$|^static \{\};$/ { member = $0 }
         /^Code:$/ && member != "static {};" { body = 1 }
         END { exit !body }' "$orig"; then
    c=interface
  elif cmp -s "$orig" "$back"; then
    c=identical
  elif diff "$orig" "$back" | grep -q '^< @[0-9]*: invoke\(static\|special\) .*InterfaceMethod'; then
    c=interface-call
  else
    c=other
    echo "$name ($id): $(diff "$orig" "$back" | grep -m2 '^[<>]' | tr '\n' ' ')" >>"$work/report.other"
  fi
  cause[$c]=$((${cause[$c]:-0} + 1))
done <"$work/rows"

identical=${cause[identical]:-0}
echo "classes: $total  identical: $identical  not identical: $((total - identical))"
for c in keyword interface interface-call refused other; do
  echo "  $c: ${cause[$c]:-0}"
done
echo "time: ${elapsed}s for listing, assembling and javap (-j $jobs, $batch per batch)"
echo "-d: $(wc -l <"$work/unended") Jasmin listings ended inside their last line (every listing must end it)"
if [ -s "$work/dcheck" ]; then
  echo "-d listings that differ from standard output, and messages:"
  sed 's/^/  /' "$work/dcheck" | head -n 50
fi
if [ -s "$work/report.other" ]; then
  echo "not identical for a cause outside the assembler's limits:"
  sed 's/^/  /' "$work/report.other" | head -n 50
fi
[ "${cause[refused]:-0}" -eq 0 ] && [ "${cause[other]:-0}" -eq 0 ] && [ ! -s "$work/dcheck" ] && [ ! -s "$work/unended" ]
