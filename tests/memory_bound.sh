#!/usr/bin/env bash
# The memory bound the workers of -j share: the peak resident set of
# vorpex on the inflation bombs below, and on the JDK's jmods when there
# is a JDK, stays under the limit at -j 1 and at -j 16.
#   - bomb.jar: 15 zero-filled entries of 64 MiB (the most one entry may
#     be), deflated, inside the archive's inflation budget;
#   - nested.jar: that archive stored inside another, listed with -r;
#   - held.jar: a 60 MiB deflated archive of such entries nested in
#     another, which is inflated into memory, listed with -r.
#
#   memory_bound.sh VORPEX [LIMIT_MIB]   (default limit: 256)
#
# Prints each peak; exit status 1 when one reaches the limit, 77 when
# python3 (which builds the bombs and measures) is missing.
set -u
vorpex=$1
limit=${2:-256}
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY' || exit 1
import sys, zipfile
d = sys.argv[1]
zero = bytes(64 << 20)
with zipfile.ZipFile(d + "/bomb.jar", "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(15):
        z.writestr("b/Z%d.class" % i, zero)
with zipfile.ZipFile(d + "/nested.jar", "w", zipfile.ZIP_STORED) as z:
    z.write(d + "/bomb.jar", "lib/bomb.jar")
# An inner archive of 60 MiB once inflated: stored entries of zeros.
with zipfile.ZipFile(d + "/inner.jar", "w", zipfile.ZIP_STORED) as z:
    for i in range(6):
        z.writestr("c/Z%d.class" % i, bytes(10 << 20))
with zipfile.ZipFile(d + "/held.jar", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(d + "/inner.jar", "lib/inner.jar")
PY
# peak CMD...: the peak resident set of CMD in KiB.
peak() {
  python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
jmods=()
if javac=$(command -v javac); then
  dir=$(dirname "$(dirname "$(realpath "$javac")")")/jmods
  [ -d "$dir" ] && jmods=("$dir"/*.jmod)
fi
failed=0
check() {
  local what=$1 j=$2 kib
  shift 2
  kib=$(peak "$vorpex" -j "$j" "$@")
  printf '%-10s -j %-2s peak %4d MiB\n' "$what" "$j" $((kib / 1024))
  [ "$kib" -lt $((limit * 1024)) ] || { echo "FAIL: $what at -j $j: $((kib / 1024)) MiB, limit $limit MiB"; failed=1; }
}
for j in 1 16; do
  check bomb "$j" "$tmp/bomb.jar"
  check nested "$j" -r "$tmp/nested.jar"
  check held "$j" -r "$tmp/held.jar"
  [ ${#jmods[@]} -gt 0 ] && check jmods "$j" "${jmods[@]}"
done
exit $failed
