# Zips the assembled skin: the XML files named in FILES and every picture under skin/, with paths
# relative to STAGE, in a stable order. Run by the build (cmake -P).
file(GLOB_RECURSE pictures RELATIVE "${STAGE}" "${STAGE}/skin/*")
set(entries ${FILES} ${pictures})
list(SORT entries)
file(REMOVE "${ZIP}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip -- ${entries}
  WORKING_DIRECTORY "${STAGE}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Zipping the skin failed: ${result}")
endif()
