#!/usr/bin/env bash
# Round trip through a real assembler. For every program NAME.java in this
# folder: compile it, list each class with `vorpex -o jasmin`, assemble the
# listings with jasmin, run the reassembled program and compare its output
# with the original's, and compare what `javap` shows of the original and
# the reassembled classes (instructions, exception tables in row order,
# line numbers, local variables, member declarations and constant values),
# as reduced by javap-normalize.awk.
#
# With -x the listings are written by `vorpex -x -o jasmin`, the programs
# in extended/ join the others, and three more checks follow: the
# attributes that listing carries (Signature, InnerClasses, EnclosingMethod,
# Deprecated, Synthetic, annotations, parameter annotations,
# AnnotationDefault) must show the same in `javap -v -p` of both sides, as
# reduced by javap-attributes.awk (<clinit> for no enclosing method); the local-variable type tables, which it
# cannot carry, are left out of the javap comparison; and every caller in
# extended/callers/NAME/ must compile against the reassembled classes with
# every lint warning an error, and run as it does against the originals.
#
# usage: run.sh [-x] VORPEX-BINARY [NAME...]
set -u

here=$(cd "$(dirname "$0")" && pwd)
extended=0
if [ "${1:-}" = -x ]; then
    extended=1
    shift
fi
if [ $# -lt 1 ]; then
    echo "usage: $0 [-x] VORPEX-BINARY [PROGRAM...]" >&2
    exit 2
fi
vorpex=$1
shift
listing=(-o jasmin)
[ "$extended" -eq 1 ] && listing=(-x -o jasmin)
if [ ! -x "$vorpex" ]; then
    echo "roundtrip: $vorpex is not an executable" >&2
    exit 2
fi
for tool in javac java javap; do
    if ! command -v "$tool" >/dev/null; then
        echo "roundtrip: '$tool' not found; install a JDK (tests/install_deps.sh does)" >&2
        exit 1
    fi
done
if ! command -v jasmin >/dev/null; then
    echo "roundtrip: the assembler 'jasmin' is not installed; it comes from the" \
         "Debian package jasmin-sable (tests/install_deps.sh installs it)" >&2
    exit 1
fi

if [ $# -gt 0 ]; then
    programs=("$@")
else
    programs=()
    for src in "$here"/*.java; do
        programs+=("$(basename "$src" .java)")
    done
    if [ "$extended" -eq 1 ]; then
        for src in "$here"/extended/*.java; do
            programs+=("$(basename "$src" .java)")
        done
    fi
fi

# Where a program's source lives: extended/ holds those that only the
# extended listing carries through.
source_of() { # name
    if [ -f "$here/$1.java" ]; then
        echo "$here/$1.java"
    elif [ "$extended" -eq 1 ] && [ -f "$here/extended/$1.java" ]; then
        echo "$here/extended/$1.java"
    fi
}

work=$(mktemp -d -t vorpex-roundtrip.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Both runs and both javap passes see the same locale and JVM settings.
export LC_ALL=C.UTF-8
unset JAVA_TOOL_OPTIONS _JAVA_OPTIONS JDK_JAVA_OPTIONS
# Short JVM runs: the quick compiler and the serial collector cost half the
# processor time of the defaults and change nothing these runs print.
quick=(-XX:TieredStopAtLevel=1 -XX:+UseSerialGC)

# javap over every class of a folder, in name order, reduced for comparison.
javap_of() { # folder
    local classes
    classes=$(cd "$1" && find . -name '*.class' | sed 's|^\./||' | LC_ALL=C sort)
    [ -n "$classes" ] || return 1
    # shellcheck disable=SC2086  # class file names hold no blanks
    (cd "$1" && javap "${quick[@]/#/-J}" -c -p -s -l -constants $classes) | drop_type_tables | awk -f "$here/javap-normalize.awk"
}

# The extended listing writes local-variable type tables as comments only.
drop_type_tables() {
    if [ "$extended" -eq 1 ]; then
        awk '/^ *LocalVariableTypeTable:/ { skip = 1; next }
             skip && /^ +(Start|[0-9]+ +[0-9]+ +[0-9]+ )/ { next }
             { skip = 0; print }'
    else
        cat
    fi
}

# The carried attributes of every class of a folder, in name order.
attributes_of() { # folder
    local classes
    classes=$(cd "$1" && find . -name '*.class' | sed 's|^\./||' | LC_ALL=C sort)
    [ -n "$classes" ] || return 1
    # shellcheck disable=SC2086  # class file names hold no blanks
    (cd "$1" && javap -v -p $classes) | awk -v clinit=none -f "$here/javap-attributes.awk"
}

# Compiles the callers of a program against one side and runs each.
callers_on() { # name, classes folder, output folder
    local name=$1 classes=$2 dir=$3 src main
    mkdir -p "$dir"
    javac --release 8 -Xlint:all -Werror -cp "$classes" -d "$dir" "$here/extended/callers/$name"/*.java \
        >"$dir/javac.log" 2>&1 || return 1
    for src in "$here/extended/callers/$name"/*.java; do
        main=$(basename "$src" .java)
        echo "== $main"
        java -cp "$classes:$dir" "$main" 2>&1
    done
}

# Prints the reason and returns 1 on the first difference.
roundtrip() { # name
    local name=$1 d="$work/$1"
    local orig="$d/orig" lst="$d/jasmin" out="$d/out"
    mkdir -p "$orig" "$lst"
    rm -rf "$out"
    mkdir -p "$out"

    local src
    src=$(source_of "$name")
    if [ -z "$src" ]; then
        echo "no program $name.java"
        return 1
    fi
    if ! javac "${quick[@]/#/-J}" --release 8 -g -nowarn -Xlint:-options -d "$orig" "$src" >"$d/javac.log" 2>&1; then
        echo "javac failed:"
        cat "$d/javac.log"
        return 1
    fi

    local expected_rc=0 actual_rc=0
    java "${quick[@]}" -cp "$orig" "$name" >"$d/expected.txt" 2>&1 || expected_rc=$?

    local rel base
    local classes=()
    while IFS= read -r rel; do
        classes+=("$rel")
    done < <(cd "$orig" && find . -name '*.class' | sed 's|^\./||' | LC_ALL=C sort)
    for rel in "${classes[@]}"; do
        base=${rel%.class}
        mkdir -p "$lst/$(dirname "$rel")"
        # jasmin loops for ever on a last line without a newline.
        if ! { "$vorpex" "${listing[@]}" "$orig/$rel" && echo; } >"$lst/$base.j" 2>"$lst/$base.err" ||
           [ -s "$lst/$base.err" ]; then
            echo "vorpex failed on $rel:"
            cat "$lst/$base.err"
            return 1
        fi
    done

    # jasmin exits 0 even after a syntax error and may leave a truncated
    # class behind, so its status says nothing: its output must hold
    # nothing but "Generated:" lines, and every class must exist.
    (cd "$lst" && find . -name '*.j' -print0 | LC_ALL=C sort -z |
        xargs -0 timeout 300 jasmin -d "$out") >"$d/jasmin.log" 2>&1
    if grep -qv '^Generated: ' "$d/jasmin.log"; then
        echo "jasmin reported:"
        cat "$d/jasmin.log"
        return 1
    fi
    for rel in "${classes[@]}"; do
        if [ ! -s "$out/$rel" ]; then
            echo "jasmin wrote no $rel"
            cat "$d/jasmin.log"
            return 1
        fi
    done
    local extra
    extra=$(cd "$out" && find . -name '*.class' | wc -l)
    if [ "$extra" -ne "${#classes[@]}" ]; then
        echo "jasmin wrote $extra classes, the original has ${#classes[@]}"
        return 1
    fi

    java "${quick[@]}" -cp "$out" "$name" >"$d/actual.txt" 2>&1 || actual_rc=$?
    if [ "$expected_rc" -ne "$actual_rc" ] || ! cmp -s "$d/expected.txt" "$d/actual.txt"; then
        echo "the reassembled program behaves differently" \
             "(exit status $expected_rc originally, $actual_rc reassembled):"
        diff -u --label original --label reassembled "$d/expected.txt" "$d/actual.txt" | head -n 40
        return 1
    fi
    if [ "$expected_rc" -ne 0 ]; then
        echo "the program itself fails (exit status $expected_rc):"
        head -n 20 "$d/expected.txt"
        return 1
    fi

    if ! javap_of "$orig" >"$d/expected.javap" || ! javap_of "$out" >"$d/actual.javap"; then
        echo "javap failed"
        return 1
    fi
    if ! cmp -s "$d/expected.javap" "$d/actual.javap"; then
        echo "javap shows different classes (normalised, original against reassembled):"
        diff -u --label original --label reassembled "$d/expected.javap" "$d/actual.javap" | head -n 60
        return 1
    fi
    [ "$extended" -eq 1 ] || return 0

    if ! attributes_of "$orig" >"$d/expected.attributes" || ! attributes_of "$out" >"$d/actual.attributes"; then
        echo "javap -v failed"
        return 1
    fi
    if ! cmp -s "$d/expected.attributes" "$d/actual.attributes"; then
        echo "the carried attributes differ (javap -v -p, reduced, original against reassembled):"
        diff -u --label original --label reassembled "$d/expected.attributes" "$d/actual.attributes" | head -n 60
        return 1
    fi
    if [ -d "$here/extended/callers/$name" ]; then
        if ! callers_on "$name" "$orig" "$d/callers.orig" >"$d/callers.expected"; then
            echo "the callers do not compile against the original classes:"
            cat "$d/callers.orig/javac.log"
            return 1
        fi
        if ! callers_on "$name" "$out" "$d/callers.back" >"$d/callers.actual"; then
            echo "the callers do not compile against the reassembled classes:"
            head -n 30 "$d/callers.back/javac.log"
            return 1
        fi
        if ! cmp -s "$d/callers.expected" "$d/callers.actual"; then
            echo "the callers behave differently against the reassembled classes:"
            diff -u --label original --label reassembled "$d/callers.expected" "$d/callers.actual" | head -n 40
            return 1
        fi
    fi
    return 0
}

failed=0
for name in "${programs[@]}"; do
    if report=$(roundtrip "$name"); then
        echo "PASS $name"
    else
        echo "FAIL $name"
        printf '%s\n' "$report" | sed 's/^/    /'
        failed=$((failed + 1))
    fi
done
if [ "$failed" -ne 0 ]; then
    echo "roundtrip: $failed of ${#programs[@]} programs failed"
    exit 1
fi
echo "roundtrip: all ${#programs[@]} programs passed"
