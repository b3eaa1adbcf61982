# Without zlib's headers the tool still builds (class files only) and lists
# a class: the code that needs zlib stays behind VORPEX_HAVE_ZLIB. Only in
# the release build, where one more compile of the tool costs least.
if(NOT VORPEX_SANITIZE AND NOT VORPEX_FUZZ)
  add_test(NAME build.without_zlib COMMAND bash -c
    "set -e; d=$0/nozlib; \"$1\" -S \"$2\" -B \"$d\" -DCMAKE_BUILD_TYPE=Release -DVORPEX_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON >\"$d.log\" 2>&1 || { cat \"$d.log\"; exit 1; }; \"$1\" --build \"$d\" --target vorpex -j 4 >>\"$d.log\" 2>&1 || { tail -n 40 \"$d.log\"; exit 1; }; \"$d/vorpex\" \"$2/tests/fixtures/classes/Hello.class\" | grep -q 'class Hello'"
    ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR})
  set_tests_properties(build.without_zlib PROPERTIES LABELS checks PROCESSORS 4)
endif()
