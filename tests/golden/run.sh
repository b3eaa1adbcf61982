#!/usr/bin/env bash
# Golden listings of the committed fixture classes.
#
# For every tests/fixtures/classes/X.class this directory holds the expected
# standard output of three runs, made from inside the fixture directory with
# the relative name X.class so that no machine path appears in them:
#   X.default.txt     vorpex X.class
#   X.jasmin.txt      vorpex -o jasmin X.class
#   X.attributes.txt  vorpex -a X.class
#   X.extended.txt    vorpex -x X.class
#   X.xjasmin.txt     vorpex -x -o jasmin X.class
#   X.asm.txt         vorpex -o asm X.class
# The classes of the later constant kinds, tests/fixtures/later/classes/P.class
# (P a path inside that directory, e.g. later/Lambdas), have theirs in later/,
# named with the path's '/' as '.' (later.Lambdas.default.txt), listed with
# the relative name P.class; those of the attribute fixture,
# tests/fixtures/xattr/classes, likewise in xattr/. Standard error must be empty, except where an
# expected NAME.MODE.stderr file holds what it must be (the Jasmin listing's
# warning about lines the assembler cannot take).
# The build date in the banners is replaced by DATE, in the expected files
# and in the fresh output alike.
#
#   run.sh VORPEX            compare; a unified diff for every difference,
#                            exit status 1 if there is any
#   run.sh VORPEX --rebase   rewrite the expected files from the current
#                            output (and drop those of removed fixtures)
set -u
here=$(cd "$(dirname "$0")" && pwd)
classes=$(cd "$here/../fixtures/classes" && pwd)

if [ $# -lt 1 ] || [ $# -gt 2 ] || { [ $# -eq 2 ] && [ "$2" != --rebase ]; }; then
  echo "usage: $0 VORPEX [--rebase]" >&2
  exit 2
fi
vorpex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
rebase=false
[ $# -eq 2 ] && rebase=true
[ -x "$vorpex" ] || { echo "not an executable: $vorpex" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

date_re='[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}'
normalise() {
  sed -E -e "s/^(--------- VORPEX \\()$date_re(\\) ---------)\$/\\1DATE\\2/" \
         -e "s/^(; Output created by Vorpex \\()$date_re(\\))\$/\\1DATE\\2/"
}

modes=(default jasmin attributes extended xjasmin asm)
args_for() {
  case $1 in
    default) ;;
    jasmin) echo "-o jasmin" ;;
    attributes) echo "-a" ;;
    extended) echo "-x" ;;
    xjasmin) echo "-x -o jasmin" ;;
    asm) echo "-o asm" ;;
  esac
}

failed=0
checked=0
changed=0
shopt -s nullglob
later_classes=$(cd "$here/../fixtures/later/classes" && pwd)
xattr_classes=$(cd "$here/../fixtures/xattr/classes" && pwd)
# One line per fixture: its directory, its relative path, the folder of its
# expected files and its name there.
fixtures() {
  local path rel
  for path in "$classes"/*.class; do
    rel=$(basename "$path")
    printf '%s\t%s\t%s\t%s\n' "$classes" "$rel" "$here" "${rel%.class}"
  done
  local tree
  for tree in "$later_classes:later" "$xattr_classes:xattr"; do
    (cd "${tree%%:*}" && find . -name '*.class' | sed 's|^\./||' | LC_ALL=C sort) |
      while IFS= read -r rel; do
        name=${rel%.class}
        printf '%s\t%s\t%s\t%s\n' "${tree%%:*}" "$rel" "$here/${tree##*:}" "${name//\//.}"
      done
  done
}
while IFS=$'\t' read -r dir rel gdir class; do
  for mode in "${modes[@]}"; do
    expected="$gdir/$class.$mode.txt"
    expected_err="$gdir/$class.$mode.stderr"
    actual="$scratch/actual"
    # shellcheck disable=SC2046 # the option words are meant to split
    (cd "$dir" && "$vorpex" $(args_for "$mode") "$rel") \
      >"$scratch/raw" 2>"$scratch/err"
    rc=$?
    if $rebase && [ "$rc" -eq 0 ] && [ -s "$scratch/err" ] &&
       ! cmp -s "$scratch/err" "$expected_err"; then
      cp "$scratch/err" "$expected_err"
      echo "rewrote $(basename "$expected_err")"
    fi
    if [ "$rc" -ne 0 ] ||
       { [ -s "$scratch/err" ] && ! cmp -s "$scratch/err" "$expected_err"; } ||
       { [ ! -s "$scratch/err" ] && [ -e "$expected_err" ]; }; then
      echo "FAIL $class ($mode): exit status $rc, standard error:"
      cat "$scratch/err"
      failed=$((failed + 1))
      continue
    fi
    normalise <"$scratch/raw" >"$actual"
    checked=$((checked + 1))
    if $rebase; then
      if ! cmp -s "$actual" "$expected"; then
        cp "$actual" "$expected"
        echo "rewrote $(basename "$expected")"
        changed=$((changed + 1))
      fi
    elif [ ! -e "$expected" ]; then
      echo "FAIL $class ($mode): no expected file $(basename "$expected");" \
           "review the listing, then run with --rebase"
      failed=$((failed + 1))
    elif ! normalise <"$expected" | diff -u --label "expected/$class.$mode.txt" \
           --label "actual/$class.$mode.txt" - "$actual"; then
      echo "FAIL $class ($mode)"
      failed=$((failed + 1))
    fi
  done
done < <(fixtures)

# Expected files whose fixture is gone.
for expected in "$here"/*.txt; do
  name=$(basename "$expected" .txt)
  class=${name%.*}
  if [ ! -e "$classes/$class.class" ]; then
    if $rebase; then
      rm -f "$expected"
      echo "removed $(basename "$expected")"
    else
      echo "FAIL stale expected file $(basename "$expected") (no $class.class)"
      failed=$((failed + 1))
    fi
  fi
done

for tree in "$later_classes:later" "$xattr_classes:xattr"; do
  for expected in "$here/${tree##*:}"/*.txt "$here/${tree##*:}"/*.stderr; do
    name=$(basename "$expected")
    name=${name%.*}
    class=${name%.*}
    if [ ! -e "${tree%%:*}/${class//.//}.class" ]; then
      if $rebase; then
        rm -f "$expected"
        echo "removed ${tree##*:}/$(basename "$expected")"
      else
        echo "FAIL stale expected file ${tree##*:}/$(basename "$expected")"
        failed=$((failed + 1))
      fi
    fi
  done
done

if $rebase; then
  echo "$checked listings, $changed expected files rewritten"
else
  echo "$checked listings compared, $failed failures"
fi
[ "$failed" -eq 0 ]
