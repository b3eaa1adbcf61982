# Every jar of /usr/share/java and every jmod of the JDK listed straight
# from the archive (named, on standard input, one folder, one entry) against
# its entries unpacked (both from the corpus cache); a sanitizer build takes
# every 3rd archive. Passes with a message when there are none.
if(ZLIB_FOUND)
  set(VORPEX_SWEEP_EVERY 1)
  if(VORPEX_SANITIZE)
    set(VORPEX_SWEEP_EVERY 3)
  endif()
  add_test(NAME archive.sweep
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/archive_sweep.sh $<TARGET_FILE:vorpex>
      --every ${VORPEX_SWEEP_EVERY} --corpus ${VORPEX_CORPUS_DIR})
  set_tests_properties(archive.sweep PROPERTIES TIMEOUT 600 LABELS corpus)
endif()
