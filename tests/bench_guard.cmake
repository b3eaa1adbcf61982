# The speed regression guard: callgrind's instruction count of vorpex on the
# fixture classes against bench/baseline.txt (see bench/guard.sh). Counts
# depend on the build, so the guard belongs to the release build only: the
# sanitizer build leaves it out, and a build of another type or compiler than
# the baseline's skips it.
if(NOT VORPEX_SANITIZE)
  add_test(NAME bench_guard
    COMMAND bash ${PROJECT_SOURCE_DIR}/bench/guard.sh
            -b $<TARGET_FILE:vorpex>
            --build "${CMAKE_BUILD_TYPE} ${CMAKE_CXX_COMPILER_ID}")
  set_tests_properties(bench_guard PROPERTIES
    SKIP_RETURN_CODE 77
    LABELS bench
    TIMEOUT 600)
endif()
