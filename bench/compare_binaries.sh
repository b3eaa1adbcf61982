#!/usr/bin/env bash
# Lists the same inputs with two vorpex binaries side by side and reports
# every input whose listing, messages or exit status differ between them:
# the check that a change meant to leave every listing alone does so.
#
# Usage: bash bench/compare_binaries.sh [-P JOBS] OLD NEW [INPUT...]
#   -P JOBS  processes at a time (default: the number of cores)
#   INPUT    files or folders (a folder: every file below it); default: the
#            system's jars (/usr/share/java), the JDK's jmods, and the
#            suite's hostile inputs and fixtures (fuzz/, tests/fixtures/)
#
# Each input is listed once per option set: the default listing, -o jasmin,
# -a, -f, -x and -x -o jasmin (with -j 1, so that the order of messages is
# fixed). For each run the sha256 of standard output, the sha256 of standard
# error and the exit status are compared. Build both binaries on the same
# day: the banners carry the build date.
#
# Exit status: 0 when every run agrees, 1 when any differs (each named,
# with the option set), 2 for a usage error.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
if [ "${1:-}" = -P ]; then
  jobs=$2
  shift 2
fi
[ $# -ge 2 ] || { sed -n '6,12p' "$0" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
if [ $# -eq 0 ]; then
  set -- "$top/fuzz" "$top/tests/fixtures"
  for jar in /usr/share/java/*.jar; do [ -e "$jar" ] && set -- "$@" "$jar"; done
  javac=$(command -v javac || true)
  if [ -n "$javac" ]; then
    jmods=$(dirname "$(dirname "$(realpath "$javac")")")/jmods
    [ -d "$jmods" ] && set -- "$@" "$jmods"
  fi
fi
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for input in "$@"; do
  if [ -d "$input" ]; then
    find "$input" -type f ! -name '*.java' ! -name '*.sh' ! -name '*.txt' | LC_ALL=C sort
  else
    printf '%s\n' "$input"
  fi
done >"$list"

# one INPUT: a line per option set, "OPTIONS<TAB>INPUT<TAB>OLD-RESULT<TAB>NEW-RESULT"
one() {
  local input=$1 opts bin result
  for opts in "" "-o jasmin" "-a" "-f" "-x" "-x -o jasmin"; do
    local line=""
    for bin in "$OLD" "$NEW"; do
      local err
      err=$(mktemp)
      # shellcheck disable=SC2086
      result=$("$bin" -j 1 $opts "$input" 2>"$err" </dev/null | sha256sum | cut -c1-16; echo "${PIPESTATUS[0]}")
      result="$(echo "$result" | tr '\n' ' ')$(sha256sum <"$err" | cut -c1-16)"
      rm -f "$err"
      line="$line	$result"
    done
    printf '%s\t%s%s\n' "${opts:-default}" "$input" "$line"
  done
}
export -f one
export OLD=$old NEW=$new
results=$(tr '\n' '\0' <"$list" | xargs -0 -n 1 -P "$jobs" bash -c 'one "$0"')
total=$(printf '%s\n' "$results" | grep -c . || true)
differ=$(printf '%s\n' "$results" | awk -F'\t' '$3 != $4' || true)
inputs=$(wc -l <"$list")
if [ -n "$differ" ]; then
  printf '%s\n' "$differ" | awk -F'\t' '{print "differs: " $1 " " $2}'
  echo "compare_binaries: $(printf '%s\n' "$differ" | wc -l) of $total runs differ ($inputs inputs)"
  exit 1
fi
echo "compare_binaries: all $total runs agree ($inputs inputs, 6 option sets)"
