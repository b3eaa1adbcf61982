#!/usr/bin/env bash
# The parallel-listing benchmark: vorpex with 1, 2, 4, 8 and as many workers
# as there are cores (and without -j, its own choice) over the JDK's jmods
# and over the system's jars, for the default listing and for -o jasmin;
# the peak resident set of the jmods run with many workers and with one; and
# on one thread, the listings of the classic classes of commons-lang3 and
# guava (unpacked, all the arguments of one process) against the I/O floor,
# for this binary and for an older one, and the extended listing (-x)
# against the default listing.
#
# Usage: bash bench/parallel.sh [options]
#   -b VORPEX   the binary to time (default: a Release build of this
#               checkout in build/bench, made or brought up to date)
#   -B BASE     an older binary: timed beside VORPEX without -j, a row of
#               its own in every table (and its ratio to the floor); in the
#               one-thread table with -j 1 when it takes -j
#   -w LIST     worker counts to time (default "1 2 4 8 N", N the number of
#               online cores); the run without -j is timed as well
#   -r RUNS     timed rounds of the parallel tables (default 5)
#   -R RUNS     timed rounds of the one-thread table (default 9)
#   -m RUNS     runs of each peak resident set figure (default 3)
#   -p PARTS    which parts to run, of 1 (parallel tables), 2 (peak
#               resident set), 3 (one thread against the floor); default 123
#   -k JDK      the JDK whose jmods are listed (default: the JDK of javac)
#   -J JARDIR   where the jars are (default /usr/share/java)
#
# Every listing goes to /dev/null, its diagnostics too. The commands of one
# table run in turn, round after round (one uncounted round first, which
# also checks that every worker count writes the same bytes), so a change
# in the machine's load falls on all of them alike. Each figure is the
# median over the rounds; the speedup is the median wall time of -j 1
# divided by that of the row. CPU time is user plus system time of the
# whole process (all its threads). The machine's load (the one-minute load
# average, and the cores busy on average while a table ran, from
# /proc/stat, this benchmark's own work included) is printed with every
# table: figures taken beside other work are not worth much. A binary that
# does not take -j is timed without it only.
#
# The report is also written to build/bench/parallel/results.txt.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
bdir="$top/build/bench"
work="$bdir/parallel"

vorpex=""
base=""
workers=""
runs=5
runs1=9
mruns=3
parts=123
jdk=""
jardir=/usr/share/java
while getopts "b:B:w:r:R:m:p:k:J:" opt; do
  case $opt in
  b) vorpex=$OPTARG ;;
  B) base=$OPTARG ;;
  w) workers=$OPTARG ;;
  r) runs=$OPTARG ;;
  R) runs1=$OPTARG ;;
  m) mruns=$OPTARG ;;
  p) parts=$OPTARG ;;
  k) jdk=$OPTARG ;;
  J) jardir=$OPTARG ;;
  *) sed -n '11,25p' "$0" >&2; exit 2 ;;
  esac
done
# Figures of a list of numbers, given as words of one or more arguments.
nums() { tr ' ' '\n' <<<"$*" | grep . | sort -n; }
cores=$(nproc 2>/dev/null || echo 2)
[ -n "$workers" ] || workers="1 2 4 8 $cores"
# Each count once, in increasing order, 1 first (the speedups are over it).
workers=$(nums 1 "$workers" | uniq | tr '\n' ' ')
want() { [[ $parts == *$1* ]]; }

mkdir -p "$work"
results="$work/results.txt"
: >"$results"
say() { echo "$*" | tee -a "$results"; }
note() { echo "$*" >&2; }
# shellcheck source=bench/common.sh
. "$here/common.sh"

need=()
command -v "${CXX:-c++}" >/dev/null || need+=(g++)
command -v unzip >/dev/null || need+=(unzip)
[ -x /usr/bin/time ] || need+=(time)
install_missing "${need[@]}"

# --- The binaries. -------------------------------------------------------------
[ -n "$vorpex" ] || vorpex=$(release_binary) || exit 1
vorpex=$(realpath "$vorpex")
[ -z "$base" ] || base=$(realpath "$base")
floor="$bdir/iofloor"
if want 3 && { [ ! -x "$floor" ] || [ "$here/iofloor.cpp" -nt "$floor" ]; }; then
  "${CXX:-c++}" -O2 -o "$floor" "$here/iofloor.cpp"
fi
# -j is known by what a run with it does to a small class.
probe="$top/tests/fixtures/classes/Hello.class"
has_j=0
"$vorpex" -j 2 "$probe" >/dev/null 2>&1 && has_j=1
one=()
[ "$has_j" -eq 0 ] || one=(-j 1)
# One thread for the older binary too, when it takes -j.
base_one=()
[ -z "$base" ] || ! "$base" -j 2 "$probe" >/dev/null 2>&1 || base_one=(-j 1)

# --- Inputs. -------------------------------------------------------------------
if [ -z "$jdk" ]; then
  javac=$(command -v javac 2>/dev/null) && jdk=$(dirname "$(dirname "$(readlink -f "$javac")")")
fi
jmods=()
if [ -n "$jdk" ] && [ -d "$jdk/jmods" ]; then
  mapfile -t jmods < <(find "$jdk/jmods" -name '*.jmod' -print0 | xargs -0 -r readlink -fz |
    sort -zu | tr '\0' '\n')
fi
jars=()
if [ -d "$jardir" ]; then
  while IFS= read -r f; do [ -f "$f" ] && jars+=("$f"); done < <(find "$jardir" -name '*.jar' -print0 |
    xargs -0 -r readlink -fz | sort -zu | tr '\0' '\n')
fi
bytes_of() { cat -- "$@" | wc -c; }

# --- Measuring. ----------------------------------------------------------------
now() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; } # microseconds
# Runs a command with its output and diagnostics thrown away; prints its
# wall time in microseconds, its CPU time in milliseconds and its status.
measure() {
  local t0 t1 rc=0 cpu TIMEFORMAT='%3U %3S'
  # The clock is read in place: a command substitution would add a fork to
  # the time, which counts for a command of a few milliseconds.
  t0=${EPOCHREALTIME/[.,]/}
  { time "$@" >/dev/null 2>&1; } 2>"$work/time" || rc=$?
  t1=${EPOCHREALTIME/[.,]/}
  cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 + 0.5 }' "$work/time")
  echo "$((t1 - t0)) $cpu $rc"
}
median() { nums "$@" | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
lo() { nums "$@" | head -n 1; }
hi() { nums "$@" | tail -n 1; }
secs() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
msecs() { awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1e3 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
# The machine's busy time so far in clock ticks, and the ticks per second.
ticks() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat; }
hz=$(getconf CLK_TCK)
load1() { cut -d' ' -f1 /proc/loadavg; }
# "load L0 -> L1, N cores busy on average" since busy_start was called.
busy_start() { b_ticks=$(ticks); b_time=$(now); b_load=$(load1); }
busy_line() {
  local t n
  t=$(ticks) n=$(now)
  awk -v dt="$((t - b_ticks))" -v hz="$hz" -v us="$((n - b_time))" -v l0="$b_load" -v l1="$(load1)" \
    -v c="$cores" 'BEGIN { printf "load average %s -> %s; %.1f of %d cores busy on average (this benchmark included)", l0, l1, dt / hz / (us / 1e6), c }'
}

# A table: rows of "LABEL<TAB>BINARY<TAB>WORDS" timed over ARGS. Fills
# wall[LABEL], cpu[LABEL] (the rounds' figures) and sum[LABEL], size[LABEL]
# (the checksum and size of the output of the uncounted round).
declare -A wall cpu sum size status
table() { # rounds title rows-file -- args...
  local n=$1 title=$2 rowsf=$3 label bin words r m s z
  shift 4
  local -a rows=()
  mapfile -t rows <"$rowsf"
  wall=() cpu=() sum=() size=() status=()
  busy_start
  for row in "${rows[@]}"; do # the uncounted round, with the output's checksum
    IFS=$'\t' read -r label bin words <<<"$row"
    local rc=0
    # shellcheck disable=SC2086
    { "$bin" $words "$@" 2>/dev/null | cksum >"$work/sum"; rc=${PIPESTATUS[0]}; } || true
    read -r s z <"$work/sum"
    sum[$label]=$s size[$label]=$z status[$label]=$rc
  done
  for ((r = 0; r < n; r++)); do
    for row in "${rows[@]}"; do
      IFS=$'\t' read -r label bin words <<<"$row"
      # shellcheck disable=SC2086
      read -r -a m < <(measure "$bin" $words "$@")
      wall[$label]+="${m[0]} "
      cpu[$label]+="${m[1]} "
    done
  done
  say "$title"
  say "  $(busy_line)"
}

# --- 1: worker counts. ----------------------------------------------------
parallel_table() { # name listing-words -- args...
  local name=$1 lwords=$2 w label first="" out
  shift 3
  local bytes
  bytes=$(bytes_of "$@")
  : >"$work/rows"
  if [ "$has_j" -eq 1 ]; then
    for w in $workers; do printf -- '-j %s\t%s\t%s\n' "$w" "$vorpex" "-j $w $lwords" >>"$work/rows"; done
  fi
  printf 'no -j\t%s\t%s\n' "$vorpex" "$lwords" >>"$work/rows"
  [ -z "$base" ] || printf 'base, no -j\t%s\t%s\n' "$base" "$lwords" >>"$work/rows"
  note "timing $name, ${lwords:-default listing}: $runs rounds"
  table "$runs" "$name ($# files, $bytes bytes), ${lwords:-default listing}; median of $runs rounds, output to /dev/null:" \
    "$work/rows" -- "$@"
  say "$(printf '  %-12s %9s %17s %8s %9s %7s %s' "" "wall s" "(min - max)" "speedup" "CPU s" "CPU/wall" "output")"
  local ref=""
  [ "$has_j" -eq 1 ] && ref=$(median "${wall["-j 1"]}")
  while IFS=$'\t' read -r label _ _; do
    local mw mc
    mw=$(median "${wall[$label]}")
    mc=$(median "${cpu[$label]}")
    out="${size[$label]} bytes"
    [ "${status[$label]}" -eq 0 ] || out+=", exit status ${status[$label]}"
    if [ -z "$first" ]; then
      first=${sum[$label]}
    elif [ "${sum[$label]}" != "$first" ]; then
      out+=", DIFFERS from the first row"
    fi
    say "$(printf '  %-12s %9s %17s %8s %9s %7s   %s' "$label" "$(secs "$mw")" \
      "($(secs "$(lo "${wall[$label]}")") - $(secs "$(hi "${wall[$label]}")"))" \
      "${ref:+$(ratio "$ref" "$mw")}" "$(msecs "$mc")" "$(awk -v c="$mc" -v w="$mw" 'BEGIN { printf "%.1f", c * 1000 / w }')" "$out")"
  done <"$work/rows"
  if [ "$has_j" -eq 1 ] && [ -n "${wall["-j 15"]:-}" ]; then
    say "  speedup at -j 15: $(ratio "$ref" "$(median "${wall["-j 15"]}")")   [target on 15 cores: at least 6]"
  fi
}

say "parallel listing benchmark, $(date -u '+%Y-%m-%d %H:%M UTC') on $cores CPUs: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null)"
say "binary: $vorpex ($([ "$has_j" -eq 1 ] && echo "takes -j" || echo "no -j: timed without it only"))"
[ -z "$base" ] || say "base binary: $base"

if want 1; then
  if [ ${#jmods[@]} -gt 0 ]; then
    parallel_table "the jmods of $jdk" "" -- "${jmods[@]}"
    parallel_table "the jmods of $jdk" "-o jasmin" -- "${jmods[@]}"
  else
    say "jmods: none found (no JDK with jmods; -k names one)"
  fi
  if [ ${#jars[@]} -gt 0 ]; then
    parallel_table "the jars of $jardir" "" -- "${jars[@]}"
    parallel_table "the jars of $jardir" "-o jasmin" -- "${jars[@]}"
  else
    say "jars: none found in $jardir"
  fi
fi

# --- 2: peak resident set. ----------------------------------------------
if want 2; then
  if [ ! -x /usr/bin/time ]; then
    say "peak resident set: not measured (/usr/bin/time not found: Debian package time)"
  elif [ ${#jmods[@]} -eq 0 ]; then
    say "peak resident set: no jmods"
  else
    rss() { # binary words...: the median peak resident set in KiB
      local bin=$1 i
      shift
      local -a kib=()
      for ((i = 0; i < mruns; i++)); do
        /usr/bin/time -f %M -o "$work/rss" "$bin" "$@" "${jmods[@]}" >/dev/null 2>&1 || true
        kib+=("$(tail -n 1 "$work/rss")")
      done
      median "${kib[@]}"
    }
    note "measuring the peak resident set: $mruns runs each"
    busy_start
    rss_rows=()
    if [ "$has_j" -eq 1 ]; then
      for w in 1 "$cores"; do rss_rows+=("-j $w"); done
    fi
    rss_rows+=("")
    say "peak resident set of the jmods run (KiB, median of $mruns runs):"
    say "$(printf '  %-12s %10s %10s' "" "default" "-o jasmin")"
    for words in "${rss_rows[@]}"; do
      # shellcheck disable=SC2086
      say "$(printf '  %-12s %10s %10s' "${words:-no -j}" "$(rss "$vorpex" $words)" "$(rss "$vorpex" $words -o jasmin)")"
    done
    [ -z "$base" ] || say "$(printf '  %-12s %10s %10s' "base, no -j" "$(rss "$base")" "$(rss "$base" -o jasmin)")"
    say "  $(busy_line)"
  fi
fi

# --- 3: one thread against the I/O floor. --------------------------------
if want 3; then
  lib=()
  for pat in 'commons-lang3*.jar' 'guava*.jar'; do
    f=$(find -L "$jardir" -type f -name "$pat" -print0 2>/dev/null | xargs -0 -r readlink -f | sort -u | head -n 1)
    [ -n "$f" ] && lib+=("$f")
  done
  if [ ${#lib[@]} -eq 0 ]; then
    say "one thread: neither commons-lang3 nor guava found in $jardir"
  else
    # Their classic classes, chosen as the benchmark corpus chooses them,
    # made again when the jars or the script that chooses change.
    c3="$work/corpus"
    stamp="$(stat -L -c '%n %s %Y' "${lib[@]}" | sha256sum | cut -c1-64) $(sha256sum <"$here/build_corpus.sh" | cut -c1-64)"
    if [ "$(cat "$work/corpus.stamp" 2>/dev/null)" != "$stamp" ] || [ ! -f "$c3/MANIFEST" ]; then
      rm -rf "$work/jars"
      mkdir -p "$work/jars"
      for f in "${lib[@]}"; do ln -s "$f" "$work/jars/"; done
      bash "$here/build_corpus.sh" -j "$work/jars" "$c3" >"$work/corpus.log" ||
        { cat "$work/corpus.log" >&2; exit 1; }
      echo "$stamp" >"$work/corpus.stamp"
    fi
    cd "$c3"
    mapfile -t files < <(cut -f1 MANIFEST)
    in_bytes=$(bytes_of "${files[@]}")
    # The floor writes as many bytes as this binary's listing has.
    declare -A out_size
    for name in default jasmin; do
      lw=""
      [ "$name" = default ] || lw="-o jasmin"
      # shellcheck disable=SC2086
      out_size[$name]=$("$vorpex" "${one[@]}" $lw "${files[@]}" 2>/dev/null | wc -c)
      if [ -n "$base" ]; then
        # shellcheck disable=SC2086
        b=$("$base" $lw "${files[@]}" 2>/dev/null | wc -c)
        [ "$b" -eq "${out_size[$name]}" ] ||
          say "note: the base binary's $name listing has $b bytes, this binary's ${out_size[$name]}"
      fi
    done
    : >"$work/rows"
    for name in default jasmin; do
      lw=""
      [ "$name" = default ] || lw="-o jasmin"
      printf 'floor %s\t%s\t%s\n' "$name" "$floor" "${out_size[$name]}" >>"$work/rows"
      [ -z "$base" ] || printf 'base %s\t%s\t%s\n' "$name" "$base" "${base_one[*]} $lw" >>"$work/rows"
      printf 'new %s\t%s\t%s\n' "$name" "$vorpex" "${one[*]} $lw" >>"$work/rows"
    done
    # The extended listing, timed in the same rounds, against the default.
    printf 'new extended\t%s\t%s\n' "$vorpex" "${one[*]} -x" >>"$work/rows"
    note "timing one thread against the floor: $runs1 rounds"
    jarnames=$(printf '%s\n' "${lib[@]}" | xargs -n 1 basename | tr '\n' ' ')
    table "$runs1" "one thread: the classic classes of ${jarnames% } (${#files[@]} class files, $in_bytes bytes, one process$([ "$has_j" -eq 0 ] || echo ", -j 1")); median of $runs1 rounds:" \
      "$work/rows" -- "${files[@]}"
    cell() { # key: "median (min - max)   CPU"
      printf '%s (%s - %s) %s' "$(secs "$(median "${wall[$1]}")")" "$(secs "$(lo "${wall[$1]}")")" \
        "$(secs "$(hi "${wall[$1]}")")" "$(msecs "$(median "${cpu[$1]}")")"
    }
    say "$(printf '  %-14s %-36s %-36s' "" "default: wall s (min - max) CPU s" "-o jasmin: wall s (min - max) CPU s")"
    rows3=(floor)
    [ -z "$base" ] || rows3+=(base)
    rows3+=(new)
    for c in "${rows3[@]}"; do
      say "$(printf '  %-14s %-36s %-36s' "$c" "$(cell "$c default")" "$(cell "$c jasmin")")"
    done
    for c in "${rows3[@]:1}"; do
      say "$(printf '  %-14s %-36s %-36s' "$c / floor" \
        "$(ratio "$(median "${wall["$c default"]}")" "$(median "${wall["floor default"]}")")" \
        "$(ratio "$(median "${wall["$c jasmin"]}")" "$(median "${wall["floor jasmin"]}")")")"
    done
    say "  output: default ${out_size[default]} bytes, jasmin ${out_size[jasmin]} bytes   [target: new / floor at most 2.0]"
    say "  -x: $(cell "new extended"), $(ratio "$(median "${wall["new extended"]}")" "$(median "${wall["new default"]}")") times the default listing's wall time, $(ratio "$(median "${cpu["new extended"]}")" "$(median "${cpu["new default"]}")") its CPU time; output ${size["new extended"]} bytes   [target: at most 1.5]"
    for k in "${!status[@]}"; do
      [ "${status[$k]}" -eq 0 ] || say "  note: $k exits with status ${status[$k]}"
    done
  fi
fi
