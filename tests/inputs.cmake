# Archives as people have them against the JDK's tools (multi-release,
# nested, launcher jars, folders), and the peak resident set of the bombs
# and the jmods at -j 1 and -j 16 (the release build only: the sanitizers
# add memory of their own).
if(ZLIB_FOUND)
  add_test(NAME inputs.real_archives
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/real_archives.sh $<TARGET_FILE:vorpex>)
  set_tests_properties(inputs.real_archives PROPERTIES SKIP_RETURN_CODE 77
    TIMEOUT 300)
  if(NOT VORPEX_SANITIZE)
    add_test(NAME inputs.memory_bound
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/memory_bound.sh $<TARGET_FILE:vorpex>)
    set_tests_properties(inputs.memory_bound PROPERTIES SKIP_RETURN_CODE 77
      TIMEOUT 300 COST 30)
  endif()
endif()
