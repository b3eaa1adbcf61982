# Instruction offsets, mnemonics, branch targets, operands (pool indices
# included) and exception tables of the default listing of every fixture
# class against javap -c -p.
add_test(NAME javap.crosscheck
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/javap_crosscheck.sh $<TARGET_FILE:vorpex>)
set_tests_properties(javap.crosscheck PROPERTIES SKIP_RETURN_CODE 77 LABELS javap)
