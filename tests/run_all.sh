#!/usr/bin/env bash
# Builds the tool three times (g++ as released, clang++ with
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer, clang++ with
# ThreadSanitizer) and runs the whole suite in the first two builds and the
# tests of -j in the third, printing a line as each step and each group of
# tests starts and ends, then a line "Skipped: TEST (BUILD)" for each skipped
# test and "Summary: N passed, N failed, N skipped".
#
#   run_all.sh [JOBS]
#
# JOBS (default: the number of cores) is split between the release build
# and the two sanitizer builds (the thread one after the other), built side
# by side, each with its half for the compiler; the sanitizer builds' tests
# keep to their half, the release build's tests (the whole corpus, the
# longest part) may use all JOBS, and a corpus check counts as a third of
# its ctest -j, plus one (below 4 jobs one build after the other, each with
# all of them, a corpus check counting as all). Meanwhile the corpus cache
# (tests/corpus_cache.sh, build/corpus) is prepared once for all: the
# release build checks the whole corpus, the sanitizer build a sample.
# Logs: build/NAME.{configure,build,ctest}.log.
set -u
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
case $jobs in '' | *[!0-9]* | 0) echo "usage: $0 [JOBS]" >&2; exit 2 ;; esac
begin=$(date +%s)
say() { # message: one line, with the time since the start
  local t=$(($(date +%s) - begin))
  printf '[%2d:%02d] %s\n' $((t / 60)) $((t % 60)) "$*"
}

bash tests/install_deps.sh || { echo "dependency installation failed"; exit 1; }

mkdir -p build
corpus=$top/build/corpus
rm -f build/*.tally build/*.skipped

# The corpus cache, while the builds compile: a folder of unpacked jars,
# the JDK image and its jmods that every corpus check of both builds reads.
(
  t0=$(date +%s)
  say "corpus cache: started"
  if bash tests/corpus_cache.sh "$corpus" >build/corpus.log 2>&1; then
    say "corpus cache: done in $(($(date +%s) - t0)) s ($(tail -n 1 build/corpus.log))"
  else
    cat build/corpus.log
    say "corpus cache: FAILED after $(($(date +%s) - t0)) s (the corpus checks report it again)"
  fi
) &
cache_pid=$!

# groups DIR: "NUMBER<TAB>GROUP" for every test of the build, the group being
# the test's label (the first by name if it has more; tests/CMakeLists.txt
# gives every test one).
groups() {
  {
    (cd "$1" && ctest --print-labels) | sed -n 's/^  *//p' | while IFS= read -r label; do
      (cd "$1" && ctest -N -L "^$label\$") | sed -n "s/^ *Test *#\([0-9]*\): .*$/\1\t$label/p"
    done
    (cd "$1" && ctest -N) | sed -n 's/^ *Test *#\([0-9]*\): .*$/\1\tchecks/p'
  } | awk -F'\t' '!seen[$1]++'
}

# progress NAME GROUPS: reads ctest's output as it comes and says when each
# group starts (its first test) and ends (its last), and names every test
# that fails.
progress() {
  local name=$1 line test shown g
  local -A group=() total=() started=() done=() failed=() skipped=()
  while IFS=$'\t' read -r test g; do
    group[$test]=$g
    total[$g]=$((${total[$g]:-0} + 1))
  done <"$2"
  while IFS= read -r line; do
    if [[ $line =~ ^\ *Start\ +([0-9]+):\  ]]; then
      test=${BASH_REMATCH[1]}
      g=${group[$test]:-checks}
      if [ -z "${started[$g]:-}" ]; then
        started[$g]=$(date +%s)
        say "$name: $g started (${total[$g]:-?} tests)"
      fi
    elif [[ $line =~ ^\ *[0-9]+/[0-9]+\ Test\ +#([0-9]+):\  ]]; then
      test=${BASH_REMATCH[1]}
      shown=${line#*: }
      shown=${shown%% ..*}
      g=${group[$test]:-checks}
      done[$g]=$((${done[$g]:-0} + 1))
      # (A test whose fixture failed is "Not Run" and counts as failed.)
      if [[ $line =~ \*\*\*(Skipped|Not\ Run\ \(Disabled\)) ]]; then
        skipped[$g]=$((${skipped[$g]:-0} + 1))
      elif ! [[ $line =~ \ Passed\ +[0-9.]+\ sec$ ]]; then
        failed[$g]=$((${failed[$g]:-0} + 1))
        say "$name: FAILED $shown"
      fi
      if [ "${done[$g]}" -eq "${total[$g]:-0}" ]; then
        say "$name: $g done in $(($(date +%s) - ${started[$g]:-$(date +%s)})) s:" \
          "$((done[$g] - ${failed[$g]:-0} - ${skipped[$g]:-0})) passed, ${failed[$g]:-0} failed," \
          "${skipped[$g]:-0} skipped"
      fi
    fi
  done
}

# run_build NAME SHARE CMAKE-ARGUMENTS...: configure, build, test; the
# counts go to build/NAME.tally as "passed failed skipped".
run_build() {
  local name=$1 share=$2 ctest_jobs=$3
  shift 3
  local dir="$top/build/$name" t0 t1 corpus_jobs=$((ctest_jobs >= 4 ? ctest_jobs / 3 + 1 : ctest_jobs))
  mkdir -p "$dir"
  t0=$(date +%s)
  say "$name: build started (-j $share)"
  if ! cmake -S "$top" -B "$dir" -DVORPEX_CORPUS_DIR="$corpus" \
    -DVORPEX_CORPUS_JOBS="$corpus_jobs" "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    say "$name: configure FAILED"
    echo "0 1 0" >"$dir.tally"
    return
  fi
  if ! cmake --build "$dir" -j "$share" >"$dir.build.log" 2>&1; then
    tail -n 60 "$dir.build.log"
    say "$name: build FAILED after $(($(date +%s) - t0)) s"
    echo "0 1 0" >"$dir.tally"
    return
  fi
  t1=$(date +%s)
  say "$name: build done in $((t1 - t0)) s"
  wait_for_cache
  groups "$dir" >"$dir.groups"
  local log="$dir.ctest.log"
  say "$name: tests started ($(wc -l <"$dir.groups") tests, ctest -j $ctest_jobs;" \
    "groups: $(cut -f2 "$dir.groups" | sort | uniq -c | awk '{ printf "%s%s %s", n++ ? ", " : "", $2, $1 }'))"
  # ctest's progress, read as it comes: a group starts with its first test
  # and ends with its last, and every failing test is named at once.
  (cd "$dir" && ctest --output-on-failure -j "$ctest_jobs" --timeout 1500) 2>&1 | tee "$log" |
    progress "$name" "$dir.groups"
  # ctest's own tally: "NN% tests passed, F tests failed out of T".
  local tally t f s
  tally=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$tally" ]; then
    cat "$log"
    say "$name: ctest gave no tally"
    echo "0 1 0" >"$dir.tally"
    return
  fi
  f=$(echo "$tally" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
  t=$(echo "$tally" | sed -E 's/.* out of ([0-9]+).*/\1/')
  s=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Skipped|Not Run \(Disabled\))' "$log")
  # The skipped tests by name, for the summary.
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: (.*) \.{3,}\*\*\*(Skipped|Not Run \(Disabled\)).*/\1/p' "$log" |
    sed "s/\$/ ($name)/" >"$dir.skipped"
  if [ "$f" -ne 0 ]; then # show what the failures printed
    echo "=== $name: the failed tests again"
    (cd "$dir" && ctest --rerun-failed --output-on-failure --timeout 1500) 2>&1 | tail -n 200
  fi
  say "$name: tests done in $(($(date +%s) - t1)) s: $((t - f - s)) passed, $f failed, $s skipped"
  echo "$((t - f - s)) $f $s" >"$dir.tally"
}
wait_for_cache() { # the cache step is a child of the top shell: poll it
  while kill -0 "$cache_pid" 2>/dev/null; do sleep 1; done
}

# From 4 jobs on, the release build beside the two sanitizer builds (one after
# the other), the jobs split between the two sides;
# with fewer, one build after the other with all of them, so that no core
# idles while the longest test of one build runs alone.
release_share=$(((jobs + 1) / 2))
sanitize_share=$((jobs / 2))
release_args=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORPEX_TESTS=ON
  -DVORPEX_SANITIZE=OFF -DVORPEX_FUZZ=OFF)
sanitize_args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVORPEX_SANITIZE=ON
  -DVORPEX_FUZZ=ON -DVORPEX_TESTS=ON)
# The third build: ThreadSanitizer, the tool and the tests of -j only.
threads_args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORPEX_THREADS=ON
  -DVORPEX_TESTS=ON)
if [ "$jobs" -ge 4 ]; then
  # The release build's corpus checks are the suite's long tail, and they
  # go on after the sanitizer builds are done: its tests may take every core.
  run_build release "$release_share" "$jobs" "${release_args[@]}" &
  release_pid=$!
  {
    run_build sanitize "$sanitize_share" "$sanitize_share" "${sanitize_args[@]}"
    run_build threads "$sanitize_share" "$sanitize_share" "${threads_args[@]}"
  } &
  sanitize_pid=$!
  wait "$release_pid" "$sanitize_pid"
else
  run_build release "$jobs" "$jobs" "${release_args[@]}"
  run_build sanitize "$jobs" "$jobs" "${sanitize_args[@]}"
  run_build threads "$jobs" "$jobs" "${threads_args[@]}"
fi
wait "$cache_pid" 2>/dev/null

passed=0
failed=0
skipped=0
for name in release sanitize threads; do
  read -r p f s <"build/$name.tally" 2>/dev/null || { p=0; f=1; s=0; }
  passed=$((passed + p))
  failed=$((failed + f))
  skipped=$((skipped + s))
done
echo
say "suite done"
for name in release sanitize threads; do # "Skipped: TEST (BUILD)", one a line
  sed 's/^/Skipped: /' "build/$name.skipped" 2>/dev/null
done
echo "Summary: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
