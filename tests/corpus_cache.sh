#!/usr/bin/env bash
# Prepares the corpus cache the corpus checks share: the system's jars
# unpacked, the JDK's run-time image extracted and its jmods unpacked, once
# for every build and every check that reads them.
#
#   corpus_cache.sh DIR
#
# DIR gets (every folder name absolute in the lists):
#   jars.list     "K<TAB>JAR" for every distinct jar under /usr/share/java
#                 (symbolic links resolved, sorted by path)
#   jars/K/       the .class entries of jar K, unpacked
#   jmods.list    "K<TAB>JMOD" for every jmod of the JDK of javac on the PATH
#   jmods/K/      the .class entries of jmod K (under classes/)
#   image/        that JDK's lib/modules, extracted by its jimage
#                 (MODULE/PATH.class); missing without a JDK
#   classic/      the classic-tag classes of the jars, each distinct file
#                 once (bench/build_corpus.sh: c00001.class..., MANIFEST)
#   pooltags      the pool-tag scanner (bench/pooltags.cpp)
#   stamp         what all of it was made from
# It is made again only when the stamp changes (a jar, the image, a jmod or
# one of the scripts that make it), under a lock, so builds and checks that
# start together wait for one preparation. The variables JAVA_DIR (default
# /usr/share/java) and JAVA_HOME_FOR_CORPUS (default: the JDK of javac; ""
# for none) choose other inputs. Exit status 0, or 1 when a step fails.
set -u
[ $# -eq 1 ] || { sed -n '6,24p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1" || exit 1
cache=$(cd "$1" && pwd)
java_dir=${JAVA_DIR:-/usr/share/java}
if [ -n "${JAVA_HOME_FOR_CORPUS+set}" ]; then
  jdk=$JAVA_HOME_FOR_CORPUS
else
  jdk=""
  javac=$(command -v javac 2>/dev/null) && jdk=$(dirname "$(dirname "$(readlink -f "$javac")")")
fi

exec 9>"$cache.lock"
flock 9

# The inputs, each named with its size and time, and the makers.
list_jars() {
  [ -d "$java_dir" ] || return 0
  find "$java_dir" -name '*.jar' -print0 | xargs -0 -r readlink -fz | sort -zu | tr '\0' '\n' |
    while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done
}
list_jmods() {
  [ -n "$jdk" ] && [ -d "$jdk/jmods" ] || return 0
  find "$jdk/jmods" -name '*.jmod' -print0 | xargs -0 -r readlink -fz | sort -zu | tr '\0' '\n'
}
jars=$(list_jars)
jmods=$(list_jmods)
modules=""
[ -n "$jdk" ] && [ -f "$jdk/lib/modules" ] && [ -x "$jdk/bin/jimage" ] && modules=$jdk/lib/modules
stamp="$(printf '%s\n' "$jars" "$jmods" "$modules" | grep -v '^$' |
  xargs -d '\n' -r stat -L -c '%n %s %Y' | sha256sum | cut -c1-64)"
stamp="$stamp $(cat "$here/corpus_cache.sh" "$here/../bench/build_corpus.sh" \
  "$here/../bench/pooltags.cpp" | sha256sum | cut -c1-64)"
if [ "$(cat "$cache/stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "corpus cache $cache is up to date"
  exit 0
fi

t0=$(date +%s)
rm -rf "$cache/jars" "$cache/jmods" "$cache/image" "$cache/classic" "$cache/stamp" \
  "$cache/jars.list" "$cache/jmods.list" "$cache/pooltags"
failures=0
"${CXX:-c++}" -std=c++17 -O2 -o "$cache/pooltags" "$here/../bench/pooltags.cpp" ||
  { echo "FAIL: could not compile bench/pooltags.cpp"; exit 1; }

# unpack LIST FOLDER: the class entries of every archive of LIST.
unpack() { # kind list folder
  local k=0 f rc
  mkdir -p "$3"
  : >"$3.list"
  [ -n "$2" ] || return 0
  while IFS= read -r f; do
    k=$((k + 1))
    printf '%s\t%s\n' "$k" "$f" >>"$3.list"
    unzip -qq -o "$f" '*.class' -d "$3/$k" >/dev/null 2>&1
    rc=$?
    # 1: a jmod's header makes unzip warn; 11: no class file in it.
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 11 ] && { [ "$1" != jmod ] || [ "$rc" -ne 1 ]; }; then
      echo "FAIL unzip $f: exit status $rc"
      failures=$((failures + 1))
    fi
  done <<<"$2"
}
command -v unzip >/dev/null || { echo "FAIL: unzip is not installed"; exit 1; }
unpack jar "$jars" "$cache/jars"
unpack jmod "$jmods" "$cache/jmods"
if [ -n "$modules" ]; then
  if ! "$jdk/bin/jimage" extract --dir "$cache/image" "$modules"; then
    echo "FAIL jimage extract $modules"
    failures=$((failures + 1))
  fi
fi
if [ -s "$cache/jars.list" ]; then
  bash "$here/../bench/build_corpus.sh" -s "$cache/pooltags" -u "$cache" "$cache/classic" >/dev/null ||
    { echo "FAIL bench/build_corpus.sh"; failures=$((failures + 1)); }
fi
[ "$failures" -eq 0 ] || exit 1
echo "$stamp" >"$cache/stamp"
echo "corpus cache $cache: $(wc -l <"$cache/jars.list") jars, $(wc -l <"$cache/jmods.list") jmods," \
  "image ${modules:-(none)}, $(find "$cache" -name '*.class' | wc -l) class files, $(($(date +%s) - t0)) s"
