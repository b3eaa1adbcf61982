# Shared by the benchmark scripts (sourced): the packages a fresh Debian
# machine may lack, and the Release binary of this checkout. Needs $top,
# $bdir and the functions note() (a line on standard error).

# install_missing PACKAGE...: installs them with apt-get when run as root,
# otherwise says which are missing (the parts that need them are left out).
install_missing() {
  [ $# -gt 0 ] || return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    note "installing: $*"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null ||
      note "could not install $*; going on without what is missing"
  else
    note "missing packages: $* (install them; the parts that need them are left out)"
  fi
}

# release_binary: builds the tool in $bdir (configured once, rebuilt when
# stale) and prints its path; exits the script when the build fails.
release_binary() {
  if [ ! -f "$bdir/CMakeCache.txt" ]; then
    note "configuring $bdir"
    cmake -S "$top" -B "$bdir" -DCMAKE_BUILD_TYPE=Release -DVORPEX_TESTS=OFF \
      >"$bdir/configure.log" 2>&1 || { cat "$bdir/configure.log" >&2; exit 1; }
  fi
  cmake --build "$bdir" -j "$(nproc 2>/dev/null || echo 2)" --target vorpex \
    >"$bdir/build.log" 2>&1 || { tail -n 40 "$bdir/build.log" >&2; exit 1; }
  echo "$bdir/vorpex"
}
