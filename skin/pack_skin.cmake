# Zips the assembled skin with PACK (wayloft-skin-pack): the XML files named in FILES and every
# picture under skin/, with paths relative to STAGE, in a stable order. Run by the build (cmake -P).
file(GLOB_RECURSE pictures RELATIVE "${STAGE}" "${STAGE}/skin/*")
set(entries ${FILES} ${pictures})
list(SORT entries)
file(REMOVE "${ZIP}")
execute_process(
  COMMAND "${PACK}" "${ZIP}" "${STAGE}" ${entries}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Zipping the skin failed: ${result}")
endif()
