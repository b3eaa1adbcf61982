# The listings of the corpus and of hostile inputs at -j 1, 2 and 15, byte
# for byte alike: standard output, standard error, the -e log, the -d tree
# and the exit status, under every option (the jmods under fewer), into one
# file for both streams, into /dev/full and into a closed pipe. The jars,
# jmods and later-kind classes come from the corpus cache (every class in the
# release build, a sample under the sanitizers); a part without its input
# is skipped with a message. One of the longest corpus checks: COST starts
# it early.
add_test(NAME parallel.identity
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/parallel_identity.sh $<TARGET_FILE:vorpex>
    --corpus ${VORPEX_CORPUS_DIR} --every ${VORPEX_CORPUS_EVERY})
set_tests_properties(parallel.identity PROPERTIES TIMEOUT 900 LABELS corpus COST 250)
