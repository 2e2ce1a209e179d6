# Fails when the program FILE needs Qt's widgets or printing support: run as a test so that the
# headless floors (the report engine, the command line) stay headless.
#   cmake -DREADELF=readelf -DFILE=program -P CheckHeadless.cmake
execute_process(COMMAND ${READELF} -d ${FILE} OUTPUT_VARIABLE dynamic ERROR_VARIABLE problem RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} could not read ${FILE}: ${problem}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${FILE} names no libraries it needs: not a dynamic program?")
endif()
foreach(line IN LISTS needed)
  if(line MATCHES "libQt6(Widgets|PrintSupport)[^]]*")
    message(FATAL_ERROR "${FILE} needs ${CMAKE_MATCH_0}")
  endif()
endforeach()
message(STATUS "${FILE}: no widgets, no printing support")
