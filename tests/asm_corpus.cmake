# The assembly listing and the assembler as a pair: every class of the JDK
# image and of the system's jars (the corpus cache; a sample under the
# sanitizers) listed with -o asm and assembled again must come back byte for
# byte, and list again to the same text (tests/asm_corpus.sh).
add_executable(asm_roundtrip ${CMAKE_CURRENT_SOURCE_DIR}/asm_roundtrip.cpp)
target_link_libraries(asm_roundtrip PRIVATE vorpex_core)
add_test(NAME asm.corpus
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/asm_corpus.sh
    $<TARGET_FILE:asm_roundtrip> $<TARGET_FILE:vorpex> $<TARGET_FILE:vorpex-as>
    ${VORPEX_CORPUS_DIR} ${VORPEX_CORPUS_EVERY})
set_tests_properties(asm.corpus PROPERTIES TIMEOUT 1200 SKIP_RETURN_CODE 77 LABELS corpus)

# The Jasmin listings of the classic classes of the corpus cache, assembled
# by vorpex-as, give the classes' javap -c -p again (tests/asm_classic.sh).
add_test(NAME asm.classic
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/asm_classic.sh
    $<TARGET_FILE:vorpex> $<TARGET_FILE:vorpex-as> ${VORPEX_CORPUS_DIR} ${VORPEX_CORPUS_EVERY})
set_tests_properties(asm.classic PROPERTIES TIMEOUT 1200 SKIP_RETURN_CODE 77 LABELS corpus)

# Edited listings of a compiled program (lambdas, a record, a string switch,
# try/catch/finally, loops) assemble, verify and run with the edit's effect
# (tests/asm_edit.sh).
add_test(NAME asm.edit
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/asm_edit.sh
    $<TARGET_FILE:vorpex> $<TARGET_FILE:vorpex-as>)
set_tests_properties(asm.edit PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS roundtrip)

# The same with the extended Jasmin listings (-x -o jasmin), whose attribute
# directives of the classic assembler vorpex-as reads too.
add_test(NAME asm.classic.extended
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/asm_classic.sh -x
    $<TARGET_FILE:vorpex> $<TARGET_FILE:vorpex-as> ${VORPEX_CORPUS_DIR} ${VORPEX_CORPUS_EVERY})
set_tests_properties(asm.classic.extended PROPERTIES TIMEOUT 1200 SKIP_RETURN_CODE 77 LABELS corpus)
