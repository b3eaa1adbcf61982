# Reduces `javap -v -p` output to the attributes that the extended Jasmin
# listing (vorpex -x -o jasmin) carries through the assembler: Signature,
# InnerClasses, EnclosingMethod, Deprecated, Synthetic, the visible and
# invisible annotations and parameter annotations, and AnnotationDefault,
# at class, field and method level; and the ACC_ANNOTATION and ACC_ENUM
# words of the class flags. What remains is one block per owner (the class
# declaration, each member with its descriptor, the class attributes), its
# attributes one record each:
#
# - Constant-pool indexes (#12) go, the resolved text javap writes after
#   them or below them stays: the assembler builds its own pool.
# - The records of an owner are sorted: the assembler writes a member's
#   attributes in an order of its own.
# - An annotation attribute without annotations counts as none: the
#   listing makes the assembler write one, empty, at class level to raise
#   the class-file version (a Signature is read only from version 49 on).
# - With -v clinit=none, an EnclosingMethod naming <clinit> reads as one
#   naming no method, as reflection reads it: the listing writes that for
#   an EnclosingMethod outside a method, which the assembler cannot write.

function squeeze(s) {
    gsub(/#[0-9]+/, "#", s)
    gsub(/[ \t]+/, " ", s)
    sub(/^ /, "", s)
    sub(/ $/, "", s)
    return s
}

function indent_of(s) {
    match(s, /^ */)
    return RLENGTH
}

function end_record() {
    if (rec != "" && !(rec_rows == 0 && rec ~ /Annotations:$/))
        recs[++nrecs] = rec
    rec = ""
    rec_depth = -1
}

function end_owner(    i, j, t) {
    end_record()
    for (i = 2; i <= nrecs; i++) {
        t = recs[i]
        for (j = i - 1; j >= 1 && recs[j] > t; j--)
            recs[j + 1] = recs[j]
        recs[j + 1] = t
    }
    if (owner != "" && (nrecs > 0 || owner_always))
        print owner
    for (i = 1; i <= nrecs; i++)
        print recs[i]
    nrecs = 0
    owner = ""
    owner_always = 0
}

# A heading of an attribute at the depth where attributes of this owner
# stand: 0 for the class, 4 for a member.
function heading(line, depth,    name) {
    if (indent_of(line) != depth || line !~ /^ *[A-Z][A-Za-z]*:/)
        return 0
    end_record()
    name = line
    sub(/^ */, "", name)
    sub(/:.*/, "", name)
    if (name ~ /^(Signature|EnclosingMethod|Deprecated|Synthetic|InnerClasses|RuntimeVisibleAnnotations|RuntimeInvisibleAnnotations|RuntimeVisibleParameterAnnotations|RuntimeInvisibleParameterAnnotations|AnnotationDefault)$/) {
        rec = "  " squeeze(line)
        if (clinit == "none" && name == "EnclosingMethod")
            sub(/\.<clinit>$/, "", rec)
        rec_rows = 0
        rec_depth = depth
    }
    return 1
}

BEGIN { phase = 0; rec = ""; rec_depth = -1 }

/^Classfile / { end_owner(); phase = 0; next }
/^  Last modified |^  SHA-256 checksum |^  MD5 checksum |^  Compiled from / { next }

phase == 0 && /^Constant pool:/ { phase = 1; next }
phase == 1 && /^\{$/ { phase = 2; next }
phase == 1 { next }

phase == 0 && /^[^ ]/ {
    # The class declaration: generic types in it come from the Signature.
    end_owner()
    owner = squeeze($0)
    owner_always = 1
    next
}
phase == 0 && /^  flags: / {
    words = ""
    if ($0 ~ /ACC_ANNOTATION/) words = words " ACC_ANNOTATION"
    if ($0 ~ /ACC_ENUM/) words = words " ACC_ENUM"
    owner = owner "\n  class flags:" words
    next
}
phase == 0 { next }

phase == 2 && /^\}$/ {
    end_owner()
    owner = "class attributes"
    phase = 3
    next
}
phase == 2 && /^  [^ ]/ {
    end_owner()
    owner = squeeze($0)
    owner_always = 1
    next
}
phase == 2 && /^    descriptor: / { owner = owner "\n  " squeeze($0); next }
phase == 2 {
    if (heading($0, 4))
        next
    if (rec != "" && indent_of($0) > rec_depth && $0 !~ /^ *$/) {
        rec = rec "\n    " squeeze($0)
        rec_rows++
    } else if ($0 !~ /^ *$/) {
        end_record()
    }
    next
}

phase == 3 {
    if (heading($0, 0))
        next
    if (rec != "" && indent_of($0) > 0) {
        rec = rec "\n    " squeeze($0)
        rec_rows++
    }
}

END { end_owner() }
