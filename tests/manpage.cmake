# The manual page man/vorpex.1 and the install rules.
set(VORPEX_MANPAGE_CHECK ${PROJECT_SOURCE_DIR}/tests/manpage_check.sh)

# Renders without groff warnings; every option and message is documented.
add_test(NAME manpage.render
  COMMAND bash ${VORPEX_MANPAGE_CHECK} page ${PROJECT_SOURCE_DIR}/man/vorpex.1
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:vorpex>)

# The listings shown under EXAMPLES are what the program prints.
add_test(NAME manpage.examples
  COMMAND bash ${VORPEX_MANPAGE_CHECK} examples ${PROJECT_SOURCE_DIR}/man/vorpex.1
          $<TARGET_FILE:vorpex>)

# cmake --install with a prefix puts the program and the page in place.
add_test(NAME install.prefix
  COMMAND bash ${VORPEX_MANPAGE_CHECK} install ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
          ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR} ${PROJECT_SOURCE_DIR})

# The assembler's page renders cleanly and documents its options.
add_test(NAME manpage.render.as
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/manpage_as_check.sh
          ${PROJECT_SOURCE_DIR}/man/vorpex-as.1 $<TARGET_FILE:vorpex-as>)

set_tests_properties(manpage.render manpage.render.as manpage.examples install.prefix PROPERTIES
  SKIP_RETURN_CODE 77 LABELS manpage)
