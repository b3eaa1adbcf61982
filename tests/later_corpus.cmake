# Every class that uses a later constant kind, from the jars under
# /usr/share/java and from the run-time image of the JDK of javac on the
# PATH: the three listings without a message, and the javap cross-check.
# Both come from the corpus cache; every class in the release build, a
# sample under the sanitizers. Skipped (77) when there is no such class.
add_test(NAME later.corpus
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/later_corpus.sh $<TARGET_FILE:vorpex>
    --pooltags $<TARGET_FILE:pooltags> --corpus ${VORPEX_CORPUS_DIR} --every ${VORPEX_CORPUS_EVERY})
set_tests_properties(later.corpus PROPERTIES TIMEOUT 1200 SKIP_RETURN_CODE 77 LABELS corpus)
