# The reader stays below the listings: no module that reclass uses, directly
# or through others, is a listing module (tests/module_graph.py, from nm).
find_program(NM_PROGRAM nm)
find_program(PYTHON3_PROGRAM python3)
if(NM_PROGRAM AND PYTHON3_PROGRAM)
  add_test(NAME module_graph COMMAND ${PYTHON3_PROGRAM}
    ${CMAKE_CURRENT_SOURCE_DIR}/module_graph.py $<TARGET_FILE:vorpex_core> --check)
  set_tests_properties(module_graph PROPERTIES LABELS checks)
endif()
