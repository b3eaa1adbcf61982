# The sources follow .clang-format; the check runs in the test command so the
# formatting cannot drift.
find_program(CLANG_FORMAT clang-format)
if(CLANG_FORMAT)
  file(GLOB VORPEX_FORMATTED CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
    ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
    ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
  add_test(NAME format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${VORPEX_FORMATTED})
endif()
