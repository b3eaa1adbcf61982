# The Debian package of the release build (cpack -G DEB, see CMakeLists.txt):
# its name, files, dependencies and program. The sanitizer build leaves it
# out: nobody ships that build.
if(NOT VORPEX_SANITIZE)
  if(ZLIB_FOUND)
    set(VORPEX_DEB_ZLIB 1)
  else()
    set(VORPEX_DEB_ZLIB 0)
  endif()
  add_test(NAME install.deb
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/deb_check.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_COMMAND}
            ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR} ${VORPEX_DEB_ZLIB})
  set_tests_properties(install.deb PROPERTIES SKIP_RETURN_CODE 77 LABELS manpage)
endif()
