#!/usr/bin/env bash
# Checks of the manual page and of the installed files.
#
#   manpage_check.sh page MANPAGE SOURCE_DIR [VORPEX]
#       The page renders without a single groff warning and fits 80 columns;
#       every option letter of the option string (and of the program's
#       getopt call and help text, when they exist) is documented as an
#       option, and no option is documented that the program lacks; every
#       error message that the program can print is explained; the version
#       in the page's .TH line is the one of project() in CMakeLists.txt,
#       and the one the program's --version prints.
#   manpage_check.sh examples MANPAGE VORPEX
#       The examples are real: the Java source shown is compiled, each
#       listing shown is compared with what the program prints for it, and
#       the Jasmin listing is assembled and run when jasmin is installed.
#   manpage_check.sh install CMAKE BUILD_DIR BINDIR MANDIR SOURCE_DIR
#       "cmake --install BUILD_DIR --prefix TMP" puts the program into
#       TMP/BINDIR and the page into TMP/MANDIR/man1, where man finds it.
#
# Exit status 0 on success, 1 on failure, 77 when a tool the check needs is
# missing (CTest reports the test as skipped).
set -u
here=$(cd "$(dirname "$0")" && pwd)
OPTSTRING="ad:e:fhj:rvn:o:x"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tmp=
trap '[ -n "$tmp" ] && rm -rf "$tmp"' EXIT
make_tmp() { tmp=$(mktemp -d) || fail "mktemp"; }

# Removes the roff escapes used in the page's literal text.
unroff() {
  sed -e 's/\\&//g' -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' \
    -e 's/\\e/\\/g'
}

# The page as plain ASCII text.
render_text() { groff -man -Tascii -P-cbou "$1" 2>/dev/null; }

# Lines of the rendered section NAME (without its heading).
section() { # rendered-file NAME
  awk -v name="$2" '/^[A-Z]/ { on = ($0 == name); next } on' "$1"
}

need_groff() {
  command -v groff >/dev/null && return
  echo "groff is missing; running tests/install_deps.sh"
  bash "$here/install_deps.sh" || fail "could not install groff"
  command -v groff >/dev/null || fail "groff still missing after install_deps.sh"
}

check_page() { # MANPAGE SOURCE_DIR [VORPEX]
  local page=$1 src=$2 vorpex=${3:-}
  [ -f "$page" ] || fail "no manual page at $page"
  need_groff
  make_tmp

  # (a) Rendering: nothing at all on stderr with every warning turned on.
  # The output is formatted for real (no -z): troff reports unknown
  # characters only while it writes them.
  groff -man -Tutf8 -ww "$page" >/dev/null 2>"$tmp/warnings"
  local rc=$?
  if [ -s "$tmp/warnings" ] || [ $rc -ne 0 ]; then
    cat "$tmp/warnings" >&2
    fail "groff -man -Tutf8 -ww reports problems (exit $rc)"
  fi
  render_text "$page" >"$tmp/page.txt"
  [ -s "$tmp/page.txt" ] || fail "the page renders to nothing"
  local wide
  wide=$(awk 'length > 80 { printf "%d: %s\n", NR, $0 }' "$tmp/page.txt")
  [ -z "$wide" ] || fail "rendered lines wider than 80 columns:"$'\n'"$wide"
  local s
  for s in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" DIAGNOSTICS \
    EXAMPLES LIMITATIONS; do
    grep -qx "$s" "$tmp/page.txt" || fail "section $s is missing"
  done

  # (b) Options. The letters of the option string, plus those of the
  # program's getopt call when its source is there.
  local letters=${OPTSTRING//:/}
  local cpp="$src/src/vorpex.cpp" from_src
  if [ -f "$cpp" ]; then
    from_src=$(grep -oE 'getopt(_long)? *\([^"]*"[^"]*"' "$cpp" | head -n 1 |
      sed 's/.*"\([^"]*\)"$/\1/')
    [ -n "$from_src" ] || fail "no getopt call found in src/vorpex.cpp"
    from_src=$(printf '%s' "$from_src" | tr -d ':+-')
    letters=$(printf '%s%s' "$letters" "$from_src" | fold -w1 | sort -u | tr -d '\n')
  fi
  # The tags of the OPTIONS section in the source: the line after each .TP
  # up to the next section (nested .TP items such as "lvt" are not options).
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" |
    awk 'tp { print; tp = 0 } /^\.TP/ { tp = 1 }' |
    grep -E '^\.B[IR]? +"?\\-' >"$tmp/tags"
  local l
  for l in $(printf '%s' "$letters" | fold -w1); do
    grep -qE "^\.B[IR]? +\"?\\\\-$l([^a-zA-Z]|$)" "$tmp/tags" ||
      fail "option -$l is not documented in OPTIONS"
    grep -qF -- "-$l" <(section "$tmp/page.txt" SYNOPSIS) ||
      grep -qE -- "\[-[a-z]*${l}[a-z]*\]" <(section "$tmp/page.txt" SYNOPSIS) ||
      fail "option -$l is missing from SYNOPSIS"
  done
  grep -qE '^\.B +\\-\\-$' "$tmp/tags" || fail "option -- is not documented"
  local tag
  while read -r tag; do
    l=$(printf '%s' "$tag" | sed -E 's/^\.B[IR]? +"?\\-(.).*/\1/')
    [ "$l" = "\\" ] && continue # --
    case $letters in
    *"$l"*) ;;
    *) fail "OPTIONS documents -$l, which is not an option" ;;
    esac
  done <"$tmp/tags"

  # The program's help text, when it is built: each option it lists is
  # documented, and -h ends with status 0.
  if [ -n "$vorpex" ] && [ -x "$vorpex" ]; then
    "$vorpex" -h >/dev/null 2>"$tmp/help"
    rc=$?
    [ $rc -eq 0 ] || fail "vorpex -h exits with $rc"
    local opt
    # shellcheck disable=SC2013 # one option word a line
    for opt in $(sed -nE 's/^        (-[a-z-]+) .*/\1/p' "$tmp/help"); do
      section "$tmp/page.txt" OPTIONS | grep -qE -- "^       $opt( |$)" ||
        fail "help text option $opt has no entry in OPTIONS"
    done
    [ -n "$(sed -nE 's/^        (-[a-z-]+) .*/\1/p' "$tmp/help")" ] ||
      fail "no option lines found in the help text"
  fi

  # One version number: project(... VERSION x.y.z) in CMakeLists.txt, the
  # .TH line's source field ("Vorpex x.y.z") and --version.
  local version th_version
  version=$(sed -nE 's/^project\(vorpex VERSION ([0-9.]+).*/\1/p' "$src/CMakeLists.txt")
  [ -n "$version" ] || fail "no project(vorpex VERSION ...) in CMakeLists.txt"
  th_version=$(sed -nE 's/^\.TH VORPEX 1 [^ ]+ "Vorpex ([0-9.]+)".*/\1/p' "$page")
  [ "$th_version" = "$version" ] ||
    fail "the .TH line says version '$th_version', CMakeLists.txt $version"
  if [ -n "$vorpex" ] && [ -x "$vorpex" ]; then
    local said
    said=$("$vorpex" --version | head -n 1)
    [ "$said" = "vorpex $version" ] ||
      fail "vorpex --version says '$said', CMakeLists.txt $version"
  fi

  # Every message the program can print is explained in DIAGNOSTICS. The
  # table in src/err_str.cpp is the source; "No error", "Usage error",
  # "Undefined field type" and "Undefined opcode" are never printed.
  local table="$src/src/err_str.cpp" msg count=0
  [ -f "$table" ] || fail "no error table at $table"
  section "$tmp/page.txt" DIAGNOSTICS >"$tmp/diag"
  while IFS= read -r msg; do
    case $msg in
    "No error" | "Usage error" | "Undefined field type" | "Undefined opcode") continue ;;
    esac
    count=$((count + 1))
    grep -qxF "       $msg" "$tmp/diag" ||
      fail "DIAGNOSTICS has no entry for \"$msg\""
  done < <(sed -n 's/^ *"\([^"]*\)", *\/\/ ERR_.*/\1/p' "$table")
  [ $count -ge 10 ] || fail "read only $count messages from $table"
  local w
  for w in "Vorpex: Error: message \"file\"" "Vorpex: Error: message" \
    "Warning: Only first '-e' used" \
    "Warning: Could not open \"logfile\" for writing.  Defaulting to stderr." \
    "Ignoring attribute \"name\"" "Disassembling \"file\"" \
    "Vorpex: Warning: n lines of \"file\" cannot be assembled" \
    "Can't open output folder \"dir\": reason" \
    "Class name cannot be made a file name \"class\" in \"file\"" \
    "Second class of the same name \"class\" in \"file\"" \
    "Can't create output file \"path\": reason"; do
    grep -qF -- "$w" "$tmp/diag" || fail "DIAGNOSTICS lacks: $w"
  done
  echo "manual page renders cleanly; options ($letters, --) and messages documented"
}

# Compares a listing with the expected block, in which "@GAP" lines stand
# for one or more lines of any text; "#N" operands are compared without
# their numbers, which depend on the compiler's constant-pool layout.
matches() { # expected actual
  awk '
    FNR == NR { gsub(/#[0-9]+/, "#N"); e[++m] = $0; next }
    { gsub(/#[0-9]+/, "#N"); a[++n] = $0 }
    END {
      pos = 1; i = 1
      while (i <= m) {
        gap = 0
        while (i <= m && e[i] == "@GAP") { gap = 1; i++ }
        if (i > m) { if (gap && pos <= n) exit 0; exit (pos == n + 1 ? 0 : 1) }
        j = i; while (j <= m && e[j] != "@GAP") j++
        len = j - i; start = gap ? pos + 1 : pos; found = 0
        for (p = start; p + len - 1 <= n; p++) {
          ok = 1
          for (k = 0; k < len; k++) if (a[p + k] != e[i + k]) { ok = 0; break }
          if (ok) { found = 1; break }
          if (!gap) break
        }
        if (!found) exit 1
        pos = p + len; i = j
      }
      exit (pos == n + 1 ? 0 : 1)
    }' "$1" "$2"
}

check_examples() { # MANPAGE VORPEX
  local page=$1 vorpex=$2
  [ -f "$page" ] || fail "no manual page at $page"
  [ -x "$vorpex" ] || fail "no program at $vorpex"
  command -v javac >/dev/null || { echo "SKIP: javac is not installed"; exit 77; }
  make_tmp

  # Cut the marked blocks out of the page: block N goes to $tmp/block.N, its
  # marker line to $tmp/marker.N.
  awk -v dir="$tmp" '
    /^\.\\" example-(source|output) / { n++; print substr($0, 5) > (dir "/marker." n); want = 1; next }
    want && /^\.EX$/ { inblock = 1; want = 0; next }
    inblock && /^\.EE$/ { inblock = 0; next }
    inblock {
      line = $0
      if (line ~ /^\\fI.*\\f[PR]$/) line = "@GAP"
      print line > (dir "/block." n)
    }' "$page"
  local blocks
  blocks=$(find "$tmp" -name 'marker.*' | wc -l)
  [ "$blocks" -ge 3 ] || fail "found only $blocks marked example blocks"

  mkdir "$tmp/run"
  local i marker kind arg outputs=0
  for i in $(seq 1 "$blocks"); do
    [ -f "$tmp/block.$i" ] || fail "example block $i has no .EX/.EE text"
    unroff <"$tmp/block.$i" >"$tmp/expected.$i"
    marker=$(cat "$tmp/marker.$i")
    kind=${marker%% *}
    arg=${marker#* }
    if [ "$kind" = example-source ]; then
      cp "$tmp/expected.$i" "$tmp/run/$arg"
      (cd "$tmp/run" && { javac -g --release 8 "$arg" 2>/dev/null || javac -g "$arg"; }) ||
        fail "the example source $arg does not compile"
    fi
  done
  for i in $(seq 1 "$blocks"); do
    marker=$(cat "$tmp/marker.$i")
    kind=${marker%% *}
    arg=${marker#* }
    [ "$kind" = example-output ] || continue
    outputs=$((outputs + 1))
    # shellcheck disable=SC2086 # the arguments are words from the page
    (cd "$tmp/run" && "$vorpex" $arg >"$tmp/actual.$i" 2>"$tmp/stderr.$i")
    local rc=$?
    [ $rc -eq 0 ] || fail "vorpex $arg exits with $rc"
    [ -s "$tmp/stderr.$i" ] && { cat "$tmp/stderr.$i" >&2; fail "vorpex $arg writes diagnostics"; }
    if ! matches "$tmp/expected.$i" "$tmp/actual.$i"; then
      echo "--- shown in the page (@GAP: lines left out), +++ printed by vorpex $arg" >&2
      diff -u "$tmp/expected.$i" "$tmp/actual.$i" >&2
      fail "the example of \"vorpex $arg\" does not match the program"
    fi
    echo "example \"vorpex $arg\" matches"
  done
  [ $outputs -ge 3 ] || fail "found only $outputs example listings"

  # The round trip the page shows: vorpex -o jasmin, jasmin -d out, java.
  if command -v jasmin >/dev/null && command -v java >/dev/null; then
    (cd "$tmp/run" && "$vorpex" -o jasmin Hello.class >Hello.j &&
      jasmin -d out Hello.j >jasmin.log 2>&1) ||
      { cat "$tmp/run/jasmin.log" >&2; fail "the Jasmin listing of Hello does not assemble"; }
    local said
    said=$(cd "$tmp/run" && java -cp out Hello 2>&1)
    [ "$said" = "Hello, world" ] || fail "the reassembled Hello prints: $said"
    echo "Jasmin round trip: reassembled Hello prints \"$said\""
  else
    echo "note: jasmin or java missing, round trip not tried"
  fi
}

check_install() { # CMAKE BUILD_DIR BINDIR MANDIR SOURCE_DIR
  local cmake=$1 build=$2 bindir=$3 mandir=$4 src=$5
  case $bindir:$mandir in
  /* | *:/*) echo "SKIP: absolute install directories ignore --prefix"; exit 77 ;;
  esac
  make_tmp
  "$cmake" --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
  local bin="$tmp/prefix/$bindir/vorpex" man="$tmp/prefix/$mandir/man1/vorpex.1"
  if [ ! -f "$bin" ] || [ ! -x "$bin" ]; then fail "no executable at $bin"; fi
  [ -f "$man" ] || fail "no manual page at $man"
  cmp -s "$man" "$src/man/vorpex.1" || fail "the installed page differs from man/vorpex.1"
  "$bin" -h >/dev/null 2>"$tmp/help"
  local rc=$?
  [ $rc -eq 0 ] || fail "installed vorpex -h exits with $rc"
  grep -q '^Usage: ' "$tmp/help" || fail "installed vorpex -h prints no usage line"
  local th_version
  th_version=$(sed -nE 's/^\.TH VORPEX 1 [^ ]+ "Vorpex ([0-9.]+)".*/\1/p' "$man")
  [ "$("$bin" --version | head -n 1)" = "vorpex $th_version" ] ||
    fail "installed vorpex --version differs from the installed page's $th_version"
  if command -v man >/dev/null; then
    local found
    found=$(man -M "$tmp/prefix/$mandir" -w vorpex 2>/dev/null)
    [ "$found" = "$man" ] || fail "man -M PREFIX/$mandir -w vorpex finds '$found', not $man"
  fi
  echo "installed $bindir/vorpex and $mandir/man1/vorpex.1 under a temporary prefix"
}

mode=${1:-}
shift || true
case $mode in
page) [ $# -ge 2 ] || fail "usage: $0 page MANPAGE SOURCE_DIR [VORPEX]"; check_page "$@" ;;
examples) [ $# -eq 2 ] || fail "usage: $0 examples MANPAGE VORPEX"; check_examples "$@" ;;
install) [ $# -eq 5 ] || fail "usage: $0 install CMAKE BUILD_DIR BINDIR MANDIR SOURCE_DIR"; check_install "$@" ;;
*) fail "usage: $0 page|examples|install ..." ;;
esac
