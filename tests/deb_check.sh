#!/usr/bin/env bash
# The Debian package of a build folder.
#
#   deb_check.sh CPACK CMAKE BUILD_DIR BINDIR MANDIR HAVE_ZLIB
#
# "cpack -G DEB" with the folder's CPackConfig.cmake makes one package,
# named vorpex_VERSION_ARCH.deb after its own control fields, that holds
# exactly the files "cmake --install" puts in place (every program and its
# manual page, under /usr), whose Depends (worked out by dpkg-shlibdeps)
# names libc6 and, when the program is built with zlib, zlib1g, and whose
# program runs and prints the package's version.
#
# Exit status 0 on success, 1 on failure, 77 when dpkg-deb or
# dpkg-shlibdeps is missing (CTest reports the test as skipped).
set -u
cpack=$1 cmake=$2 build=$3 bindir=$4 mandir=$5 have_zlib=$6

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is missing (Debian package dpkg-dev)"; exit 77; }
done
tmp=$(mktemp -d) || fail "mktemp"
trap 'rm -rf "$tmp"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { cat "$tmp/cpack.log" >&2; fail "cpack made ${#debs[@]} packages, not one"; }
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = vorpex ] || fail "the package is named '$(field Package)', not vorpex"
version=$(field Version) arch=$(field Architecture)
[ "$(basename "$deb")" = "vorpex_${version}_${arch}.deb" ] ||
  fail "the package file is $(basename "$deb"), not vorpex_${version}_${arch}.deb"

depends=$(field Depends)
echo "Depends: $depends"
[[ $depends =~ (^|[ ,])libc6([ ,]|$) ]] || fail "Depends names no libc6"
if [ "$have_zlib" = 1 ]; then
  [[ $depends =~ (^|[ ,])zlib1g([ ,]|$) ]] || fail "Depends names no zlib1g"
fi

# The same files as an install under /usr, no more and no fewer.
"$cmake" --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
(cd "$tmp" && find usr ! -type d | sort) >"$tmp/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$tmp/packed"
diff "$tmp/installed" "$tmp/packed" >"$tmp/diff" ||
  { cat "$tmp/diff" >&2; fail "the package's files (>) differ from the installed ones (<)"; }
grep -qx "usr/$bindir/vorpex" "$tmp/packed" || fail "no usr/$bindir/vorpex in the package"
grep -qx "usr/$mandir/man1/vorpex.1" "$tmp/packed" || fail "no usr/$mandir/man1/vorpex.1 in the package"

dpkg-deb -x "$deb" "$tmp/unpacked" || fail "dpkg-deb -x failed"
said=$("$tmp/unpacked/usr/$bindir/vorpex" --version | head -n 1)
[ "$said" = "vorpex $version" ] || fail "the packed vorpex --version says '$said', the package $version"
echo "$(basename "$deb"): $(wc -l <"$tmp/packed") files, as installed; vorpex --version: $said"
