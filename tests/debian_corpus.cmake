# Every class in the jars under /usr/share/java: the three listings of the
# classic-tag ones without a crash or a message and their javap cross-check;
# the later-tag ones listed cleanly in all three. Every class in the release
# build, a sample under the sanitizers (VORPEX_CORPUS_EVERY).
# Passes with a message when there are no jars.
add_test(NAME debian.corpus
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/debian_corpus.sh $<TARGET_FILE:vorpex>
    --pooltags $<TARGET_FILE:pooltags> --corpus ${VORPEX_CORPUS_DIR} --every ${VORPEX_CORPUS_EVERY})
set_tests_properties(debian.corpus PROPERTIES TIMEOUT 900 LABELS corpus)
