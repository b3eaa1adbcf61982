#!/usr/bin/env bash
# Installs what the build and the tests need and a fresh machine may lack.
set -u
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v clang++ >/dev/null || need+=(clang)
command -v javac >/dev/null || need+=(default-jdk-headless)
command -v jasmin >/dev/null || need+=(jasmin-sable)
command -v groff >/dev/null || need+=(groff)
command -v valgrind >/dev/null || need+=(valgrind)
command -v unzip >/dev/null || need+=(unzip)
command -v python3 >/dev/null || need+=(python3)
# The Debian package's check: cpack finds the shared libraries with
# dpkg-shlibdeps, and the programs among the files with file.
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${need[*]} (install them, or run as root)" >&2
  exit 1
fi
echo "installing: ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
