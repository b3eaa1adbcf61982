#!/usr/bin/env bash
# run_fuzz.sh FUZZER WORKDIR SECONDS [extra libFuzzer flags]
# Fuzzes for SECONDS with a fixed seed. The fuzz target's file name says
# which body it is, and so its seeds, its dictionary and its longest input:
#   fuzz_classfile  the fixtures, corpus/ and regressions/
#   fuzz_archive    archive_corpus/ and archive_regressions/
#   fuzz_diff       diff_corpus/ and diff_regressions/
#   fuzz_walk       walk_corpus/ (inputs of at most 192 bytes, no dictionary)
#   fuzz_asm        asm_corpus/ and asm_regressions/
# New corpus entries go to WORKDIR/corpus, crashes to WORKDIR/artifacts;
# copy a crash into the target's regressions folder (walk_corpus/ for the
# walk) to keep it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 3 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
fuzzer=$1 work=$2 seconds=$3
shift 3
max_len=65536
dict=$here/dictionary.txt
case $(basename "$fuzzer") in
fuzz_classfile) seeds=("$here/../tests/fixtures/classes" "$here/corpus" "$here/regressions") ;;
fuzz_archive)
  dict=$here/archive_dictionary.txt
  seeds=("$here/archive_corpus" "$here/archive_regressions")
  ;;
fuzz_diff) seeds=("$here/diff_corpus" "$here/diff_regressions") ;;
fuzz_walk) max_len=192 dict="" seeds=("$here/walk_corpus") ;;
fuzz_asm)
  dict=$here/asm_dictionary.txt
  seeds=("$here/asm_corpus" "$here/asm_regressions")
  ;;
*) echo "run_fuzz.sh: no fuzz target called $(basename "$fuzzer")" >&2; exit 2 ;;
esac
mkdir -p "$work/corpus" "$work/artifacts"
exec "$fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len="$max_len" -print_final_stats=1 ${dict:+-dict="$dict"} \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "${seeds[@]}"
