# The fast paths of the reader and the text writers against the plain
# paths beside them, on the corpus cache's jars and JDK image: every class
# in the release build, a sample under the sanitizers.
add_executable(fastpath_check ${CMAKE_CURRENT_SOURCE_DIR}/fastpath_check.cpp)
target_link_libraries(fastpath_check PRIVATE vorpex_core)
add_test(NAME corpus.fastpaths
  COMMAND fastpath_check --every ${VORPEX_CORPUS_EVERY}
    ${VORPEX_CORPUS_DIR}/jars ${VORPEX_CORPUS_DIR}/image)
set_tests_properties(corpus.fastpaths PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 LABELS corpus)
