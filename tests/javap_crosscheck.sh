#!/usr/bin/env bash
# Cross-checks the bytecode and the exception tables of the default listing
# against `javap -c -p`.
#
#   javap_crosscheck.sh VORPEX [CLASS_FILE...]
#
# Without class files it checks every committed fixture class, those of
# the later constant kinds (tests/fixtures/later) included. For every
# class and every method with code, both listings are reduced to the same
# plain form and compared:
#   M name                         a method with code (constructors and the
#                                  static initialiser as <init>, <clinit>;
#                                  a name with characters that the two tools
#                                  write differently, escaped or not, as ?)
#   I offset mnemonic operands     an instruction: branch targets (absolute),
#                                  local-variable indices, iinc constants,
#                                  bipush/sipush values, pool indices (#N,
#                                  not the constant's text; invokedynamic's
#                                  too, without javap's ", 0" for its two
#                                  zero bytes), newarray types,
#                                  invokeinterface counts, multianewarray
#                                  dimensions
#   I offset tableswitch LOW HIGH default=T / lookupswitch COUNT default=T
#   R key target                   a switch row
#   E from to target TYPE          an exception-table row: TYPE is "any" or
#                                  the caught class's name after its last
#                                  "/" or "." (the listing shortens package
#                                  names, javap does not)
# The listing shows a wide instruction as a `wide` line and the modified
# instruction on the next line; javap shows one instruction at the prefix's
# offset with "_w" after the mnemonic (iload_w, iinc_w). Both become the
# javap form.
#
# Classes are listed in batches (one vorpex and one javap run per batch).
# Exit status 0 when every class agrees, 1 when any differs or a tool fails,
# 77 when javap is not installed.
set -u
if [ $# -lt 1 ]; then
  echo "usage: $0 VORPEX [CLASS_FILE...]" >&2
  exit 2
fi
vorpex=$1
shift
if ! command -v javap >/dev/null 2>&1; then
  echo "javap not installed: cross-check skipped"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
  set -- "$here"/fixtures/classes/*.class
  while IFS= read -r f; do
    set -- "$@" "$f"
  done < <(find "$here/fixtures/later/classes" -name '*.class' | LC_ALL=C sort)
fi
batch_size=${CROSSCHECK_BATCH:-200}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The default listing of a batch: one reduced file per class, named by the
# class's position in the batch (1, 2, ...).
reduce_vorpex() { # dir
  awk -v dir="$1" '
    function flush() { if (out != "") close(out) }
    function plain(name) { return name ~ /[^ -~]|[\\?"'"'"']/ ? "?" : name }
    function simple(name) { sub(/.*[\/.]/, "", name); return plain(name) }
    function operands(mn,    s) {
      if (mn ~ /^(ifeq|ifne|iflt|ifge|ifgt|ifle|if_icmp..|if_acmp..|goto|jsr|ifnull|ifnonnull|goto_w|jsr_w|bipush|sipush|newarray)$/)
        return " " $3
      if (mn ~ /^[ilfda](load|store)$/) { s = $3; sub(/^local/, "", s); return " " s }
      if (mn == "iinc") { s = $3; sub(/^local/, "", s); return " " s " " $5 }
      if (mn == "ret") { s = $4; sub(/^local/, "", s); return " " s }
      if (mn == "multianewarray") return " " $3 " " $5
      if (mn == "invokeinterface") { s = $3; sub(/^\(/, "", s); return " " $5 " " s }
      if ($3 ~ /^#[0-9]+$/) return " " $3
      return ""
    }
    /^--------- VORPEX \(/ { flush(); n++; out = dir "/" n; printf "" > out; code = 0; exc = 0; wide = ""; next }
    /^Method / {
      code = 0; exc = 0
      s = substr($0, 8); sub(/\(.*/, "", s); k = split(s, t, " "); name = plain(t[k])
      next
    }
    /^>> max_stack=/ { code = 1; print "M " name > out; next }
    exc && /^ +from +to +target +type$/ { next }
    exc && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+$/ {
      ty = $0; sub(/^ *[0-9]+ +[0-9]+ +[0-9]+ +/, "", ty)
      if (ty != "any") { sub(/^<Class /, "", ty); sub(/>$/, "", ty); ty = simple(ty) }
      print "E " $1 " " $2 " " $3 " " ty > out
      next
    }
    exc { exc = 0 }
    !code { next }
    /^Exception table:$/ { code = 0; exc = 1; next }
    /^(Line number table:|Local variable table:|\})$/ { code = 0; next }
    $1 ~ /^-?[0-9]+:$/ { k = $1; sub(/:$/, "", k); print "R " k " " $2 > out; next }
    $1 ~ /^[0-9]+$/ {
      mn = $2
      if (mn == "wide") { wide = $1; next }
      off = $1; suffix = ""
      if (wide != "") { off = wide; wide = ""; suffix = "_w" }
      if (mn == "tableswitch") {
        hi = $5; sub(/:$/, "", hi); d = $6; sub(/^default=/, "", d)
        print "I " off " tableswitch " $3 " " hi " default=" d > out
      } else if (mn == "lookupswitch") {
        d = $5; sub(/^default=/, "", d)
        print "I " off " lookupswitch " $3 " default=" d > out
      } else {
        print "I " off " " mn suffix operands(mn) > out
      }
      next
    }
    END { flush() }
  '
}

# javap's listing of a batch, reduced the same way. Each class ends with a
# "}" line in column 0.
reduce_javap() { # dir
  awk -v dir="$1" '
    function plain(name) { return name ~ /[^ -~]|[\\?"'"'"']/ ? "?" : name }
    function simple(name) { sub(/.*[\/.]/, "", name); return plain(name) }
    function start() { n++; out = dir "/" n; printf "" > out; cls = ""; code = 0; sw = 0; exc = 0 }
    BEGIN { start() }
    /^\}$/ { close(out); start(); next }
    /^Compiled from / { next }
    cls == "" && /^[^ ]/ {
      s = $0; sub(/[ ]*\{$/, "", s); k = split(s, t, " ")
      for (i = 1; i < k; i++)
        if (t[i] == "class" || t[i] == "interface" || t[i] == "enum") { cls = t[i + 1]; break }
      sub(/<.*/, "", cls)
      next
    }
    /^  [^ ]/ {
      code = 0
      if ($0 ~ /^  static \{\};$/) { name = "<clinit>"; next }
      s = $0; sub(/\(.*/, "", s); k = split(s, t, " "); name = t[k]
      if (name == cls) name = "<init>"
      name = plain(name)
      next
    }
    /^    Code:$/ { code = 1; exc = 0; print "M " name > out; next }
    /^    Exception table:$/ { code = 0; exc = 1; next }
    exc && /^ +from +to +target +type$/ { next }
    exc && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+$/ {
      ty = $0; sub(/^ *[0-9]+ +[0-9]+ +[0-9]+ +/, "", ty)
      if (ty != "any") { sub(/^Class /, "", ty); ty = simple(ty) }
      print "E " $1 " " $2 " " $3 " " ty > out
      next
    }
    exc { exc = 0 }
    !code { next }
    sw && $1 == "default:" { dflt = $2; next }
    sw && $1 == "}" {
      print head " default=" dflt > out
      printf "%s", rows > out
      sw = 0; next
    }
    sw { k = $1; sub(/:$/, "", k); rows = rows "R " k " " $2 "\n"; next }
    /^ +[0-9]+: / {
      off = $1; sub(/:$/, "", off); mn = $2
      if (mn == "tableswitch") { sw = 1; rows = ""; head = "I " off " tableswitch " $5 " " $7; next }
      if (mn == "lookupswitch") { sw = 1; rows = ""; head = "I " off " lookupswitch " $5; next }
      s = $0; sub(/\/\/.*/, "", s); gsub(/,/, " ", s)
      k = split(s, t, " ")
      if (mn == "invokedynamic" && k == 4 && t[4] == "0") k = 3
      line = "I " off " " mn
      for (i = 3; i <= k; i++) line = line " " t[i]
      print line > out
      next
    }
    { code = 0 }
  '
}

failed=0
compared=0
check_batch() { # files...
  local dir="$scratch/batch"
  rm -rf "$dir"
  mkdir -p "$dir/v" "$dir/j"
  "$vorpex" -- "$@" >"$dir/v.txt" 2>"$dir/v.err"
  local vrc=$?
  # A short-lived JVM: the quick compiler and the serial collector cost a
  # third of the processor time of the defaults, for the same text.
  javap -J-Duser.language=en -J-Duser.country=US -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC \
    -c -p "$@" >"$dir/j.txt" 2>"$dir/j.err"
  local jrc=$?
  if [ "$vrc" -ne 0 ] || [ -s "$dir/v.err" ] ||
     [ "$(grep -c '^--------- VORPEX (' "$dir/v.txt")" -ne $# ]; then
    if [ $# -gt 1 ]; then # find the class that fails
      local f
      for f in "$@"; do check_batch "$f"; done
      return
    fi
    echo "FAIL $1: vorpex exit status $vrc"
    head -n 5 "$dir/v.err"
    failed=$((failed + 1))
    return
  fi
  reduce_vorpex "$dir/v" <"$dir/v.txt"
  reduce_javap "$dir/j" <"$dir/j.txt"
  if [ "$jrc" -ne 0 ] || [ "$(grep -c '^}$' "$dir/j.txt")" -ne $# ]; then
    if [ $# -gt 1 ]; then
      local f
      for f in "$@"; do check_batch "$f"; done
      return
    fi
    echo "FAIL $1: javap exit status $jrc"
    head -n 5 "$dir/j.err"
    failed=$((failed + 1))
    return
  fi
  local i=0 f
  for f in "$@"; do
    i=$((i + 1))
    compared=$((compared + 1))
    if ! diff -u --label "javap $f" --label "vorpex $f" "$dir/j/$i" "$dir/v/$i" \
        >"$dir/diff"; then
      echo "FAIL $f"
      head -n 40 "$dir/diff"
      failed=$((failed + 1))
    fi
  done
}

batch=()
for f in "$@"; do
  batch+=("$f")
  if [ ${#batch[@]} -ge "$batch_size" ]; then
    check_batch "${batch[@]}"
    batch=()
  fi
done
[ ${#batch[@]} -gt 0 ] && check_batch "${batch[@]}"

echo "$compared classes compared with javap, $failed failures"
[ "$failed" -eq 0 ]
