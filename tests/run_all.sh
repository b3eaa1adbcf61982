#!/usr/bin/env bash
# Builds the tool twice (g++ as released, clang++ with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole suite in both builds.
set -u
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash tests/install_deps.sh || { echo "dependency installation failed"; exit 1; }

passed=0
failed=0
run_build() { # name, extra cmake arguments...
  local dir="$top/build/$1"; shift
  echo "=== build $dir"
  mkdir -p "$dir"
  if ! cmake -S "$top" -B "$dir" "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; failed=$((failed + 1)); return
  fi
  if ! cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1; then
    tail -n 60 "$dir.build.log"; failed=$((failed + 1)); return
  fi
  local log="$dir.ctest.log"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 1500) >"$log" 2>&1
  grep -E 'tests passed|tests failed|Failed|\*\*\*|Total Test time' "$log" | tail -n 40
  local p f
  p=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$log")
  f=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Failed|Timeout|Exception|Not Run)' "$log")
  if [ "$p" -eq 0 ] && [ "$f" -eq 0 ]; then cat "$log"; f=1; fi
  passed=$((passed + p)); failed=$((failed + f))
}

mkdir -p build
run_build release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_build sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVORPEX_SANITIZE=ON -DVORPEX_FUZZ=ON

echo
echo "Summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
