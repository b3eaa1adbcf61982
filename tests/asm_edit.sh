#!/usr/bin/env bash
# Edited assembly listings assemble into classes that load, pass the
# verifier and run with the edit's effect. tests/asm_edit/Edits.java
# (lambdas, a record, a string switch, try/catch/finally, loops) is
# compiled, listed with -o asm, and each edit below is made to the listings
# as a person would, assembled with vorpex-as and run with java:
#   none       the listings as written: the same output, and every class
#              the same bytes
#   string     a changed string constant ("Hello" to "Howdy")
#   insert     at the start of every method, a println of "enter" (and
#              .limit stack raised by two): every jump, handler, table and
#              stack map frame moves with it
#   method     an added method, called first thing in main
#   rename     the class Edits renamed Renamed, in every listing
# and a hand-written Jasmin program (tests/asm_edit/HW.j, no .limit lines,
# a loop) assembles, verifies and runs.
#
#   asm_edit.sh VORPEX VORPEX_AS
#
# Exit status 0 when every edit runs as expected, 1 otherwise, 77 without
# javac and java.
set -u
here=$(cd "$(dirname "$0")" && pwd)
absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
vorpex=$(absolute "$1") as=$(absolute "$2")
command -v javac >/dev/null && command -v java >/dev/null || { echo "no javac/java"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/asm_edit.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/classes"
javac -d "$work/classes" "$here/asm_edit/Edits.java" || exit 1
java -cp "$work/classes" Edits >"$work/expected" || exit 1
(cd "$work/classes" && "$vorpex" -o asm *.class) >"$work/listing.asm" || exit 1
failed=0

# assemble NAME: the edited listing work/NAME.asm into work/NAME/
assemble() {
  mkdir -p "$work/$1"
  "$as" -d "$work/$1" "$work/$1.asm" || { echo "FAIL $1: does not assemble"; failed=1; return 1; }
}
# check NAME CLASS EXPECTED: runs CLASS from work/NAME/, output against the
# file EXPECTED.
check() {
  if ! java -Xverify:all -cp "$work/$1" "$2" >"$work/$1.out" 2>&1; then
    echo "FAIL $1: does not run"
    head -n 5 "$work/$1.out"
    failed=1
  elif ! cmp -s "$work/$1.out" "$3"; then
    echo "FAIL $1: output differs"
    diff "$3" "$work/$1.out" | head -n 10
    failed=1
  else
    echo "ok $1"
  fi
}

cp "$work/listing.asm" "$work/none.asm"
if assemble none; then
  for f in "$work"/classes/*.class; do
    cmp -s "$f" "$work/none/$(basename "$f")" || { echo "FAIL none: $(basename "$f") differs"; failed=1; }
  done
  check none Edits "$work/expected"
fi

sed 's/"Hello"/"Howdy"/' "$work/listing.asm" >"$work/string.asm"
sed 's/^Hello$/Howdy/' "$work/expected" >"$work/string.expected"
assemble string && check string Edits "$work/string.expected"

awk '/^    \.limit stack / { print "    .limit stack " ($3 + 2); next }
     { print }
     /^    \.limit locals / {
       print "    getstatic java/lang/System/out Ljava/io/PrintStream;"
       print "    ldc \"enter\""
       print "    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V"
     }' "$work/listing.asm" >"$work/insert.asm"
assemble insert && {
  java -cp "$work/insert" Edits >"$work/insert.run" 2>&1
  grep -q '^enter$' "$work/insert.run" || { echo "FAIL insert: no enter line"; failed=1; }
  grep -v '^enter$' "$work/insert.run" >"$work/insert.filtered"
  check insert Edits "$work/insert.run"
  cmp -s "$work/insert.filtered" "$work/expected" || { echo "FAIL insert: the program's own output differs"; failed=1; }
}

awk 'BEGIN { in_edits = 0 }
     /^\.class .* Edits$/ { in_edits = 1 }
     in_edits && /^\.method public static main\(/ { main = 1 }
     { line = $0 }
     main && /^    \.limit locals / {
       print line
       print "    invokestatic Edits/added()V"
       main = 0
       next
     }
     in_edits && /^\.end class$/ {
       print ".method public static added()V"
       print "    .limit stack 2"
       print "    .limit locals 0"
       print "    getstatic java/lang/System/out Ljava/io/PrintStream;"
       print "    ldc \"added\""
       print "    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V"
       print "    return"
       print ".end method"
       in_edits = 0
     }
     { print line }' "$work/listing.asm" >"$work/method.asm"
{ echo added; cat "$work/expected"; } >"$work/method.expected"
assemble method && check method Edits "$work/method.expected"

sed 's/Edits/Renamed/g' "$work/listing.asm" >"$work/rename.asm"
assemble rename && {
  [ -f "$work/rename/Renamed.class" ] && [ ! -e "$work/rename/Edits.class" ] ||
    { echo "FAIL rename: no Renamed.class"; failed=1; }
  check rename Renamed "$work/expected"
}
mkdir -p "$work/hw"
if "$as" -d "$work/hw" "$here/asm_edit/HW.j"; then
  printf 'Hello from vorpex-as\n' >"$work/hw.expected"
  check hw HW "$work/hw.expected"
else
  echo "FAIL hw: does not assemble"
  failed=1
fi
exit $failed
