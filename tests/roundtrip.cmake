# The Jasmin listing of the programs in tests/roundtrip/, fed to the jasmin
# assembler and run again (tests/roundtrip/run.sh explains the comparison).
add_test(NAME roundtrip
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/roundtrip/run.sh $<TARGET_FILE:vorpex>)
set_tests_properties(roundtrip PROPERTIES TIMEOUT 600)

# Every classic class of the system's jars through the same round trip,
# compared with javap; only the assembler's own limits may remain
# (bench/roundtrip_corpus.sh counts them by cause). About two minutes.
add_test(NAME roundtrip.corpus
         COMMAND bash ${PROJECT_SOURCE_DIR}/bench/roundtrip_corpus.sh
                 -b $<TARGET_FILE:vorpex> -c ${CMAKE_BINARY_DIR}/roundtrip-corpus)
set_tests_properties(roundtrip.corpus PROPERTIES TIMEOUT 1200 LABELS corpus)

# The same with the extended listing (-x): the programs of
# tests/roundtrip/extended/ join, the carried attributes are compared
# through javap -v -p, and the callers compile against the reassembled
# classes.
add_test(NAME roundtrip.extended
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/roundtrip/run.sh -x $<TARGET_FILE:vorpex>)
set_tests_properties(roundtrip.extended PROPERTIES TIMEOUT 600)

# The corpus through the extended listing, the carried attributes compared
# too (counted per kind). A corpus folder of its own, so that both corpus
# tests may run at once.
add_test(NAME roundtrip.corpus.extended
         COMMAND bash ${PROJECT_SOURCE_DIR}/bench/roundtrip_corpus.sh -x
                 -b $<TARGET_FILE:vorpex> -c ${CMAKE_BINARY_DIR}/roundtrip-corpus-x)
set_tests_properties(roundtrip.corpus.extended PROPERTIES TIMEOUT 1800 LABELS corpus)
