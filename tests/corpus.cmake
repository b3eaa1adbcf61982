# The corpus cache the corpus checks share (see tests/CMakeLists.txt): made
# once, or found up to date, before the first test labelled "corpus" of
# either build starts.
add_test(NAME corpus.prepare
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/corpus_cache.sh ${VORPEX_CORPUS_DIR})
set_tests_properties(corpus.prepare PROPERTIES FIXTURES_SETUP corpus LABELS corpus TIMEOUT 900)
