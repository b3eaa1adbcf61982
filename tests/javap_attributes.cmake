# The extended listing against javap -v -p, attribute by attribute: the
# fixtures, every class of the jars under /usr/share/java and of the
# run-time image of the JDK of javac on the PATH, from the corpus cache
# (tests/CMakeLists.txt). A sanitizer build compares every 25th class only.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  if(VORPEX_SANITIZE)
    set(VORPEX_JAVAP_SAMPLE --every 25)
  else()
    set(VORPEX_JAVAP_SAMPLE)
  endif()
  add_test(NAME javap.attributes
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/javap_attributes.py
      $<TARGET_FILE:vorpex> ${PROJECT_SOURCE_DIR}/tests/fixtures
      ${VORPEX_CORPUS_DIR}/jars --image ${VORPEX_CORPUS_DIR}/image
      ${VORPEX_JAVAP_SAMPLE})
  set_tests_properties(javap.attributes PROPERTIES TIMEOUT 1500
    SKIP_RETURN_CODE 77 LABELS corpus COST 200)
endif()
