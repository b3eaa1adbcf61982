#!/usr/bin/env bash
# Archives as people have them, built with the JDK's own tools and read
# by vorpex, each against a peer:
#   - a multi-release jar (jar --release): the class --release N lists is
#     the one javap --multi-release N shows and, for the running JVM's
#     release, the one java -cp loads; -d writes every versioned class
#     below META-INF/versions/N/; the multi-release jars of /usr/share/java
#     write under -d without a "Second class" refusal;
#   - a Spring-Boot-shaped jar (nested jars stored, as zip -0 makes them)
#     and a war (nested jars deflated, as jar makes them): -r lists the
#     classes unzip -Z1 finds in each nested jar, in its place;
#   - a jar with a launcher script in front and no suffix, which java runs
#     and vorpex lists as unzip reads it;
#   - a folder with jars, class files and symbolic links (to a jar, and a
#     folder link making a loop): every class file and every jar's classes
#     in byte order of the path, the folder link not followed.
#
#   real_archives.sh VORPEX
#
# Exit status 0 when all agree, 1 otherwise, 77 when javac, jar, java,
# javap, zip or unzip is missing.
set -u
vorpex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in javac jar java javap zip unzip; do
  command -v $tool >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
done
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- A multi-release jar -------------------------------------------------
feature=$(java -XshowSettings:properties -version 2>&1 |
  sed -n 's/^ *java.version = \([0-9]*\).*/\1/p')
mkdir -p src/8 src/11 src/"$feature" mr
for v in 8 11 "$feature"; do
  word=base
  [ "$v" = 11 ] && word=eleven
  [ "$v" = "$feature" ] && word=current
  cat >src/"$v"/C.java <<J
package p;
public class C {
  public static String v() { return "$word"; }
  public static void main(String[] a) { System.out.println(v()); }
}
J
  javac -nowarn --release "$v" -d mr/"$v" src/"$v"/C.java 2>/dev/null || fail "javac --release $v"
done
jar cf mr.jar -C mr/8 . --release 11 -C mr/11 . --release "$feature" -C mr/"$feature" . ||
  fail "jar --release"
# The word class p.C returns when listed for release N: vorpex's, javap's.
listed() { "$vorpex" --release "$1" 'mr.jar!/p/C' | sed -n 's/.*ldc .*<String "\([a-z]*\)">.*/\1/p'; }
shown() { javap --multi-release "$1" -c -cp mr.jar p.C | sed -n 's/.*ldc .*String \([a-z]*\)$/\1/p'; }
for n in 8 9 10 11 12 "$feature" 99; do
  [ "$(listed "$n")" = "$(shown "$n")" ] ||
    fail "--release $n lists \"$(listed "$n")\", javap --multi-release shows \"$(shown "$n")\""
done
[ "$(java -cp mr.jar p.C)" = "$(listed "$feature")" ] ||
  fail "java -cp loads \"$(java -cp mr.jar p.C)\", --release $feature lists \"$(listed "$feature")\""
"$vorpex" --release 11 -a mr.jar | grep -q '^>> mr.jar!/p/C.class <<$' ||
  fail "--release: not listed under the plain name"
"$vorpex" -d out mr.jar || fail "-d of a multi-release jar"
for f in out/p/C.txt out/META-INF/versions/11/p/C.txt "out/META-INF/versions/$feature/p/C.txt"; do
  [ -f "$f" ] || fail "-d did not write $f"
done
for j in /usr/share/java/*.jar; do
  [ -e "$j" ] || continue
  unzip -Z1 "$j" 2>/dev/null | grep -q '^META-INF/versions/[0-9]*/.*\.class$' || continue
  rm -rf mrout
  "$vorpex" -d mrout "$j" 2>err >/dev/null
  ! grep -q 'Second class of the same name' err || fail "-d $j: $(head -n 1 err)"
done

# --- Nested jars: Spring Boot (stored) and a war (deflated) ---------------
mkdir -p app/q lib1/r boot/BOOT-INF/lib boot/BOOT-INF/classes war/WEB-INF/lib
printf 'package q; public class A { int f() { return 1; } }\n' >app/q/A.java
printf 'package r; public class B { int g() { return 2; } }\n' >lib1/r/B.java
javac -d app app/q/A.java && javac -d lib1 lib1/r/B.java || fail "javac"
(cd lib1 && jar cf ../b.jar r/B.class) && (cd app && jar cf ../a.jar q/A.class)
cp app/q/A.class boot/BOOT-INF/classes/ 2>/dev/null || { mkdir -p boot/BOOT-INF/classes/q && cp app/q/A.class boot/BOOT-INF/classes/q/; }
cp a.jar b.jar boot/BOOT-INF/lib/ && cp a.jar b.jar war/WEB-INF/lib/
(cd boot && zip -q -r ../boot.jar BOOT-INF/classes && zip -q -0 -r ../boot.jar BOOT-INF/lib)
(cd war && jar cf ../app.war WEB-INF)
# The headers -r is to write: the outer archive's directory in order, each
# nested jar's classes in its place.
expected() {
  local outer=$1 name
  unzip -Z1 "$outer" | while IFS= read -r name; do
    case $name in
    *.class) echo ">> $outer!/$name <<" ;;
    *.jar)
      unzip -p "$outer" "$name" >inner.jar
      unzip -Z1 inner.jar | grep '\.class$' | sed "s|^|>> $outer!/$name!/|; s|\$| <<|"
      ;;
    esac
  done
}
for outer in boot.jar app.war; do
  expected "$outer" >want
  "$vorpex" -a -r "$outer" | grep '^>> ' >got
  cmp -s want got || fail "-r $outer: $(diff want got | head -n 3)"
  [ -s want ] || fail "no classes in $outer"
done
# One class named through both archives is listed as the inner jar lists it.
"$vorpex" 'boot.jar!/BOOT-INF/lib/b.jar!/r/B' | tail -n +2 >got
"$vorpex" 'b.jar!/r/B' | tail -n +2 >want
cmp -s want got || fail "boot.jar!/BOOT-INF/lib/b.jar!/r/B"

# --- A launcher in front of a jar, no suffix -------------------------------
printf 'package q; public class M { public static void main(String[] a) { System.out.println("ran"); } }\n' >app/q/M.java
javac -d app app/q/M.java
(cd app && jar cfe ../m.jar q.M q/M.class q/A.class)
{ printf '#!/bin/sh\nexec java -jar "$0" "$@"\n'; cat m.jar; } >launch
chmod +x launch
[ "$(./launch)" = ran ] || fail "java does not run the launcher jar"
unzip -Z1 launch 2>/dev/null | grep '\.class$' | sed 's|^|>> launch!/|; s|$| <<|' >want
"$vorpex" -a launch | grep '^>> ' >got
cmp -s want got || fail "launch: $(diff want got | head -n 3)"

# --- A folder with jars, classes and links ---------------------------------
mkdir -p tree/lib tree/classes/q
cp a.jar tree/lib/a.jar && cp b.jar tree/b.jar && cp app/q/A.class tree/classes/q/
ln -s a.jar tree/lib/a-1.0.jar
ln -s .. tree/lib/loop
: >tree/README
find tree \( -type f -o -type l \) ! -xtype d | LC_ALL=C sort | while IFS= read -r f; do
  case $f in
  *.class) echo ">> $f <<" ;;
  *.jar) unzip -Z1 "$f" | grep '\.class$' | sed "s|^|>> $f!/|; s|\$| <<|" ;;
  esac
done >want
"$vorpex" -a tree | grep '^>> ' >got
cmp -s want got || fail "tree: $(diff want got | head -n 3)"
"$vorpex" -d treeout tree || fail "-d tree"

if [ $failures -ne 0 ]; then
  echo "real_archives: $failures failures"
  exit 1
fi
echo "real_archives: multi-release (releases 8 to 99, java $feature), boot jar, war, launcher jar and folder agree with their peers"
