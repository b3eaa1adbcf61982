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
skipped=0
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
  sed -n '/tests passed, /,$p' "$log"
  # ctest's own tally: "NN% tests passed, F tests failed out of T".
  local tally t f s
  tally=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$tally" ]; then cat "$log"; failed=$((failed + 1)); return; fi
  f=$(echo "$tally" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
  t=$(echo "$tally" | sed -E 's/.* out of ([0-9]+).*/\1/')
  s=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Skipped|Not Run \(Disabled\))' "$log")
  local p=$((t - f - s))
  if [ "$f" -ne 0 ]; then # show what the failures printed
    (cd "$dir" && ctest --rerun-failed --output-on-failure --timeout 1500) 2>&1 | tail -n 200
  fi
  skipped=$((skipped + s))
  passed=$((passed + p)); failed=$((failed + f))
}

mkdir -p build
run_build release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORPEX_TESTS=ON -DVORPEX_SANITIZE=OFF -DVORPEX_FUZZ=OFF
run_build sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVORPEX_SANITIZE=ON -DVORPEX_FUZZ=ON -DVORPEX_TESTS=ON

echo
echo "Summary: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
