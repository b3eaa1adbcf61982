# The constant-pool tag scan that sorts class files into classic, later and
# unreadable without asking vorpex: bench/build_corpus.sh, the corpus tests
# and tests/later_corpus.sh choose their classes with it.
add_executable(pooltags ${PROJECT_SOURCE_DIR}/bench/pooltags.cpp)
add_test(NAME pooltags
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/pooltags_check.sh $<TARGET_FILE:pooltags>)
