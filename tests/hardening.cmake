# Instruction-count tests of the listings' running time (hardening_test.cpp
# built with VORPEX_LINEAR_TESTS). They run the tool under valgrind, which
# does not mix with the sanitizers, so only the release build has them.
if(NOT VORPEX_SANITIZE)
  add_executable(hardening_linear_tests ${CMAKE_CURRENT_SOURCE_DIR}/hardening_test.cpp)
  target_link_libraries(hardening_linear_tests PRIVATE vorpex_core GTest::gtest GTest::gtest_main)
  target_include_directories(hardening_linear_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(hardening_linear_tests PRIVATE
    VORPEX_LINEAR_TESTS
    VORPEX_BINARY="$<TARGET_FILE:vorpex>"
    VORPEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(hardening_linear_tests vorpex)
  # A DISABLED_ test is left out rather than registered as not run; it joins
  # when its prefix goes.
  gtest_discover_tests(hardening_linear_tests DISCOVERY_TIMEOUT 120
    TEST_FILTER "-*DISABLED_*"
    PROPERTIES LABELS unit COST 60 TIMEOUT 900 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()
