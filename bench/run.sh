#!/usr/bin/env bash
# The speed benchmark: vorpex over a corpus of real class files, against
# `javap -c -l -p` and against the I/O floor (reading the same input and
# writing the same number of output bytes, nothing else); and the archive
# route: vorpex over the corpus's jars against vorpex over every class of
# those jars unpacked, with the time zlib takes to inflate those entries.
#
# Usage: bash bench/run.sh [options]
#   -r RUNS        timed runs per command, after one warm-up run; the median
#                  is reported (default 5)
#   -c DIR         the corpus (default build/bench/corpus; built by
#                  bench/build_corpus.sh when it has no MANIFEST)
#   -b VORPEX      time this binary instead of building build/bench/vorpex
#   -J SECONDS     javap budget: when one javap run over the whole corpus is
#                  expected to take longer, javap runs on a fixed sample
#                  (every k-th class) and its time is scaled by input bytes
#                  (default 60)
#   -s K           callgrind on every K-th class only (default 1: all)
#   -n             no javap
#   -g             no callgrind
#   -j JARDIR      where the corpus's jars are (default /usr/share/java)
#   -A             no archive route
#
# Every command writes to /dev/null. vorpex gets all the classes as the
# arguments of one process when the argument list fits (ARG_MAX); otherwise
# xargs splits it into as few processes as it can, and the report says so.
# The results also go to build/bench/results.txt.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
bdir="$top/build/bench"

runs=5
corpus="$bdir/corpus"
vorpex=""
javap_budget=60
cg_step=1
do_javap=1
do_callgrind=1
jardir=/usr/share/java
do_archives=1
while getopts "r:c:b:J:s:ngj:A" opt; do
  case $opt in
  r) runs=$OPTARG ;;
  c) corpus=$OPTARG ;;
  b) vorpex=$OPTARG ;;
  J) javap_budget=$OPTARG ;;
  s) cg_step=$OPTARG ;;
  n) do_javap=0 ;;
  g) do_callgrind=0 ;;
  j) jardir=$OPTARG ;;
  A) do_archives=0 ;;
  *) sed -n '2,26p' "$0" >&2; exit 2 ;;
  esac
done

mkdir -p "$bdir"
results="$bdir/results.txt"
: >"$results"
say() { echo "$*" | tee -a "$results"; }
note() { echo "$*" >&2; }
# shellcheck source=bench/common.sh
. "$here/common.sh"

# --- Tools: what a fresh Debian machine may lack, installed when we are root.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v "${CXX:-c++}" >/dev/null || need+=(g++)
command -v unzip >/dev/null || need+=(unzip)
[ "$do_javap" -eq 0 ] || command -v javap >/dev/null || need+=(default-jdk-headless)
[ "$do_callgrind" -eq 0 ] || command -v valgrind >/dev/null || need+=(valgrind)
[ -x /usr/bin/time ] || need+=(time)
install_missing "${need[@]}"

# --- The binary: a Release build of this checkout, rebuilt when stale. -------
[ -n "$vorpex" ] || vorpex=$(release_binary) || exit 1
vorpex=$(realpath "$vorpex")
floor="$bdir/iofloor"
if [ ! -x "$floor" ] || [ "$here/iofloor.cpp" -nt "$floor" ]; then
  "${CXX:-c++}" -O2 -o "$floor" "$here/iofloor.cpp"
fi
inflate="$bdir/inflate"
if [ "$do_archives" -eq 1 ] && { [ ! -x "$inflate" ] ||
  [ "$here/inflate.cpp" -nt "$inflate" ] || [ "$top/src/archive.cpp" -nt "$inflate" ]; }; then
  "${CXX:-c++}" -std=c++17 -O2 -I"$top/src" -o "$inflate" "$here/inflate.cpp" \
    "$top/src/archive.cpp" -lz 2>"$bdir/inflate.log" ||
    { note "no inflate tool (zlib missing? $bdir/inflate.log): no archive route"; do_archives=0; }
fi

# --- The corpus. -------------------------------------------------------------
if [ ! -f "$corpus/MANIFEST" ]; then
  note "building the corpus in $corpus"
  bash "$here/build_corpus.sh" -b "$vorpex" "$corpus" >&2
fi
corpus=$(realpath "$corpus")
cd "$corpus"
mapfile -t files < <(cut -f1 MANIFEST)
nfiles=${#files[@]}
[ "$nfiles" -gt 0 ] || { echo "run: empty corpus $corpus" >&2; exit 1; }
in_bytes=$(cat -- "${files[@]}" | wc -c)

# --- One process if the argument list fits. ----------------------------------
# The kernel counts every argument and environment string with its NUL and
# one pointer each; 16 KiB are kept free for the few extra arguments.
arg_max=$(getconf ARG_MAX)
arg_bytes=$(($(printf '%s\0' "${files[@]}" | wc -c) + 8 * nfiles))
env_bytes=$(($(env -0 | wc -c) + 8 * $(env -0 | tr -cd '\0' | wc -c)))
xargs_size=$((arg_max - env_bytes - 16384))
if [ $((arg_bytes + 16384 + env_bytes)) -le "$arg_max" ]; then
  split=0
  procs=1
else
  split=1
  # The same split that the timed runs get, counted with a command of about
  # the same length.
  procs=$(printf '%s\0' "${files[@]}" | xargs -0 -s "$xargs_size" sh -c 'echo' "$vorpex" | wc -l)
fi
# Runs a command over the whole corpus, or over the files given after "--"
# (a "--" with nothing after it: the command alone).
over() { # command... [-- files...]
  local -a cmd=() list=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmd+=("$1"); shift; done
  if [ $# -gt 0 ]; then shift; list=("$@"); else list=("${files[@]}"); fi
  if [ ${#list[@]} -eq 0 ]; then
    "${cmd[@]}"
  elif [ "$split" -eq 0 ]; then
    "${cmd[@]}" "${list[@]}"
  else
    printf '%s\0' "${list[@]}" | xargs -0 -s "$xargs_size" "${cmd[@]}"
  fi
}

now() { # microseconds
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t=${EPOCHREALTIME/[.,]/}
    echo "$t"
  else
    echo $(($(date +%s%N) / 1000))
  fi
}
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
secs() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "n/a" }'; }

# Times `over command...` RUNS times after one warm-up; prints the median in
# microseconds and keeps every run in $bdir/times.
timed() { # runs command... [-- files]
  local n=$1 t0 t1 i
  shift
  over "$@" >/dev/null 2>&1 || true
  for ((i = 0; i < n; i++)); do
    t0=$(now)
    over "$@" >/dev/null 2>&1 || true
    t1=$(now)
    echo $((t1 - t0))
  done | tee -a "$bdir/times" | median
}
: >"$bdir/times"

note "corpus: $nfiles classes, $in_bytes bytes; $runs runs per command"
out_default=$(over "$vorpex" -j 1 2>"$bdir/stderr.default" | wc -c)
out_jasmin=$(over "$vorpex" -j 1 -o jasmin 2>"$bdir/stderr.jasmin" | wc -c)
for mode in default jasmin; do
  if [ -s "$bdir/stderr.$mode" ]; then
    note "warning: the $mode listing of the corpus writes diagnostics (first lines below; all in $bdir/stderr.$mode)"
    head -n 3 "$bdir/stderr.$mode" >&2
  fi
done

note "timing vorpex"
t_default=$(timed "$runs" "$vorpex" -j 1)
t_jasmin=$(timed "$runs" "$vorpex" -j 1 -o jasmin)
note "timing the I/O floor"
if [ "$split" -eq 0 ]; then
  t_floor_default=$(timed "$runs" "$floor" "$out_default")
  t_floor_jasmin=$(timed "$runs" "$floor" "$out_jasmin")
else # one process, taking the names on its input
  printf '%s\0' "${files[@]}" >"$bdir/list"
  floor_list() { "$floor" "$1" -0 <"$bdir/list"; }
  t_floor_default=$(timed "$runs" floor_list "$out_default" -- )
  t_floor_jasmin=$(timed "$runs" floor_list "$out_jasmin" -- )
fi

javap_line="javap: not run (-n)"
t_javap=""
if [ "$do_javap" -eq 1 ]; then
  if ! command -v javap >/dev/null; then
    javap_line="javap: not found (Debian package default-jdk-headless)"
  else
    # A first estimate from a sample decides between the whole corpus and a
    # fixed sample. A sample's time is scaled by input bytes after taking off
    # the start-up of the JVM (javap on the first class alone).
    note "timing javap on one class and on a sample of about 200 classes"
    t_one=$(timed 1 javap -c -l -p -- "${files[0]}")
    step=$(((nfiles + 199) / 200))
    sample=()
    for ((i = 0; i < nfiles; i += step)); do sample+=("${files[i]}"); done
    s_bytes=$(cat -- "${sample[@]}" | wc -c)
    t_s=$(timed 1 javap -c -l -p -- "${sample[@]}")
    scale() { awk -v t="$1" -v o="$t_one" -v a="$in_bytes" -v b="$2" \
      'BEGIN { w = t - o; if (w < 0) w = 0; printf "%d", o + w * a / b }'; }
    estimate=$(scale "$t_s" "$s_bytes")
    if [ "$estimate" -le $((javap_budget * 1000000)) ]; then
      note "timing javap on the whole corpus (about $(secs "$estimate") s a run)"
      t_javap=$(timed "$runs" javap -c -l -p)
      javap_line="javap -c -l -p    $(secs "$t_javap") s   (whole corpus)"
    else
      # The largest every-k-th sample that fits the budget.
      k=$(awk -v e="$estimate" -v b="$javap_budget" 'BEGIN { print int(e / (b * 1e6)) + 1 }')
      sample=()
      for ((i = 0; i < nfiles; i += k)); do sample+=("${files[i]}"); done
      s_bytes=$(cat -- "${sample[@]}" | wc -c)
      note "timing javap on every ${k}th class (${#sample[@]} classes)"
      t_sample=$(timed "$runs" javap -c -l -p -- "${sample[@]}")
      t_javap=$(scale "$t_sample" "$s_bytes")
      javap_line="javap -c -l -p    $(secs "$t_javap") s   (estimated from every ${k}th class: ${#sample[@]} classes, $s_bytes bytes, $(secs "$t_sample") s; start-up $(secs "$t_one") s)"
    fi
  fi
fi

# --- The archive route. --------------------------------------------------------
# The corpus keeps one copy of each classic-tag class; the archive route lists
# every class entry of the jars the corpus came from, so its counterpart is
# vorpex over all of those jars' class entries unpacked (duplicates and
# later-tag classes included), not the corpus.
arc_lines=("archive route: not run (-A)")
if [ "$do_archives" -eq 1 ]; then
  jars=()
  while IFS= read -r name; do
    jar=$(find -L "$jardir" -type f -name "$name" -print -quit 2>/dev/null | head -n 1)
    [ -n "$jar" ] && jars+=("$(realpath "$jar")")
  done < <(cut -f3 MANIFEST | sort -u)
  if [ ${#jars[@]} -eq 0 ]; then
    arc_lines=("archive route: the corpus's jars are not in $jardir")
  else
    unpacked="$bdir/unpacked"
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    for i in "${!jars[@]}"; do
      unzip -qq -o "${jars[i]}" '*.class' -d "$unpacked/$i" 2>/dev/null || true
    done
    # The unpacked classes in each jar's directory order, as the archive
    # route lists them.
    ufiles=()
    for i in "${!jars[@]}"; do
      while IFS= read -r e; do
        [ -f "$unpacked/$i/$e" ] && ufiles+=("$i/$e")
      done < <(unzip -Z1 "${jars[i]}" 2>/dev/null | grep '\.class$')
    done
    jar_bytes=$(cat -- "${jars[@]}" | wc -c)
    u_bytes=$(cd "$unpacked" && printf '%s\0' "${ufiles[@]}" | xargs -0 cat -- | wc -c)
    read -r n_inflated b_inflated < <("$inflate" "${jars[@]}" 2>/dev/null)
    uover() { (cd "$unpacked" && printf '%s\0' "${ufiles[@]}" | xargs -0 -s "$xargs_size" "$vorpex" -j 1 "$@"); }
    uprocs=$(cd "$unpacked" && printf '%s\0' "${ufiles[@]}" | xargs -0 -s "$xargs_size" sh -c 'echo' "$vorpex" | wc -l)
    note "timing the archive route: ${#jars[@]} jars, ${#ufiles[@]} class entries"
    t_jars=$(timed "$runs" "$vorpex" -j 1 -- "${jars[@]}")
    t_unpacked=$(timed "$runs" uover --)
    t_inflate=$(timed "$runs" "$inflate" -- "${jars[@]}")
    t_jars_j=$(timed "$runs" "$vorpex" -j 1 -o jasmin -- "${jars[@]}")
    t_unpacked_j=$(timed "$runs" uover -o jasmin --)
    verdict() { # archive, unpacked
      awk -v a="$1" -v u="$2" -v z="$t_inflate" \
        'BEGIN { printf "%s (archive %.3f s <= unpacked + inflate %.3f s)", (a <= u + z) ? "met" : "NOT MET", a / 1e6, (u + z) / 1e6 }'
    }
    arc_lines=(
      "archive route: ${#jars[@]} jars ($jar_bytes bytes) of $jardir holding the corpus, ${#ufiles[@]} class entries ($u_bytes bytes unpacked, $uprocs process(es) for the unpacked run)"
      "  vorpex JARS                $(secs "$t_jars") s   -o jasmin $(secs "$t_jars_j") s"
      "  vorpex over the unpacked   $(secs "$t_unpacked") s   -o jasmin $(secs "$t_unpacked_j") s"
      "  inflate only               $(secs "$t_inflate") s   ($n_inflated entries, $b_inflated bytes)"
      "  archive <= unpacked + inflate: default $(verdict "$t_jars" "$t_unpacked"), jasmin $(verdict "$t_jars_j" "$t_unpacked_j")"
    )
  fi
fi

# --- Peak memory: the whole corpus against its first ten classes. -------------
mem_line="peak RSS: not measured (/usr/bin/time not found: Debian package time)"
if [ -x /usr/bin/time ]; then
  rss() { # command... [-- files]: the largest resident set of the run
    local -a cmd=() list=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmd+=("$1"); shift; done
    if [ $# -gt 0 ]; then shift; list=("$@"); else list=("${files[@]}"); fi
    if [ "$split" -eq 0 ]; then
      /usr/bin/time -f %M -o "$bdir/rss" "${cmd[@]}" "${list[@]}" >/dev/null 2>&1 || true
    else # xargs and every process it starts: the largest of them
      printf '%s\0' "${list[@]}" >"$bdir/list"
      /usr/bin/time -f %M -o "$bdir/rss" xargs -0 -s "$xargs_size" -a "$bdir/list" \
        "${cmd[@]}" >/dev/null 2>&1 || true
    fi
    tail -n 1 "$bdir/rss"
  }
  # The corpus listed twice has twice the files and the same largest class.
  twice=("${files[@]}" "${files[@]}")
  largest=$(stat -c '%s %n' -- "${files[@]}" | sort -n | tail -n 1 | cut -d' ' -f2)
  m_default=$(rss "$vorpex" -j 1)
  m_default_twice=$(rss "$vorpex" -j 1 -- "${twice[@]}")
  m_default_big=$(rss "$vorpex" -j 1 -- "$largest")
  m_jasmin=$(rss "$vorpex" -j 1 -o jasmin)
  m_jasmin_twice=$(rss "$vorpex" -j 1 -o jasmin -- "${twice[@]}")
  m_jasmin_big=$(rss "$vorpex" -j 1 -o jasmin -- "$largest")
  mem_line="peak RSS (KiB), corpus / corpus twice over / largest class alone ($largest, $(stat -c %s "$largest") bytes): default $m_default / $m_default_twice / $m_default_big, jasmin $m_jasmin / $m_jasmin_twice / $m_jasmin_big"
fi

# --- Instructions per input byte. --------------------------------------------
cg_line="instructions: not counted (-g)"
if [ "$do_callgrind" -eq 1 ]; then
  if ! command -v valgrind >/dev/null; then
    cg_line="instructions: not counted (valgrind not found: Debian package valgrind)"
  else
    cg_files=()
    for ((i = 0; i < nfiles; i += cg_step)); do cg_files+=("${files[i]}"); done
    cg_bytes=$(cat -- "${cg_files[@]}" | wc -c)
    count() { # name, options...: instructions summed over the run's processes
      local name=$1
      shift
      rm -f "$bdir/callgrind.$name".*
      over valgrind --tool=callgrind --callgrind-out-file="$bdir/callgrind.$name.%p.out" \
        "$vorpex" -j 1 "$@" -- "${cg_files[@]}" >/dev/null 2>"$bdir/callgrind.$name.log" || true
      awk '/^(summary|totals):/ { s += $2; nextfile } END { printf "%.0f\n", s }' "$bdir/callgrind.$name".*.out
    }
    note "counting instructions with callgrind on ${#cg_files[@]} classes"
    ir_default=$(count default)
    ir_jasmin=$(count jasmin -o jasmin)
    what="whole corpus"
    [ "$cg_step" -eq 1 ] || what="every ${cg_step}th class: ${#cg_files[@]} classes, $cg_bytes bytes"
    cg_line="instructions per input byte ($what): default $(ratio "$ir_default" "$cg_bytes") ($ir_default), jasmin $(ratio "$ir_jasmin" "$cg_bytes") ($ir_jasmin)"
  fi
fi

# --- Peak heap: exact where the resident set is not. --------------------------
heap_line="peak heap: not measured (valgrind not found, or -g)"
if [ "$do_callgrind" -eq 1 ] && command -v valgrind >/dev/null; then
  heap() { # options... [-- files]: the largest heap in use at any moment
    rm -f "$bdir"/massif.*.out
    over valgrind --tool=massif --massif-out-file="$bdir/massif.%p.out" "$vorpex" -j 1 "$@" \
      >/dev/null 2>&1 || true
    awk -F= '/^mem_heap_B=/ && $2 > m { m = $2 } END { print m + 0 }' "$bdir"/massif.*.out
  }
  note "measuring the peak heap with massif"
  twice=("${files[@]}" "${files[@]}")
  h_default=$(heap)
  h_default_twice=$(heap -- "${twice[@]}")
  h_jasmin=$(heap -o jasmin)
  h_jasmin_twice=$(heap -o jasmin -- "${twice[@]}")
  heap_line="peak heap (bytes, massif), corpus / corpus twice over: default $h_default / $h_default_twice, jasmin $h_jasmin / $h_jasmin_twice"
fi

# --- Report. -----------------------------------------------------------------
say "vorpex benchmark, $(date -u +%Y-%m-%d) on $(nproc) CPUs: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)"
say "binary: $vorpex"
say "corpus: $nfiles classes, $in_bytes bytes ($corpus)"
if [ "$split" -eq 0 ]; then
  say "processes: 1 per run (arguments $((arg_bytes / 1024)) KiB of ARG_MAX $((arg_max / 1024)) KiB)"
else
  say "processes: $procs per run (arguments $((arg_bytes / 1024)) KiB do not fit ARG_MAX $((arg_max / 1024)) KiB)"
fi
say "median of $runs runs, wall time, output to /dev/null:"
say "  vorpex            $(secs "$t_default") s   output $out_default bytes"
say "  vorpex -o jasmin  $(secs "$t_jasmin") s   output $out_jasmin bytes"
say "  I/O floor         $(secs "$t_floor_default") s   (default output size), $(secs "$t_floor_jasmin") s (jasmin output size)"
say "  $javap_line"
if [ -n "$t_javap" ]; then
  say "javap / vorpex: $(ratio "$t_javap" "$t_default") (default), $(ratio "$t_javap" "$t_jasmin") (jasmin)   [target: at least 50]"
fi
say "vorpex / floor: $(ratio "$t_default" "$t_floor_default") (default), $(ratio "$t_jasmin" "$t_floor_jasmin") (jasmin)   [target: at most 3, aim 2]"
for line in "${arc_lines[@]}"; do say "$line"; done
say "$mem_line"
say "$heap_line"
say "$cg_line"
if [ "$do_callgrind" -eq 1 ] && [ -n "${ir_default:-}" ]; then
  say "profiles: callgrind_annotate $bdir/callgrind.default.*.out (and callgrind.jasmin.*.out)"
fi
