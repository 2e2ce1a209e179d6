# Fails when a headless target reaches Qt's widgets or printing support: run as a test so that
# the headless floors (the report engine, the grid's core, the export formats, the import, the
# merge, the command line) stay headless.
#   cmake -DTARGET=name -DLINKS="every target it links, all the way down"
#         [-DREADELF=readelf -DFILE=program] -P CheckHeadless.cmake
foreach(link IN LISTS LINKS)
  if(link MATCHES "^Qt6::(Widgets|PrintSupport)$")
    message(FATAL_ERROR "${TARGET} links ${link}")
  endif()
endforeach()
if(NOT FILE)
  return()
endif()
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
