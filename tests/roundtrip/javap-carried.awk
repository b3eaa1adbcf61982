# The text of javap -c -p -s -l -constants of one class (after
# javap-normalize.awk), reduced to what a Jasmin listing carries, so that a
# class and its reassembled copy compare equal: shared by
# bench/roundtrip_corpus.sh and tests/asm_classic.sh.
{
  # javap takes generic types from Signature attributes, which the
  # listing does not carry: class lines lose their type arguments
  # (and the ", " javap writes between interfaces from there), and
  # member lines keep only modifiers and name, since the exact type
  # is compared on the descriptor line.
  if ($0 !~ /^(@|descriptor:)/) {
    while (gsub(/<[^<>]*>/, "")) {}
    gsub(/, /, ",")
    gsub(/  +/, " ")
  }
  # ... and name nested classes with a dot there.
  if (/\{$/ && $0 !~ /^(@|static \{\})/)
    gsub(/\$/, ".")
  # A LocalVariableTable without rows comes back as none.
  if ($0 == "LocalVariableTable:") { held = $0; next }
  if (held != "" && /^Start /) { held = held "\n" $0; next }
  if (held != "") { if (/^@/) print held; held = "" }
  if ($0 !~ /^(@|descriptor:|line |Code:|Constant|Exception|LineNumber|LocalVariable|Start|[a-z]+=)/ && /;$/) {
    line = $0
    sub(/ throws .*;$/, ";", line)
    sub(/\(\.\.\.\);$/, "(...);", line)
    n = split(line, w, " ")
    out = ""
    for (i = 1; i < n; i++)
      if (w[i] ~ /^(public|private|protected|static|final|synchronized|volatile|transient|native|abstract|strictfp|default)$/)
        out = out w[i] " "
    print out w[n]
    next
  }
  print
}
