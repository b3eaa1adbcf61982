# The Jasmin listing of the programs in tests/roundtrip/, fed to the jasmin
# assembler and run again (tests/roundtrip/run.sh explains the comparison).
add_test(NAME roundtrip
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/roundtrip/run.sh $<TARGET_FILE:vorpex>)
set_tests_properties(roundtrip PROPERTIES TIMEOUT 600)
