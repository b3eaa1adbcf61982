# The three listings of every fixture class against the expected files in
# tests/golden (tests/golden/run.sh VORPEX --rebase rewrites them).
add_test(NAME golden.listings
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/golden/run.sh $<TARGET_FILE:vorpex>)
set_tests_properties(golden.listings PROPERTIES LABELS golden)
