#!/usr/bin/env bash
# run_fuzz_asm.sh FUZZER WORKDIR SECONDS [extra libFuzzer flags]
# Fuzzes the assembler's input for SECONDS with a fixed seed from the seed
# texts and the kept reproducers. New corpus entries go to WORKDIR/corpus,
# crashes to WORKDIR/artifacts; copy a crash into fuzz/asm_regressions/ to
# keep it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$1 work=$2 seconds=$3
shift 3
mkdir -p "$work/corpus" "$work/artifacts"
exec "$fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -dict="$here/asm_dictionary.txt" \
  -artifact_prefix="$work/artifacts/" "$@" \
  "$work/corpus" "$here/asm_corpus" "$here/asm_regressions"
