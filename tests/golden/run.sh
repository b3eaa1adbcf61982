#!/usr/bin/env bash
# Golden listings of the committed fixture classes.
#
# For every tests/fixtures/classes/X.class this directory holds the expected
# standard output of three runs, made from inside the fixture directory with
# the relative name X.class so that no machine path appears in them:
#   X.default.txt     vorpex X.class
#   X.jasmin.txt      vorpex -o jasmin X.class
#   X.attributes.txt  vorpex -a X.class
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

modes=(default jasmin attributes)
args_for() {
  case $1 in
    default) ;;
    jasmin) echo "-o jasmin" ;;
    attributes) echo "-a" ;;
  esac
}

failed=0
checked=0
changed=0
shopt -s nullglob
for path in "$classes"/*.class; do
  class=$(basename "$path" .class)
  for mode in "${modes[@]}"; do
    expected="$here/$class.$mode.txt"
    actual="$scratch/actual"
    # shellcheck disable=SC2046 # the option words are meant to split
    (cd "$classes" && "$vorpex" $(args_for "$mode") "$class.class") \
      >"$scratch/raw" 2>"$scratch/err"
    rc=$?
    if [ "$rc" -ne 0 ] || [ -s "$scratch/err" ]; then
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
done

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

if $rebase; then
  echo "$checked listings, $changed expected files rewritten"
else
  echo "$checked listings compared, $failed failures"
fi
[ "$failed" -eq 0 ]
