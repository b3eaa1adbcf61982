# Reduces `javap -c -p -s -l -constants` output to the part that must
# survive disassembly and reassembly unchanged. Every rule below undoes a
# choice the assembler makes on its own; nothing else is touched:
#
# - Constant-pool indexes (#12) go: the assembler builds its own pool in
#   its own order. The `// ...` comment that javap writes after them, the
#   resolved constant or member, is kept word for word.
# - ldc_w is read as ldc. The assembler picks the short or the wide form of
#   a constant load from where the constant lands in its pool, so a
#   constant at index 256 or above turns an ldc into a three-byte ldc_w.
# - As that moves every later instruction, code offsets are replaced by
#   instruction numbers: the instruction labels, branch and switch targets,
#   the from/to/target columns of the exception table, the line-number
#   rows and the local-variable ranges. An offset past the last instruction
#   (an exclusive end at the end of the code) becomes "end".
# - Local-variable rows are sorted: the listing defines each variable where
#   its range starts, so the assembler writes the rows in offset order
#   rather than javac's order. The table is a set; its order means nothing.
# - The parameter list of a method declaration line goes. javap takes it
#   from the Signature attribute when there is one (javac writes one for
#   the constructors of local and anonymous classes, without the captured
#   values), and the listing carries no Signature attribute. The exact
#   parameter and return types are still compared: -s gives every member a
#   "descriptor:" line, which comes from the descriptor itself.
# Exception-table rows keep their order: it decides which handler runs.

function code_part(line,    i) {
    i = index(line, "//")
    return i ? substr(line, 1, i - 1) : line
}

function comment_part(line,    i) {
    i = index(line, "//")
    return i ? substr(line, i) : ""
}

function squeeze(s) {
    gsub(/#[0-9]+/, "#", s)
    gsub(/[ \t]+/, " ", s)
    sub(/^ /, "", s)
    sub(/ $/, "", s)
    return s
}

function at(offset) {
    if (offset in index_of)
        return "@" index_of[offset]
    if (offset + 0 > last_offset)
        return "@end"
    return "@bad" offset   # not an instruction start: left visibly distinct
}

function emit(s) {
    print s
}

function flush_locals(    i, j, t) {
    # Insertion sort; a table has at most a few hundred rows.
    for (i = 2; i <= nlocals; i++) {
        t = locals[i]
        for (j = i - 1; j >= 1 && locals[j] > t; j--)
            locals[j + 1] = locals[j]
        locals[j + 1] = t
    }
    for (i = 1; i <= nlocals; i++)
        emit(locals[i])
    nlocals = 0
}

# One method body, from "Code:" to the blank line or closing brace after
# it, is held in body[1..nbody] and written out by flush_body.
function flush_body(    i, line, c, k, n, f, section, in_switch, out) {
    delete index_of
    n = 0
    last_offset = -1
    in_switch = 0
    section = "code"
    for (i = 1; i <= nbody; i++) {
        line = body[i]
        if (line ~ /^ *(Exception table|LineNumberTable|LocalVariableTable):/)
            section = "tables"
        if (section != "code")
            continue
        if (in_switch) {
            if (line ~ /^ *}$/)
                in_switch = 0
            continue
        }
        if (match(line, /^ *[0-9]+: /)) {
            split(line, f, ":")
            index_of[f[1] + 0] = n++
            last_offset = f[1] + 0
            if (line ~ /(tableswitch|lookupswitch)/)
                in_switch = 1
        }
    }

    in_switch = 0
    section = "code"
    nlocals = 0
    for (i = 1; i <= nbody; i++) {
        line = body[i]
        c = code_part(line)
        k = comment_part(line)
        if (line ~ /^ *Exception table:/) { section = "exceptions"; emit(squeeze(line)); continue }
        if (line ~ /^ *LineNumberTable:/) { flush_locals(); section = "lines"; emit(squeeze(line)); continue }
        if (line ~ /^ *LocalVariableTable:/) { section = "locals"; emit(squeeze(line)); continue }
        if (section == "code") {
            if (in_switch) {
                if (c ~ /^ *}$/) {
                    in_switch = 0
                    emit("}")
                } else if (split(squeeze(c), f, ": ") == 2) {
                    emit(f[1] ": " at(f[2]))
                } else {
                    emit(squeeze(c) " " k)
                }
                continue
            }
            if (match(c, /^ *[0-9]+: /)) {
                split(squeeze(c), f, " ")
                out = at(f[1] + 0) ":"
                if (f[2] == "ldc_w")
                    f[2] = "ldc"
                out = out " " f[2]
                if (f[2] ~ /^(if|goto|jsr)/ && f[3] ~ /^[0-9]+$/) {
                    out = out " " at(f[3])
                } else {
                    for (n = 3; n in f; n++)
                        out = out " " f[n]
                }
                if (f[2] ~ /^(tableswitch|lookupswitch)$/)
                    in_switch = 1
                emit(k == "" ? out : out " " k)
                continue
            }
            emit(squeeze(c) (k == "" ? "" : " " k))
            continue
        }
        if (section == "exceptions" && split(squeeze(c), f, " ") >= 4 && f[1] ~ /^[0-9]+$/) {
            out = at(f[1]) " " at(f[2]) " " at(f[3])
            for (n = 4; n in f; n++)
                out = out " " f[n]
            emit(out)
            continue
        }
        if (section == "lines" && match(c, /^ *line [0-9]+: [0-9]+ *$/)) {
            split(squeeze(c), f, " ")
            emit("line " f[2] " " at(f[3]))
            continue
        }
        if (section == "locals" && split(squeeze(c), f, " ") == 5 && f[1] ~ /^[0-9]+$/) {
            locals[++nlocals] = at(f[1]) " " at(f[1] + f[2]) " " f[3] " " f[4] " " f[5]
            continue
        }
        emit(squeeze(c) (k == "" ? "" : " " k))
    }
    flush_locals()
    nbody = 0
}

# A member declaration line is held back until the next line shows
# whether it declares a method.
function flush_pending(is_method,    line) {
    if (!has_pending)
        return
    line = pending
    if (is_method)
        sub(/\(.*\)/, "(...)", line)
    emit(squeeze(code_part(line)) (comment_part(line) == "" ? "" : " " comment_part(line)))
    has_pending = 0
}

{
    if (in_body) {
        if ($0 ~ /^ *$/ || $0 ~ /^}/) {
            flush_body()
            in_body = 0
        } else {
            body[++nbody] = $0
            next
        }
    }
    flush_pending($0 ~ /^    descriptor: \(/)
    if ($0 ~ /^    Code:$/) {
        emit("Code:")
        in_body = 1
        nbody = 0
        next
    }
    if ($0 ~ /^  [^ ]/) {
        pending = $0
        has_pending = 1
        next
    }
    emit(squeeze(code_part($0)) (comment_part($0) == "" ? "" : " " comment_part($0)))
}

END {
    if (in_body)
        flush_body()
    flush_pending(0)
}
