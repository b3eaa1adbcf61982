#!/usr/bin/env bash
# Lists every jar of the system's Java folder and every jmod of the JDK
# straight from the archive and compares each entry's listing with the
# listing of the same entry unpacked (unzip into a temporary directory):
#
#   archive_sweep.sh VORPEX [--every N] [--corpus CACHE] [ARCHIVE...]
#
# Without ARCHIVE arguments: every distinct jar of /usr/share/java
# (symbolic links resolved) and every jmod beside the JDK's javac. With
# --every N only every N-th of them (sorted by name) is taken, for a
# shorter run. With --corpus, the archives are the jars and jmods of a
# cache made by tests/corpus_cache.sh, and their entries are taken from it
# unpacked instead of unzipped here. For each archive, with the archive's name normalised out of
# the header lines, standard output and exit status must be equal for
#   VORPEX A.jar                 against the unpacked class entries in
#                                central-directory order;
#   cat A.jar | VORPEX -         against the same;
#   VORPEX 'A.jar!/FOLDER/'      against the unpacked entries under the
#                                folder of the first class entry;
#   VORPEX 'A.jar!/ENTRY'        (".class" dropped) against that one entry.
# Archives are checked in parallel ($VORPEX_JOBS at a time, else 6). Prints one line per
# failure and a summary; exit status 1 if anything differs. Passes with a
# message when unzip or every archive is missing.
set -u
[ $# -ge 1 ] || { echo "usage: $0 VORPEX [--every N] [--corpus CACHE] [ARCHIVE...]" >&2; exit 2; }
vorpex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
every=1
corpus=""
while [ $# -gt 0 ]; do
  case $1 in
    --every) every=$2; shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    *) break ;;
  esac
done
command -v unzip >/dev/null || { echo "unzip not installed: skipped"; exit 0; }

# One archive (with the folder of its unpacked entries, when there is one);
# prints FAIL lines, nothing when all agree.
check() {
  local vorpex=$1 archive=$2 unpacked=${3:-}
  local w
  w=$(mktemp -d) || exit 1
  trap 'rm -rf "$w"' RETURN
  local ext=${archive##*.}
  ln -s "$archive" "$w/a.$ext"
  if [ -n "$unpacked" ]; then
    ln -s "$unpacked" "$w/x"
  else
    mkdir "$w/x"
    # A jmod's four-byte header makes unzip warn (status 1).
    unzip -qq -o "$archive" -d "$w/x" 2>/dev/null
    [ $? -le 1 ] || { echo "FAIL $archive: unzip"; return; }
  fi
  local entries=()
  mapfile -t entries < <(unzip -Z1 "$archive" 2>/dev/null | grep '\.class$')
  [ ${#entries[@]} -gt 0 ] || return
  (cd "$w/x" && "$vorpex" -- "${entries[@]}" >"$w/want" 2>/dev/null)
  local want_rc=$?
  # Header lines: ">> a.jar!/E <<" (or ";>> ..." in Jasmin) back to ">> E <<".
  local norm="s/^\(;\?\)>> \(a\.$ext\|stdin\)!\//\1>> /"
  (cd "$w" && "$vorpex" "a.$ext" 2>/dev/null | sed "$norm" >"$w/got")
  local got_rc=${PIPESTATUS[0]}
  cmp -s "$w/want" "$w/got" && [ $got_rc = $want_rc ] ||
    echo "FAIL $archive: archive listing differs (status $got_rc, want $want_rc)"
  "$vorpex" - <"$archive" 2>/dev/null | sed "$norm" >"$w/got"
  got_rc=${PIPESTATUS[0]}
  cmp -s "$w/want" "$w/got" && [ $got_rc = $want_rc ] ||
    echo "FAIL $archive: standard-input listing differs"

  local first=${entries[0]} folder=
  case $first in */*) folder=${first%/*}/ ;; esac
  local sub=()
  for e in "${entries[@]}"; do
    [ -z "$folder" ] || [ "${e#"$folder"}" != "$e" ] && sub+=("$e")
  done
  (cd "$w/x" && "$vorpex" -- "${sub[@]}" >"$w/want" 2>/dev/null)
  want_rc=$?
  (cd "$w" && "$vorpex" "a.$ext!/$folder" 2>/dev/null | sed "$norm" >"$w/got")
  got_rc=${PIPESTATUS[0]}
  cmp -s "$w/want" "$w/got" && [ $got_rc = $want_rc ] ||
    echo "FAIL $archive: folder listing of $folder differs"

  local one=${entries[$((${#entries[@]} / 2))]}
  (cd "$w/x" && "$vorpex" -- "$one" >"$w/want" 2>/dev/null)
  want_rc=$?
  (cd "$w" && "$vorpex" "a.$ext!/${one%.class}" 2>/dev/null | sed "$norm" >"$w/got")
  got_rc=${PIPESTATUS[0]}
  cmp -s "$w/want" "$w/got" && [ $got_rc = $want_rc ] ||
    echo "FAIL $archive: entry listing of $one differs"
}
export -f check

archives=("$@")
folders=()
if [ -n "$corpus" ]; then
  [ -f "$corpus/stamp" ] || { echo "no corpus cache at $corpus (tests/corpus_cache.sh makes it)" >&2; exit 2; }
  corpus=$(cd "$corpus" && pwd)
  for kind in jars jmods; do
    while IFS=$'\t' read -r k name; do
      archives+=("$name")
      folders+=("$corpus/$kind/$k")
    done <"$corpus/$kind.list"
  done
elif [ ${#archives[@]} -eq 0 ]; then
  for f in /usr/share/java/*.jar; do [ -e "$f" ] && readlink -f "$f"; done |
    sort -u >/tmp/archive_sweep.$$
  mapfile -t archives </tmp/archive_sweep.$$
  rm -f /tmp/archive_sweep.$$
  if javac=$(command -v javac); then
    jmods=$(dirname "$(readlink -f "$javac")")/../jmods
    for f in "$jmods"/*.jmod; do [ -e "$f" ] && archives+=("$(readlink -f "$f")"); done
  fi
fi
picked=()
args=()
for i in "${!archives[@]}"; do
  if [ $((i % every)) -eq 0 ]; then
    picked+=("${archives[$i]}")
    args+=("${archives[$i]}" "${folders[$i]:-}")
  fi
done
[ ${#picked[@]} -gt 0 ] || { echo "no archives: skipped"; exit 0; }

failures=$(printf '%s\0' "${args[@]}" |
  xargs -0 -P "${VORPEX_JOBS:-6}" -n 2 bash -c 'check "$0" "$1" "$2"' "$vorpex")
if [ -n "$failures" ]; then
  echo "$failures"
  echo "$(echo "$failures" | wc -l) failure(s) over ${#picked[@]} archives"
  exit 1
fi
echo "${#picked[@]} archives: every listing equal to the unpacked one"
