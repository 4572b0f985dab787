# Runs PROGRAM into OUT and compares it with the committed PAGE.
execute_process(COMMAND "${PROGRAM}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${rc}")
endif()
file(SHA256 "${OUT}" printed)
file(SHA256 "${PAGE}" committed)
if(NOT printed STREQUAL committed)
  execute_process(COMMAND diff -u "${PAGE}" "${OUT}")
  message(FATAL_ERROR "${PAGE} is not what ${PROGRAM} prints: write it again with\n"
                      "  ${PROGRAM} > ${PAGE}")
endif()
