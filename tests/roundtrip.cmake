# The Jasmin listing of the programs in tests/roundtrip/, fed to the jasmin
# assembler and run again (tests/roundtrip/run.sh explains the comparison).
add_test(NAME roundtrip
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/roundtrip/run.sh $<TARGET_FILE:vorpex>)
set_tests_properties(roundtrip PROPERTIES TIMEOUT 600 LABELS roundtrip COST 100)

# Every classic class of the system's jars (the corpus cache's classic/; a
# sample under the sanitizers) through the same round trip, compared with
# javap; only the assembler's own limits may remain (bench/roundtrip_corpus.sh
# counts them by cause). Under the sanitizers only the listing step gains
# anything (the corpus listings are swept there by debian.corpus): every
# 25th class.
if(VORPEX_SANITIZE)
  set(VORPEX_ROUNDTRIP_EVERY 25)
else()
  set(VORPEX_ROUNDTRIP_EVERY ${VORPEX_CORPUS_EVERY})
endif()
add_test(NAME roundtrip.corpus
         COMMAND bash ${PROJECT_SOURCE_DIR}/bench/roundtrip_corpus.sh
                 -b $<TARGET_FILE:vorpex> -c ${VORPEX_CORPUS_DIR}/classic -e ${VORPEX_ROUNDTRIP_EVERY})
# The longest test: first in line.
set_tests_properties(roundtrip.corpus PROPERTIES COST 300)
set_tests_properties(roundtrip.corpus PROPERTIES TIMEOUT 1200 LABELS corpus)

# The same with the extended listing (-x): the programs of
# tests/roundtrip/extended/ join, the carried attributes are compared
# through javap -v -p, and the callers compile against the reassembled
# classes.
add_test(NAME roundtrip.extended
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/roundtrip/run.sh -x $<TARGET_FILE:vorpex>)
set_tests_properties(roundtrip.extended PROPERTIES TIMEOUT 600 LABELS roundtrip COST 100)

# The corpus through the extended listing, the carried attributes compared
# too (counted per kind), from the same cache.
add_test(NAME roundtrip.corpus.extended
         COMMAND bash ${PROJECT_SOURCE_DIR}/bench/roundtrip_corpus.sh -x
                 -b $<TARGET_FILE:vorpex> -c ${VORPEX_CORPUS_DIR}/classic -e ${VORPEX_ROUNDTRIP_EVERY})
set_tests_properties(roundtrip.corpus.extended PROPERTIES TIMEOUT 1800 LABELS corpus COST 300)
