# Every class in the jars under /usr/share/java: the three listings without
# a crash or a message, and the javap cross-check of the classic-tag ones.
# Passes with a message when there are no jars.
add_test(NAME debian.corpus
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/debian_corpus.sh $<TARGET_FILE:vorpex>)
set_tests_properties(debian.corpus PROPERTIES TIMEOUT 900 LABELS corpus)
